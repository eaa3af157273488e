#pragma once

// Variant E: a character that needs its registry entry, keeps a navigation helper, seventeen
// named points it hands the engine, timed actions and delays, linked entities and an entry
// object and item; behaviour modules drive it through the operations below.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <source_location>

#include "character/class/character.h"
#include "engine/actors/sensor_set.h"
#include "engine/actors/step_attachment.h"
#include "engine/core/name_hash.h"
#include "engine/navigation/nav_candidates.h"
#include "engine/world/entity_settings.h"
#include "engine/world/named_points.h"

class NavigationHelper;
struct CharacterRequest;
struct PresencePoolRecord;
struct InteractionPointQuery;
struct SpawnDefinition;

// An entry of a variant's turn table: the turn clip and the progress from which it may be
// interrupted.
struct VariantTurnEntry {
    uint64_t clip;
    float interruptPoint;
    float value;
};

// The options of a point tour the variant runs (Task934B's, after its centre).
struct VariantTourOptions {
    uint8_t startActing = 0;
    uint8_t actOnArrival = 1;
    float minDuration = 30.0f;
    float maxDuration = 60.0f;
    uint32_t minVisits = 1;
    uint32_t maxVisits = 2;
    float nearRadius = 8.0f;
    float farRadius = 15.0f;
    float locationRadius = -1.0f;
    int32_t pointKind = 74;
};

// The reaction record a variant-E entry names, laid out as the data record is (by byte offset).
struct VariantEReactionRecord {
    uint8_t enabled = 0;
    // The pool a fresh character starts with.
    float pool = 0.0f;
    float windowSeconds = 0.0f;
    // The movement tuning value while the reaction runs.
    float movementValue = 0.0f;
    // The chances for kind-0 and kind-2 events; below 0: the shared settings' values.
    float kindZeroChance = -1.0f;
    float kindTwoChance = -1.0f;
    // Kind-2 reactions keep the world-wide minimum spacing.
    uint8_t useSpacing = 0;
    uint8_t stopChecks = 0;
    uint8_t reserved[134] = {};
    // Handed to the reaction component when the window ends.
    uint64_t completionValue = 0;
};
static_assert(offsetof(VariantEReactionRecord, kindTwoChance) == 20 &&
                  offsetof(VariantEReactionRecord, stopChecks) == 25 &&
                  offsetof(VariantEReactionRecord, completionValue) == 160,
              "the reaction record is read by byte offset");

// The registry entry a variant E needs, filed in the name registry under the character's
// variantEntryKey; its flag byte keeps it out of world messages.
struct VariantEEntry {
    uint8_t flags = 0;
    // Entries 2 (neutral), 4 and 5 (the stance pair), 6 and 7 (the sides), 8 and 9 (front,
    // back) are the turns; null: the variant does not turn.
    static constexpr int32_t kTurnEntryCount = 10;
    const VariantTurnEntry* turnTable = nullptr;
    // Knowledge passes to the variant within the share radius of what it is about, or while
    // the two characters are within the smaller of their contact radii.
    float shareRadius = 0.0f;
    float contactRadius = 0.0f;
    // The variant's delays, in seconds; a negative value (or guard) turns its test off.
    float fixedDelaySeconds = -1.0f;
    float fixedDelayGuard = -1.0f;
    float randomDelayMin = -1.0f;
    float randomDelayMax = -1.0f;
    // The span the time factor measures the tracked record's age against, in seconds.
    float timeFactorScale = 0.0f;
    // The idle life: the interval between the entities it picks to use (seconds), whether it
    // uses any, and the hold time and record of its pending actions.
    float minPickSeconds = 0.0f;
    float maxPickSeconds = 0.0f;
    uint8_t useEntities = 0;
    float pendingHoldSeconds = 0.0f;
    uint64_t pendingActionRecord = 0;
    // The point tour it runs, and the one it runs while vetoed when it has one.
    VariantTourOptions mainTour;
    VariantTourOptions alternativeTour;
    uint8_t hasAlternativeTour = 0;
    // The follow-up of the secondary record: mode 1 lets its triggers act (while no blocker is
    // set), the tour it runs, the time factor's start value and blend span (seconds), and the
    // record value below which a finished follow gives up.
    int32_t followUpMode = 0;
    const void* followUpBlocker = nullptr;
    VariantTourOptions followUpTour;
    float followUpBlendStart = 0.0f;
    float followUpBlendSeconds = 0.0f;
    float followUpValueThreshold = 0.0f;
    // Engaging the tracked target: the act's duration, the act distance and the rest after it
    // (each a pair drawn between), the group count for the stance role that lets it act, how
    // close a target may come before it stops (also how close counts for the close approach),
    // whether it retreats (the close approach's moves are gated by it too) and whether its slot-22
    // component acts while it stands, the two action ids of its approach and the pending-action
    // hold after them.
    float actRange[2] = {};
    float distanceRange[2] = {};
    float restRange[2] = {};
    int32_t minGroupCount = 0;
    float closeDistance = 0.0f;
    uint8_t retreatGate = 0;
    // Whether it walks up before acting, and the speed of what it launches.
    uint8_t approachByte = 0;
    float projectileSpeed = 0.0f;
    uint8_t slot22Gate = 0;
    uint64_t approachActionIds[2] = {};
    float pendingActionSeconds = 0.0f;
    // The item the variant launches at its target (0: none).
    uint64_t entryItem = 0;
    // The reaction to the player character: 1 walks on to where the player was.
    int32_t reactionMode = 0;

    // The rest the class reads.
    float timeFactorBlend = 0.0f;
    float rangeLowB = 0.0f;
    float rangeLowA = 0.0f;
    float rangeHighB = 0.0f;
    float rangeHighA = 0.0f;
    float alertRadius = 0.0f;
    float alertRadiusEngaged = 0.0f;
    uint8_t channelDriveOnSpawn = 0;
    uint8_t reportSourceEvents = 0;
    uint8_t forwardEventsToAttacker = 0;
    float valueThreshold = 0.0f;
    float holdSeconds = 0.0f;
    int32_t controlMode = 0;
    float aimLeadScale = 0.0f;
    float attackRangeMin = 0.0f;
    float attackRangeMax = 0.0f;
    float readinessMin = 0.0f;
    float readinessMax = 0.0f;
    float readinessScale = 0.0f;
    uint8_t launchFromNamedPoint = 0;
    uint32_t rateCount = 0;
    float ratePeriod = 0.0f;
    float actionDelayMin = 0.0f;
    float actionDelayMax = 0.0f;
    uint64_t entryValue = 0;
    const SpawnDefinition* secondaryObjectDefinition = nullptr;
    const SpawnDefinition* entryObjectDefinition = nullptr;
    float entryObjectRespawnSeconds = -1.0f;
    float entryObjectCooldownSeconds = 0.0f;
    float lifecycleEngineValue = 0.0f;
    uint64_t entryObjectCarrierData = 0;
    const VariantEReactionRecord* reactionRecord = nullptr;
};
// The name the behaviour modules know the entry by.
using VariantRequiredEntry = VariantEEntry;

struct InteractiveEntity;

// While set, no variant-E character answers an alert check (CheckAlertRecency gives 0).
extern uint8_t g_globalAlertSwitch;

// Posts the character event `event` about the character with one value.
void PostCharacterValueEvent(uint64_t event, const Character* character, uint64_t value);

class CharacterVariantE : public Character {
public:
    static constexpr uint64_t kTypeHash = 0x9ac5fba6ad7337b9;
    static constexpr uint64_t kParentHash = Character::kTypeHash;
    static constexpr uint32_t kRegistrationWord = 0xe6800;
    CharacterVariantE();
    ~CharacterVariantE() override;
    static ClassDescriptor* Descriptor();
    static CharacterVariantE* CastAny(WorldEntity* object);
    static CharacterVariantE* Cast(WorldEntity* object) { return CastAny(object); }
    static void* Create(void* context, void* memory);

    // ---- spawn ----
    static constexpr uint8_t kTeam = 6;
    static constexpr int32_t kMissingEntry = Character::kSpawnRefused;
    static constexpr int32_t kSettingsRefused = 0xcf10005;
    // The spawn description names the entry when no script set variantEntryKey before.
    static constexpr uint64_t kEntryKeyParameter = HashName64("variantE.entry");
    static constexpr uint64_t kOptionAParameter = 0x28be2ff99687b010;
    static constexpr uint64_t kOptionBParameter = 0x83581a90daf50d03;
    static constexpr uint64_t kChannelDriveParameter = 0xe49021878ec095f1;
    static constexpr uint64_t kReactionOptionParameter = 0xe6434f61186b326;
    static constexpr uint64_t kBehaviourReferenceParameter = 0x478d8d0f7a8ad043;
    static constexpr uint64_t kBehaviourReferenceDefault = 0xb3db3c83d9e78afd;
    static constexpr uint64_t kMotionModeParameter = 0x81b243698a861721;
    static constexpr uint64_t kSpawnReactionParameter = 0x1c79fdebe0b876dc;
    static constexpr uint64_t kSpawnReactionA = 0x5f322b9a7934de59;
    static constexpr uint64_t kSpawnReactionB = 0xdc5db51d2a1c25c;
    static constexpr uint64_t kPointByteParameter = 0xe5986422566daccf;
    static constexpr uint64_t kMarkedDefinition = 0x8b776a7d7f3e142c;
    static constexpr uint64_t kMarkerTag = 0x2c56f9632d6cb98b;
    static constexpr uint32_t kMarkerColour = 0xff000000;
    static constexpr uint32_t kMarkerFlags = 0x800;
    static constexpr float kSteeringValue = 0.3f;
    // Team 6 and the base's spawn, then the class's own set-up; a character without its
    // registry entry is refused after the base (kMissingEntry, naming the character and the
    // key), so no operation of the class runs without it.
    void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) override;
    // The drive set-up the spawn runs while the channel-3 drive is on.
    void SetUpChannelDrive(const SpawnParameterSet* params);
    // Three named values, the first two only for a character of spawn flag bit 1.
    static constexpr uint64_t kNamedValueA = 0x9e8d6dbe17769b1d;
    static constexpr uint64_t kNamedValueB = 0x8fabf5b6cb18c718;
    static constexpr uint64_t kNamedValueC = 0x4b7953355b75313a;
    void RegisterNamedValues(NamedValueTarget* target) override;
    void UnregisterNamedValues(NamedValueTarget* target) override;
    // A reduced character takes the substitute of its asset when the lookup knows one of a
    // compatible kind.
    void ResolveAssetRecord(AssetResolveRecord* out, uint64_t request) override;
    static constexpr uint64_t kParameterRecordType = 0xb3db3c83d9e78afd;
    // A parameter record of kParameterRecordType from the current heap; null when memory runs out.
    static NamedEventParams* CreateParamsRecord();
    // The seventeen records handed to the engine (count 17, mode 10).
    static constexpr int32_t kPointCount = 17;
    static constexpr int32_t kPointMode = 10;
    static const uint64_t kPointNames[kPointCount];
    static const uint8_t kPointConstant[16];
    static constexpr float kPointValue15 = 0.5f;
    // Fills the seventeen records; with keepFirstRecord the first keeps its name, vectors and
    // bytes (a final class's table leaves them to the table's static value).
    static void FillNamedPoints(NamedPointRecord* points, bool keepFirstRecord = false);
    void UpdateNamedPoints() override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    // Without a registry entry: the report naming the character and the key; true when it has one.
    static bool CheckRequiredEntry(CharacterVariantE* character, SpawnResult* out);

    // What every variant-E character did since start-up (or ResetCounts), for the run's summary.
    struct Counts {
        std::atomic<uint64_t> spawned{0};
        std::atomic<uint64_t> missingEntries{0};
        std::atomic<uint64_t> settingsRefused{0};
        std::atomic<uint64_t> navHelpers{0};
        std::atomic<uint64_t> pointUpdates{0};
    };
    static Counts& GetCounts();
    static void ResetCounts();
    // The presence records and re-binds entering the world counted.
    static void ResetPresenceCounts();

    // Part of the class's own state (the spawn sets what it needs).
    // The held-condition test's hold start (the name holdStamp is the character's own ambient stamp).
    GameTime conditionHoldStamp = 0;
    NavigationHelper* navHelper = nullptr;  // owned
    uint64_t queuedActionId = 0;
    uint64_t queuedActionRecord = 0;
    GameTime lastEntryObjectStamp = 0;
    GameTime spareStamp = 0;
    GameTime proximityHoldStamp = 0;
    EntityHandle eventSource;
    float channelLevel = 0.0f;
    float channelStep = 0.0f;
    float channelRate = 0.0f;
    float channelDelay = 0.0f;
    float channelElapsed = 0.0f;
    uint32_t linkedCount = 0;
    EntityHandle linked[4];
    GameTime timedWindowEnd = 0;
    GameTime lastContactStamp = 0;
    GameTime reportStamp = 0;
    float reactionPool = 0.0f;
    float reactionAccumulator = 0.0f;
    GameTime reactionStamp = 0;
    GameTime suppressUntil = 0;
    SensorSet sensorSet;
    EntityHandle entryItemHandle;
    NamedPointSetHeader pointSetHeader;
    NamedPointRecord points[kPointCount];
    // Bit 0 pending action running; 1 action queued; 2 and 3 spawn options A and B; 4 reactions
    // allowed; 6 the channel-3 drive on.
    static constexpr uint8_t kOptionA = 0x04;
    static constexpr uint8_t kOptionB = 0x08;
    static constexpr uint8_t kReactionOption = 0x10;
    static constexpr uint8_t kChannelDriveOn = 0x40;
    uint8_t variantFlagsA = 0;
    // The byte after the three flag bytes, cleared with them.
    uint8_t variantFlagsD = 0;
    // The point byte the spawn copies (255: not given).
    uint8_t byteParameters[2] = {255, 255};
    EntitySettings engineSettings;
    uint8_t channelDriveSetUp = 0;
    // What the spawn told the engine: the character mode, and the movement class it stored
    // in the movement body's class word.
    int32_t engineCharacterMode = 0;
    int32_t movementClassWord = 0;
    // Bit 1: acting at a point; bit 2: free to wander; bit 3: it waits; bit 5: it may close
    // in on its target; bit 6: it has acted of late; bit 7: a module's end resets its query.
    static constexpr uint8_t kActingAtPoint = 0x02;
    static constexpr uint8_t kFreeToWander = 0x04;
    static constexpr uint8_t kWaitFlag = 0x08;
    static constexpr uint8_t kCloseApproachAllowed = 0x20;
    static constexpr uint8_t kRecentlyActed = 0x40;
    static constexpr uint8_t kResetWhenDone = 0x80;
    uint8_t activityFlags = 0;
    // A variant free to wander roams.
    bool IsRoaming() const override { return (activityFlags & kFreeToWander) != 0; }
    // The approach: where the variant heads for toward its primary record's subject, the empty
    // location while the record knows no position; refreshed on demand.
    static void RefreshApproach(CharacterVariantE* character);
    LocationRef approach;
    // The required entry; a variant without one is a failed check.
    static VariantRequiredEntry* GetRequiredEntry(CharacterVariantE* character,
                                                  std::source_location loc = std::source_location::current());
    // Adds the variant's slot-22 action component to the table every character has.
    void OnComponentsRegistered() override;

    // With bit 5 set, a primary record and its subject: whether the subject (`flag` 0) or
    // where the record places it (otherwise) lies within the entry's close distance.
    static bool IsCloseApproach(CharacterVariantE* character, int32_t flag);
    // What its close action asks of it: how far up the line test's origin is raised for the
    // end point, and how many times its aim leads a moving target (asked with 1).
    virtual float GetAimOriginScale(const Vec4& /*end*/, int32_t /*extra*/) const { return 1.0f; }
    virtual int32_t GetLaunchRefinements(int32_t mode) const { return mode; }

    // When it last finished an action of its own (a point tour).
    static GameTime GetLastActionStamp(const CharacterVariantE* character) {
        return character->lastTourStamp;
    }
    static void SetLastActionStamp(CharacterVariantE* character, GameTime stamp) {
        character->lastTourStamp = stamp;
    }
    // What its idle life asks of the world: the registered interactive entities of a kind
    // within the radius (at most `capacity`), a navigable destination between distances a and
    // b of the centre (one direction drawn), a navigable point within 20 m of where it stands,
    // and whether a location lies within half a metre of one it keeps out of.
    static int32_t GatherNearbyEntities(const CharacterVariantE* character, const Vec4& centre, float radius,
                                        int32_t kind, InteractiveEntity** out, int32_t capacity);
    static bool FindNavDestination(CharacterVariantE* character, const Vec4& centre, float a, float b,
                                   Transform* out, const Vec4* position, float speed, bool flag);
    static bool PickNavPoint(CharacterVariantE* character, const Transform& from, Transform* out);
    static bool IsLocationExcluded(const CharacterVariantE* character, const LocationRef& location);
    static constexpr int32_t kExcludedCapacity = 4;

    VariantRequiredEntry* requiredEntry = nullptr;
    GameTime lastTourStamp = kNeverTime;
    Vec4 excludedLocations[kExcludedCapacity] = {};
    int32_t excludedCount = 0;
    // The alert mode's animation tags (the last text given, and how many were set), its
    // control value, the control query the value is restored from at its end, and whether a
    // reaction already plays (then the alarm starts none).
    static void SetAnimationTag(CharacterVariantE* character, const char* text) {
        character->animationTag = text;
        ++character->animationTagsSet;
    }
    const char* animationTag = nullptr;
    uint32_t animationTagsSet = 0;
    float controlValue = 0.0f;
    float controlQueryValue = 0.0f;
    uint8_t reactionPlaying = 0;
    // ---- actions and timers ----
    // One pending action at a time, carried out by the slot-22 component. Bits 0 and 1 of
    // variantFlagsA: neither idle, bit 0 running, both an interrupting action running over a
    // remembered one (kept in the queued pair).
    static constexpr uint8_t kActionRunning = 0x01;
    static constexpr uint8_t kActionQueued = 0x02;
    static constexpr uint64_t kInterruptActionId = 0x45d3fdb33c18e2af;
    // False while one runs or is queued. Only a non-zero id with a non-zero record replaces the
    // stored pair.
    static bool StartPendingAction(CharacterVariantE* character, uint64_t id, uint64_t record);
    // False when none runs or is queued. The next may start no earlier than a time drawn from
    // [minSeconds, maxSeconds] after now; both bits are clear afterwards, the remembered pair
    // pending again.
    static bool EndPendingAction(CharacterVariantE* character, float minSeconds, float maxSeconds);
    static bool IsReadyForPendingAction(const CharacterVariantE* character);
    // Starts kInterruptActionId with the record over the running action; false when one already
    // interrupts or the start fails (the running one is then pending again, not running).
    virtual bool StartInterruptAction(uint64_t record);
    uint64_t pendingActionId = 0;
    uint64_t pendingActionRecord = 0;
    GameTime pendingActionStamp = 0;

    // The delays on the character's clock; a negative entry value (or guard) turns a test off.
    void ScheduleFixedDelay();
    bool IsFixedDelayElapsed() const;
    // Answers the span added, in clock units, before its fraction is dropped.
    float ScheduleRandomDelay();
    bool IsRandomDelayElapsed() const;

    // The timed window: open while forced (bit 5 of variantFlagsB), else until timedWindowEnd.
    static constexpr uint8_t kWindowForcedOpen = 0x20;
    static void SetTimedWindow(CharacterVariantE* character, float seconds);
    static void CloseTimedWindow(CharacterVariantE* character);
    virtual void ForceTimedWindowOpen();
    static bool IsWithinTimedWindow(const CharacterVariantE* character);
    virtual bool IsTimedWindowElapsed() const;
    // Bit 7 of latchFlags, each change stamped in flaggedStateStamp; turning it on closes the
    // window first.
    static constexpr uint8_t kFlaggedStateBit = 0x80;
    void SetFlaggedState(bool on);
    GameTime flaggedStateStamp = kNeverTime;

    // The proximity hold: over 300 clock units after its start.
    static constexpr GameTime kProximityHold = 0x12c00000000;
    static void StartProximityHold(CharacterVariantE* character);
    static bool IsProximityHoldOver(const CharacterVariantE* character);

    // The readiness countdown: drawn from the entry's range, run down by the frame time, more
    // slowly while the fallback tracked character holds an item linked to a live entity.
    static constexpr float kMinReadinessDivisor = 1.0f;
    void ResetReadiness();
    virtual void RerollReadiness();
    virtual void TickReadiness();
    bool IsReady() const { return readinessCountdown <= 0.0f; }
    // Countdowns that reached 0 in TickReadiness since start-up (or the reset), for the run's
    // summary.
    static uint64_t ReadinessRunOutCount();
    static void ResetReadinessRunOutCount();

    // The base condition test, counted only once it held for the entry's holdSeconds; never
    // while the active module is kWatchModuleId.
    static constexpr uint64_t kWatchModuleId = 0xddf00bd82e332ab6;
    bool IsConditionHeld();
    // 1 without a tracked record in state D; else the record's age over timeFactorScale,
    // blended from timeFactorBlend toward 1 and held within [0, 1].
    static constexpr float kMinTimeFactorScale = 0.001f;
    static float ComputeTimeFactor(const CharacterVariantE* character);
    // 0 while alerts are held back; else 2 when the point is known or in sight and the last
    // alert is at least 600 units old, and `value` otherwise.
    static constexpr GameTime kAlertRecency = 0x25800000000;
    int32_t CheckAlertRecency(int32_t value, const Vec4& point);
    virtual bool IsNoticedWithin(GameTime duration) const;
    // ---- end of actions and timers ----

    // ---- reactions ----
    // The reaction owner: the script id of the one variant-E character reacting to an event
    // message (0: free), shared by the class and touched only under its reaction lock, held
    // exclusively.
    static void SetReactionOwner(uint64_t scriptId);
    static void ReleaseReactionOwner(uint64_t scriptId);
    static uint64_t GetReactionOwner();
    static void ResetReactionOwner();
    static void SetReactionOption(CharacterVariantE* character, bool on);
    bool CanStartReaction() const;
    // Starts a reaction to the event record the message carries when it qualifies and the owner
    // is free; the character then owns the reaction and handled is true. While a reaction runs,
    // a further event only asks it to stop (bit 0 of variantFlagsC).
    static constexpr uint8_t kReactionStopRequest = 0x01;
    void ReactToEventMessage(const NamedMessage* message, bool* handled);
    // Evaluates its targets for the sides a and b (weights c and d), tells the reaction
    // component the side chosen and opens the reaction window; false without a reaction record.
    static bool TriggerEvaluatedReaction(CharacterVariantE* character, bool a, bool b, uint8_t c, uint8_t d,
                                         bool e, bool f, const void* event);
    // Whether the running reaction should stop; ended is set when its window is over, and
    // reason names why for diagnostics.
    bool GetReactionStopReason(bool* ended, const char** reason);
    bool IsInSelectedMode() const;
    // Each frame: the motion accumulator, then the reaction's end once a stop reason holds.
    void UpdateReaction();
    void WriteSnapshot(AttachedState* snapshot) const override;
    // What the reactions did since start-up (or ResetReactionCounts), for the run's summary.
    struct ReactionCounts {
        std::atomic<uint64_t> started{0};
        std::atomic<uint64_t> ownerRefusals{0};
        std::atomic<uint64_t> completed{0};
        std::atomic<uint64_t> interrupted{0};
    };
    static ReactionCounts& GetReactionCounts();
    static void ResetReactionCounts();
    // ---- end of reactions ----
    // What its behaviour modules keep on it: the readiness margin of the watch (-1 outside
    // it), and the source of an event it noted, which holds the watch (bit 7) and whose report
    // stamp marks a fresh disturbance.
    static constexpr uint8_t kEventSourceNoted = 0x80;
    float moduleScalar = -1.0f;
    uint8_t variantFlagsB = 0;
    GameTime lastEventSourceStamp = kNeverTime;
    GameTime fixedDelayDeadline = kNeverTime;
    GameTime randomDelayDeadline = kNeverTime;
    float readinessCountdown = 0.0f;

    // Whether its active module answers the active-module query with true.
    static bool AskActiveModule(CharacterVariantE* character);
    // The reaction cooldown: over once now reaches the deadline StartCooldown sets.
    static constexpr float kCooldownSeconds = 37.5f;
    static void StartCooldown(CharacterVariantE* character);
    static bool IsCooldownOver(const CharacterVariantE* character);
    GameTime cooldownDeadline = 0;
    // When its last engaging module ended.
    static void StampEnd(CharacterVariantE* character, GameTime time) { character->moduleEndStamp = time; }
    GameTime moduleEndStamp = kNeverTime;
    // Bit 1 of variantFlagsC: it may approach its primary record's subject.
    static constexpr uint8_t kApproachAllowed = 0x02;
    uint8_t variantFlagsC = kApproachAllowed;
    // False without the approach bit, a primary record or its subject; else whether the
    // subject stands within the entry's close distance.
    static bool IsCloseApproach(const CharacterVariantE* character, int32_t flag);
    // The launch point in the character's frame and the launch speed of its entry item.
    Vec4 launchOffset{};
    float launchSpeed = 0.0f;
    // The point in the character's frame, kept for the next launch; false for a point at the
    // character's own position.
    static bool TurnPointToLocal(CharacterVariantE* character, const Vec4& worldPoint);
    Vec4 launchPointLocal{};
    static bool UseEntryItemByKey(CharacterVariantE* character, uint64_t key);
    uint64_t lastUsedItemKey = 0;

    // ---- the per-frame update ----
    // The base's update, then the alert scan, the channel drive, the paired-point scan, group
    // engagement, team events, navigation, the entry-object re-spawn, readiness, the event
    // source, the reaction, the body's focus and the reaction's driving parameter.
    void Update() override;
    // Notes other-team entities strictly inside the alert radius (under the world lock) and the
    // local player, which the running timed window notes at any distance.
    void ScanForAlerts();
    // A tracked record about the entity, kind 2, seen and heard; false unless it has a state
    // object of a character.
    bool NoteEntity(const EntityHandle& handle);
    // While the channel-3 drive is on: lowers channelLevel after channelDelay and sends its
    // whole part on channel 3, 0 included.
    virtual void UpdateChannelDrive();
    // In paired mode: the table's points ahead and within range that the engine sees, handed to
    // its paired-point consumer.
    void ScanPairedPoints();
    static bool PointInFacingRange(const InteractionPointQuery& query, uint16_t pointId);
    // A kind-6 character near its target opens the timed window for 300 units when a member of
    // its group stands engaged (module 5) within joinRadius of that target.
    void CheckGroupEngagement();
    // Tells the world of the stored event source and forgets it.
    virtual void ReportEventSource();
    void UpdatePresenceRecord() override;
    // The base's facing update, then the applied facing: the current forward in control mode 1,
    // else the desired direction (mirrored ahead when behind), levelled, and with the turn
    // limit on turned back toward the forward the more it points up or down.
    virtual void UpdateFacing(int32_t flag);
    // Sets bit 3 of variantFlagsB on the group's other E characters that list module slot 1.
    virtual void AlertGroupMembers();
    // While gated and blocked, with no entry object on this life: a new one once
    // entryObjectRespawnSeconds have passed since the character's state last changed.
    void RespawnEntryObject();
    // The movement body keeps the player character in focus while status flag 3 is set.
    void UpdateBodyFocus();

    static constexpr int32_t kDriveChannel = 3;
    static constexpr int32_t kDriveChannelMode = 1;
    static constexpr uint32_t kReactionDriveParameter = 0x5e1ec7e1;
    static constexpr uint32_t kReactionDriveFlags = 0x10000;
    static constexpr uint8_t kPairedModeBits = 0x06;
    static constexpr uint8_t kGroupAlerted = 0x08;
    static constexpr GameTime kEngagedWindow = 0x12c00000000;
    // Process-wide switches: the facing's turn limit, and the group alert held back.
    static uint8_t turnLimitSwitch;
    static uint8_t alertSwitch;
    Transform appliedFacing{};

    // What the per-frame update did since start-up (or ResetUpdateCounts).
    struct UpdateCounts {
        std::atomic<uint64_t> updates{0};
        std::atomic<uint64_t> alertScans{0};
        std::atomic<uint64_t> noted{0};
        std::atomic<uint64_t> channelSends{0};
        std::atomic<uint64_t> pairedScans{0};
        std::atomic<uint64_t> windowsOpened{0};
        std::atomic<uint64_t> sourcesReported{0};
        std::atomic<uint64_t> facingTurns{0};
        std::atomic<uint64_t> groupAlerts{0};
        std::atomic<uint64_t> randomDelaysRunOut{0};
    };
    static UpdateCounts& GetUpdateCounts();
    static void ResetUpdateCounts();

    // ---- entry object, secondary object, entry item and linked entities ----
    // What a spawn of the entry or secondary object gives: the object, and status 1 when
    // nothing was spawned (the empty result) or 0.
    struct EntrySpawnResult {
        EntityHandle handle;
        int32_t status = 1;
    };
    // What the class answers the character's launch-profile query with.
    struct LaunchProfile {
        Transform transform{};
        uint8_t first = 0;
        uint64_t key = 0;
        float reach = 0.0f;
        const void* launcher = nullptr;
        float spread = 0.0f;
        float speed = 0.0f;
        uint8_t last = 0;
    };
    static constexpr uint64_t kEntryOriginBone = 0xe58d5bbaa07431f2;
    // Without the bone and linked entities the origin lies this far from where it stands.
    static constexpr Vec4 kEntryOriginOffset{0.0f, 1.0f, 0.0f, 0.0f};
    static constexpr uint64_t kEntryCarrierType = 0xf9e2d36ef032b1f0;
    static constexpr uint64_t kEntryObjectSpawnedEvent = 0xa6026df4514d3e16;
    static constexpr uint64_t kSpawnSecondaryObjectMessage = 0x058d625242fb954e;
    static constexpr uint64_t kSpawnEntryObjectMessage = 0x8ed6eccd2ecde950;
    static constexpr uint64_t kEntryItemRequestKind = 0xa354fd1ff0c467c5;
    static constexpr uint64_t kEntryItemLaunchType = 0x113001ce0fb65256;
    static constexpr uint64_t kEntryItemLaunchPoint = 0x48372f989dc9d75a;
    static constexpr uint64_t kLaunchProfileKey = 0x1ef2d34570fda3fc;
    static constexpr float kDefaultLaunchSpeed = 10.0f;
    static constexpr uint8_t kReplicatedSpawnFlag = 0x40;
    // The 16-byte value an entry item is made and launched with.
    static const uint8_t kEntryItemValue[16];
    static constexpr int32_t kLinkedCapacity = 4;
    // Bit 4 of variantFlagsB: the entry object was spawned on this life.
    static constexpr uint8_t kEntryObjectSpawned = 0x10;
    // The bone's position; else the mean of the linked entities' positions over all of them,
    // stale ones adding nothing; else its position plus kEntryOriginOffset.
    static Vec4* ComputeEntryOrigin(const CharacterVariantE* character, Vec4* out);
    // The entry object in a new carrier at the origin; a success marks it spawned (bit 4).
    static EntrySpawnResult* SpawnEntryObject(CharacterVariantE* character, EntrySpawnResult* out,
                                              bool replicated);
    // The secondary object at the origin plus the offset turned by its rotation; never bit 4.
    static EntrySpawnResult* SpawnSecondaryObject(CharacterVariantE* character, EntrySpawnResult* out,
                                                  const Vec4& offset, bool replicated);
    // Spawns the definition's object at the position for this character, into the carrier.
    static void SpawnFromEntryDefinition(CharacterVariantE* character, const Vec4& position,
                                         const SpawnDefinition* definition, bool replicated,
                                         EntrySpawnResult* out, const EntityHandle& carrier);
    // Makes the entry's item (the one it held is released first); false without an item id
    // or when the factory makes none.
    static bool CreateEntryItem(CharacterVariantE* character, uint64_t value);
    // Launches the entry's item toward aim from origin with the motion and lets the item go;
    // false without an item id or its definition.
    static bool LaunchEntryItem(CharacterVariantE* character, const Vec4& aim, const Vec4& origin,
                                const Vec4& motion, bool keyGiven);
    static void ReleaseEntryItem(CharacterVariantE* character);
    static bool HasEntryItem(const CharacterVariantE* character);
    virtual bool CanSpawnEntryObject() const;
    virtual void GetLaunchProfile(LaunchProfile* out) const;
    // Four slots: a fifth entity is refused (false) rather than written past them.
    virtual bool AddLinked(const EntityHandle& handle);
    // The first equal entry is taken out and the last moves into its place.
    virtual void RemoveLinked(const EntityHandle& handle);
    // What the entry operations did since start-up (or ResetEntryCounts), for the run's summary.
    struct EntryCounts {
        std::atomic<uint64_t> entryObjects{0};
        std::atomic<uint64_t> secondaryObjects{0};
        std::atomic<uint64_t> failedSpawns{0};
        std::atomic<uint64_t> itemsCreated{0};
        std::atomic<uint64_t> itemsLaunched{0};
        std::atomic<uint64_t> linkedRefused{0};
        std::atomic<uint64_t> bindingsSent{0};
    };
    static EntryCounts& GetEntryCounts();
    static void ResetEntryCounts();

    // ---- messages, module events, life's end and removal ----
    // The class's message cases, then Character::HandleMessage (not after a handled event
    // message).
    void HandleMessage(NamedMessage* message) override;
    // The event message's own steps; true when the message was handled and ends there.
    bool HandleEventMessage(NamedMessage* message);
    bool HandleModuleEvent(const NamedEventSource* event) override;
    void OnLifecycleEvent() override;
    int32_t OnRemoveFromWorld(int32_t a, int32_t b, int32_t c) override;
    // The record that brought the scalar source's value down across the entry's threshold
    // raises the threshold event for its source.
    void ApplyEventHit(const EventMessage* event, HitResult* result, bool report, bool evaluation) override;
    virtual void EnterPairedMode();
    virtual void LeavePairedMode();
    static bool AskActiveModuleItemState(CharacterVariantE* character);
    // After the base's statistics of an event record: the source event for a live source
    // while the entry asks for it.
    void RecordEventStatistics(const EventMessage* record);
    // What the attach message attaches the sender's object to; the character steps with it.
    StepAttachment* GetStepAttachment() const override { return &stepAttachment; }
    mutable StepAttachment stepAttachment;
    void SetAlerted(bool on);
    bool IsAlertState() const override { return alerted != 0; }
    uint8_t alerted = 0;
    // When the last event point was kept (TurnPointToLocal); a launch request older than its
    // life lets the entry item go instead.
    GameTime eventPointStamp = kNeverTime;
    struct MessageCounts {
        std::atomic<uint64_t> messages{0};
        std::atomic<uint64_t> eventSources{0};
        std::atomic<uint64_t> valueEvents{0};
        std::atomic<uint64_t> thresholdEvents{0};
        std::atomic<uint64_t> sourceEvents{0};
        std::atomic<uint64_t> lookupUpdates{0};
        std::atomic<uint64_t> replies{0};
        std::atomic<uint64_t> lifecycleCalls{0};
    };
    static MessageCounts& GetMessageCounts();
    static void ResetMessageCounts();

    // ==== h84d: the approach point, spatial tests and decisions ====
    // The keyed value whose first byte turns the approach on, and the two script variables
    // that name the zone the character guards: its radius and the id of its anchor entity.
    static constexpr uint64_t kApproachEnabledKey = 0xae3028b4736a6a08;
    static constexpr uint64_t kZoneRadiusVariable = 0xc530ccd9b51c2639;
    static constexpr uint64_t kZoneAnchorVariable = 0xfb7a6890414e12d0;
    static constexpr float kZoneMargin = 1.0f;
    // Where to go while the primary record's target stands outside the guarded zone: the
    // navigation's way toward it cut where it leaves the zone, or, without a way, as far as
    // a volume query gets toward it; false while the target is inside the zone.
    bool ComputeApproachPoint(Transform* out);
    // The approach's last resort: a volume query from the probe position toward the target,
    // its way no longer than `limit`; false outside every region or without a snapshot.
    bool ApproachByVolumeQuery(const Vec4& target, float limit, Transform* out);
    // Up to `count` candidates of kind `value` around the point into `candidates` (the search
    // reaching extraRadius beyond the point's projection); while the navigation is early in
    // its way, a candidate whose placement for this body is off the navigation is replaced by
    // the last one. Answers the count kept.
    static inline float candidateProgressThreshold = 0.5f;
    int32_t FilterNavigationCandidates(const Vec4& point, float extraRadius, int32_t count,
                                       NavCandidate** candidates, int32_t value);
    NavCandidateBody candidateBody;
    // The half-angle of the facing cone (radians), one setting for every character.
    static inline float facingConeHalfAngle = 1.0471976f;
    // True when the point lay outside the facing cone and was turned about the vertical axis
    // onto its edge, at the same distance; a point inside it (or null) is left alone.
    bool ClampPointToFacingCone(Vec4* point) const;
    // Where to aim at the tracked target: a lead on its motion while the record is fresh, the
    // record's position raised by kTrackedPointOffset once it is older than 300 units; zero
    // without a record and subject, or when the lead lies beyond attackRangeMax.
    static constexpr float kTrackedPointOffset = 1.0f;
    virtual Vec4* GetTrackedTargetPoint(Vec4* out) const;
    // The navigation value at the primary record's position, kNavPointDefault without one.
    static constexpr float kNavPointDefault = 0.0f;
    float GetNavPointValue() const;
    // What behaviour modules ask before noticing an entity or approaching the target.
    virtual bool CanNoticeEntity(const WorldEntity* entity);
    // A kind-1 request is taken while the local player's controlled entity has a valid player
    // controller with flag bit 4 or 5; any other goes to the base.
    static constexpr int32_t kPlayerDrivenRequestKind = 1;
    static constexpr uint32_t kPlayerDrivenFlags = 0x30;
    bool AcceptsRequest(const CharacterRequest& request) const override;
    virtual bool CanApproachTarget(bool ignoreMinimum);
    // The point the character walks up to (the primary record's position; zero without).
    virtual Vec4* GetApproachTargetPoint(Vec4* out) const;
    bool CheckReadiness() override;
    static constexpr uint64_t kReadinessTag = 0xd049237343c44e47;
    static constexpr uint64_t kHoldKeyedValue = 0x967b7203c5ea2d53;
    // The navigation helper's query in the character's frame (the extra point too); with retry
    // a miss resets the helper and asks once more.
    void ResetNavigationHelper();
    bool QueryNavigationHelper(const Vec4& point, float a, float b, Transform* out, const Vec4* extra,
                               float c, bool retry);
    bool NavHelperContains(const LocationRef* point) const;

    // The reaction response: {id, 1.0, whether a selected record or the engine holds it, 1}.
    OutcomeKey* SelectOutcomeKey(OutcomeKey* out, int32_t kind, int32_t b) override;
    OutcomeKey* ChooseReactionResponse(OutcomeKey* out, int32_t kind) {
        return SelectOutcomeKey(out, kind, 0);
    }
    // A restraint the character is under; no restraint is kept yet, so none holds.
    virtual bool IsRestrained() const { return false; }
    // After the base: the primary record's candidate replaces a dearer choice.
    bool SelectCandidate(int32_t kind, const CandidateRecord* candidates, const float* costs, int32_t count,
                         int32_t* outIndex) override;
    // The may-act check: the base, then this class's own reason while it may not act.
    static constexpr uint64_t kMayNotActReason = 0x9a7c08fc918b72d9;
    uint64_t FillStateKey(StateKeyRecord* record, int32_t a, int32_t b) override;
    uint64_t CheckMayAct(StateKeyRecord* record, int32_t a, int32_t b) { return FillStateKey(record, a, b); }
    // Whether an action the base refused is permitted after all, by controlMode.
    bool IsActionPermitted(bool basePermits);
    void FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) override;
    // Entries per second of the entry's rate; 0 unless both parts are above 0.
    virtual float GetEntryRate() const;
    // The high ranges while the session's effective level setting is 3, 4 or 5.
    virtual float GetLevelRangeA() const;
    virtual float GetLevelRangeB() const;
    virtual float GetKindScalar() const;
    virtual bool IsSelectedOrMode4() const;
    virtual void SetSpawnOptionA(bool on);
    virtual void SetSpawnOptionB(bool on);
    virtual bool IsSpawnOptionA() const { return (variantFlagsA & kOptionA) != 0; }
    virtual bool IsSpawnOptionB() const { return (variantFlagsA & kOptionB) != 0; }
    virtual void SetFlagB0(bool on);
    static constexpr uint64_t kKindTag = 0x4796e7e7f101f4a3;
    // The stance profile of kProfileSet for the current item, copied into the stance block as
    // variant A's is, except block word 25, which this class keeps.
    static constexpr uint64_t kProfileSet = 0xebada5168620c5fe;
    static constexpr int32_t kNoProfileSource = 0xcf10003;
    void RefreshStanceProfile(SpawnResult* out, bool useItemStance) override;
    // Boolean animation parameters named from the parameter-name stem and a text: the flags
    // (format A) and the states (format B); without a parameter table none is set.
    bool HasAnimationFlag(const char* name) const;
    void ClearAnimationFlag(const char* name);
    void ClearAnimationFlagB(const char* name);
    // The stem's name bound for the script id, then the nine parameters the class starts with.
    static constexpr int32_t kNoParameterTable = 0xcf60004;
    static constexpr uint64_t kAlternateKind = 0x6d6676111873b518;
    void BindAnimationParameters(SpawnResult* out, AnimationComponent* node, int32_t a) override;
    static constexpr uint64_t kTuningSwitch = 0x35dcc07ecb61c66e;
    bool IsTuningFlagActive(int32_t a, int32_t b, int32_t c) const override;
    virtual bool IsFlagB0WithFeature() const;
    // The entity's feature bits these answers read (bit 10: tuning, bit 32: the flag's feature).
    uint64_t featureWord = 0;
    virtual GameTime* GetLastContactStamp(GameTime* out) const { return &(*out = lastContactStamp); }
    virtual void SetLastContactStamp(GameTime stamp) { lastContactStamp = stamp; }
    virtual GameTime* GetReportStamp(GameTime* out) const { return &(*out = reportStamp); }
    virtual void SetReportStamp(GameTime stamp) { reportStamp = stamp; }
    virtual uint64_t* GetEntryValue(uint64_t* out) const {
        return &(*out = requiredEntry != nullptr ? requiredEntry->entryValue : 0);
    }
    virtual uint64_t* GetKindTag(uint64_t* out) const { return &(*out = kKindTag); }
    virtual Vec4* GetDefaultVector4(Vec4* out) const { return &(*out = Vec4{0.5f, 0.5f, 0.5f, 1.0f}); }
    // The class's fixed answers, named for the value each gives, and its empty operation.
    virtual int32_t* GetFixedTwo(int32_t* out) const { return &(*out = 2); }
    virtual int32_t* GetFixedZero(int32_t* out) const { return &(*out = 0); }
    virtual int32_t GetFixedOne() const { return 1; }
    virtual int32_t* GetSecondFixedTwo(int32_t* out) const { return &(*out = 2); }
    virtual int32_t GetFixedTwoValue() const { return 2; }
    virtual bool AnswersFalseA() const { return false; }
    virtual bool AnswersFalseB() const { return false; }
    virtual bool AnswersTrue() const { return true; }
    virtual void DoNothing() {}
    // The slot records of the class's default reference, then the engine's own binding; the
    // result of the first that fails, or success.
    void BindSlotRecordsOrFallback(SpawnResult* out, int32_t flag) override;

    // ---- presence, entering the world, the pose alignment and small answers ----
    // A record from the engine's pool, marked (bit 1) and given the character's id, team and
    // kPresenceLevel; life's end clears the mark, and the record goes back to the pool with
    // the character.
    static constexpr uint64_t kPresenceFlag = 0x2;
    static constexpr float kPresenceLevel = 1.0f;
    void AcquirePresenceRecord(SpawnResult* out) override;
    PresencePoolRecord* ownPresence = nullptr;
    // The base's entering first; then, when the name registry files a record under the
    // character's script id, the character re-binds to it.
    PhaseResult* OnEnterWorld(PhaseResult* out, const void* placement, const void* unused) override;
    virtual void RebindFromName(void* record) { (void)record; }
    // The four-limb alignment while a reaction runs: an IK request for each limb whose bones
    // the skeleton has and whose sensor is active, blended in over the reaction's first
    // kPoseBlendSeconds.
    static constexpr int32_t kPoseLimbCount = 4;
    static const uint64_t kPoseBoneNames[kPoseLimbCount][3];
    static constexpr float kPoseBlendFull = 1.0f;
    static constexpr float kPoseBlendSeconds = 0.5f;
    static constexpr float kPoseSensorThreshold = 0.5f;
    void UpdateReactionPose();
    void PoseStep() override;
    virtual const void* Self(const void* argument) const { return argument; }
    static const TypeRecord* StaticType();
    // Four bytes for each word the kind's count names; without a count, by type kind.
    virtual int32_t GetBlockSize() const;
    // The distance value after the base's (asked with its flag on; false when it gives none):
    // a kind-6 character takes its signal settings' range curve at the player's distance,
    // unless useModule and the module says none.
    static constexpr uint64_t kNoDistanceValueQuery = 0x7fdc2907245203ef;
    static constexpr uint64_t kFallbackSignalSettings = 0x192254b8f50983bd;
    bool EvaluateDistanceValue(float* out, bool useModule) override;
    // After the base's ids: a character of the tag set kFourTagSet appends kFourTagIds, none
    // past capacity. Answers the count.
    static constexpr uint64_t kFourTagSet = 0xb189c44c2b28973c;
    static const uint64_t kFourTagIds[4];
    int32_t AppendTagIds(uint64_t* ids, int32_t count, int32_t capacity) const override;
    // The tag set the character belongs to; 0 while it belongs to none.
    virtual uint64_t QueryTagSet() const { return 0; }
    // The base's range query (a, 0, b), scaled by the current tier's range scale.
    virtual float GetScaledRange(float a, float b) const;
    // Whether the knowledge's records hold any entity; never while one of the three
    // kBlindModules is active. The three query words reach the knowledge's record query, which
    // here lists every valid record of the active range.
    static constexpr uint64_t kBlindModules[3] = {0x4c77b9211d318275, 0x6df62502d3eeb3a9, 0x737139b5e3541991};
    virtual bool HasVisibleEntities(int32_t a, int32_t b, int32_t c) const;
};

// ---- reaction records, points and volumes ----
// The definition record an event names (by its definition id) as reactions read it: whether
// its events may start a reaction, and the side weight a kind-0 event takes from byte 137.
struct EventReactionDefinition {
    uint8_t reacts = 0;
    uint8_t reserved[136] = {};
    uint8_t sideWeight = 0;
};
static_assert(offsetof(EventReactionDefinition, sideWeight) == 137, "the weight is read at byte 137");
// The registry record of a reaction key; a key whose record has its enable byte clear never
// starts a reaction.
struct ReactionKeyRecord {
    uint8_t reserved[33] = {};
    uint8_t enabled = 0;
};

// The points scripts register for variant-E reactions: at most kRegisteredPointCapacity, kept
// for the process and changed only by script natives on the game thread.
constexpr int32_t kRegisteredPointCapacity = 16;
struct RegisteredPoint {
    uint64_t key[4];  // the first word is the owner value
    Transform transform;
    int32_t values[2];
};
// False when the table is full.
bool AddRegisteredPoint(uint64_t value, const Vec4& position);
// The last record moves into the removed one's place; a value not stored changes nothing.
void RemoveRegisteredPoint(uint64_t value);
bool IsNearRegisteredPoint(const Character* character);
uint32_t GetRegisteredPointCount();
const RegisteredPoint* GetRegisteredPoint(uint32_t index);
void ResetRegisteredPoints();
// Whether the character stands in a volume whose properties forbid reactions.
constexpr uint64_t kNoReactionProperty = 0x3ae93501f35c969e;
bool IsInNoReactionVolume(const Character* character);
// The attached state object of a live entity, when it is valid; else null.
AttachedState* GetSnapshotRecordOfHandle(const EntityHandle& handle);
