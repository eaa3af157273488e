#pragma once

// The derived character classes A to E as the world reads them: their class bits, checked
// casts and the carrier's occupants and owner (B); C and D have headers of their own.

#include <atomic>
#include <source_location>

#include "character/class/character.h"
#include "character/variants/character_variant_c.h"
#include "character/variants/character_variant_d.h"
#include "character/variants/cue_player.h"
#include "engine/actors/carrier_objects.h"
#include "engine/actors/family_a_state_record.h"
#include "engine/actors/presence_pool.h"
#include "engine/data/named_ref.h"
#include "engine/events/named_event_params.h"
#include "engine/events/named_event_source.h"
#include "engine/memory/profile_scope.h"
#include "engine/spatial/box_query.h"
#include "engine/spatial/carrier_contact_query.h"
#include "engine/world/named_times.h"

class CharacterVariantA : public Character {
public:
    static constexpr uint64_t kTypeHash = 0xe0b75b19922bd249;
    static constexpr uint64_t kParentHash = Character::kTypeHash;
    static constexpr uint32_t kRegistrationWord = 0xeb000;
    CharacterVariantA();
    ~CharacterVariantA() override;
    static ClassDescriptor* Descriptor();
    static void* Create(void* context, void* memory);
    static CharacterVariantA* Cast(WorldEntity* object) { return CastAny(object); }
    static CharacterVariantA* CastAny(WorldEntity* object);
    // After the components every character has: the step-aside component, when the type asks.
    void OnComponentsRegistered() override;

    // The spawn: a timed status, the team from the spawn key, the base's spawn, two rig
    // registrations (either refusal fails the spawn), movement tuning, stamps, the cue player
    // and its binding, the link table and both state records.
    static constexpr uint64_t kTeamSpawnKey = 0xd75736026043571b;
    static constexpr uint64_t kCueValueKey = 0x5a79542995e4ac4f;
    static constexpr uint64_t kCueSetKey = 0x799e9891b281cf0e;
    static constexpr uint64_t kReferenceBone = 0xfb596df31b48c290;
    static constexpr uint64_t kLinkTableRecord = 0x905fc93decb4bb63;
    static constexpr uint64_t kQuickArchetype = 0x538ec88b3b17a64f;
    static constexpr uint64_t kSlowStartFeature = 0xe0eac700caf798b0;
    static constexpr int32_t kRigRefused = 0xcf10005;
    // The bones the two rigs name: the first rig's two lists, then the second's. A skeleton
    // without all of them cannot carry a variant-A character.
    static constexpr int32_t kRigListLength = 5;
    static constexpr uint64_t kRigBones[4][kRigListLength] = {
        {0x40f32982f879fcdc, 0x83017c71debf63b, 0xf8fe2f80927b397, 0x998f870a134e827d, 0xade9ddc2bef9fdc2},
        {0xfaeac5795aca949a, 0x2950bb040960d515, 0xf164c82adc8fd1b1, 0x28d091515b579a3, 0xc3193848921b9084},
        {0x1c077e33cfb12bad, 0x78c11121f30a230b, 0xa2fde024a0c8c7d8, 0x61212bb72e527fd3, 0x1682ef995d58a6e5},
        {0xfa72b5b25db5e4f3, 0x32e5af0ee7ca6d65, 0x8a64460ce4208fbe, 0x1932141f23d602f1, 0x94a645ff2e06cfff}};
    void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) override;
    // The base's update, then the coordinator's link slot, the bound report, the cue player,
    // the countdown and the group time-out.
    void Update() override;
    void HandleMessage(NamedMessage* message) override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    using Character::GetStateRecord;
    // Kinds 3 and 4 read the second state record, every other kind the first.
    static FamilyAStateRecord* GetStateRecord(CharacterVariantA* character, int32_t kind) {
        return &character->stateRecords[kind == 3 || kind == 4 ? 1 : 0];
    }
    // Mode 0: the forward axis while an animation counts down, else the negated up axis.
    static Vec4* GetFacingAxis(const CharacterVariantA* character, Vec4* out, int32_t mode);
    // The bound report: recorded once while the bound character lives; nothing changes while
    // it does not.
    static void SetBoundReported(CharacterVariantA* character, bool on);
    // The lifecycle cue for the character's effective name: the second-state cue for cue
    // modes 2, 4 and 8 where the name asks for it.
    static uint64_t SelectLifecycleCue(const CharacterVariantA* character, const CueTableRecord* table);

    // ---- what the engine asks of the class ----
    // The cue event (a module event of kCueEventKind whose kCueEventParameter is not 0) sets
    // the cue player's subject from the event's entity and posts the look stimulus when its
    // kind is on the data's list; every other event goes to the base.
    static constexpr uint64_t kCueEventKind = 0xe46e61567f7193fe;
    static constexpr uint64_t kCueEventParameter = 0x2e882788d2742d75;
    static constexpr uint64_t kCueLevelParameter = 0x40b0ddbdafe86f48;
    static constexpr uint64_t kEventStimulus = 0xf913f0fb4eb1602d;
    // The data's list of event kinds that post the stimulus (a collection list of keys).
    static constexpr uint64_t kStimulusKindsRecord = HashName64("variantA.stimulusEventKinds");
    bool HandleModuleEvent(const NamedEventSource* event) override;
    // The base's end of life, then the lifecycle cue from the cue table at level 2.
    void OnLifecycleEvent() override;
    // The entry cue, the base's entry, then the linked entity's position to the group.
    PhaseResult* OnEnterWorld(PhaseResult* out, const void* placement, const void* unused) override;
    // Mode 0: two box queries ahead of the character, answered into the two state records
    // next frame; other modes are the base's.
    void RunStateRecordQueries(int32_t mode, int32_t a, int32_t b) override;
    static void StateRecordHitA(const BoxQuery& query, const BoxQueryHit& hit, const BoxQueryAnswer& answer);
    static void StateRecordHitB(const BoxQuery& query, const BoxQueryHit& hit, const BoxQueryAnswer& answer);
    // A presence record from the engine's pool, refreshed every frame with the character's
    // level, place and team; given back with the character.
    void AcquirePresenceRecord(SpawnResult* out) override;
    void UpdatePresenceRecord() override;
    PresencePoolRecord* ownPresence = nullptr;
    // A new controller id while the bound character knows this one and stands near raises the
    // controller event; the id and now are kept either way.
    static constexpr uint64_t kControllerEvent = 0xc02473f139bbe979;
    static constexpr uint64_t kControllerEventKey = 0xb7417be8e9acb07;
    void CheckControllerRecord() override;
    // The animation's state by what the character knows, its bound character and its module.
    StateHash* SelectStateHash(StateHash* out, int32_t kind) override;
    // False while blocked; with the action gate, the reference bone must lie ahead; otherwise
    // false while the keyed store holds kNotReadyKey = 1.
    static constexpr uint64_t kNotReadyKey = 0x967b7203c5ea2d53;
    bool CheckReadiness() override;
    // The base's attachment, then a second one under kSecondAttachmentKey.
    static constexpr uint64_t kSecondAttachmentKey = 0x2934e5da0447da10;
    void CreateKeyedAttachments(SpawnResult* out) override;
    // The cue player's frame step (a cue that ended is let go), then the base's owned objects.
    void UpdateOwnedObjects(int32_t a, int32_t b, int32_t c) override;
    // True while module 24 is pending; otherwise the base's definition byte.
    static constexpr int32_t kDefinitionByteModule = 24;
    bool TestDefinitionByte169() const override;
    // The slot-4 component told (a, b, c) when there is one; answers true either way.
    bool NotifyComponentSlot4(uint64_t a, uint64_t b, uint64_t c) override;
    // After a refresh of the base's keyed values, kRefreshedValueKey = true beside them.
    static constexpr uint64_t kRefreshedValueKey = 0xdc3a416761e953a2;
    bool RefreshKeyedValues(int32_t a, const void* p, const void* q) override;
    // With a cue player while the global debug switch is on (and the character selected when a
    // selection is active), the value goes to the cue player's debug hook.
    void DebugCueHook(const void* context, uint64_t value) override;
    // Bit 2 of worldFlags := bit 0 of the script id.
    static constexpr uint8_t kScriptIdBit = 0x04;
    void SetStatusBit2FromScriptId() override;
    // Mode 0 as the static form; other modes the base's.
    Vec4* GetFacingAxis(Vec4* out, int32_t mode, int32_t arg) const override;
    // The base's set; then, with the slow-start feature on, the locomotion record's first
    // float 0.46 (and the movement body's speed applied).
    void BindAnimationSet(SpawnResult* out) override;
    // The stem's formatted name registered with the node under the script id; with a parameter
    // table, the two parameters named from the stem; without one kNoParameterTable.
    static constexpr int32_t kNoParameterTable = 0xcf60004;
    void BindAnimationParameters(SpawnResult* out, AnimationComponent* node, int32_t a) override;
    // The base's record source, then kRecordSourceKind.
    static constexpr int32_t kRecordSourceKind = 8;
    void FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) override;
    // Without the entity's profile source kNoProfileSource; otherwise the profile selected for
    // the profile key, kProfileSet and the current item's class (with stance 1) copied into the
    // stance profile block.
    static constexpr int32_t kNoProfileSource = 0xcf10003;
    static constexpr uint64_t kProfileSet = 0xebada5168620c5fe;
    void RefreshStanceProfile(SpawnResult* out, bool useItemStance) override;
    // The slot records of kProfileSet; when that binding answers no failure, the base's own too.
    void BindSlotRecordsOrFallback(SpawnResult* out, int32_t flag) override;
    // The base's export, then the two state records in blocks 0 and 1 (the first) and 2 and 3
    // (the second); a cue-event export whose source asks for it gets its name remapped.
    static constexpr uint64_t kExportRemapParameter = 0x45744101a5160cd2;
    void CopyStateRecordsOut(const SpawnParameterSet* source, StateExportRecord* target, int32_t a) override;
    // The class's state handlers: the presence record's time word is stamped as the character
    // enters and leaves a state, and while it stays in one past kStateStampSeconds; the holder's
    // step runs the held character's step first.
    static constexpr float kStateStampSeconds = 2.0f;
    const EntityStateHandlers* GetStateHandlers() const override;
    bool AnswersFirstClassQuery() const override { return false; }
    bool AnswersSecondClassQuery() const override { return true; }
    bool AnswersThirdClassQuery() const override { return false; }
    void OnClassNotice() override {}

    // The messages the class serves.
    static constexpr uint64_t kRemapTableMessage = 0xd607b4d20212f7f6;
    static constexpr uint64_t kCueActiveMessage = 0xe6e325f33793798e;
    static constexpr uint64_t kBoundReportMessage = 0x2fb36881c7118e2d;
    static constexpr uint64_t kComponentTriggerMessage = 0x293a170675dde93b;
    static constexpr uint64_t kCueSubjectMessage = 0xf2bc356ca232bdb2;
    static constexpr uint64_t kAnimationCountdownMessage = 0xf2b85659826d5293;
    static constexpr int32_t kRemapTableTag = 19;

    // What every variant-A character did since start-up (or ResetCounts), for the run's summary.
    struct Counts {
        std::atomic<uint64_t> spawned{0};
        std::atomic<uint64_t> finalClassSpawned{0};
        std::atomic<uint64_t> rigsRegistered{0};
        std::atomic<uint64_t> rigsRefused{0};
        std::atomic<uint64_t> cuePlayers{0};
        std::atomic<uint64_t> timedStatuses{0};
        std::atomic<uint64_t> cueTicks{0};
        std::atomic<uint64_t> linkDrivers{0};
        std::atomic<uint64_t> boundReports{0};
        std::atomic<uint64_t> groupTimeOuts{0};
        std::atomic<uint64_t> cueEvents{0};
        std::atomic<uint64_t> entryCues{0};
        std::atomic<uint64_t> stateQueries{0};
        std::atomic<uint64_t> stateAnswers{0};
        std::atomic<uint64_t> presenceRecords{0};
        std::atomic<uint64_t> controllerEvents{0};
        std::atomic<uint64_t> stateHashes{0};
        std::atomic<uint64_t> readyAnswers{0};
        std::atomic<uint64_t> ownedObjectSteps{0};
        std::atomic<uint64_t> cuesLetGo{0};
        std::atomic<uint64_t> keyedRefreshes{0};
        std::atomic<uint64_t> parameterBindings{0};
        std::atomic<uint64_t> stanceRefreshes{0};
        std::atomic<uint64_t> stanceProfilesCopied{0};
        std::atomic<uint64_t> slotBindings{0};
        std::atomic<uint64_t> stateExports{0};
        std::atomic<uint64_t> stateEntries{0};
        std::atomic<uint64_t> heldSteps{0};
        std::atomic<uint64_t> presenceStamps{0};
        std::atomic<uint64_t> componentEnters{0};
        std::atomic<uint64_t> componentTriggers{0};
    };
    static Counts& GetCounts();
    static void ResetCounts();
    // The link table every variant-A character reads: bound by the first spawn (empty before).
    static NamedRef GetLinkTableRef();
    static void ResetLinkTableRef();

    // Zero until the spawn sets them (the stamps unset, the seen id -1, both flags 1).
    int16_t referenceBoneIndex = 0;  // -1 after a spawn over a skeleton without the bone
    EntityHandle auxHandle;          // read and written by other subsystems only
    GameTime taskStamp = 0;
    GameTime linkedTargetUntil = 0;
    GameTime taskStamp2 = 0;
    GameTime moduleStamp = 0;
    GameTime controllerCheckStamp = 0;
    int32_t controllerSeenId = 0;
    int32_t cueMode = 0;
    uint8_t scriptFlag = 0;
    uint8_t moduleFlag = 0;
    uint8_t boundReported = 0;
    float animCountdown = 0.0f;  // seconds
    uint64_t cueSetValue = 0;    // the value the cue player was started with
    FamilyAStateRecord stateRecords[2];
    // What the spawn made, so the character frees only its own objects whatever was put in
    // the fields since.
    TimedStatus* ownTimedStatus = nullptr;
    CuePlayer* ownCuePlayer = nullptr;

    EntityHandle boundCharacter;  // the character this one stands for in events
    // When its last surface-spot action ended, and the earliest time it may run to a target.
    GameTime lastActTime = kNeverTime;
    GameTime nextRunTime = 0;
    // Before the character moves to the destination: sets up, at most once per coordinator at a
    // time, a link driver for the mover (its bound character, else a linked character) at the
    // link object on the mover's path. The destination asked last and how often are kept.
    static void UpdateLinkedTarget(CharacterVariantA* character, const LocationRef& destination);
    // The profile of this worker's link-driver set-ups: from the path query on.
    static const ProfileRecord* LinkedTargetProfile();
    LocationRef linkedTargetLocation;
    uint32_t linkedTargetUpdates = 0;
    // One entry of the link table: the driver's data-record key (0: unusable), the direction
    // code 0..3, the movement modes it serves (kAnyMode: all) and the value its driver gets.
    struct LinkEntry {
        static constexpr uint16_t kAnyMode = 0x80;
        uint64_t recordKey;
        int32_t direction;
        uint16_t modeMask;
        uint8_t unused[2];
        float value;
        uint8_t unused2[4];
    };
    static_assert(sizeof(LinkEntry) == 24, "the link table's entries are 24 bytes");
    struct LinkTable {
        int32_t count;
        const LinkEntry* entries;
    };
    // The mask of a movement mode: modes 0, 1, 2 and 5 have their own bit, the rest kAnyMode.
    static uint16_t MovementModeMask(int32_t mode);
    // The link object's direction code for a use point: bit 0 when the point lies behind the
    // object's X axis, bit 1 when its side of the host's Z axis differs from the host's
    // reversal.
    static int32_t DirectionCode(const Transform& link, const Vec4& usePoint, const Transform& host,
                                 bool reversed);
    // The path length allowed for a straight distance d between the path's ends.
    static float AllowedPathLength(float d);
    // What the character holds links to: up to `capacity` distinct live entities.
    static int32_t CollectLinkedEntities(const CharacterVariantA* character, int32_t capacity,
                                         WorldEntity** out);
    // Perception: bit 1 of the status makes it unperceivable; the character it is linked to
    // and that character's script id.
    static constexpr uint8_t kUnperceivable = 0x02;
    uint8_t perceptionStatus = 0;
    EntityHandle linkedHandle;
    uint64_t linkedId = 0;
    EntityHandle partner;
    // Set while a lost search waits to be reported about the bound character.
    uint8_t reportByte = 0;
    // A search's cues: when the last search cue played and until when the search-start cue
    // holds the search back, and the two cue keys.
    GameTime searchCueStamp = kNeverTime;
    GameTime searchCueTime = kNeverTime;
    uint64_t searchStartCue = 0;
    uint64_t searchCue = 0;
    // When the companion last met its bound character, and whether a cue waits to be played.
    GameTime companionStamp = kNeverTime;
    uint8_t pendingCue = 0;
    // Forwards the cue to the character's cue player when it has one.
    static void PlayCue(CharacterVariantA* character, uint64_t cue, uint64_t stimulus, int32_t level) {
        if (character->cuePlayer != nullptr) CuePlayer::Play(character->cuePlayer, cue, stimulus, level);
    }
    // The cue ready to be played, or null without a player or a record.
    static const CueRecord* GetCurrentCue(const CharacterVariantA* character) {
        return character->cuePlayer != nullptr ? character->cuePlayer->current : nullptr;
    }
    CuePlayer* cuePlayer = nullptr;  // made at spawn
    // The world entity the character is linked to, by id (0: none); the cue record it plays
    // from; when it may next use an interactive entity.
    uint64_t linkedEntityId = 0;
    const CueRecord* cueRecord = nullptr;  // not owned
    GameTime useCooldownStamp = kNeverTime;
    // Set: the character holds points while its knowledge is fresh (module 23).
    uint8_t module23Flag = 0;

    // The pair this head leads: the link object it shares with its mate, whether the mate is
    // its pair's target at once (pairFlag), its attention to what the pair knows, when the
    // lost-target event is due, and its two pair stamps.
    // Stores the flag; when it turns on while the bound character lives, the engine is told the
    // head's position and name.
    static void SetPairFlag(CharacterVariantA* character, uint8_t flag);
    EntityHandle linkObjectHandle;
    uint8_t pairFlag = 0;
    uint8_t pairAttention = 0;
    GameTime pairEventDue = kNeverTime;
    GameTime pairStampA = kNeverTime;
    GameTime pairStampB = kNeverTime;

    // A hit this character dealt that its victim took: how many, and the last victim.
    static void NoteHit(CharacterVariantA* character, const Character* victim) {
        ++character->hitsDealt;
        character->lastHitVictim = victim != nullptr ? victim->GetHandle() : EntityHandle{};
    }
    uint32_t hitsDealt = 0;
    EntityHandle lastHitVictim;
};

// The final class over variant A: a team-7 character of the player's side, with a few fixed
// answers.
class CharacterVariantA1 : public CharacterVariantA {
public:
    static constexpr uint64_t kTypeHash = 0x123909cb9f15d167;
    static constexpr uint64_t kParentHash = CharacterVariantA::kTypeHash;
    static constexpr uint32_t kRegistrationWord = 0xeb000;
    static constexpr uint8_t kTeam = 7;
    static constexpr uint64_t kSetUpKey = 0x508b2abb65a03907;
    static constexpr uint32_t kProxyFilterFlag = 0x40000000;
    static constexpr uint64_t kParameterRecordType = 0xf685e473da2a9df5;
    CharacterVariantA1();
    static ClassDescriptor* Descriptor();
    static void* Create(void* context, void* memory);
    static CharacterVariantA1* CastAny(WorldEntity* object);
    void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) override;
    // True unless the bound character lives.
    bool IsBoundCharacterMissing() const override { return !boundCharacter.IsLive(); }
    // The final class's fixed answers.
    static constexpr int32_t kClassRank = 2;
    static constexpr int32_t kClassCapacity = 48;
    static constexpr uint64_t kClassKey = 0xbe070b0f6b34633;
    static constexpr uint64_t kPlayerTeamProfileSet = 0x549624a430d2b633;
    static constexpr uint64_t kQuickArchetypeSet = 0xcd5eee9bc6d7b1ad;
    static constexpr uint64_t kArchetypeSet = 0xcaaf3b18f47478e9;
    static constexpr Vec4 kClassValue{0.0f, 1.0f, 0.0f, 0.0f};
    static constexpr float kClassTuningFirst = 0.35f;
    static constexpr float kClassTuningSecond = 1.5f;
    int32_t GetClassRank() const override { return kClassRank; }
    int32_t GetClassCapacity() const override { return kClassCapacity; }
    uint64_t* GetSecondAttachmentKey(uint64_t* out) const override { return &(*out = kSecondAttachmentKey); }
    uint64_t* GetClassKey(uint64_t* out) const override { return &(*out = kClassKey); }
    Vec4* GetClassValue(Vec4* out) const override { return &(*out = kClassValue); }
    // kPlayerTeamProfileSet once the class set its team (bit 1 of worldFlags), else kProfileSet.
    uint64_t* GetProfileSetKey(uint64_t* out) const override;
    // kQuickArchetypeSet for the quick archetype, else kArchetypeSet.
    uint64_t* GetArchetypeSetKey(uint64_t* out) const override;
    float GetClassTuningFirst() const override { return kClassTuningFirst; }
    float GetClassTuningSecond() const override { return kClassTuningSecond; }
    // A parameter record of kParameterRecordType from the current heap; null when memory runs out.
    static NamedEventParams* CreateParameterRecord();
};

// A carrier of up to two occupants, with an owner.
// The side a seat is given from: the kind the carrier asks for, and whether it was given.
struct RideSide {
    int32_t kind = 0;
    uint8_t given = 0;
};
class CarrierSeatController;
class CarrierControlModule;

// The object that refines a carrier's guide direction against the world: a hit gives the
// placement point and two reach values.
class CarrierGuide {
public:
    virtual ~CarrierGuide() = default;
    virtual bool Refine(const Vec4& from, const Vec4& direction, Vec4* point, float reach[2]) const = 0;
};

// Where a carrier under a rider is steered to when it starts off: read by the locomotion's
// start-target provider, which writes back only the direction it was last given.
struct CarrierGuideRecord {
    uint32_t kindFlags = 0;
    float distances[2] = {};
    float angles[2] = {};
    Vec4 guideFrom;
    Vec4 guideTo;
    const CarrierGuide* guide = nullptr;  // not owned; may be missing
    Vec4 storedHeading;
    uint8_t hasHeading = 0;
    uint8_t headingFixed = 0;
    uint8_t aligned = 0;  // the guide segment already points where the carrier faces
    float remainingDistance = -1.0f;
    float values[2] = {};
    // The engine's test of the record, and the carrier value the locomotion then animates by.
    uint8_t passesEngineTest = 0;
    float carrierValue = 0.0f;
    Vec4 givenDirection;
};

// The record a carrier is linked to: its stamp and its readiness test.
class CarrierLink {
public:
    virtual ~CarrierLink() = default;
    virtual bool IsReady() const { return ready != 0; }
    GameTime stamp = kNeverTime;
    uint8_t ready = 0;
};

class BoardingPoint;
class CarrierValueComponent;
struct CollisionObject;

class CharacterVariantB : public Character {
public:
    static constexpr uint64_t kTypeHash = 0xf07b7be1af8da426;
    static constexpr uint64_t kParentHash = Character::kTypeHash;
    static constexpr uint32_t kRegistrationWord = 0xb9000;
    CharacterVariantB();
    ~CharacterVariantB() override;
    static ClassDescriptor* Descriptor();
    static void* Create(void* context, void* memory);
    static CharacterVariantB* Cast(WorldEntity* object) { return CastAny(object); }
    static CharacterVariantB* CastAny(WorldEntity* object);
    static const TypeRecord* StaticType();
    static void GetClassDescriptor(ClassDescriptor** out) { *out = Descriptor(); }

    // ---- the occupant slots ----
    // Slot 0 or 1; slot 2 means slot 0 and, when that answers null, slot 1 (either slot for
    // IsSlotOccupied). A getter that resolves a live entity marks it touched before its class
    // test; IsSlotOccupied marks nothing.
    static bool IsSlotOccupied(const CharacterVariantB* carrier, int32_t slot);
    static Character* GetOccupantCharacter(const CharacterVariantB* carrier, int32_t slot);
    // The occupant when it carries the type-X class bit (the engine's controlled object class).
    static WorldEntity* GetOccupantOfTypeX(const CharacterVariantB* carrier, int32_t slot);
    // The occupant when it is a character that rides (the riders' class).
    static Character* GetOccupantOfTypeY(const CharacterVariantB* carrier, int32_t slot);
    static bool IsTypeX(const WorldEntity* entity);
    // 0 while slot 0 is empty, whatever slot 1 holds; 1 with slot 0 alone; 2 with both.
    static int32_t OccupancyLevel(const CharacterVariantB* carrier);
    struct FreeSeat {
        int32_t seat;
        uint8_t free;
    };
    // Request kind 1 tries slot 1 then 0, other kinds slot 0 then 1; {0, 0} when both are taken.
    static void FindFreeOccupantSlot(const CharacterVariantB* carrier, FreeSeat* out, int32_t requestKind);
    // The owner: the player character for the player's carrier, else the live owner handle's
    // entity (not touched).
    static Character* GetOwnerCharacter(const CharacterVariantB* carrier);
    // The carrier a script key names: the player's carrier, the distinguished carrier, or the
    // world entity of that name when it is a carrier.
    static constexpr uint64_t kPlayerCarrierName = 0x30bb947b3d7851c6;
    static constexpr uint64_t kPlayerCarrierNameB = 0x74a8b61eac898bc8;
    static constexpr uint64_t kGlobalCarrierName = 0x3cb5a369922ff6d7;
    static CharacterVariantB* FindByNameHash(uint64_t name);
    // The distinguished carrier: set from outside the carrier classes, cleared when it leaves.
    static WorldEntity* GetGlobalCarrier();
    static bool IsGlobalCarrier(const CharacterVariantB* carrier);
    static bool IsPlayerOrGlobalCarrier(const CharacterVariantB* carrier);
    static bool AnyCarrierExists() { return carrierCount.load() > 0; }
    static EntityHandle globalCarrierHandle;
    static std::atomic<int32_t> carrierCount;

    // ---- boarding points ----
    // In boardingPoints order: (slot 0, side 1), (slot 0, side 0), (slot 1, side 1), (slot 1, side 0).
    static constexpr int32_t kBoardingPointCount = 4;
    // One of the four fixed point names, by slot and side.
    static uint64_t* SlotNameHash(uint64_t* out, int32_t slot, bool side);
    // Slots 0 and 1 give their own point for the side, any other slot the first point.
    static BoardingPoint* GetBoardingPoint(const CharacterVariantB* carrier, int32_t slot, int32_t side);
    static uint32_t* GetBoardingPointId(const CharacterVariantB* carrier, uint32_t* out, int32_t slot,
                                        int32_t side);
    static int32_t GetBoardingPointIds(const CharacterVariantB* carrier, uint32_t* ids, int32_t count);
    // Kinds 0 to 3 in boardingPoints order; false (outputs untouched) for any other kind.
    static bool DecodeBoardingKind(int32_t* slot, int32_t* side, int32_t kind);

    // ---- seating ----
    static constexpr uint64_t kOccupantReleasedMessage = 0xb26b6f830e82b002;
    static constexpr uint64_t kOccupantSeatedMessage = 0x43ce740415d8b596;
    static constexpr uint64_t kSeatedKey = 0x63bccb7aa2b99bf8;
    static constexpr uint64_t kOneLeftPayload = 0xdbab28dc50294f3e;
    static constexpr uint64_t kLastLeftPayload = 0x2a65134aef53a413;
    static constexpr uint8_t kAnnouncedFlag = 0x02;  // worldFlags of an announced occupant
    // Seats the occupant in the slot (none: only empties it), releasing the entity there; an
    // occupant that already sits there changes nothing. Answers whether a slot is occupied
    // afterwards.
    static bool ReleaseOccupant(CharacterVariantB* carrier, WorldEntity* occupant, int32_t slot, bool force,
                                std::source_location loc = std::source_location::current());
    // As ReleaseOccupant without force, then the occupant's ride component is told its slot.
    static void ReleaseOccupantAndNotify(CharacterVariantB* carrier, Character* character, int32_t slot,
                                         bool immediate, bool warp, RideSide side,
                                         std::source_location loc = std::source_location::current());
    // The same for an entity that is not a character; with none only a type-X occupant leaves.
    static void SetSlotObject(CharacterVariantB* carrier, WorldEntity* object, int32_t slot,
                              std::source_location loc = std::source_location::current());
    // A deferred seating request, filed by riders and applied by the carrier's frame step.
    static void SetPendingOccupant(CharacterVariantB* carrier, const WorldEntity* occupant, int32_t slot,
                                   std::source_location loc = std::source_location::current());
    static void ApplyPendingOccupant(CharacterVariantB* carrier);
    // Whether the subject may board at the point now; the callback form answers 1 or -1.
    static bool CanBoard(const BoardingPoint* point, const WorldEntity* subject);
    static int32_t CanBoardCallback(const BoardingPoint* point, const WorldEntity* subject) {
        return CanBoard(point, subject) ? 1 : -1;
    }
    struct FilterRequest {
        uint8_t value;
        uint8_t forced;
    };
    static constexpr uint32_t kOccupiedFilterBit = 0x40000000;
    static void RefreshCollisionFilter(CharacterVariantB* carrier, FilterRequest request);
    // Hands the request entry the occupancy payload naming the slot-0 occupant.
    static void PostOccupancyPayload(CharacterVariantB* carrier);

    // ---- what the riders ask of it ----
    // Its mode word is not 1, nothing holds it in place and slot 0 holds a type-X occupant.
    static bool IsCarryingTypeX(const CharacterVariantB* carrier);
    // The stamp of the carrier's linked record; the never stamp without one.
    static GameTime* GetLinkedStamp(const CharacterVariantB* carrier, GameTime* out) {
        *out = carrier->link != nullptr ? carrier->link->stamp : kNeverTime;
        return out;
    }
    // Bits of carrierFlags.
    static constexpr uint8_t kEnabledFlag = 1u << 0;
    static constexpr uint8_t kOwnedByDistinguished = 1u << 1;  // the player's carrier
    static constexpr uint8_t kBrakeLatchFlag = 1u << 2;        // also clears the start target
    static constexpr uint8_t kFastFlag = 1u << 3;
    static constexpr uint8_t kSpawnOptionFlag = 1u << 4;
    static constexpr uint8_t kSuspendedFlag = 1u << 5;
    static constexpr uint8_t kReadyFlag = 1u << 6;
    static constexpr uint8_t kGaitThroughGraph = 1u << 7;
    const CarrierLink* link = nullptr;  // not owned
    // The reaction the carrier's occupants play with it; kept only while it has an occupant.
    static void SetOccupantReaction(CharacterVariantB* carrier, uint64_t clip, bool mirror);
    // The anchor of seat 0 or 1 in the world (the carrier's transform composed with the seat's
    // local anchor); other seats read seat 0.
    static Transform* GetSeatAnchor(const CharacterVariantB* carrier, Transform* out, int32_t seat);
    // The carrier's reference point of a seat, where a seated rider is placed.
    static Transform GetReferencePoint(const CharacterVariantB* carrier, int32_t seat);
    // The seat controller's answers; without a controller exit side 0 and warp side 0.
    static int32_t ChooseExitSide(CharacterVariantB* carrier, const Character* rider, bool seatIsOne);
    static int32_t GetWarpSide(CharacterVariantB* carrier, const Character* rider, int32_t seat);
    static CarrierSeatController* GetControlInterface(const CharacterVariantB* carrier) {
        return carrier != nullptr ? carrier->seatController : nullptr;
    }
    // What the carrier does as a rider leaves it: the leave name, blend and mode are kept.
    static void StopForRider(CharacterVariantB* carrier, uint64_t name, float blend, uint8_t mode);
    static void StampClockTime(CharacterVariantB* carrier);
    static bool IsSpecialRidingKey(const CharacterVariantB* carrier, uint64_t key) {
        return carrier != nullptr && carrier->specialRidingKey != 0 && carrier->specialRidingKey == key;
    }
    // While set the carrier takes no action, and its riders follow none.
    bool IsActionBlocked() const override { return actionBlocked != 0; }

    // ---- spawn and removal ----
    static constexpr int32_t kContactCount = 4;
    static constexpr uint64_t kSettingsParam = 0xa1548523419c7eba;
    static constexpr uint64_t kProfileKeyParam = 0x215d5fd81175f07e;
    static constexpr uint64_t kEnabledParam = 0x5a332ecee750605e;
    static constexpr uint64_t kSpawnOptionParam = 0xb39ecfe5fbf4bc72;
    static constexpr uint64_t kCueValueParam = 0x2415cc43b29433d0;
    static constexpr uint64_t kCueKeyParam = 0xb2fb80a7ee1659dd;
    static constexpr uint64_t kHitProfileKey = 0xf7aeed543387ce57;
    static constexpr uint64_t kAllowedKeys = 0xc3d9fa50f6d221e9;
    static constexpr uint64_t kAllowedKeysGroup = 0x418e44aa8bde12a3;
    static constexpr uint64_t kAuxRecord = 0x1a1b761b66304c30;
    static constexpr uint64_t kAuxRecordGroup = 0xc94deb152d1b6d58;
    static constexpr int32_t kRegistrationRefused = 0xcf10005;
    static constexpr int32_t kHitProfileMissing = 0xcf10002;
    // Component slot 16 joins the slots every character has.
    void OnComponentsRegistered() override;
    void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) override;
    int32_t OnRemoveFromWorld(int32_t a, int32_t b, int32_t c) override;
    void OnLifecycleEvent() override;
    // The hit profile is always the carrier's own; start-up data must file its key.
    void ResolveDefinitionRef(SpawnResult* out) override;
    static void BindHitProfile(CharacterVariantB* carrier, SpawnResult* out) {
        carrier->ResolveDefinitionRef(out);
    }
    static void CreateBoardingPoints(CharacterVariantB* carrier);
    static void ReleaseBoardingPoints(CharacterVariantB* carrier);
    // The owned objects' shutdown: the policies, the motion object, component 16, the gait test.
    static void Shutdown(CharacterVariantB* carrier);
    uint8_t steerHold = 0;

    // What every carrier did since start-up (or ResetCounts), for the run's summary.
    struct Counts {
        std::atomic<uint64_t> spawned{0};
        std::atomic<uint64_t> refused{0};
        std::atomic<uint64_t> removed{0};
        std::atomic<uint64_t> gaitPicks{0};
        std::atomic<uint64_t> probesLaunched{0};
        std::atomic<uint64_t> contactHits{0};
        std::atomic<uint64_t> updates{0};
        std::atomic<uint64_t> seatings{0};
    };
    static Counts& GetCounts();
    static void ResetCounts();

    // ---- gaits and locomotion settings ----
    static constexpr uint64_t kGaitTableA = 0x773e1b02955e59e0;
    static constexpr uint64_t kGaitTableB = 0xb3964ca6b18ee1ac;
    static constexpr uint64_t kDefaultGait = 0x1744c4af92883116;
    static constexpr uint64_t kForceGaitTag = 0xda3f8cadc25024f4;
    struct GaitEntry {
        uint64_t clip;
        uint8_t unread[6];
        uint8_t needsCurrentClip;
        uint8_t allowedOnRise;
        uint8_t repeatable;
        uint8_t ridingFlag;
        uint8_t navBlocked;
        uint8_t unread2[5];
    };
    static_assert(sizeof(GaitEntry) == 24, "gait entries are 24 bytes");
    struct GaitTable {
        int32_t count;
        const GaitEntry* entries;
    };
    struct SpeedTable {
        float normal;
        float alternate;
    };
    // The locomotion settings: the third and fourth floats limit the speed ratios.
    struct Settings {
        float values[8];
        const void* link;
        Vec4 target;
        // The sub-record: the frames an interruption keeps the carrier's interaction points
        // in their interrupt window.
        struct SubRecord {
            int32_t interruptFrames;
        };
        const SubRecord* subRecord;
        // What the motion smoothing reads: the fast flag's bounds of the measured speed, the
        // time constant of the follow state and blends, the ramp durations, the lateral scale,
        // the speed blend input and the horizontal smoothing rate.
        struct Motion {
            float upperBound = 4.0f;
            float lowerBound = 2.0f;
            float timeConstant = 4.0f;
            float rampUp = 1.0f;
            float rampDown = 1.0f;
            float lateralScale = 1.0f;
            float blendInput = 1.0f;
            float smoothingRate = 8.0f;
            // The engaged interaction point's turn toward the travel: its rate, and whether it
            // turns from the point's start.
            float turnRate = 2.0f;
            uint8_t turnFromStart = 0;
        };
        Motion motion;
    };
    static void SelectGait(CharacterVariantB* carrier, bool force);
    static bool IsGaitEntryAllowed(CharacterVariantB* carrier, int32_t index, bool tableChanged);
    static void SelectDefaultGait(CharacterVariantB* carrier);
    static bool NeedsGaitReselect(CharacterVariantB* carrier);
    // The gait clip has played its whole duration since it was handed on.
    static bool HasGaitClipEnded(const CharacterVariantB* carrier);
    static bool IsGaitForced(const CharacterVariantB* carrier);
    static bool IsRiderTagged(const CharacterVariantB* carrier);
    static uint8_t GetCurrentGaitSelector(const CharacterVariantB* carrier);
    struct RecentSelector {
        uint8_t value;
        uint8_t valid;
    };
    static RecentSelector* GetRecentGaitSelector(const CharacterVariantB* carrier, RecentSelector* out);
    static uint64_t* GetGaitTableKey(uint64_t* out, uint8_t selector);
    static bool IsGaitTableCurrent(const CharacterVariantB* carrier);
    static const GaitTable* GetGaitTable(const CharacterVariantB* carrier);
    static const GaitEntry* GetCurrentGaitEntry(const CharacterVariantB* carrier);
    // The alternate-locomotion condition: the engine's test of the character, or its
    // locomotion controller's.
    static bool IsAlternateLocomotion(const CharacterVariantB* carrier);
    static float GetTargetSpeed(const CharacterVariantB* carrier);
    static const Settings* GetSettings(const CharacterVariantB* carrier);
    static NamedRef* GetSettingsWord(const CharacterVariantB* carrier, NamedRef* out);
    static bool IsOneFrameSettingsActive(const CharacterVariantB* carrier);
    static float GetSettingsLimitA(const CharacterVariantB* carrier);
    static float GetSettingsLimitB(const CharacterVariantB* carrier);
    static const void* GetSettingsLink(const CharacterVariantB* carrier);
    static const Settings::SubRecord* GetSettingsSubRecord(const CharacterVariantB* carrier);
    static float GetSpeedRatio(const CharacterVariantB* carrier, float limit, bool unclamped);
    static float GetSettingsSpeedRatio(const CharacterVariantB* carrier, bool useLimitA);
    static constexpr float kFastSpeed = 6.0f;
    static constexpr float kSlowSpeed = 1.0f;
    static constexpr float kWalkSpeed = 2.5f;
    static bool IsFast(const CharacterVariantB* carrier);
    static bool IsSlow(const CharacterVariantB* carrier);
    static bool IsSlowOrAlternate(const CharacterVariantB* carrier);
    static const char* GetLevelName(const CharacterVariantB* carrier);
    struct SoundKey {
        uint64_t key;
        float volume;
        uint32_t flags;
    };
    static SoundKey* GetLevelSoundKey(const CharacterVariantB* carrier, SoundKey* out);
    static const char* GetModeName(const CharacterVariantB* carrier);
    static bool IsDefaultMode(const CharacterVariantB* carrier) { return carrier->carrierMode == 0; }
    static bool IsModeOneOrBusy(const CharacterVariantB* carrier);
    static bool HasAllowedKey(const CharacterVariantB* carrier, uint64_t key);
    // The carrier's locomotion controller: it plays the gait clips it is handed.
    CarrierLocomotion* locomotion = nullptr;  // owned, made at spawn
    uint64_t requestedGaitClip = 0;           // the last clip handed to the engine's locomotion
    GameTime gaitClipStart = 0;               // game time that clip was handed on
    // Game seconds are scaled by this before they are held against a gait clip's duration.
    static constexpr double kGaitTimeScale = 1.0;

    // ---- contact probes ----
    static constexpr uint64_t kContactNames[kContactCount] = {0xf405cba8ad93246a, 0xc0ad9fa5eb7b4b0c,
                                                              0x6f90ea24cba33952, 0x248a136f41cc0c60};
    // Kinds 1 to 4 name states 0 to 3, any other kind state 0.
    static FamilyAStateRecord* GetContactState(CharacterVariantB* carrier, int32_t kind);
    // Submits the probes of the contact points (all four at once while the carrier carries no
    // type-X occupant); their answers arrive in the next frame.
    static bool LaunchContactProbes(CharacterVariantB* carrier);
    // Reads the probes launched in an earlier frame when their batch has flipped.
    static void CollectContactProbes(CharacterVariantB* carrier);
    static void OnContactHit(const ProbeHit* hit, const CarrierContactQuery* query, int32_t b);
    static void OnContactDone(int32_t result, const CarrierContactQuery* query, int32_t b);
    static float GetVelocityRatio(const CharacterVariantB* carrier);
    static constexpr float kVelocityRatioSpeed = 8.0f;
    CarrierContactQuery* contactQuery = nullptr;  // owned, made at spawn

    // ---- the frame ----
    void Update() override;
    // Keeps stateIndex in step with the motion channel's flag 8192.
    static void UpdateMotionChannelFlag(CharacterVariantB* carrier);

    // ---- messages, ridden control, geometry (h82) ----
    static constexpr uint64_t kOneFrameSettingsMessage = 0x15a6c2f59d1cd0b7;
    static constexpr uint64_t kEnableMessage = 0x23650585bc83cb1b;
    static constexpr uint64_t kProfileKeyMessage = 0x34faf5d26955180d;
    static constexpr uint64_t kSeatFrontMessage = 0x72f35b732ceae2e2;
    static constexpr uint64_t kSeatBackMessage = 0x99e98ccc08455c66;
    static constexpr uint64_t kSeatBackNotifyMessage = 0x2b403ebabad5eabe;
    static constexpr uint64_t kWriteSlotMessage = 0x6e2e2a4cce3daba4;
    static constexpr uint64_t kChannelClipMessage = 0x9b0f2c4a83e3a94e;
    static constexpr uint64_t kChannelRateMessage = 0xf887e202e0c9b3a7;
    static constexpr uint64_t kPendingTransformMessage = 0xbae61f744d95c44a;
    static constexpr uint64_t kAlignPointMessage = 0xc09797db58068eef;
    static constexpr uint64_t kCueRemapMessage = 0xd607b4d20212f7f6;
    static constexpr uint64_t kCueActivityMessage = 0xe6e325f33793798e;
    static constexpr uint64_t kCuePlayMessage = 0xf2bc356ca232bdb2;
    static constexpr uint64_t kSenderReactionMessage = 0xe6773ecabe1fdd41;
    static constexpr uint64_t kChannelClip = 0xc4adbe2ce1d4a771;
    static constexpr uint64_t kChannelParameter = 0x5b0e2f6a9c3d7e41;
    static constexpr uint64_t kQuietNoise = 0x62f46f66fdb75c7c;
    static constexpr uint64_t kLoudNoise = 0x589b3ed9987122f6;
    static constexpr uint64_t kStuckEvent = 0xad0af4d370beafe2;
    static constexpr uint64_t kSteeringRequest = 0x91dad8e488ad7ddd;
    static constexpr uint64_t kRiddenControlModule = 0xb3f4e66aadae83c4;
    static constexpr uint64_t kSteeringKind = 0x35c1933e705ebae1;
    // Messages the carrier serves; any other goes to the character's handler. Event messages
    // pass only as the carrier's team and its owner's allow.
    void HandleMessage(NamedMessage* message) override;
    // Every event the carrier's clips raise is its own: an effect record with its contacts and
    // noise where it steps, or a cue.
    bool HandleModuleEvent(const NamedEventSource* event) override;
    static void HandleEvent(CharacterVariantB* carrier, const NamedEventParams* event);
    // Sends each occupant an exit message and empties its slot.
    static void EjectOccupants(CharacterVariantB* carrier);
    static uint64_t* GetOccupancyHash(const CharacterVariantB* carrier, uint64_t* out);
    // The saddle point of a riding occupant comes from the occupant itself.
    bool GetNamedPoint(uint64_t name, Vec4* out) const override;
    static constexpr uint64_t kRiderNamedPoint = 0xf0c602f270935f2a;
    // The carrier's fixed animation channel.
    struct ChannelRequest {
        int32_t priority;
        uint8_t flag;
        int32_t zero;
        float rate;
        float timeStep;
        uint64_t clip;
    };
    static void SetChannelRate(CharacterVariantB* carrier, float rate, int32_t priority);
    static ChannelRequest PlayChannelClip(CharacterVariantB* carrier, uint64_t clip, float rate,
                                          int32_t priority);
    static ChannelRequest PlayTimedClip(CharacterVariantB* carrier, uint64_t clip, float rate,
                                        int32_t priority);
    static float GetClipStep(CharacterVariantB* carrier, uint64_t clip, float rate);
    struct RateRecord {
        float rate;
    };
    static float GetKindRate(int32_t kind, const CharacterVariantB* owner, const RateRecord* record);
    // Counts of what the messages and events did, for the run's line.
    struct MessageCounts {
        std::atomic<uint64_t> served{0};
        std::atomic<uint64_t> eventsDropped{0};
        std::atomic<uint64_t> effects{0};
        std::atomic<uint64_t> noises{0};
        std::atomic<uint64_t> cues{0};
        std::atomic<uint64_t> controlSteps{0};
        std::atomic<uint64_t> controlTicks{0};  // the state-object ticks, ridden or not
    };
    static MessageCounts& GetMessageCounts();
    static void ResetMessageCounts();

    // Ridden control: the motion object's velocity, heading and point become the steering
    // request and a directional movement task, or a move to the stored target.
    static void RiddenControlStep(CharacterVariantB* carrier, uint64_t moduleId);
    static void MoveToTarget(CharacterVariantB* carrier);
    static bool IsPlayerRidingActive(const CharacterVariantB* carrier);
    static bool IsPlayerSteeringTarget(const CharacterVariantB* carrier);
    static bool IsStepClear(CharacterVariantB* carrier, const Vec4& from, const Vec4& direction);
    bool IsStepClear(const Vec4& from, const Vec4& direction) override {
        return IsStepClear(this, from, direction);
    }
    // The slot-16 component's edge test for the point the distance ahead.
    static uint8_t QueryAheadPoint(CharacterVariantB* carrier, float distance, float radius,
                                   bool requireReady, bool skipFront);
    static constexpr float kTurnAngleA = -0.6f;  // radians about the up axis
    static constexpr float kTurnAngleB = 0.6f;
    static constexpr float kHeadingThreshold = 1.0e-4f;
    static constexpr float kMotionThreshold = 1.0e-3f;
    static constexpr float kLookAhead = 3.0f;
    static constexpr float kSteerDuration = 0.5f;
    static constexpr float kStopBlend = 0.25f;
    static constexpr float kArrivalRadius = 1.0f;
    static constexpr float kStepProbeRadius = 0.5f;
    // The steering point the last control step asked for, the steering outputs the player's
    // steering clears (two words and a vector, beside the steering point lists' headers), and
    // the stops the control asked of the locomotion.
    Vec4 steeringPoint{};
    uint32_t steeringRequests = 0;
    uint32_t steeringWords[2] = {};
    Vec4 steeringOutput{};
    uint32_t stopRequests = 0;
    static void ClearSteeringLists(CharacterVariantB* carrier);

    // Geometry.
    static Transform* GetSeatTransform(const CharacterVariantB* carrier, Transform* out, int32_t slot);
    static Vec4* GetTravelDirection(const CharacterVariantB* carrier, Vec4* out);
    static Transform* GetTravelTransform(const CharacterVariantB* carrier, Transform* out,
                                         const Vec4* position);
    static Vec4* GetPointAhead(const CharacterVariantB* carrier, Vec4* out);
    static Vec4* GetRedirectedAimPoint(const CharacterVariantB* carrier, Vec4* out, const Vec4& point);
    struct AimRequest {
        Vec4 pointA;
        Vec4 pointB;
        int32_t mode;
    };
    static AimRequest* ResolveAimRequest(const CharacterVariantB* carrier, AimRequest* request);
    static void UpdateFootprint(CharacterVariantB* carrier);
    static Vec4* GetSaddlePoint(const WorldEntity* entity, Vec4* out);
    static bool IsNearerSecondMarker(const CharacterVariantB* carrier);
    static Vec4* GetPlayerCarrierYaw(const CharacterVariantB* carrier, Vec4* out);
    static Vec4* BlendFollowPoint(const CharacterVariantB* carrier, Vec4* out, const Vec4& point);
    static Vec4* BlendToSettingsTarget(const CharacterVariantB* carrier, Vec4* out, const Vec4& point);
    static constexpr float kAimDistance = 10.0f;
    static constexpr float kPointAheadFactor = 0.5f;
    static constexpr float kFollowDuration = 2.0f;
    static constexpr uint64_t kSaddleBone = 0xa354fd1ff0c467c5;
    static constexpr uint64_t kFirstMarker = 0xaafc3dae597e155;
    static constexpr uint64_t kSecondMarker = 0xd6fa691e26667f37;
    // The path the carrier travels along (the engine's; not owned), null without one; the
    // travel direction blends between its directions by the motion object's path blend.
    TravelPath* travelPath = nullptr;
    TravelPath* GetCurrentPathObject() const override { return travelPath; }
    // The path's two stored points move by the horizontal part of (to - from), its last point
    // becomes the moved second one; false without a path object.
    static bool ShiftPathPoints(CharacterVariantB* carrier, int32_t a, const Vec4& from, const Vec4& to);
    bool ShiftAttachedObjects(int32_t a, const Vec4& from, const Vec4& to) override {
        return ShiftPathPoints(this, a, from, to);
    }
    Vec4 footprint[4] = {};
    uint32_t footprintUpdates = 0;

    // What the carrier answers of its records and fixed tuning. A query record is filed in the
    // name registry under its key; the threshold sums read the locomotion settings.
    struct QueryRecord {
        Vec4 vector;
        uint8_t holdsVector;
        int32_t ints[4];
        float value;
    };
    static const QueryRecord* FindQueryRecord(uint64_t key);
    static constexpr float kThresholdK = 0.1f;
    // "No point": a record vector of this value reads as zero.
    static constexpr Vec4 kInvalidPosition{1.0e30f, 1.0e30f, 1.0e30f, 0.0f};
    static constexpr uint64_t kChannelBone = 0x613ac7175c37fdd6;
    static constexpr Vec4 kFixedVectors[2] = {{0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    bool GetAttachmentVector(uint64_t record, Vec4* out) const override;
    int32_t GetRecordValue(uint64_t record, int32_t index) const override;
    float GetCurvedRecordFloat(uint64_t record) const override;
    float GetRecordFloat(uint64_t record) const override;
    Vec4* GetThresholdSumA(Vec4* out) const override;
    Vec4* GetThresholdSumB(Vec4* out) const override;
    int32_t GetRecordVectors(const uint64_t* records, int32_t count, Vec4* out) const override;
    int32_t GetRecordInts(const uint64_t* records, int32_t count, int32_t* out) const override;
    const MotionChannelBoneRecord* GetMotionChannelBoneRecord() const override;
    Vec4* GetAnimationStateVector(Vec4* out) const override;
    Vec4* GetSmoothedPosition(Vec4* out) const override;
    int32_t GetFixedVectors(Vec4* out, int32_t count) const override;
    Vec4* GetFixedVectorA(Vec4* out) const override {
        *out = kFixedVectors[0];
        return out;
    }
    Vec4* GetFixedVectorB(Vec4* out) const override {
        *out = kFixedVectors[1];
        return out;
    }
    BalanceTuning* GetBalanceTuning(BalanceTuning* out) const override {
        *out = BalanceTuning{{1.0f, 0.5f, 0.0f, 1.0f}};
        return out;
    }
    LimitTuning* GetLimitTuning(LimitTuning* out) const override;
    TuningFloats* GetTuningFloats(TuningFloats* out) const override;

    // ---- the carrier's own record ----
    static constexpr uint64_t kContactResetName = 0x3e72a4b43018d624;
    FamilyAStateRecord contactStates[kContactCount];
    uint8_t eventBytes[4] = {};
    int32_t carrierMode = 0;
    int32_t gaitLevel = 0;
    float speedScale = 1.0f;
    uint8_t speedScaleBlock[36] = {};
    float measuredSpeed = 0.0f;
    // Inline lists whose data pointer names their own entries; a memory move re-bases it.
    struct EntryList40 {
        uint64_t* data = entries;
        int32_t capacity = 40;
        int32_t count = 0;
        uint64_t entries[40] = {};
    };
    struct SteeringPointList {
        int32_t header[4] = {};  // the first word is the count
        Vec4* data = entries;
        int32_t capacity = 5;
        Vec4 entries[5] = {};
    };
    EntryList40 pointList40;
    GameTime stepCounters[2] = {};
    GameTime stepTimes[2] = {};
    SteeringPointList pointListA5;
    SteeringPointList pointListB5;
    float spawnHeading = 0.0f;
    Transform steerTransform{};
    uint8_t steerBlockSet = 0;
    Vec4 stepVelocity{};
    Vec4 stepDisplacement{};
    EntityHandle occupantSlots[2];
    EntityHandle lastOccupant;
    CarrierMotionObject* motionObject = nullptr;  // owned, made at spawn
    CarrierPolicy* auxObject = nullptr;           // owned
    CarrierPolicy* occupancyPolicy = nullptr;     // owned, made at spawn
    CarrierPolicy* motionPolicy = nullptr;        // owned, made at spawn
    CuePlayer* cuePlayer = nullptr;               // owned, made at spawn
    static constexpr uint64_t kDefaultProfileKey = 0xcfca9d336c0ffe14;
    static constexpr uint64_t kDefaultSecondaryKey = 0x208ec791b33fd9a3;
    static constexpr uint64_t kSettingsGroup = 0xa1548523419c7eba;
    static constexpr uint64_t kDefaultSettings = 0x31e0711cbfc07fee;
    static constexpr uint64_t kSpeedTable = 0x9fed0e92dbc11317;
    uint64_t profileKey = kDefaultProfileKey;
    uint64_t secondaryKey = 0;
    NamedRef settingsRef{};
    NamedRef oneFrameSettingsRef{};
    int64_t oneFrameSettingsFrame = -1000;
    NamedRef overrideSettingsRef{};
    uint8_t carrierFlags = 0;
    int64_t flag4Frame = -1000;
    uint8_t gateResult = 0;
    uint8_t pendingAlignKind = 0;
    Vec4 pendingAlignPoint{};
    Transform pendingTransform{};
    uint8_t pendingTransformSet = 0;
    float lastSteerValue = -1.0f;
    // A deferred seating request: slot 2 is none.
    struct PendingOccupant {
        EntityHandle occupant;
        int32_t slot = 1;
        const char* file = nullptr;
        int32_t line = 324;
        const char* function = nullptr;
    };
    PendingOccupant pendingOccupant;
    uint8_t pendingOccupantValid = 1;
    BoardingPoint* boardingPoints[kBoardingPointCount] = {};  // owned, made at spawn
    float steerValue = 0.0f;
    float currentSpeed = 0.0f;
    struct SmoothedPosition {
        Vec4 position;  // horizontal, the vertical lane cleared
        Vec4 velocity;
        float height;
        float heightVelocity;
        int16_t heightSide[2];
    };
    SmoothedPosition smoothedPosition{};
    struct FollowState {
        float lateralMagnitude;
        Vec4 lateralOffset;
        Vec4 followPoint;
        GameTime lastActiveTime;
        GameTime rampStartTime;
        float lateralVelocity;
        Vec4 followVelocity;
        uint8_t side;
        uint8_t wasActive;
        float blend;
        float blendVelocity;
        float ramp;
        float rampVelocity;
    };
    FollowState followState{};
    EntityHandle ownerHandle;
    GameTime spawnStamp = kNeverTime;         // the named time stamped at spawn
    GaitTestObject* gaitNavHelper = nullptr;  // owned, made at spawn
    OccupantLink* occupantLink = nullptr;     // owned, made at spawn
    uint64_t pendingRequestValue = 0;
    uint8_t pendingRequestArg = 0;
    uint8_t pendingRequestSet = 0;
    uint8_t gaitTableSelect = 0;
    uint8_t gaitTableSelectRecent = 0;
    int64_t gaitTableSelectFrame = -1000;
    int64_t gaitForceFrame = -1000;
    NamedRef gaitTableRef{};
    int32_t gaitIndex = 0;
    NamedRef speedTableRef{};
    CarrierRegistry::Token* registryToken = nullptr;  // set while registered
    NamedRef allowedKeysRef{};
    NamedRef auxRecordRef{};
    GameTime clockStamp = kNeverTime;
    int64_t occupantBlockFrame = -1000;
    EntityHandle heldEntity;
    EntityHandle moveTarget;
    Vec4 moveTargetPoint{};
    Transform moveTargetOffset{};
    uint8_t moveTargetSet = 0;
    int32_t stateIndex = -1;

    // ---- kept for the riders ----
    // Set when a rider's module looked to the carrier for its next point; riders tick on the
    // frame's workers, so it is atomic.
    std::atomic<uint8_t> touched{0};
    uint64_t occupantReactionClip = 0;
    uint8_t occupantReactionMirror = 0;
    CarrierGuideRecord guideRecord;
    Transform seatAnchors[2];                         // local to the carrier
    Transform referencePoints[2];                     // local to the carrier
    CarrierSeatController* seatController = nullptr;  // not owned; may be missing
    CarrierControlModule* controlModule = nullptr;    // not owned; may be missing
    float tuningValue = 0.0f;
    uint64_t handPoseEntry = 0;  // its layer-table entry for the riders' hand pose
    uint64_t lastLeaveName = 0;
    float lastLeaveBlend = 0.0f;
    uint8_t lastLeaveMode = 0;
    uint32_t ridersLeft = 0;
    // The timed ride event a dismounting rider posts: its rider and when it is due.
    EntityHandle riderEventRider;
    GameTime riderEventTime = kNeverTime;
    uint32_t occupantsReleased = 0;
    // The carrier's answers to its riders: its riding is suspended, the engine released it, a
    // special record of its own plays, its alert test holds, its graph holds riders attached,
    // a mount should stamp its clock, and it reported itself active this frame. A nonzero
    // special riding key is the key its special test answers for.
    uint8_t ridingSuspended = 0;
    uint8_t released = 0;
    uint8_t specialRecordActive = 0;
    uint8_t alertTestHolds = 0;
    uint8_t holdsRidersAttached = 0;
    uint8_t mountStampFlag = 0;
    uint8_t reportsActive = 0;
    uint64_t specialRidingKey = 0;
    uint64_t ridingKey = 0;  // the key its seat nodes give riders; 0 for none
    uint8_t ridingFlag = 0;
    uint8_t actionBlocked = 0;

    // ---- gates and queries ----
    // gateResult := 0; true without a type-X occupant in slot 0; false (gateResult 1) when the
    // carrier's control gate holds; else false only while the movement override holds.
    static bool ControlGateA(CharacterVariantB* carrier, int32_t a, int32_t b, int32_t c);
    static bool ControlGateB(CharacterVariantB* carrier, bool check);
    // Whether the occupant lets an action of (a, b) through.
    static bool OccupantGate(const CharacterVariantB* carrier, int32_t a, int32_t b);
    uint8_t GetRelationCode() const override;
    bool IsEngaged() const override;
    // Kept only while an occupant character sits in a slot; answers the slot-1 occupant.
    static Character* StoreRequest(CharacterVariantB* carrier, uint64_t value, uint8_t arg);
    static void ApplyVisibility(CharacterVariantB* carrier);
    static constexpr uint64_t kOccupiedKeyA = 0x59dfe5b116d37559;
    static constexpr uint64_t kOccupiedKeyB = 0x9aafea126b4e0b94;
    // The movement record: the profile the entity's profile source selects for the carrier's
    // profile key, this set and the held item's class; its fifteen values land in the first
    // words of the stance-profile block, its flags in the word after them. Without a source:
    // kNoMovementSource.
    static constexpr uint64_t kMovementRecordKey = 0xebada5168620c5fe;
    static constexpr int32_t kMovementValueCount = 15;
    static constexpr int32_t kMovementFlagsWord = kMovementValueCount;
    static constexpr int32_t kNoMovementSource = 0xcf10003;
    void RefreshStanceProfile(SpawnResult* out, bool useItemStance) override;
    // The slot records of the movement record's set; the character's own when that set has none.
    void BindSlotRecordsOrFallback(SpawnResult* out, int32_t flag) override;
    // The engine's binding; on success the animation-set word the clips sample by is the
    // carrier's default one.
    static constexpr uint32_t kDefaultAnimationSetWord = 0x5cf7675e;
    uint32_t animationSetWord = 0;
    void BindAnimationSet(SpawnResult* out) override;
    // The carrier's one engine attachment is its engine object, of its own kind.
    void CreateKeyedAttachments(SpawnResult* out) override;
    // The collision object from the engine's registry, made for the carrier's id; the mark says
    // the carrier has one, so its footprint is kept on it.
    PhaseResult* CreateCollisionObject(PhaseResult* out) override;
    CollisionObject* collisionObject = nullptr;  // the registry's
    uint8_t collisionMarked = 0;
    // Given back to the registry as the carrier leaves the world (or is destroyed).
    static void ReleaseCollisionObject(CharacterVariantB* carrier);
    // While the carrier moves in mode 1 (following an interaction) its horizontal forward goes to
    // the component serving that mode, unless that component holds it in place.
    void ForwardInteraction() override;
    bool RelocateToInteractionPoint(float value, Transform* out) override;
    uint64_t* GetOccupantKey(uint64_t* out) const override;
    ProviderState* GetProviderState(ProviderState* out) const override;
    bool IsNotTeam9() const override;
    void Suspend() override { carrierFlags |= kSuspendedFlag; }
    void Resume() override { carrierFlags &= ~kSuspendedFlag; }
    void ClearOverrideSettings() override { overrideSettingsRef = NamedRef{}; }
    bool HasNearbyPoints() const override;
    uint64_t MakeUniqueNameKey() override;
    void RepickGait() override;
    bool GetRiderFlag(uint8_t* out) const override;
    const void* RiderQuery(int32_t a, int32_t b) const override;
    Vec4* GetMotionPolicyVector(Vec4* out) const override;
    void SetOccupancyLimit(int32_t value) override;
    void SetOccupancySide(int32_t value) override;
    bool HasActiveInteractionPoint() const override;
    bool IsInteractionPointWaiting() const override;
    bool TestComponentTableAlone() const override;
    bool IsAlternateLocomotionActive() const override { return IsAlternateLocomotion(this); }
    bool AcceptsControllerRequestType(uint64_t type) const override;
    bool TestMovementOverride(uint8_t* out) const override;
    bool QueryFlag4() const override;
    bool IsGaitBlocked() const override;
    Vec4* GetDesiredHeading(Vec4* out) const override;
    Vec4* GetMotionObjectVelocity(Vec4* out) const override;
    float GetMotionObjectSpeed() const override;
    int32_t GetMotionModeWord() const override;
    StoredPoint* GetStoredPoint(StoredPoint* out) const override;
    const void* GetMotionLink() const override;
    void* GetAuxObject() const override { return auxObject; }
    uint64_t* GetProfileKey(uint64_t* out) const override;
    uint64_t* GetSecondaryKey(uint64_t* out) const override;
    const void* GetAuxRecord() const override;
    float GetSteerRate() const override;
    void OnDebugDisplay() override;
    // The class's fixed answers.
    static constexpr uint64_t kClassNameKey = 0xb8e6e7609b5a6f84;
    static constexpr uint64_t kEngineObjectKind = 0x5cf7675e20416be9;
    static constexpr uint64_t kClassGroupKey = 0x9fda179eed370a34;
    static constexpr float kFirstTuningValue = 1.5f;
    static constexpr float kSecondTuningValue = 0.75f;
    uint64_t* GetScriptNameKey(uint64_t* out) const override;
    uint64_t* GetControlNameKey(uint64_t* out) const override;
    uint64_t* GetClassNameKey(uint64_t* out) const override;
    uint64_t* GetEngineObjectKind(uint64_t* out) const override;
    uint64_t* GetClassGroupKey(uint64_t* out) const override;
    uint8_t GetClassCode() const override { return 2; }
    float GetFirstTuningValue() const override { return kFirstTuningValue; }
    float GetSecondTuningValue() const override { return kSecondTuningValue; }
    const char* GetClassLabel() const override { return "carrier"; }
    // The constant gate and query answers, its type record and class descriptor.
    bool GateQueryAnswersFalseA() const override { return false; }
    bool GateQueryAnswersFalseB() const override { return false; }
    bool GateQueryAnswersFalseC() const override { return false; }
    bool GateQueryAnswersFalseD() const override { return false; }
    bool GateQueryAnswersTrueA() const override { return true; }
    bool GateQueryAnswersTrueB() const override { return true; }
    void GateQueryNoEffect() override {}
    static constexpr float kSmallQueryFloat = 0.5f;
    bool SmallQueryAnswersFalseA() const override { return false; }
    bool SmallQueryAnswersFalseB() const override { return false; }
    bool SmallQueryAnswersFalseC() const override { return false; }
    bool SmallQueryAnswersTrueA() const override { return true; }
    bool SmallQueryAnswersTrueB() const override { return true; }
    float SmallQueryFixedFloat() const override { return kSmallQueryFloat; }
    const TypeRecord* GetClassTypeRecord() const override { return StaticType(); }
    ClassDescriptor** GetClassDescriptorInto(ClassDescriptor** out) const override {
        GetClassDescriptor(out);
        return out;
    }
    // Kind 9 of the player's linked entity answers false while the process-wide linked record's
    // entity is flagged; everything else is the engine's answer.
    static constexpr int32_t kLinkedEntityKind = 9;
    bool QueryEntityKind(const WorldEntity* entity, int32_t kind) const override;
    // The cue event: after the base's copy, an event of kCueEventType from a source whose
    // kCueValueParameter is not 0 (as an integer) has its value word combined with the cue
    // player's target, when the cue player has one.
    static constexpr uint64_t kCueEventType = 0xe46e61567f7193fe;
    static constexpr uint64_t kCueValueParameter = 0x2d72a86db17689f3;
    void CopyStateRecordsOut(const SpawnParameterSet* source, StateExportRecord* target, int32_t a) override;
    uint32_t uniqueNames = 0;  // names made by MakeUniqueNameKey
    // The carrier's point provider is its side-point provider (owned).
    static constexpr uint64_t kSidePointKey = 0xb4cb21ad25789a6b;
    void CreatePointProvider(SpawnResult* out, int32_t argument) override;
    static void CreateSidePointProvider(CharacterVariantB* carrier, SpawnResult* out, int32_t argument);
    static void DestroySidePointProvider(CharacterVariantB* carrier);
    // A component holding the value, from the current heap; null when that fails.
    static CarrierValueComponent* CreateValueComponent(uint64_t value);
    static void DestroyValueComponent(CarrierValueComponent* component);

    // ---- setters, stamps, forwarders and predicates ----
    static void SetCarrierMode(CharacterVariantB* carrier, int32_t value);
    static void SetProfileKey(CharacterVariantB* carrier, uint64_t key) { carrier->profileKey = key; }
    static void SetSecondaryKey(CharacterVariantB* carrier, uint64_t key) { carrier->secondaryKey = key; }
    static void SetSettingsRecord(CharacterVariantB* carrier, uint64_t record);
    static void SetOverrideSettings(CharacterVariantB* carrier, uint64_t record);
    // A record that names nothing logs an error and stamps a frame that is never current.
    static void SetOneFrameSettings(CharacterVariantB* carrier, uint64_t record);
    static constexpr int64_t kFailedFrame = -10000;
    static void StampFlag4(CharacterVariantB* carrier);
    static void SetRecentGaitSelector(CharacterVariantB* carrier, uint8_t value);
    static void StampGaitForce(CharacterVariantB* carrier);
    static void StampOccupantBlock(CharacterVariantB* carrier);
    static void StampMotionObject(CharacterVariantB* carrier);
    static constexpr uint64_t kStuckNotice = 0xad0af4d370beafe2;
    // What a driver's link is told when the carrier re-picks its gait on request.
    static constexpr uint64_t kGaitRepickedNotice = 0x5b2e41c07a9d36f1;
    static void SetBrakeLatched(CharacterVariantB* carrier, bool on, int32_t value);
    // The motion object's forwards: A and B only while the pending seat is valid.
    static void ForwardMotionA(CharacterVariantB* carrier, int32_t a, int32_t b, int32_t c);
    static void ForwardMotionB(CharacterVariantB* carrier, int32_t a, int32_t b, int32_t c);
    static void ForwardMotionC(CharacterVariantB* carrier, int32_t a, int32_t b, int32_t c);
    static bool IsMotionInterrupted(const CharacterVariantB* carrier);
    // The carrier's movement body, when it has one, is told whose it is.
    static void TellMovementBodyOwner(CharacterVariantB* carrier);
    static bool MotionPolicyTestA(const CharacterVariantB* carrier, int32_t argument);
    static bool MotionPolicyTestB(const CharacterVariantB* carrier, int32_t argument);
    bool IsLinkedOrBase() const override;
    bool IsPlayerControlled() const override;
    bool IsPlayerCarrierOrFlagged() const override;
    bool HasDriver() const override;
    WorldEntity* GetDriver() const override;
    static bool IsGaitEntryRiding(const CharacterVariantB* carrier);
    // False while the carrier's team is allied with the local player's; else whether one of the
    // local player's team stands near it while its area query found nothing.
    static bool IsObservedByLocalTeam(const CharacterVariantB* carrier);
    static void UpdateFastFlag(CharacterVariantB* carrier);
    void CopyRiderBytes(const uint8_t* source) override;
    // The carrier's part of its state object's step, before the character's: the motion
    // object paused or resumed, and the ridden control while its module is the active one, else
    // the player's move and the steering request ahead.
    static constexpr float kAheadDistance = 2.0f;
    static void RiddenControlTick(CharacterVariantB* carrier);
    uint32_t aheadRequests = 0;
    // The class's state handlers: the state object's step runs the ridden-control tick, then
    // the character's own step.
    const EntityStateHandlers* GetStateHandlers() const override;
    // The cue player's relocation-safe update, then the character's.
    void UpdateOwnedObjects(int32_t a, int32_t b, int32_t c) override;
    // A record source of kind 4 whose callback names the carrier.
    void FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) override;
    PhaseResult* PassRequestToInventory(PhaseResult* out, const void* request, const void* subject) override;
    static void DumpSettings(const CharacterVariantB* carrier);
    // A boarding point's use: the carrier is told who used it (message 0x8408ac92058e996f).
    static constexpr uint64_t kBoardingUsedMessage = 0x8408ac92058e996f;
    static void OnBoardingPointUsed(BoardingPoint* point, const TypedValue& subject, int32_t a, int32_t b);
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    // The carrier's animation set-up, as it enters the world: the set-up named for its script
    // id, its default flags, its node kinds, parameters and pose binding; 0xcf60004 without a
    // parameter table.
    static constexpr int32_t kNoParameterTable = 0xcf60004;
    static constexpr uint64_t kSetupHeldValue = 0x39dce6e18b3b1046;
    void BindAnimationParameters(SpawnResult* out, AnimationComponent* node, int32_t a) override;
    static void BuildAnimationSetup(CharacterVariantB* carrier, SpawnResult* out, AnimationComponent* setup,
                                    int32_t argument);
    // A presence record from the engine's pool, kept at the carrier's place and footprint.
    void AcquirePresenceRecord(SpawnResult* out) override;
    void UpdatePresenceRecord() override;
    PresencePoolRecord* ownPresence = nullptr;

    // ---- motion and smoothing ----
    void MotionStep() override { UpdateMotion(this); }
    static void UpdateMotion(CharacterVariantB* carrier);
    static void UpdateSpeedChange(CharacterVariantB* carrier);
    static void UpdateHeightAndPosition(CharacterVariantB* carrier);
    // The follow condition holds for motion states 18 and 20.
    static void UpdateFollowState(CharacterVariantB* carrier, uint8_t state);
    static constexpr int64_t kFollowBound = int64_t{45} << 32;
    // The frame's answer (the occupancy policy's final word, else whether the move target was
    // projected), kept for whoever asks after the update.
    uint8_t updateAnswer = 0;
    void PostWorldStep() override;
    void PhysicsStep() override;
    void PoseStep() override;
    void SnapshotStep(int32_t a, int32_t b, int32_t c) override;
    // The physics step's pair: the carrier and its front rider's bodies ignore each other, and
    // the carrier's body stays awake while the rider rides it.
    static void UpdatePhysicsPairing(CharacterVariantB* carrier);
    // While the channel plays the channel clip, its value blends the two rider bones toward the
    // place the saddle bone gives them; their own rest places are kept to blend from.
    static void AdjustRiderBones(CharacterVariantB* carrier);
    static constexpr uint64_t kRiderBoneA = 0x22a0a2d6a3427889;
    static constexpr uint64_t kRiderBoneB = 0xf0a1418be0991e1b;
    static constexpr uint64_t kRiderSaddleBone = 0x8161f848a6b747ea;
    struct RiderBoneRest {
        Transform rest;
        uint8_t kept;
    };
    RiderBoneRest riderBoneRests[2] = {};
    EntityHandle pairedRider;  // whose body the carrier's ignores now
    static float ProbeGroundHeight(CharacterVariantB* carrier);
    static bool ProjectMoveTarget(CharacterVariantB* carrier);
    static void PlaceHeldEntity(CharacterVariantB* carrier);
    static void UpdateBoardingPoints(CharacterVariantB* carrier);
    static void UpdateBoardingPoint(CharacterVariantB* carrier, BoardingPoint* point, int32_t index);
    static bool IsWorldHeld(const CharacterVariantB* carrier);
    // The ground probe: the last finished query's hit height, the query in flight.
    struct GroundProbe {
        uint8_t pending = 0;
        uint8_t hit = 0;
        float startHeight = 0.0f;
        float rayLength = 0.0f;
        float fraction = 0.0f;
        int64_t launchFrame = -1;
    };
    GroundProbe groundProbe;
    struct MotionCounts {
        std::atomic<uint64_t> motionSteps{0};
        std::atomic<uint64_t> fastChanges{0};
        std::atomic<uint64_t> followFrames{0};
        std::atomic<uint64_t> groundHits{0};
        std::atomic<uint64_t> moveTargets{0};
        // The frame's engine objects: the named times' steps and tellings, the script ids
        // listed, the gait test's frame calls, the visibility tellings (and how many showed the
        // carrier), the rider-bone blends, the ignore pairs made, presence refreshes and set-ups.
        std::atomic<uint64_t> namedTimeSteps{0};
        std::atomic<uint64_t> namedTimeTellings{0};
        std::atomic<uint64_t> scriptIdsListed{0};
        std::atomic<uint64_t> gaitTestCalls{0};
        std::atomic<uint64_t> visibilityTellings{0};
        std::atomic<uint64_t> shownTellings{0};
        std::atomic<uint64_t> boneBlends{0};
        std::atomic<uint64_t> ignorePairs{0};
        std::atomic<uint64_t> presenceUpdates{0};
        std::atomic<uint64_t> setupsBuilt{0};
        // The engine parts made as the carrier entered the world (engine objects, collision
        // objects, movement records copied, animation sets bound), the headings handed to a
        // mode-1 component, the lateral follow frames and the frames whose update answered true.
        std::atomic<uint64_t> engineObjects{0};
        std::atomic<uint64_t> collisionObjects{0};
        std::atomic<uint64_t> movementRecords{0};
        std::atomic<uint64_t> animationSets{0};
        std::atomic<uint64_t> interactionForwards{0};
        std::atomic<uint64_t> lateralFrames{0};
        std::atomic<uint64_t> updateAnswers{0};
    };
    static MotionCounts& GetMotionCounts();
    // The carrier's keyed store of named times: stamped at spawn, told of gait-table choices,
    // stepped each frame.
    NamedTimeStore namedTimes;
    static constexpr uint64_t kSpawnTimeKey = 0x6ac93de2b97a87a0;
    static constexpr uint64_t kSpawnTimeType = 0x772c3f0fb51c7f59;
    static constexpr uint64_t kFastTableTimeKey = 0x610656b294f5bb56;
    static constexpr uint64_t kFastTableTimeType = 0x48fb9096423c60df;
    // The list of script ids the carriers flagged for it join, and the riders' clock key.
    static constexpr uint64_t kScriptIdList = 0xd7f8ccb53694c4c7;
    static constexpr uint64_t kRiderClockKey = 0x3a8c82e1f256f409;
    static constexpr uint8_t kRiderClockType = 8;
};

#include "character/variants/character_variant_e.h"
