#pragma once

// The use point component of table slot 19: it makes its owner use an interactive object.
// It hands use requests to its target-follow controller, which walks the owner there and plays
// the use, follows the use's phases (approaching, placing, using, aboard), engages from the
// object with its turn player, and keeps a relay that holds a request other code fills and
// starts. Behaviour modules drive it through the operations below, in table order.

#include <cstddef>
#include <cstdint>

#include "components/entity_action_component.h"

#include "character/class/character_component_table.h"
#include "engine/animation/anim_action_player.h"
#include "engine/animation/hand_target.h"
#include "engine/core/game_time.h"
#include "engine/interaction/use_point_claim.h"
#include "engine/world/transform.h"
#include "entities/target_follow_controller.h"

class Character;
struct NamedMessage;
struct UseBlendRecord;
struct UsePointEntry;

// One use point of an object as the component computes it: the entry's own fields, its index
// in the object's list, and where and facing which way the owner stands there.
struct UsePointRecord {
    uint8_t valueFlag = 0;
    uint64_t locatorKey = 0;  // 0: placed from clips
    uint64_t alignKey = 0;    // 0 stands for the default align key
    const char* name = nullptr;
    uint8_t special = 0;
    int32_t kind = 0;
    int32_t value = 0;
    const UseBlendRecord* blend = nullptr;  // null: the defaults
    int32_t index = -1;
    Transform placement{};
    uint8_t valid = 0;
    Vec4 facing{};
    Vec4 alignOffset{};
    Quat alignRotation{};
    uint8_t hasAlignment = 0;

    // A default record (identity placement, not valid) holding the entry's fields.
    static UsePointRecord FromEntry(const UsePointEntry& entry);
};

// What DescribeApproach fills for an object approached from a point of its own.
struct ApproachDescription {
    uint64_t key = 0;
    Transform transform{};
    uint8_t fieldA = 0;
    uint8_t fieldB = 0;
    Quat rotation{};
};

// Holds a use request that other code fills and starts.
struct UseRequestRelay {
    uint32_t objectId;  // the object of the last start
    UseRequest request;
    GameTime startTime;  // kNeverTime before the first start
};

// What the component gives its controller to hear the use's events: the event that puts the
// owner's item away.
class UseEventListener {
public:
    static constexpr uint64_t kPutAwayEvent = 0xca0bf97cce717b21;
    virtual ~UseEventListener() = default;
    // For a character and the put-away event, its item mode is asked for mode 0.
    virtual void OnEvent(WorldEntity* entity, uint64_t event);
};

// The object the slot-19 component gives: whether the character's hands are mirrored.
class HandednessObject {
public:
    virtual ~HandednessObject() = default;
    virtual bool IsMirrored() const { return mirrored != 0; }
    uint8_t mirrored = 0;
};

// The process-wide values of the use point components: the frame gate of the gated use events
// and the side override. Characters update on several workers, so both are atomic.
namespace UsePointGlobals {
constexpr int64_t kGateFrames = 6;
// The frame from which pending gated events fire; -1 before the first request.
int64_t GetEventGate();
// A key that answers ClassifySide directly (0: none, as in normal runs).
void SetSideOverride(uint64_t key);
uint64_t GetSideOverride();
void Reset();
}  // namespace UsePointGlobals

class CharacterComponent19 : public TableComponent {
public:
    static constexpr int32_t kSlot = 19;
    // The 16-byte value its character reads of it.
    virtual Vec4* GetValue(Vec4* out) const {
        *out = value;
        return out;
    }
    Vec4 value{};
    // The gated use event, posted to the player character when the gate is reached.
    static constexpr uint64_t kGatedEvent = 0xc0ea587a333974e3;
    // The event of the owner placed at the object, once per placing (the alignment player's
    // state word then reads kAlignedState).
    static constexpr uint64_t kUsedEvent = 0x8c8b6cafbc8cd9ae;
    static constexpr uint32_t kAlignedState = 2;
    // The turn player's turn signal, the engaged action key and the turn keys by side of yaw.
    static constexpr uint64_t kTurnSignal = 0x6d63296417534956;
    static constexpr uint64_t kActionKeyA = 0xa83d420e777beb1e;
    static constexpr uint64_t kEngagedTurnKeys[2] = {0x6d07bf3cfbed58e8, 0x8692c83b2467fd68};
    static constexpr uint64_t kTurnKeys[2] = {0x52b838c3baf8c913, 0x698f4be27e4378d7};
    static constexpr uint64_t kTurnPendingKeys[3] = {0xa83d420e777beb1e, 0x04df65bd5b995149,
                                                     0xad84a9e4e24fd573};
    // The turn player's engage signal and the keys it writes into the controller's block.
    static constexpr uint64_t kEngageSignal = 0xe701c01905288cb6;
    static constexpr uint64_t kEngageKeyA = 0x6014781cbfc99586;
    static constexpr uint64_t kEngageKeyB = 0xab63af75e56e3245;
    static constexpr uint64_t kEngageKeyC = 0x6cbe3dc230f5991f;
    // The keys of the action that leaves a use, by use code 1 to 3.
    static constexpr uint64_t kLeaveKeys[3] = {0xe84ffc513a095335, 0x534a7a2784f0ca79, 0x9a46ff9baa276602};
    // Objects of this type are used from a placement; the tagged form derives from the second.
    static constexpr uint64_t kPlacedUseType = 0x0d7e9255c57e6981;
    static constexpr uint64_t kTaggedUseType = 0xb7f3c49575b3d23b;
    static constexpr int32_t kLeaveAtOnce = 3;

    CharacterComponent19() = default;
    ~CharacterComponent19() override;

    // A new component for the character from the current heap, cleared and attached (its
    // controller and relay made), or null when memory ran out.
    static CharacterComponent19* Create(Character* character);
    // Makes the controller and the relay; either is null when its allocation fails.
    static void OnAttach(CharacterComponent19* component, Character* owner);
    // Shifts the owned objects' owner pointers that lay in [oldLow, oldHigh).
    static void Relocate(CharacterComponent19* component, ptrdiff_t delta, const void* oldLow,
                         const void* oldHigh);

    // ---- the operations table, in order ----
    bool IsActive() const override;
    // The controller holds a use of the owner's linked entity.
    virtual bool HoldsRequest() const;
    virtual GameTime GetRelayTime() const;
    virtual void OnGatedEvent() {}
    // Starts the relay's request; its start time becomes the owner's current time.
    virtual void RelayRequest();
    // Starts or stops a use; without a live target with use data nothing changes.
    virtual void Request(const UseRequest& request);
    virtual bool IsReadyToEngage() const;
    virtual bool StartEngage();
    virtual bool IsEngageOver() const { return turnPlayer.state == AnimActionPlayer::kEnded; }
    virtual bool IsEngaging() const;
    // Whether the object can take the owner now: the controller does not approach it, and it
    // holds no live occupant other than the owner.
    virtual bool AcceptsCarrier(const EntityHandle& handle) const;
    // The same answer; callers pass the squared height difference and distance, not read.
    bool AcceptsCarrier(const EntityHandle& handle, float /*heightSquared*/,
                        float /*distanceSquared*/) const {
        return AcceptsCarrier(handle);
    }
    // Chooses and claims the use point of the object that faces the owner best, takes the
    // object as its use target and starts the boarding action; nothing without such a point.
    virtual void StartBoarding(const EntityHandle& handle);
    virtual bool IsApproachOver() const;
    virtual bool IsApproaching() const;
    // The range test callers ask with a squared distance: the controller's approaching test,
    // which takes no range.
    bool IsApproaching(float /*distanceSquared*/) const { return IsApproaching(); }
    // Pauses engaging: false while a use phase is on, else the controller's idle answer.
    virtual bool StopEngage();
    virtual void StartApproach() {}
    virtual bool IsPlacing() const { return Phase() == TargetFollowController::kPlacing; }
    virtual bool IsUsing() const { return Phase() == TargetFollowController::kUsing; }
    virtual bool IsAboard() const { return Phase() == TargetFollowController::kAboard; }
    // 0 without a use, else the phase past the approach: 1 placing, 2 using, 3 aboard.
    virtual int32_t GetUseCode() const;
    virtual void LeaveUse(int32_t kind);
    virtual EntityHandle* GetTarget(EntityHandle* out) const;
    virtual TargetFollowController* GetController() const { return controller; }
    // The handedness object, or null while the component has none.
    virtual const HandednessObject* GetHandednessObject() const { return handedness; }

    // The per-frame operation: fires a gated event that is due, follows the controller and
    // updates the players.
    virtual void Update();
    // Asks for a gated use event: the shared gate moves six frames ahead only when the frame
    // counter has reached it, and the event fires in the first update from the gate on.
    void RequestGatedEvent();
    // While engaging: the owner's yaw relative to the object into the controller's block, and
    // a turn in place when the yaw leaves the limits (none while an item action runs).
    void UpdateTurn();
    // The owner's current action is the engaged one.
    bool IsActionKeyA() const;
    void FrameWork() override;
    virtual void FinishUse();
    // Copies a whole request into the relay.
    void SetRelayRequest(const UseRequest& source);
    // The boarding action StartBoarding began plays.
    bool IsBoarding() const {
        return AnimActionPlayer::IsPlaying(&playerA) && playerA.action == kBoardSignal;
    }

    // The flag word scripts read: the object's type, the use code, the phase and engaging.
    uint64_t GetUseFlags() const;
    // A use request, a graph message or a leave; answers the id of any other message.
    uint64_t HandleMessage(const NamedMessage& message);
    // At the start of the use proper (only while approaching): the entry action on playerB,
    // the item put away unless the point is special, the use events and the owner told.
    void StartUseSequence();
    // Plays the owner's current action on the object again with the component's parameters;
    // other actions stop engaging.
    void ApplyParameterAction();
    // Lets go of the point, leaves the use at once and gives the owner's collision the
    // object's shapes back.
    void CancelUse();
    // Lets go of the point and leaves by the graph's release state, else stops the controller.
    void ReleaseAndExit();
    // For an object of use mode 5: where the owner stands to approach it; false otherwise.
    bool DescribeApproach(const WorldEntity* object, ApproachDescription* out) const;
    // The live entity of a handle with use data whose type is or derives from the tagged type.
    static bool IsTargetTagged(const EntityHandle& handle);
    // The use point's value while the owner is aboard and the point flags it, else 0.
    int32_t GetUsePointValue() const;

    // ---- use point geometry ----
    // The side keys, by side 0 to 2, and the boarding action's signal.
    static constexpr uint64_t kSideKeys[3] = {0xf7a88f12bcfa8f12, 0xd509fab26032bbdf, 0x82d81a24b5806ca4};
    static constexpr uint64_t kBoardSignal = 0x1689b2269eac5f17;
    // out := the valid point of the target's list that faces the owner best (the earlier on a
    // tie) and that the owner could claim; with claimOut the claim is handed there, else let
    // go. out stays default when no point qualifies.
    static void ChooseUsePoint(const CharacterComponent19* component, UsePointRecord* out,
                               const WorldEntity* target, UsePointClaim* claimOut);
    // Places the record: at the target's locator (its pose preset) seen from the character, or,
    // for a named kind-4 point, by the use clips the character's controller names for it.
    static void ComputeUsePoint(UsePointRecord* record, const WorldEntity* target,
                                const WorldEntity* character);
    // The world transform of the point: its locator on the target (on the locator's bone when
    // the target's skeleton has it), else the target's named point.
    static Transform* ComputeUsePointTransform(const UsePointRecord& record, Transform* out,
                                               const WorldEntity* target);
    // Moves the graph through the phases of the use: the side's entry clip while approaching,
    // the alignment at the point while placing, the use state (or the leave) while using.
    void UpdateGraphParameters();
    // While the controller's use places the hands: each hand's goal on the object's hand bone.
    void UpdateHandTargets();
    // 0 or 1 by the side of the controller's target the target lies on, 2 when either is
    // missing or it lies behind.
    int32_t ClassifySide(const WorldEntity* target) const;
    // The block's side key and the three keys derived from it.
    static void SetSideKeys(uint64_t sideKey, UseParameterBlock* block);
    // The relay's start on an object: the object noted, the relay's request made and the time kept.
    void StartRelay(const WorldEntity* object);

    // ---- tests and forwards the operations table holds ----
    // The boarding action has played out, or the use target is gone.
    bool IsIdleOrTargetGone() const;
    // The use target is live, the boarding action does not play and the graph takes an action.
    bool IsReadyToPlace() const;
    // The graph's active node plays the clip of playerB's (alignPlayer's) action.
    bool IsPlayerBOnActiveNode() const;
    bool IsAlignPlayerOnActiveNode() const;
    int32_t GetState() const { return Phase(); }
    static float LerpScalar(float p, float q, float t) { return (1.0f - t) * p + t * q; }
    // The id of the handle's live entity; 0 when it is stale.
    static uint64_t GetHandleEntityId(const EntityHandle& handle);

    // The index of the valid point of the target nearest to the owner that no other user
    // holds, with its placement position; -1 (out untouched) when there is none.
    static int32_t FindNearestUsePoint(const WorldEntity* target, const WorldEntity* owner, Vec4* out);
    UseRequestRelay* GetRelay() const { return relay; }

    // The target an entity-action request hands the component; the answer is whether the
    // component can act on it: its entity is live.
    static void SetTargetRecord(CharacterComponent19* component, const ActionRequestRecord& record) {
        component->targetRecord = record;
    }
    static bool GetTargetResult(const CharacterComponent19* component) {
        return component->targetRecord.handle.IsLive();
    }

    // What the character's message handler tells the component.
    void Refresh() override { ++refreshes; }
    void Rebuild() { ++rebuilds; }

    TargetFollowController* controller = nullptr;  // owned
    uint8_t placementValid = 0;
    Transform placement{};
    uint8_t placementFlag = 0;
    void* placementHint = nullptr;
    int32_t side = 0;
    AnimActionPlayer playerA;
    AnimActionPlayer playerB;
    AnimActionPlayer alignPlayer;
    AnimActionPlayer turnPlayer;
    EntityHandle useTarget;
    uint8_t useFlag = 0;
    uint64_t pendingKeyA = 0, pendingKeyB = 0, pendingKeyC = 0;
    uint64_t actionKey = 0;
    UseParameterBlock parameters{};
    UseRequestRelay* relay = nullptr;      // owned
    UseEventListener* listener = nullptr;  // owned
    uint8_t eventPending = 0;
    uint32_t refreshes = 0;
    uint32_t rebuilds = 0;
    const HandednessObject* handedness = nullptr;  // not owned
    UsePointClaim claim;
    UsePointRecord usePoint;
    HandTarget handTargets[2];
    ActionRequestRecord targetRecord{};

private:
    int32_t Phase() const {
        return controller != nullptr ? controller->GetState() : TargetFollowController::kNone;
    }
    WorldEntity* LiveUseTarget() const;
    // The placement is wanted while the controller's use runs.
    bool IsPlacementWanted() const { return IsActive(); }
    void ClearPlacement();
};
