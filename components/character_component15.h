#pragma once

// The ride component of slot 15: the rider's side of riding a carrier. It holds the carrier
// and seat, mounts, switches seats and dismounts with actions chosen by side and seat, keeps
// the seat points that place the rider, and owns the ride pose record and the ride
// interaction companion. The carrier calls SetCarrier when it gives or takes a seat.

#include <cstdint>
#include <source_location>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "components/ride_tuning.h"
#include "engine/actors/object_link.h"
#include "engine/animation/alignment_track.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/layer_stack.h"
#include "engine/core/game_time.h"
#include "engine/data/named_ref.h"
#include "engine/world/transform.h"

class Character;
class RideInteraction;
struct RidePoseState;
struct RideSide;
struct AnimationComponent;
struct AnimState;
struct AttachRecord;

class CharacterComponent15 : public TableComponent {
public:
    static constexpr int32_t kSlot = 15;
    static constexpr uint64_t kDefaultTuningName = 0x39b709926dc2a60d;
    static constexpr int64_t kNoFrame = -1000;

    // flags
    static constexpr uint8_t kReapplySeatPoints = 0x01;
    static constexpr uint8_t kRidingLayersUp = 0x02;
    static constexpr uint8_t kDismountWanted = 0x04;
    static constexpr uint8_t kDismountWaiting = 0x08;
    static constexpr uint8_t kAlertVariant = 0x10;
    static constexpr uint8_t kHoldRideAction = 0x20;
    static constexpr uint8_t kHandPoseOn = 0x40;
    static constexpr uint8_t kHandContactActive = 0x80;
    // flags2
    static constexpr uint8_t kReevaluateHands = 0x01;
    static constexpr uint8_t kSwitchingSeat = 0x02;
    static constexpr uint8_t kAlternativeSide = 0x04;
    static constexpr uint8_t kSwitchFromPending = 0x08;

    // Actions and states the rider plays.
    static constexpr uint64_t kMountRight = 0x8a8ef45575111e01;
    static constexpr uint64_t kMountLeft = 0xf6b6a482041be962;
    static constexpr uint64_t kDismountSideOne = 0xff33269aa8b0e41e;
    static constexpr uint64_t kDismountOtherSide = 0x8f62f225b275a185;
    static constexpr uint64_t kSwitchToSeatOne = 0xa224d892d3de6074;
    static constexpr uint64_t kSwitchToSeatZero = 0x79ebc0daf72f6b36;
    static constexpr uint64_t kSwitchToSeatZeroAlt = 0xcc8bc7927cf3c14f;
    static constexpr uint64_t kRidingState = 0xf69135439bc25640;
    static constexpr uint64_t kRidingAltState = 0xf14e9d0556e7c2c7;
    static constexpr uint64_t kRidingSpecialState = 0x8352eb7513fb1e38;
    static constexpr uint64_t kRidingTransitionA = 0xc450effc7745bdd2;
    static constexpr uint64_t kRidingTransitionB = 0x196cb3bd6da25111;
    static constexpr uint64_t kRideObjectType = 0x895ded263e5f5f40;
    static constexpr uint64_t kLimbContactType = 0xdb9c4e70c72306d8;
    static constexpr uint64_t kCarrierRequestKey = 0x5ae9eac9344ce1f7;
    static constexpr uint64_t kResetVariant = 0x368f53e48e7f4ade;
    // Blend-target modes of the attached-seat requests.
    static constexpr uint64_t kSeatAttachedMode = 0xc37af65c17d7edb2;
    static constexpr uint64_t kFreeMode = 0x5fed8d7a1d8cf89;
    // The riding parameters and layers of the rider's graph.
    static constexpr uint64_t kRideParamA = 0x6f2c3a1d8e4b5a01;
    static constexpr uint64_t kRideParamB = 0x6f2c3a1d8e4b5a02;
    static constexpr uint64_t kRideParamC = 0x6f2c3a1d8e4b5a03;
    static constexpr int32_t kRideLayerCount = 6;
    static const uint64_t kRideLayers[kRideLayerCount];
    static constexpr int32_t kSeatSwitchActionCount = 3;
    static const uint64_t kSeatSwitchActions[kSeatSwitchActionCount];
    static constexpr int32_t kSeatAttachedStateCount = 13;
    static const uint64_t kSeatAttachedStates[kSeatAttachedStateCount];
    static constexpr int32_t kSeatFollowNodeCount = 23;
    static const uint64_t kSeatFollowNodes[kSeatFollowNodeCount];

    static constexpr float kDefaultBlendTime = 0.2f;
    static constexpr float kPerformBlendIn = 0.3f;
    static constexpr float kDismountBlend = 0.25f;
    static constexpr float kImmediateLeaveBlend = 0.0f;
    static constexpr float kLeaveStopBlend = 0.2f;
    static constexpr float kSwitchAfterMount = 0.5f;
    static constexpr float kGlobalLevelLimit = 1.0f;
    static constexpr GameTime kDismountEventDelay = 0x38400000000;  // 900 clock units

    struct PendingSwitch {
        uint8_t pending;
        uint8_t immediate;
        int32_t seat;
    };
    struct CarrierRequest {
        int32_t index;
        uint64_t id;
    };
    // A seat point set as the seat-point visitor spreads it over the rider's graph.
    struct SeatPoints {
        Transform seatPoint0;
        Transform seatPoint1;
        float followWeight;
    };

    CharacterComponent15();
    ~CharacterComponent15() override;

    // A zero-filled component built for the character; null when memory ran out.
    static CharacterComponent15* Create(Character* character);
    // The character's slot-15 component when that slot holds one; null otherwise.
    static CharacterComponent15* Of(const Character* character);

    // Attach: the three riding parameters, the tuning names, the companions and the track.
    void Start(WorldEntity* owner, int32_t argument) override;
    // Detach: the hand-contact entities are let go.
    void OnDetach();
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;

    // ---- what the carrier tells its rider ----
    // The slot a carrier's message seated the rider in, and the carrier's events (the stuck
    // report among them): the last one and how many.
    void OnCarrierSlotAssigned(const WorldEntity* carrier, int32_t slot, int32_t a, int32_t b,
                               const uint64_t pair[2]) {
        (void)a, (void)b, (void)pair;
        assignedCarrier = carrier != nullptr ? carrier->GetHandle() : EntityHandle{};
        assignedSlot = slot;
        ++slotAssignments;
    }
    void TellCarrierEvent(uint64_t event) {
        carrierEvent = event;
        ++carrierEvents;
    }
    EntityHandle assignedCarrier;
    int32_t assignedSlot = -1;
    uint32_t slotAssignments = 0;
    uint64_t carrierEvent = 0;
    uint32_t carrierEvents = 0;

    // ---- tuning ----
    const RideTuning* GetTuning() const;
    void SetTuning(uint64_t name);
    void SetAltTuning(uint64_t name);
    const RideActionEntry* FindActionEntry(uint64_t key) const;

    // ---- queries ----
    WorldEntity* GetCarrier() const;
    WorldEntity* GetPreviousCarrier() const;
    CharacterVariantB* GetCarrierB() const;
    int32_t GetSeat() const { return seat; }
    void GetMountTime(GameTime* out) const { *out = mountTime; }
    RideInteraction* GetInteraction() const { return interaction; }
    AlignmentTrack* GetSeatTrack() { return &seatTrack; }
    // The pose record while the owner is a character whose pose-reaction test holds.
    RidePoseState* GetPoseState() const;
    void GetSeatPoint(Transform* out, uint8_t* found) const;
    bool IsMounting() const;
    bool IsDismounting() const;
    bool IsSwitchingSeat() const;
    bool IsRiding(bool includeMount, bool includeDismount) const;
    bool IsFree(bool ignoreMount, bool ignoreDismount) const;
    // The block test: the rider is not free (mounting and dismounting count unless ignored),
    // or, with `withTransitions`, it is in a riding state at all.
    bool IsBlocking(bool ignoreMount, bool ignoreDismount, bool withTransitions) const {
        return !IsFree(ignoreMount, ignoreDismount) || (withTransitions && IsRiding(false, false));
    }
    // Engaged in a ride: on a carrier or in a riding state (mounting and dismounting as the
    // first two words say); the third selects nothing for a rider.
    virtual bool IsEngaged(int32_t includeMount, int32_t includeDismount, int32_t /*c*/) const {
        return IsRiding(includeMount != 0, includeDismount != 0);
    }
    // The kind of the engagement: the seat the rider holds (0 at the front, which drives).
    virtual int32_t GetEngageKind() const { return seat; }
    // A rider whose dismount waits for its carrier holds its owner's module actions back.
    bool VetoesModuleAction(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const override {
        return IsDismountPending();
    }
    bool CanTakeControl(bool force) const;
    bool CanSwitchSeatNow() const;
    bool IsJustMounted() const;
    bool IsDismountPending() const {
        return (flags & (kDismountWanted | kDismountWaiting)) == (kDismountWanted | kDismountWaiting);
    }
    bool AreRidingLayersUp() const { return (flags & kRidingLayersUp) != 0; }
    void HoldRideAction() { flags |= kHoldRideAction; }
    void SetAltExit(bool on);
    void SetBlendOverride(float value) {
        blendOverride = value;
        blendOverrideSet = 1;
    }
    uint64_t RideLayerMask() const;
    static bool IsSeatFollowNode(uint64_t typeKey);
    static bool IsMountAction(uint64_t name);
    static bool IsDismountAction(uint64_t name);
    static bool IsSeatSwitchAction(uint64_t name);
    // Seconds the rider holds a dismount for the entity; false without a carrier or entity.
    bool DismountHolding(WorldEntity* entity, int32_t value);
    // What a carrier action hands the rider: the carrier it names first, then the placement,
    // blends and flags the rider's kind-3 request takes.
    struct CarrierActionRecord {
        EntityHandle carrier;
        Transform transform;
        float blends[2] = {-1.0f, -1.0f};
        uint8_t flags = 0;
    };
    // The carrier's control interface is told, then the rider takes the kind-3 request toward
    // the entity; false without a live entity or with a negative value.
    bool RequestCarrierAction(WorldEntity* entity, int32_t value, const CarrierActionRecord& record);
    // The request a boarding or leaving rider places through its animation query object,
    // kept in carrierRequest until the update lets it go.
    void PlaceCarrierRequest();
    void ReleaseCarrierRequest();

    // ---- parameters and layers ----
    void ResetReactionLayer(float blend);
    void ResetFirstParameter(float blend);
    void ResetRidingParameters(float blend, bool withContact);
    static void ResetRidingLayers(LayerStack* stack, float blend);
    void SetAlertVariant(bool on);

    // ---- event handlers: each stamps the frame it came in ----
    void OnRideEventA() { stampA = CurrentFrame(); }
    void OnRideEventB() { stampB = CurrentFrame(); }
    void OnRideEventC();
    void OnRideEventD();
    void OnRideEventE() { stampE = CurrentFrame(); }
    void OnRideEventF() { stampF = CurrentFrame(); }

    // ---- seats, mounting and dismounting ----
    void SetCarrier(CharacterVariantB* newCarrier, bool seatFlag, bool immediate, bool warp, RideSide side);
    void Mount(bool immediate, bool warped, RideSide side);
    uint64_t* ChooseMountAction(uint64_t* out, const CharacterVariantB* from, const Character* rider,
                                RideSide side) const;
    void SwitchSeat(int32_t newSeat, bool immediate, bool fromPending);
    bool StartDismount();
    bool RequestDismount(bool immediate);
    static uint64_t* DismountActionForSide(uint64_t* out, int32_t side);
    void LeaveCarrier(float blendTime, uint8_t mode);
    void ComputeSeatPoints();
    void ApplySeatPoints();
    static void SeatBlendTransform(const SeatPoints& points, Transform* out);
    // The seat-point visitor's answer for one node of the rider's graph; false leaves it.
    static bool SeatPointFor(const SeatPoints& points, uint64_t typeKey, uint64_t name, bool seatOne,
                             Transform* out);
    // The visitor over a graph's nodes with a SeatPoints context: each seat node it takes is
    // placed; every node is visited.
    static bool VisitSeatPoint(AnimGraph::Node* node, void* points);

    // ---- the frame's riding ----
    void Update();
    bool SelectRidingState(AnimationComponent* animation, CharacterVariantB* ridden);
    uint64_t* RidingKeyFor(uint64_t* out, const CharacterVariantB* ridden) const;
    void PlayRideAction(AnimGraph* graph, CharacterVariantB* ridden, bool followSwitch, float blendIn,
                        float blendOut, uint8_t layer, bool layerFlag);
    void SetSeatParameter(const CharacterVariantB* ridden, AnimationComponent* animation);
    uint64_t* SelectReactionLayer(uint64_t* out);
    void UpdateReactionLayer(const Vec4& carrierMotion);
    void SetAlertLevel(int32_t alertLevel, int32_t previous, bool notify);
    void SetAlertParameter(bool high);
    float GetBlendValue(bool* outSeatZero) const;
    // A state request's target transform: the graph keeps it for the state it was asked for.
    static void RequestStateAt(AnimGraph* graph, uint64_t state, float blendIn, float blendOut, uint8_t mode,
                               const Transform& target);
    // The owner's locomotion record takes the carrier node's time and value a ride action follows.
    static void FollowCarrierNode(AnimationComponent* ownerAnimation, const AnimState* node);
    // The reaction a rider plays for an alert; kept, as the reaction itself is the graph's.
    virtual void PlayReaction(uint64_t name) {
        lastReaction = name;
        ++reactions;
    }

    static constexpr uint64_t kRidingKeyForSpecial = 0x418e45b97f9ef44b;
    static constexpr uint64_t kRidingKeySpecialSource = 0x6fa5a9ef6b9dc2b9;
    static constexpr uint64_t kRidingKeySpecial = 0x2fe9785b235ea75f;
    static constexpr uint64_t kSeatZeroMode = 0xc9dd8c2fc963647e;
    static constexpr uint64_t kSeatOneMode = 0xdabb76b964fe0186;
    static constexpr uint64_t kSeatOneTransition = 0xd300f2c908ba5da5;
    static constexpr uint64_t kSeatZeroTransition = 0x90775c0e447789c0;
    static constexpr uint64_t kAlertState = 0x6f2c3a1d8e4b5a10;
    static constexpr const char* kRidingSuffix = "_ride";
    static constexpr float kLayerThresholdA = 0.9f;
    static constexpr float kLayerThresholdB = 0.5f;
    static constexpr float kLayerThresholdD = 0.75f;
    static constexpr float kStampBefore = 0.3f;
    static constexpr float kDefaultEntryThreshold = 0.8f;
    static constexpr float kParamDefault = 0.0f;
    static constexpr float kMinLookLengthSq = 0.01f;

    // ---- hands ----
    // The hand-contact set of the tuning: the alternative one while the pose is active.
    const HandContactSet* ContactSet() const;
    void HandsOff(const HandContactSet* set, float blend);
    void HandsOffDefault(float blend);
    virtual void HandPoseOn(float blend);
    virtual void HandPoseOff(float blend);
    void ReleaseHands(float blend, bool keepPose);
    bool CanUseHands(bool a, bool skipSlots) const;
    bool HasHandTargets(bool a, bool b) const;
    bool IsUpperBodyBusy() const;
    void HandsOn(const HandContactSet* set, float blend, bool hold0, bool hold1, bool swapped);
    // Each frame: the held request, the carrier's hold cooldown and the hand pose.
    void TickHands();
    void RefreshHands(float blend);
    void UpdateHands();
    // Each frame: the front rider drives its carrier's control module, and its ride object
    // takes the control the module answers.
    void SyncCarrierControl();
    // The table's frame work: the hands and the pose record.
    void FrameWork() override;

    static constexpr uint64_t kUpperBodyGraphA = 0xf9e528522ec06a5e;
    static constexpr uint64_t kUpperBodyGraphB = 0xf9e527522ec068ab;
    static constexpr uint64_t kFreeHandsTag = 0xd44db873e9b7db6;
    static constexpr float kContactCooldown = 0.5f;
    static constexpr float kReleaseHeldAt = 0.6f;

    // The frame numbers the component compares (service 1), 0 without the service.
    static int64_t CurrentFrame();
    static int64_t CurrentCycle();

    // Read and written by messages: the ride's rate and level records.
    void SetRate(float value) { rate = value; }
    void ApplyRecord(float value, bool fromOtherSource) {
        level = value;
        levelFromOtherSource = fromOtherSource ? 1 : 0;
    }
    // Whether an item action runs; the two words say which parts of it count, and here every
    // running one does.
    bool IsItemActionActive(int32_t /*a*/, int32_t /*b*/) const { return itemActionActive != 0; }

    Character* Owner() const;
    AnimGraph* OwnerGraph() const;
    uint64_t CurrentStateId() const;

    RideInteraction* interaction = nullptr;
    RidePoseState* pose = nullptr;
    EntityHandle carrier;
    EntityHandle previousCarrier;
    uint64_t rideAction = 0;
    int32_t seat = 0;
    Transform seatPoint0;
    Transform seatPoint1;
    Transform carrierPoint;
    GameTime mountTime = kNeverTime;
    GameTime carrierActiveTime = kNeverTime;
    GameTime alertTime = kNeverTime;
    ObjectLink heldRequest{};
    int32_t lastNodeValue = 0;
    uint64_t tuningName = kDefaultTuningName;
    NamedRef tuningRef{};
    uint64_t altTuningName = 0;
    NamedRef altTuningRef{};
    uint64_t switchFrame = 0;
    int64_t mountFrame = kNoFrame;
    uint8_t flags = 0;
    uint8_t flags2 = 0;
    PendingSwitch pendingSwitch{};
    uint8_t blendOverrideSet = 0;
    float blendOverride = -1.0f;
    int64_t stampA = kNoFrame;
    int64_t stampB = kNoFrame;
    int64_t stampC = kNoFrame;
    int64_t stampD = kNoFrame;
    int64_t stampE = kNoFrame;
    int64_t stampF = kNoFrame;
    CarrierRequest carrierRequest{-1, 0};
    uint64_t reactionTarget = 0;
    Transform reactionTransform;
    uint64_t reactionKey = 0;
    LayerRecord reactionState;
    float contactCooldown = 0.0f;
    EntityHandle contactHandles[3];
    AlignmentTrack seatTrack{};

    float rate = 0.0f;
    float level = 0.0f;
    uint8_t levelFromOtherSource = 0;
    uint8_t itemActionActive = 0;
    uint64_t variantName = 0;  // the last name the owner's variant channel got
    uint32_t carrierRequests = 0;
    uint64_t lastReaction = 0;
    uint32_t reactions = 0;
    uint32_t rideActionsPlayed = 0;
    uint64_t lastRideMode = 0;  // the blend-target mode of the last riding state asked for
    Vec4 reactionPoint{};       // where the reaction layer looks, from the carrier's heading
    // The owner's engine records, taken once at attach so the frame reads no engine table.
    AnimationComponent* animation = nullptr;
    LayerStack* layers = nullptr;
    AttachRecord* attach = nullptr;
    AnimationComponent* Animation() const;
    LayerStack* Layers() const;
    AttachRecord* Attach() const;
    // The variant channel's name, written only when it changes.
    void WriteVariant(uint64_t name);
    uint8_t variantWritten = 0;
    // The carrier's animation component, looked up again only for another carrier.
    AnimationComponent* CarrierAnimation(const WorldEntity* ridden) const;
    mutable const WorldEntity* cachedCarrier = nullptr;
    mutable int32_t cachedCarrierId = 0;
    mutable AnimationComponent* cachedCarrierAnimation = nullptr;
    mutable const RideTuning* cachedTuning = nullptr;
    mutable uint64_t tuningGeneration = 0;
    mutable uint8_t tuningWasAlternative = 0;
    uint64_t alertVoice = 0;
    uint64_t alertNames[2] = {};  // the alert variant's off and on names for alertVoice
};

// The developer switch that keeps every rider's hands off.
extern uint8_t g_handsOff;

// The seat-debug colour of an index (RGBA): grey, white, orange, magenta, cyan; any other
// index is opaque white.
void DebugColour(float out[4], int32_t index);
