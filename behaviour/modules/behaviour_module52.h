#pragma once

// The escort of table slot 52: a character carrying an escort payload stays around the
// distinguished character. It seeks a link near that character or a free kind-45 point, walks
// to points and markers and uses them, approaches the distinguished character, and keeps a
// history of its own positions to notice when it stays beside it.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

class Character;
struct NamedMessage;
struct TypedPayload6a94;
struct InteractionRecord;
class TypedObjectEntity;
struct NavRegion;

// The record the payload's named reference names: how often the history takes a position and
// how near a point the walk stops.
struct EscortRecord {
    float historyInterval;  // seconds before the module's divisor
    float stopDistance;
    float seekDelay;  // seconds the seek waits when it follows the named target state
};

// The action a marker's value names: its key, how near the point the action reaches and the
// two values the action plays with.
struct MarkerActionRecord {
    uint64_t key;
    float reach;
    float values[2];
};

class BehaviourModule52 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule52";
    static constexpr uint64_t kEscortRecordNamespace = 0x29691f2b9c446d23;
    static constexpr uint64_t kMarkerRecordList = 0xb796f0e96422ca30;
    static constexpr uint64_t kDefaultMarkerRecord = 0xebada5168620c5fe;
    static constexpr uint64_t kMarkerValueKey = 0xf58b03a0961bca53;
    static constexpr uint64_t kMarkerActionKey = 0x742249651ca7c693;
    static constexpr uint64_t kSecondMarkerKey = 0x89fac6566d25d232;
    static constexpr uint64_t kDefaultActionKey = 0xe828d6fcdb5c48c1;

    static constexpr uint64_t kReleaseLinkMessage = 0x39f82a1347a4cbb4;
    static constexpr uint64_t kLinkIdMessage = 0x7a844050bb165208;
    static constexpr uint64_t kLinkReactionMessage = 0xeafb14bb8c8bb78e;
    static constexpr uint64_t kAnnounceMessage = 0x45a2242edaf35b1d;
    static constexpr uint64_t kEscortingMessage = 0xba4edaad22c87523;
    static constexpr uint64_t kSeekEvent = 0x1d609dd424504f48;
    // Entering the seek on the way to this state waits the escort record's delay first.
    static constexpr uint64_t kDelayedSeekTarget = 0xa1302bec9753abb4;
    static constexpr uint64_t kMarkerActionEvent = 0xae4fa5b1cf110a50;
    static constexpr uint64_t kDefaultReaction = 0xf170dca7466d11c1;
    static constexpr uint64_t kNegativeReaction = 0x784a7089a57078e0;
    static constexpr uint64_t kPositiveReply = 0xf8fe2f80927b397;
    static constexpr uint64_t kNegativeReply = 0xf164c82adc8fd1b1;
    static constexpr float kDefaultReactionValue = 1.0f;

    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr int32_t kHistoryCapacity = 10;
    // The announcement comes again only after strictly more than this.
    static constexpr GameTime kAnnounceInterval = GameTime{0x12c} << 32;
    static constexpr GameTime kEquipSettle = GameTime{0x96} << 32;
    static constexpr GameTime kAlertSettle = GameTime{0x2d0} << 32;
    static constexpr GameTime kArmAfterQuiet = GameTime{0x10fe} << 32;

    // The seven states in descriptor order.
    static constexpr int32_t kGraphHoldState = 0;
    static constexpr int32_t kSeekState = 1;
    static constexpr int32_t kApproachState = 2;
    static constexpr int32_t kPointMoveState = 3;
    static constexpr int32_t kMarkerActionState = 4;
    static constexpr int32_t kUseObjectState = 5;
    static constexpr int32_t kLinkState = 6;
    static constexpr int32_t kStateCount = 7;

    // The developer's switch that keeps the seek from walking anywhere.
    inline static uint8_t movesTurnedOff = 0;

    BehaviourModule52();
    ~BehaviourModule52() override = default;
    BehaviourModule52(const BehaviourModule52&) = delete;
    BehaviourModule52& operator=(const BehaviourModule52&) = delete;

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    size_t GetLargestStateSize() const override;

    static const struct StateDescriptor* GetStateDescriptor(int32_t state);
    static void SwitchToState(BehaviourModule52* module, int32_t state);
    bool InState(int32_t state) const;
    // Whether the runner's next state (its current one while no switch waits) has the name.
    bool IsHeadingFor(uint64_t stateName) const;
    // True unless the current state works at a point, a marker, an object or the link.
    bool IsFree() const;

    // The character's escort payload, or null.
    static TypedPayload6a94* PayloadOf(const Character* character);
    const EscortRecord* GetEscortRecord() const;
    bool ShouldApproach() const;
    // The navigation region the payload names as its area, or null.
    const NavRegion* GetPayloadArea() const;
    // From the character to the payload's area (0 inside it); far away without an area.
    float DistanceToPayloadArea() const;
    // A destination inside the payload's area while the character stands in it: the nearest
    // point of the area to it; else the destination as it is.
    Vec4 KeepInPayloadArea(const Vec4& destination) const;
    // While the item action acts, the character and its held point were used now.
    void StampPoint();
    void StampHeldPointUse(GameTime now);
    // After a walk or a link's use: the facing the controller wants; a controller that wants
    // another kind, or a character nothing else keeps busy, sends the escort to approach.
    void FaceOrApproach();
    // The animation graph of the character counts sub-graphs: the module holds meanwhile.
    bool GraphBusy() const;
    void UpdateEquipMode();
    void UpdateReferencePoint();
    // Once per seek, when the action player is idle and the character is ready.
    void Announce();
    void PushHistory(const Vec4& position);
    // False below ten entries; else whether every entry lies within `distance` of the point.
    bool HistoryWithin(const Vec4& point, float distance) const;
    void ReleaseLink();
    // Leaving the link: the task ends, and a link still owned by this character is let go.
    void LeaveLink();
    void PlayLinkReaction(float value, uint64_t reaction);
    // The record of the marker action with the key, else the default one; a list without the
    // default names itself in one log line and gives none.
    static const MarkerActionRecord* FindMarkerRecord(uint64_t key);
    // Walks to the held kind-7 point's marker; false when the marker gives no action value.
    bool GoToMarker(const InteractionRecord& point);
    // The position of the marker the point's marker names beside it; false without one.
    bool GetLinkedMarkerPosition(const InteractionRecord& point, Vec4* out) const;
    // Within the marker action's reach of the point, the escort looks at the linked marker.
    void LookAtLinkedMarker(const InteractionRecord& point);
    // Every placed point of every group the point belongs to was used now.
    static void StampPointGroups(const InteractionRecord& point, GameTime now);
    void UseHeldPoint();
    // Places the object of the link's record beside the link, uses it and looks at the link;
    // null, nothing placed, without a live link and location or with its points too close.
    TypedObjectEntity* SpawnLinkObject();
    void TargetLink(const WorldEntity* link);
    // While the placed object is the character's current target it keeps looking at the link.
    void TargetLinkWhileUsing(const WorldEntity* link);
    // False when no free kind-45 point answers (none: true without a task).
    bool GoToKind45Point();

    uint8_t flags = 0;
    uint64_t linkIdArgument = 0;
    uint64_t markerValue = 0;
    GameTime lastAnnounceStamp = 0;
    Transform markerTransform{};
    int32_t historyCount = 0;
    Vec4 positionHistory[kHistoryCapacity] = {};
    GameTime lastHistoryStamp = 0;
    EntityHandle linkHandle;
    LocationRef linkLocation;
    Vec4 linkPoints[2] = {};
    uint8_t linkSecondApplies = 0;
    uint8_t linkReactionPositive = 1;
    EntityHandle spawnedObjectHandle;
    uint8_t announcePending = 0;
    uint64_t sessionSeekFrame = ~uint64_t{0};  // the frame whose tracker session last re-entered the seek
    // How many announcements and seeks the module made, for the run's summary.
    uint32_t announcements = 0;
};
