#pragma once

// Variant C: a character that boards a carrier named at spawn (retried every frame until the
// carrier exists), reacts to points and shots passing near it with timed reactions, keeps an
// assigned object in step with its group's state and goes quiet near alerting entities.

#include <atomic>
#include <cstdint>

#include "character/class/character.h"
#include "character/core/candidate_choice.h"
#include "engine/actors/presence_pool.h"
#include "engine/data/named_ref.h"

class CharacterVariantB;

class CharacterVariantC : public Character {
public:
    static constexpr uint64_t kTypeHash = 0x94e6e728cc40f9ba;
    static constexpr uint64_t kParentHash = Character::kTypeHash;
    static constexpr uint32_t kRegistrationWord = 0xb9000;
    CharacterVariantC();
    ~CharacterVariantC() override;
    static ClassDescriptor* Descriptor();
    static void* Create(void* context, void* memory);
    static CharacterVariantC* Cast(WorldEntity* object) { return CastAny(object); }
    static CharacterVariantC* CastAny(WorldEntity* object);

    // After the components every character has: the component key, then slots 2, 10, 15, 18,
    // 9 and 19 in that order, each from its factory where its class exists.
    void OnComponentsRegistered() override;
    static constexpr uint64_t kComponentKey = 0xa8e543b4e1813813;

    // ---- spawn ----
    static constexpr uint64_t kCarrierIdKey = 0x3301df64aa2c2044;
    static constexpr uint64_t kSecondSlotKey = 0x22849880b010d05;
    static constexpr uint64_t kExtraRecordKey = 0xb91797e65b40e345;
    static constexpr uint64_t kSpawnOptionKey = 0x75f60ed3d2142bc4;
    static constexpr uint64_t kOptionalStepKey = 0x8cbab7b2dae8f57a;
    static constexpr int32_t kRigRefused = 0xcf10005;
    // The base's spawn, the two rig checks (either refusal fails with kRigRefused), then the
    // carrier to board, the extra record and the spawn option.
    void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) override;
    // The spawn key's optional step; the engine gives it no meaning here, so it is only counted.
    virtual void ApplyOptionalSpawnStep();

    // ---- boarding ----
    // The id that names the player's current carrier at world entry (an ordinary id later).
    static constexpr uint64_t kPlayerCarrierId = 0x74a8b61eac898bc8;
    // How long a missing carrier is waited for before each attempt logs an error.
    static constexpr GameTime kCarrierWait = Units(900);
    // One placement attempt: the carrier of `carrierId` (the player's at world entry when the
    // id names it) is asked to seat the character in `carrierSlot`. A missing carrier keeps the
    // placement pending; an entity that is not a carrier drops it with one error line.
    static void AttemptPlacement(CharacterVariantC* character, bool atWorldEntry);
    virtual void RetryPlacement(int32_t a, int32_t b);
    PhaseResult* OnEnterWorld(PhaseResult* out, const void* placement, const void* unused) override;
    // The base's update, the placement while it is pending, then the team relation events.
    void Update() override;

    // ---- group state of the assigned object ----
    static constexpr uint64_t kGroupHeldMessage = 0x40b4240c2ee1af4e;
    static constexpr uint64_t kGroupStateMessage = 0xf2b16e768fbee99c;
    void HandleMessage(NamedMessage* message) override;

    // ---- reactions ----
    static constexpr uint64_t kReactionNode = 0x90fa95b23a88b6b1;
    static constexpr uint64_t kFirstReactionNode = 0x6fb731ccea68223b;
    static constexpr uint64_t kReactionVoice = 0x369310deb88ae95;
    static constexpr int32_t kReactionFlagByte = 211;  // of the definition record
    // A timed reaction at the point: true when a reaction node was started. The first
    // deadline holds reactions back; the second decides whether the "first" node plays.
    static bool ReactToPoint(CharacterVariantC* character, const Vec4& point);
    // The point of [from, to] nearest to the character (the start for a zero-length segment).
    static Vec4 NearestPointOnSegment(const CharacterVariantC* character, const Vec4& from, const Vec4& to);
    static bool ReactToSegment(CharacterVariantC* character, const Vec4& from, const Vec4& to);
    // A shot from `source` passing from `from` to `to`: a reaction where it passes nearest, and
    // a shot note in the knowledge when the source is not allied.
    virtual void ReactToTrajectory(const WorldEntity* source, const Vec4& from, const Vec4& to);
    // Whether the reaction veto holds (the engine's own test; none here).
    virtual bool IsReactionVetoed() const { return false; }

    // ---- candidates ----
    // After the base's choice: the smallest cost (the first of equal ones) is taken when its
    // candidate is a live variant E or when pickAnyCandidate is set. Answers whether an index
    // is set.
    bool SelectCandidate(int32_t kind, const CandidateRecord* candidates, const float* costs, int32_t count,
                         int32_t* outIndex) override;
    // The re-pick alone, for the classes that share it.
    static bool RepickCandidate(bool pickAny, const CandidateRecord* candidates, const float* costs,
                                int32_t count, int32_t* outIndex);

    // ---- handles and requests ----
    // The attached state object B of the handle's live entity (not marked touched); null when
    // the handle names none.
    static void* GetAttachedStateBOfHandle(const EntityHandle& handle);
    // A character request for the entity (an empty handle for null) handed to the engine.
    static constexpr uint64_t kRequestNames[3] = {0xd288456b69fa238a, 0xe86064c87fd66604, 0xa354fd1ff0c467c5};
    static void PostCharacterRequest(const WorldEntity* entity);

    // ---- presence ----
    static constexpr GameTime kAlertQuiet = Units(900);
    static constexpr GameTime kAlertAge = Units(600);
    // The level from the character's speed, 0 near an alerting entity and for kAlertQuiet after.
    void AcquirePresenceRecord(SpawnResult* out) override;
    void UpdatePresenceRecord() override;
    float GetPresenceLevel() const { return presenceLevel; }

    // ---- stance profile, slot records, state handlers ----
    // As variant A's: the profile selected for the profile key, the profile set and the current
    // item's class (with stance 1); kNoProfileSource without the entity's profile source.
    static constexpr int32_t kNoProfileSource = 0xcf10003;
    static constexpr uint64_t kProfileSet = 0xebada5168620c5fe;
    void RefreshStanceProfile(SpawnResult* out, bool useItemStance) override;
    // The slot records of kProfileSet for the current item while the stance decision is 1 (for
    // no item otherwise); when that binding answers no failure, the base's own too.
    void BindSlotRecordsOrFallback(SpawnResult* out, int32_t flag) override;
    // The presence record's time word stamped as the character enters and leaves a state, and
    // while it stays in one past kStateStampSeconds; the holder's step runs the held
    // character's step first.
    static constexpr float kStateStampSeconds = 3.0f;
    const EntityStateHandlers* GetStateHandlers() const override;

    // ---- small overrides ----
    static constexpr int32_t kRecordSourceKind = 1;
    void FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) override;
    // The entity's profile key from the character's type reference; code 0 whatever the root said.
    void BindAnimationSet(SpawnResult* out) override;
    // Seven parameters named from the stem, under a running counter; kNoParameterTable without
    // a parameter table.
    static constexpr int32_t kNoParameterTable = 0xcf60004;
    static constexpr int32_t kAnimationParameterCount = 7;
    void BindAnimationParameters(SpawnResult* out, AnimationComponent* node, int32_t a) override;

    // What every variant-C character did since start-up (or ResetCounts), for the run's summary.
    struct Counts {
        std::atomic<uint64_t> spawned{0};
        std::atomic<uint64_t> rigsRefused{0};
        std::atomic<uint64_t> boardingsRequested{0};
        std::atomic<uint64_t> placementAttempts{0};
        std::atomic<uint64_t> carrierWaitErrors{0};
        std::atomic<uint64_t> notCarrierDrops{0};
        std::atomic<uint64_t> reactions{0};
        std::atomic<uint64_t> groupMessages{0};
        std::atomic<uint64_t> presenceUpdates{0};
        std::atomic<uint64_t> quietUpdates{0};
        std::atomic<uint64_t> stanceRefreshes{0};
        std::atomic<uint64_t> stanceProfilesCopied{0};
        std::atomic<uint64_t> slotBindings{0};
        std::atomic<uint64_t> stateEntries{0};
        std::atomic<uint64_t> heldSteps{0};
        std::atomic<uint64_t> presenceStamps{0};
        std::atomic<uint64_t> requestsPosted{0};
    };
    static Counts& GetCounts();
    static void ResetCounts();

    // The last point the character was told to react to, and how many it was told of.
    Vec4 lastDisturbance{};
    uint32_t disturbances = 0;

    // Zero until the spawn sets them.
    GameTime nearbyAlertStamp = 0;  // the unset time from spawn; now near an alerting entity
    EntityHandle assignedObject;    // its entity's two state bytes follow the group state
    EntityHandle boundCharacter;    // the character it moves to
    uint64_t carrierId = 0;         // id of the carrier to board (kCarrierIdKey)
    uint64_t spareWord = 0;         // restored with the placement; not read
    int32_t carrierSlot = 0;
    GameTime boardingStamp = kNeverTime;  // when boarding began; the unset time once placed
    uint8_t boardingPending = 0;
    NamedRef extraRecordRef{0, 0};              // read by behaviour modules
    uint8_t pickAnyCandidate = 0;               // set by scripts
    uint8_t spawnOption = 0;                    // read by the group registry
    float presenceLevel = 0.0f;                 // what the presence update gave last
    PresencePoolRecord* ownPresence = nullptr;  // taken at world entry, given back with the character
    uint32_t optionalSpawnSteps = 0;

    EntityHandle linkObjectHandle;  // the link object the variant and its pair share
    uint64_t componentKey = 0;
    uint8_t pairEligible = 0;  // a head without a mate may take this one
    // The record of its firing curves over distance; names nothing until set.
    NamedRef curveRef{0, 0};
};
