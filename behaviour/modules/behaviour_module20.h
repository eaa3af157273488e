#pragma once

// Group investigation, table slot 20: a character investigates the subject of its secondary
// knowledge record with the other members of its coordinator's group, one member leading in
// role A and another perhaps in role B. Members see the module by its id and ask it for its
// lead stage; the characters that raised a target event are kept in one shared table until
// their module ends.

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string_view>

#include "behaviour/behaviour_module.h"
#include "character/class/character_records.h"
#include "engine/core/game_time.h"
#include "engine/core/name_hash.h"
#include "engine/interaction/interaction.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "events/sorted_key_vector.h"
#include "world/handle_and_transform.h"

class Character;
class KnowledgeEntryBase;
struct NamedMessage;
struct ProfileRecord;

// The characters whose target event is out: at most 32, none twice. Shared by every
// investigating character.
struct SharedHandleTable {
    static constexpr int32_t kCapacity = 32;

    EntityHandle entries[kCapacity];
    int32_t count;

    static SharedHandleTable* Get();
    // False when the handle is already held or the table is full (it takes no more).
    static bool Add(SharedHandleTable* table, const EntityHandle& handle);
    // The last entry moves into the freed place, and the vacated entry is cleared.
    static void Remove(SharedHandleTable* table, const EntityHandle& handle);
    static bool Contains(const SharedHandleTable* table, const EntityHandle& handle);
    static void Reset(SharedHandleTable* table);
};

class BehaviourModule20 : public BehaviourModule {
public:
    // The module's name text; its hash is the module's id unless the module sets its own.
    static constexpr const char* kName = "BehaviourModule20";
    // Other members recognise an investigating character's active module by this id.
    static constexpr uint64_t kNameId = 0x200914eeea20dd39;
    static constexpr uint64_t kRoleA = 0x2a0c89412e1d5910;
    static constexpr uint64_t kRoleB = 0x2e0cb1c10862e622;

    static constexpr uint64_t kLeadStageMessage = 0xa14b6c96629214c;
    static constexpr uint64_t kShareMessage = 0x35bf21969be3968e;
    static constexpr uint64_t kReplaceEntityMessage = 0x3699ada164a15705;
    static constexpr uint64_t kReportMessage = 0xd368432265c5d107;
    static constexpr uint64_t kRoleQueryMessage = 0xdac46bb1869d7ee5;
    static constexpr uint64_t kHandOverMessage = 0xf0caf1d277ffa2b5;
    static constexpr uint64_t kStateHoldMessage = 0xe0a799e0e6785dc5;

    // Bits of flagsA.
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kAnnouncePending = 0x02;
    static constexpr uint8_t kTargetOfType4 = 0x04;
    static constexpr uint8_t kUseAltLocation = 0x10;
    static constexpr uint8_t kEscalation1 = 0x20;
    static constexpr uint8_t kEscalation2 = 0x40;
    static constexpr uint8_t kEscalation3 = 0x80;
    // Bits of flagsB.
    static constexpr uint8_t kRestartRequested = 0x08;
    static constexpr uint8_t kShared = 0x04;
    static constexpr uint8_t kShareFromSecond = 0x10;
    static constexpr uint8_t kApproachRunning = 0x02;
    static constexpr uint8_t kForgetAtEnd = 0x20;
    static constexpr uint8_t kKeepTracked = 0x80;
    static constexpr uint8_t kLookOnly = 0x01;      // the search looks instead of visiting
    static constexpr uint8_t kTookRoleA = 0x20;     // the investigate state took the lead
    static constexpr uint8_t kDrawnFromFar = 0x40;  // the investigate state drew from afar
    // The message that holds every investigate state that has not yet looked.
    static constexpr uint8_t kStateHeldBit = 0x10;

    static constexpr int32_t kStartState = 0;
    static constexpr int32_t kHoldState = 1;
    static constexpr int32_t kAlertMoveState = 2;
    static constexpr int32_t kAnnounceState = 3;
    static constexpr int32_t kAwaitLeadState = 4;
    static constexpr int32_t kSearchState = 5;
    static constexpr int32_t kStandState = 6;
    static constexpr int32_t kInvestigateState = 7;
    static constexpr int32_t kTask612EState = 8;
    static constexpr int32_t kWaitState = 9;
    // The keyed value that tells other code whether the character stands outside the lead.
    static constexpr uint64_t kOutsideLeadKey = 0x3a7616fd487a873f;
    // The kind of the interaction point a role-B member measures its way to.
    static constexpr int32_t kRoleBPointKind = 71;
    // A record shorter than this, and a window of 300 units around its stamps.
    static constexpr GameTime kMinRecordDuration = GameTime{30} << 32;
    static constexpr GameTime kShortWindow = GameTime{300} << 32;
    // The point kind a character holds while it uses an object for the watchers.
    static constexpr uint8_t kWatchedUsePointKind = 4;
    // Within this distance of the record's position a tagged tracked entity sends the
    // character to wait.
    static constexpr float kTaggedEntityRadius = 3.0f;
    // How much later than the old record a replacing one may be before it escalates (seconds).
    static constexpr double kEscalationSeconds = 30.0;

    // A member's timed status is stamped at most this much later at an activation.
    static constexpr GameTime kMemberStampCap = GameTime{3000} << 32;
    // The point ahead of the character noted at activation, in the character's frame.
    static constexpr Vec4 kLookAheadOffset{0.0f, 0.0f, 2.0f, 0.0f};
    // The third investigation of a subject within the repeat window escalates at once.
    static constexpr int32_t kRepeatThreshold = 3;
    // The repeat window when the character's definition gives none (seconds).
    static constexpr float kDefaultRepeatWindow = 600.0f;
    // The knowledge kind of the record shared about the distinguished character.
    static constexpr int32_t kSharedRecordKind = 4;
    static constexpr int32_t kSharedModeCode = 5;

    // The keyed values every event of the module carries.
    static constexpr int32_t kEventValueCapacity = 16;
    static constexpr uint64_t kSubjectClassValue = 0xae5afa7c00752f10;
    static constexpr uint64_t kSubjectTypeValue = 0xabf375595d87f15b;
    static constexpr uint64_t kCounterSetValue = 0x366bd9506b109434;
    static constexpr uint64_t kSubjectGroupedValue = 0x3855df5c44406c48;
    static constexpr uint64_t kSightingValue = 0x65e8d7f3474f2639;
    static constexpr uint64_t kLinkedWatcherValue = 0x38fc547a4519b6d6;
    static constexpr uint64_t kEscalation2Value = 0x3a970f80393c503c;
    static constexpr uint64_t kRepeatValue = 0x5c8300fd2000cc3a;
    static constexpr uint64_t kRolesDifferValue = 0x4c6154c966238d01;
    static constexpr uint64_t kOtherContactValue = 0xd8b66434eb6f32f4;
    static constexpr uint64_t kSharedValue = 0xe118f9ee5811199e;
    static constexpr uint64_t kEscalation3Value = 0x8206f2dff8cae67d;
    static constexpr uint64_t kTrackedSubjectValue = 0x28663e9f0c56f7a3;
    // The events.
    static constexpr uint64_t kGroupEvent = 0xc2255a33d320d01f;
    static constexpr uint64_t kOwnSubjectEvent = 0x34b00b109b3a5ea7;
    static constexpr uint64_t kBlockingKind12Event = 0xe738ea6774ebdb18;
    static constexpr uint64_t kSightingEvent = 0xa24581a83aba2c1b;
    static constexpr uint64_t kTargetEventValued = 0xfb2caf646eae003d;
    static constexpr uint64_t kTargetEventPlain = 0xb2d1dc19499f7798;
    static constexpr uint64_t kSpotSightingEvent = 0x31e8a8fd93605a54;
    static constexpr uint64_t kSpotEvent = 0xa26e5e139f7a6d84;
    static constexpr uint64_t kContactEvent = 0xb86a85ad35a33286;
    static constexpr uint64_t kEndEvent = 0x3c90986103042033;
    // The alert move's start and end, told to the world with the character's id.
    static constexpr uint64_t kAlertMoveStartEvent = 0x9e62396177238ffe;
    static constexpr uint64_t kAlertMoveEndEvent = 0xdee8841e427b9147;
    // The target event waits this long; a group event keeps the group's announcements apart.
    static constexpr GameTime kTargetEventDelay = GameTime{0x96} << 32;
    static constexpr GameTime kAnnounceSpacing = GameTime{0x834} << 32;
    // A role-B point this far by navigation makes the target event say so.
    static constexpr float kTargetPointNear = 2.0f;
    static constexpr float kTargetPointFar = 25.0f;
    // How far a bystander may stand to witness a target event.
    static constexpr float kWitnessRadius = 15.0f;

    BehaviourModule20();
    ~BehaviourModule20() override;
    BehaviourModule20(const BehaviourModule20&) = delete;
    BehaviourModule20& operator=(const BehaviourModule20&) = delete;

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    size_t GetLargestStateSize() const override;
    // After the module's own answer, the current state sees the message too.
    void PassMessageToState(const NamedMessage* message);
    // Every state's message operation: the hold message holds a state that has not yet looked
    // (its flag bit 0 clear); any other message is answered with its id.
    static uint64_t StateMessageHook(uint8_t* stateFlags, const NamedMessage* message);
    // The inline storage of the event values moves with the module.
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;

    // The ten states in descriptor order: start, hold, alert move, announce, await lead,
    // search, stand, investigate, task 612E, wait.
    static constexpr int32_t kStateCount = 10;
    static const StateDescriptor* GetStateDescriptor(int32_t state);
    static void SwitchToState(BehaviourModule20* module, int32_t state);

    // The character holds the role in its coordinator's group; false without a coordinator.
    static bool HoldsRole(const Character* character, uint64_t role);
    // The first member sharing the character's secondary subject that holds the role, or null.
    static Character* FindRoleHolder(const BehaviourModule20* module, uint64_t role);
    static bool IsOutsideLeadRole(const BehaviourModule20* module, const Character* character);
    // Whether the group wants the character in the role; false without a coordinator.
    static bool CanTakeRole(const BehaviourModule20* module, uint64_t role);
    // The member the coordinator picks for the role, or null.
    static Character* FindMemberForRole(const BehaviourModule20* module, uint64_t role, int32_t flag);
    // Who takes role A after the character: the coordinator's candidate when it is another
    // character; for the candidate itself, the next in line among the others that want it.
    static Character* FindRoleSuccessor(const BehaviourModule20* module);
    // Behind the lead, the investigate and task-612E states have names of their own.
    const char* GetStateName() const override;
    // What the lead stage is for other members: the leader's own stage (2 while its record
    // is engaged); a member asks the leader and takes at most 1 of its answer.
    static int32_t GetLeadStage(const BehaviourModule20* module);
    // Empties the event values and writes what the investigation is about now.
    void WriteEventValues();
    // Whether the contact is another character than the bound one, and whether the holders
    // of roles B and A differ as well.
    void WriteRoleValues();
    // The key that names the kind of the record's subject (0 without a record).
    static uint64_t GetSubjectClassKey(const KnowledgeEntryBase* record);
    // A group event (a: its first value, b: how many take part) for the character and one
    // bystander; with a coordinator its announcements keep their spacing.
    void RaiseGroupEvent(bool a, int32_t b);
    // The delayed event that the character's contact is its target, with a witness; then the
    // character joins the shared table (unless it is there or the table is full).
    void RaiseTargetEvent(bool value);
    // The delayed spot event, after `delaySeconds`; false when the character is unavailable,
    // its primary record holds it back, it has no record, or other characters remain in the
    // shared table.
    bool RaiseSpotEvent(float delaySeconds);
    // The contact event for the contact and the character, due at once.
    void RaiseContactEvent();
    // Whether the handle names a live character that may not act, holds an item, is busy or
    // plays an action.
    static bool IsContactUnavailable(const BehaviourModule20* module, const EntityHandle& handle);
    // Tells the character's knowledge (and, with toAll, every free member of its group) of the
    // distinguished character at the investigated location, unless a member's primary record
    // is about it already.
    static void ShareRecord(BehaviourModule20* module, bool toAll,
                            std::source_location loc = std::source_location::current());
    // Takes the record with newKey in place of the one with oldKey: nothing without the new
    // record; the leader gives its role up, and a sighting replacing a kind-12 record sends it
    // to search, else the investigation escalates or restarts.
    void HandOverRecord(Character* character, uint64_t oldKey, uint64_t newKey);
    // The other free members investigating the same record hold their investigate state.
    void TellMembersToHold(Character* character, const KnowledgeEntryBase* record);
    // The contact learns where the character is (unless a stand-in's bound character knows
    // the contact already).
    void TellContactOfCharacter(Character* character,
                                std::source_location loc = std::source_location::current());
    // Marks the record forgotten in the character's knowledge and in every group member's.
    void ForgetRecord(KnowledgeEntryBase* record);
    // Forgets the investigated record, then every other kind-12 record that is resolved, holds
    // the character back and has been held at least as long as it is old; `outCount` is 1 plus
    // the number of those others.
    void ForgetRecords(int32_t* outCount);
    // Whether a member of the character's group already engages: outside the lead the
    // character's bound character must lead; then some second member of the pair group is a
    // variant-C character whose bound character is live, free (in mode 3 or not marked) and
    // may act.
    static bool IsMemberAlreadyEngaged(const BehaviourModule20* module, const Character* character);
    // Whether the character may go on investigating: no valid primary record, a coordinator,
    // and either a pending announce or restart, a leading contact, a role of its own, or no
    // other member of its group investigating beyond the start and hold states.
    static bool MayContinue(const BehaviourModule20* module, const Character* character);
    // The character's request handler follows a live request in which the character holds a
    // role whose bit the request's role bits set: such a character stays out.
    static bool IsHeldByRequest(const Character* character);
    // An unavailable or role-B member near the character, or the record's position near it.
    static bool IsNearPartnerOrRecord(const BehaviourModule20* module, const Character* character);
    static bool IsPartnerUnavailable(const BehaviourModule20* module);
    // False for no record or a subject of the watchers' class; true unless the record is of kind 1.
    static bool IsSubjectOfInterest(const KnowledgeEntryBase* record);
    // One escalation level up: bit 5, then 6 (which shares the record), then 7.
    void RaiseEscalation();

    // The steps measured by profile scopes, and the calling thread's record of each.
    static constexpr int32_t kLookProfile = 0;
    static constexpr int32_t kVisitProfile = 1;
    static constexpr int32_t kLeadPointProfile = 2;
    static constexpr int32_t kAlertMoveProfile = 3;
    static constexpr int32_t kProfiledStepCount = 4;
    static const ProfileRecord* GetStepProfile(int32_t step);

    // The steps the states share. Each takes the state's flag byte where it sets one of its
    // bits (bit 0: look issued or look mode; bit 1: an object visit).
    // Starts the look at the investigated location; nothing without a record or while the
    // character may not equip.
    void StartLook(uint8_t* stateFlags);
    // False without a record or while the character is held out of the group.
    bool PushLookTask();
    // The approach move toward the subject; false when one ran or no approach is found.
    bool StartApproachMove();
    // Visits `point`: a look, a move or an object use; false when it only looked or the point
    // is invalid. `outDistance` takes the way to the point.
    bool VisitSearchPoint(uint8_t* stateFlags, float* outDistance);
    // Turns the character toward the investigated location.
    void PushTurnToRecord();
    // The investigated place as a tag on the character (when it carries a tag set): put while
    // it announces, taken off again by the remove.
    void PutLocationTag();
    void RemoveLocationTag();
    // The character's mode code as it was at activation, and the look's code: 1 for the
    // watchers' variant, 2 when the definition announces, else 5.
    void RestoreModeCode();
    void ApplyLookModeCode();
    static constexpr uint64_t kLocationTag = HashName64(std::string_view("InvestigatedLocationTag"));
    static constexpr uint8_t kLocationTagType = 12;
    // 1 when a move to `point` started, 0 when the character only looks.
    int32_t GoToLeadPoint();
    // Where and how the character would stand to face the record's subject; false when the
    // subject is no kind-12 record's subject the character may approach.
    bool ComputeApproachTransform(Vec4* outDestination, Transform* outTransform);
    // The developer switch: while it is on, the announce and investigate states write no lines
    // about the distinguished character.
    static uint8_t investigationLinesOff;

    uint8_t flagsA = 0;
    uint8_t flagsB = 0;
    EntityHandle contact;
    EntityHandle partnerHandle;
    EntityHandle watchHandle;
    GameTime activationStamp = 0;
    float reportValue = 0.0f;
    float pointDistance = 0.0f;
    int32_t componentValue = 0;
    uint64_t recordKey = 0;
    // Set to 2 by the default module when it gives way to this module: the module then saves
    // and restores the character's control record.
    int32_t controlMode = 0;
    // The character's control record as it was when the module started, while controlMode
    // asks for it.
    CharacterControlRecord savedControl;
    // The character's handle-and-transform block, saved and reset with the control record.
    HandleAndTransform savedBlock{};
    int32_t leadStage = 0;
    // The values passed with every event the module raises; they live inline (the module
    // moves them with itself) until more are written than fit.
    LockedKeyVector eventValues;
    KeyedValue eventValueStorage[kEventValueCapacity];
    HandleAndTransform recordLocation{};
    HandleAndTransform secondLocation{};
    // The character's probe transform and a point ahead of it when the module started.
    Transform probeTransform{};
    Vec4 lookAheadPoint{};
    int32_t savedModeCode = 0;
    uint32_t visitCount = 0;
    uint64_t altRecordKey = 0;
    HandleAndTransform altLocation{};
    // The point the search or the lead move goes to, and where the approach stands.
    InteractionRecord point{};
    Transform approachTransform{};
    GameTime investigateStamp = kNeverTime;
    // The stamp of the announcement's component request while it runs.
    uint32_t announceRequest = 0;
};
