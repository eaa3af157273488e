#pragma once

// The final classes over variants C and A. C1: a team-3 character that keeps its seventeen
// named points inside itself, claims the process-wide area slot 0 with its script id, and
// notes what hit it. A2: a character that owns an engine marker, placed at spawn and kept at
// its position and facing.

#include <atomic>
#include <cstdint>

#include "character/variants/character_variants.h"
#include "engine/world/named_points.h"

struct EngineMarker;

class CharacterVariantC1 : public CharacterVariantC {
public:
    static constexpr uint64_t kTypeHash = 0x99abc3a158822080;
    static constexpr uint64_t kParentHash = CharacterVariantC::kTypeHash;
    static constexpr uint32_t kRegistrationWord = 0xeb000;
    CharacterVariantC1();
    static ClassDescriptor* Descriptor();
    static void* Create(void* context, void* memory);
    static CharacterVariantC1* Cast(WorldEntity* object) { return CastAny(object); }
    static CharacterVariantC1* CastAny(WorldEntity* object);

    // ---- spawn ----
    static constexpr uint8_t kTeam = 3;
    static constexpr uint64_t kReferenceBone = 0xfb596df31b48c290;
    static constexpr float kSteeringValue = 0.25f;
    static constexpr int32_t kLevelWithoutProfile = 3;
    static constexpr uint8_t kTypedLevelBit = 0x08;  // of the behaviour state's second flag byte
    // Team 3 and variant C's spawn; then the behaviour state, the reference bone, the typed
    // level for type code 16, the named points and the counters.
    void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) override;
    // After variant C's components: the stance profile's word 21.
    static constexpr int32_t kProfileWord = 21;
    static constexpr uint64_t kProfileWordValue = 0x38b678c6ba8f8f5;
    void OnComponentsRegistered() override;

    // ---- messages ----
    static constexpr uint64_t kAttachedKindMessage = 0xfb9eec331db83cc;
    static constexpr uint64_t kAttachedKind = 0x5846dbe0d3b8aa37;
    static constexpr uint64_t kEventMessage = 0x41431f2bbdc5fd3d;
    static constexpr uint64_t kCountedSourceKind = 0x333dc56ddffd8ea0;
    static constexpr uint64_t kGateChangeEvent = 0xd16dafdc1e1cdc16;
    static constexpr float kScalarLimit = 0.5f;
    void HandleMessage(NamedMessage* message) override;

    // ---- the area slot ----
    static constexpr int32_t kAreaSlot = 0;
    static constexpr float kAreaReachSq = 100.0f;
    static constexpr float kAreaCosineLimit = 0.5f;
    // Variant C's update, then whether area slot 0 holds the script id.
    void Update() override;
    // Area slot 0 given back when it still holds the script id, then the base's removal.
    int32_t OnRemoveFromWorld(int32_t a, int32_t b, int32_t c) override;
    // True at once while the slot is the character's; else an enterable area whose anchor the
    // primary subject stands near, approached from its entry side, claims the slot.
    bool CanEnterArea(const EnterableArea* area) override;

    // ---- assets, definition, points ----
    static constexpr uint64_t kBoundScriptId = 0x4c34b2a47fe2afa0;
    static constexpr int32_t kPointMode = 12;
    void ResolveAssetRecord(AssetResolveRecord* out, uint64_t request) override;
    void ResolveDefinitionRef(SpawnResult* out) override;
    void UpdateNamedPoints() override;
    // Variant C's binding, then the sub-record of the entity's animation set applied to its
    // animation. A character the engine made no set for is named in an error line and binds
    // nothing more, rather than stopping the program.
    static constexpr int32_t kNoAnimationSet = 0xcf60002;
    void BindAnimationSet(SpawnResult* out) override;

    // ---- small answers ----
    static constexpr float kTypedTuning = 1.25f;
    static constexpr float kPlainTuning = 1.0f;
    static constexpr uint64_t kTypedKeyA = 0x1018fbf6c8c702ab;
    static constexpr uint64_t kTypedKeyB = 0xacf069b7e5e43f72;
    static constexpr uint64_t kTypeKey3c5e = 0x3c5e075d723c7a87;
    static constexpr float kBehindThreshold = 0.0f;
    bool IsReferenceBoneBehind() const override;
    bool TestLocalPlayerRelation() const override { return false; }
    float GetTypedTuning() const override { return IsTypeCode16(this) ? kTypedTuning : kPlainTuning; }
    uint64_t* GetTypedKeyA(uint64_t* out) const override;
    uint64_t* GetTypedKeyB(uint64_t* out) const override;
    bool IsTypeKey3c5e() const override { return Character::GetTypeKey(this) == kTypeKey3c5e; }
    bool IsNotTypeCode16() const override { return !IsTypeCode16(this); }
    int32_t GetFixedClassAnswer() const override { return 1; }
    // Type code 16 and an item record of count 2 or 3.
    bool HasPairedItemRecord() const override;
    // The tuning switch on, the character unable to act and bit 10 of featureWord set.
    static constexpr uint64_t kTuningSwitch = 0x35dcc07ecb61c66e;
    static constexpr uint32_t kTuningFeatureBit = 1u << 10;
    bool IsTuningFlagActive(int32_t a, int32_t b, int32_t c) const override;

    // ---- readiness ----
    static constexpr uint64_t kRetiringTag = 0xd049237343c44e47;
    static constexpr GameTime kRetiringSpan = Units(1500);
    static constexpr int32_t kMessageReadyKind = 3;
    static constexpr int32_t kHeldSourceState = 4;
    static constexpr uint64_t kNotReadyKey = 0x967b7203c5ea2d53;
    // Not while blocked, held or its scalar source held; with the action gate, not in the global mode or once
    // a retiring character has stood long in its state; while its slot-5 component reports kind 3 it asks
    // itself; otherwise not while the keyed store holds kNotReadyKey = 1, else ready when the engine accepts
    // an action or it is not busy.
    bool CheckReadiness() override;

    // ---- outcome key ----
    static constexpr uint64_t kHitOutcome = 0xca0bf97cce717b21;
    // The near and far keys, without and with a secondary record.
    static constexpr uint64_t kNearOutcomes[2] = {0xffd458fe07e92abe, 0xa1033c5e8cc2860};
    static constexpr uint64_t kFarOutcomes[2] = {0x11c81ee5f97fb973, 0x7e67a9a37fd2bfef};
    static constexpr uint64_t kOtherSessionOutcome = 0x1c592b47e4bd162b;
    // The flag byte from the selected record (or a character out of action); a hit of the
    // kind or of the primary record takes kHitOutcome; else near the player (kind 4, or above 4
    // while the player's newest entry is recent) or far, by whether there is a secondary record.
    OutcomeKey* SelectOutcomeKey(OutcomeKey* out, int32_t kind, int32_t b) override;
    // As the throwers: modules 31 or 34 enabled, free to act and not blocked.
    bool CanStartModuleReaction(int32_t /*a*/, int32_t /*b*/, int32_t p) override {
        return Character::ModuleReactionTest(this, this, 1, p);
    }

    // ---- stepping aside ----
    // A step of one metre from `point` (along kStepAwayDirection when the character stands on
    // it) to the navigable point nearest its end: a move request of speed class 2 there, none
    // when the surface has no point so near.
    static constexpr Vec4 kStepAwayDirection{0.0f, 0.0f, 1.0f, 0.0f};
    static constexpr float kStepAwaySpeed = 1.5f;
    static constexpr int32_t kStepAwaySpeedClass = 2;
    static constexpr float kStepAwayReach = 2.0f;
    void StepAwayFrom(const Vec4& point) override;

    // What every C1 did since start-up (or ResetCounts), for the run's summary.
    struct Counts {
        std::atomic<uint64_t> spawned{0};
        std::atomic<uint64_t> areaClaims{0};
        std::atomic<uint64_t> gateEvents{0};
    };
    static Counts& GetCounts();
    static void ResetCounts();

    NamedPointSetHeader pointSetHeader;
    int16_t referenceBoneIndex = -1;
    uint8_t areaMatch = 0;
    uint8_t areaForced = 0;
    uint32_t featureWord = 0;
    NamedPointRecord points[17];
    float steeringSettings[4] = {};
};

class CharacterVariantA2 : public CharacterVariantA {
public:
    static constexpr uint64_t kTypeHash = 0xcc9e4af9a860294;
    static constexpr uint64_t kParentHash = CharacterVariantA::kTypeHash;
    static constexpr uint32_t kRegistrationWord = 0xb9000;
    static constexpr uint64_t kMarkerKey = 0xcd7422da327eaaf9;
    static constexpr uint64_t kIgnoredEventsTypeKey = 0xcaaf3918f4747583;
    static constexpr int32_t kMarkerModuleSlot = 60;
    // The class's turn of the marker's direction from the character's forward axis.
    static constexpr Vec4 kDirectionOffset{0.0f, 0.0f, 0.0f, 0.0f};
    CharacterVariantA2();
    static ClassDescriptor* Descriptor();
    static void* Create(void* context, void* memory);
    static CharacterVariantA2* Cast(WorldEntity* object) { return CastAny(object); }
    static CharacterVariantA2* CastAny(WorldEntity* object);
    static EngineMarker* GetEngineMarker(const CharacterVariantA2* character) {
        return character->markerObject;
    }

    // Variant A's spawn; on success the marker made at the character facing its direction.
    void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) override;
    // A character of kIgnoredEventsTypeKey hears no module events; others as variant A.
    bool HandleModuleEvent(const NamedEventSource* event) override;
    // The character's removal, then its marker given back.
    int32_t OnRemoveFromWorld(int32_t a, int32_t b, int32_t c) override;
    // A character spawned but never removed (a run that stops early) gives its marker back too.
    ~CharacterVariantA2() override;
    // The marker follows the character's position, facing and horizontal motion.
    void UpdateMarker(int32_t a, int32_t b, int32_t c) override;
    // With an active marker whose record is on: the marker's area around the character, and
    // its place and team; otherwise variant A's presence.
    void UpdatePresenceRecord() override;
    int32_t GetMarkerModuleValue() const override;
    bool AnswersMarkerQueryA() const override { return true; }
    bool AnswersMarkerQueryB() const override { return true; }
    // The marker's direction: the forward axis turned by the world rotation, plus the offset.
    Vec4 MarkerDirection() const;

    struct Counts {
        std::atomic<uint64_t> spawned{0};
        std::atomic<uint64_t> markerUpdates{0};
        std::atomic<uint64_t> markersReleased{0};
        std::atomic<uint64_t> areaUpdates{0};
    };
    static Counts& GetCounts();
    static void ResetCounts();

    EngineMarker* markerObject = nullptr;
};
