#pragma once

// Variant D: a variant C that throws. It keeps a linked object to throw, checks its throw arc
// with sixteen rays each frame, feeds two point probes, launches thrown objects, keeps its
// target specs in its event memory, watches for objects thrown at it and can leave a carrier.

#include <atomic>
#include <cstdint>

#include "character/variants/chance_pattern.h"
#include "character/variants/character_variant_c.h"
#include "engine/effects/emitter_service.h"
#include "engine/spatial/point_probe.h"
#include "engine/spatial/ray_query_batch.h"

struct MovingObjectEntry;
struct InteractionPointQuery;
struct InteractionPointAnswer;
struct TargetSpecPair;
struct AnimClip;
struct Task51FAParams;  // a throw target spec

class CharacterVariantD : public CharacterVariantC {
public:
    static constexpr uint64_t kTypeHash = 0x14952548f253a0a3;
    static constexpr uint64_t kParentHash = CharacterVariantC::kTypeHash;
    static constexpr uint32_t kRegistrationWord = 870400;
    CharacterVariantD();
    ~CharacterVariantD() override;
    static ClassDescriptor* Descriptor();
    static void* Create(void* context, void* memory);
    static CharacterVariantD* Cast(WorldEntity* object) { return CastAny(object); }
    static CharacterVariantD* CastAny(WorldEntity* object);
    // After variant C's components: the step-aside component and slot 21.
    void OnComponentsRegistered() override;

    // ---- spawn and removal ----
    static constexpr int32_t kAllocationFailed = 0xcf10004;
    static constexpr uint64_t kFirstByteParameter = 0x6f90ea24cba33952;
    static constexpr uint64_t kSecondByteParameter = 0x248a136f41cc0c60;
    static constexpr uint64_t kEmitterKey = 0xee5bf4c26546b17;
    static constexpr uint32_t kProxyFilterFlag = 0x40000000;
    static constexpr uint32_t kProxyThrowerFlag = 0x20000;
    // Team 7, the probes, the announced flag, then variant C's spawn; after it the event
    // memory (a refused allocation fails the spawn with kAllocationFailed), the byte
    // parameters, the carrier release, the emitter and the physics flags.
    void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) override;
    // The held object let go and the emitter stopped before the base's removal.
    int32_t OnRemoveFromWorld(int32_t a, int32_t b, int32_t c) override;

    // After the base's task parameters, kTaskParameterKey again from the description (with
    // kTaskParameterDefault) in mode 3.
    static constexpr uint64_t kTaskParameterKey = 0x914825c9ce138ee2;
    static constexpr uint64_t kTaskParameterDefault = 0xebde3b0681c6857b;
    PhaseResult* InitialiseTaskParameters(PhaseResult* out, const SpawnParameterSet* description,
                                          uint64_t arg) override;
    static constexpr int32_t kRecordSourceKind = 17;
    void FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) override;

    // ---- world entry ----
    static constexpr uint64_t kSpawnPointKey = 0x4215021ef5506a4d;
    static constexpr uint32_t kSnapToPointFlag = 0x1;  // of the chosen point's flag word
    static constexpr int32_t kSpawnPointCapacity = 64;
    // Variant C's entry; then, for an announced character, physics on and, unless its step
    // flags keep its place, the nearby spawn point of its kind taken.
    PhaseResult* OnEnterWorld(PhaseResult* out, const void* placement, const void* unused) override;
    // The nearby spawn point of the character's kind held: snapped to it when the point asks,
    // else an approach toward its owner.
    static void TakeSpawnPoint(CharacterVariantD* character);
    // Point filter and side of a spawn-point kind: {0, 0} for a kind not listed.
    struct SpawnPointChoice {
        uint32_t flags;
        int32_t side;
    };
    static SpawnPointChoice SpawnPointFilterOf(uint64_t kind);
    // True rejects: the engine's pre-filter rejects it, or it lies outside the query's sphere.
    static bool SpawnPointFilter(const InteractionPointQuery& query, uint16_t pointId);
    // The answer to take: points whose owner matches the side win over those that do not, then
    // the nearer, then the earlier; -1 when there is none.
    static int32_t ChooseSpawnPoint(const CharacterVariantD* character, const InteractionPointAnswer* answers,
                                    int32_t count, int32_t side);

    // ---- small answers ----
    static constexpr uint64_t kClassKey = 0x632f7ccb3d0e7dbb;
    static constexpr uint64_t kTypeNameKey = 0xf71576c322f32597;
    static constexpr float kClassTuning = kVariantSharedTuning;
    static constexpr uint64_t kFlaggedKey = 0x570efcdd009cb8c9;
    // The final classes answer their own keys and tuning.
    uint64_t* GetClassKey(uint64_t* out) const override {
        *out = kClassKey;
        return out;
    }
    virtual uint64_t* GetTypeNameKey(uint64_t* out) const {
        *out = kTypeNameKey;
        return out;
    }
    virtual float GetClassTuning() const { return kClassTuning; }
    // False while blocked, while the scalar source is held or the engine holds the character;
    // free to act, false for a retiring character past its span or with a state switch
    // pending; otherwise ready.
    bool CheckReadiness() override;
    // The outcome key of the kind (the session's kind outside 0..4), doubled while hit twice.
    OutcomeKey* SelectOutcomeKey(OutcomeKey* out, int32_t kind, int32_t b) override;
    // Not while module 0 is active, the engine holds it, it has no distinguished entry, it
    // passes the distinguished view test or it is in the no-reaction set.
    bool CanReact() const override;
    // 2 while blocked (or gated and blocked again, or specially held), 1 in a special state.
    int32_t GetDamageState(int32_t a, int32_t b, int32_t c) const override;
    // The base's key; unless free to act, kStateKey.
    static constexpr uint64_t kStateKey = 0x54d53de2803e4e43;
    uint64_t FillStateKey(StateKeyRecord* record, int32_t a, int32_t b) override;
    // The motion presets, chosen by the character's script id (and the other's state word).
    MotionPreset* SelectMotionPreset(MotionPreset* out, int32_t ignored, uint64_t arg) override;
    MotionPreset* SelectMotionPresetByMode(MotionPreset* out, int32_t ignored,
                                           const WorldEntity* other) override;
    // The occupancy policy of the character's carrier, else of the carrier the player's
    // distinguished look-up names, told of the character twice.
    void* NotifyOccupancyPolicy(int32_t a, int32_t b, int32_t p) override;
    // Not while the primary component's flag holds or the engine's state is not 4.
    bool WantsPrimaryComponent() const override;
    // While the engine's action-block test fails.
    bool IsAllowedToAct() const override;
    bool CanStartModuleReaction(int32_t a, int32_t b, int32_t p) override;
    // Without event memory false; the first ready kind-4 item in state 8 is not ready;
    // otherwise ready while the tracker holds no item back.
    bool IsThrowItemReady() const override;
    // The throw task's grab (the linked object spawned) and release (the object launched).
    void OnThrowGrabEvent() override;
    void OnThrowReleaseEvent() override;
    // The launch point sampled toward the current target for the point, without rays; false
    // without the launch resource.
    bool ThrowAtCurrentTarget(int32_t a, const Vec4& point, int32_t b) override;
    void CollectTrajectoryResult() override { CollectTrajectoryResult(this); }
    // dst := src when it names a live entity of the engine's typed class; else empty.
    static EntityHandle* CopyHandleIfTyped(EntityHandle* dst, const EntityHandle& src);
    // The class's fixed answers.
    int32_t GetThrowStyle() const override { return 1; }
    bool IsThrower() const override { return true; }
    bool ChecksThrowArc() const override { return true; }
    bool WatchesIncomingObjects() const override { return true; }
    bool KeepsLinkedObject() const override { return true; }
    bool IsCarrierClass() const override { return false; }
    bool TakesRiders() const override { return false; }
    bool HoldsPointTable() const override { return false; }
    // The keyed values hold kFlaggedKey = 1 (read under the store's shared lock).
    static bool IsFlaggedInKeyedValues(const CharacterVariantD* character);
    // A free kind-47 interaction point taken when x asks for it: the character placed there and
    // out := its transform.
    static constexpr int32_t kNearbyPointKind = 47;
    bool RelocateToInteractionPoint(float x, Transform* out) override;
    static void SetScriptFlag(CharacterVariantD* character, uint8_t value) { character->scriptFlag = value; }
    static uint64_t* GetScriptValue(const CharacterVariantD* character, uint64_t* out) {
        *out = character->scriptValue;
        return out;
    }
    static void SetScriptValue(CharacterVariantD* character, uint64_t value) {
        character->scriptValue = value;
    }
    // The session mark is the clock's current frame (message kSessionMarkMessage stamps it).
    static bool IsSessionMarkCurrent(const CharacterVariantD* character);

    // ---- messages ----
    static constexpr uint64_t kSessionMarkMessage = 0x70af72ec7961ec06;
    static constexpr uint64_t kThrowModuleEvent = 0x4283826c9dbe5e15;
    static constexpr uint64_t kThrowEventMessage = 0x8e3b93d00a87fbfb;
    void HandleMessage(NamedMessage* message) override;
    // kThrowModuleEvent becomes kThrowEventMessage and never reaches the base.
    bool HandleModuleEvent(const NamedEventSource* event) override;

    // ---- carrier ----
    static constexpr uint8_t kReleaseOnDetachFlag = 0x10;  // auxFlags
    // While seatedFlag is set and the carrier lives: the character asks to take slot 0, or
    // slot 1 when slot 0 is taken. The flag is cleared either way.
    static void ReleaseCarrierIfSeated(CharacterVariantD* character);
    // The carrier's pending request cleared and, with kReleaseOnDetachFlag, the slots this
    // character sits in released; the carrier state is cleared whether or not it lives.
    static void DetachFromCarrier(CharacterVariantD* character);

    // ---- linked object ----
    static constexpr uint64_t kLinkedObjectType = 0x132aa715806bae97;
    // The linked object's spawn values: the item it is and the spawner's data.
    static constexpr uint64_t kLinkedItemParameter = HashName64("linkedObject.item");
    static constexpr uint64_t kLinkedDataParameter = HashName64("linkedObject.data");
    // The previous linked object is dropped first; the new one is spawned from the item.
    static void SpawnLinkedObject(CharacterVariantD* character, uint64_t itemHash, uint64_t spawnData);
    static int32_t DropLinkedHandle(CharacterVariantD* character);
    static EntityHandle* GetLinkedObject(const CharacterVariantD* character, EntityHandle* out) {
        *out = character->linkedObject;
        return out;
    }
    static EntityHandle GetLinkedHandle(const CharacterVariantD* character) {
        return character->linkedObject;
    }
    static uint64_t GetLinkedItemId(const CharacterVariantD* character) { return character->linkedItemId; }

    // ---- per frame ----
    static constexpr uint64_t kProbePointA = 0xe5986422566daccf;
    static constexpr uint64_t kProbePointB = 0xbe6ac5ccc444e6cc;
    static constexpr uint64_t kEmitterSessionParameter = 0x299dfcfdc7f689d9;
    static constexpr uint64_t kEmitterScalarParameter = 0x38418857f75c5d57;
    static constexpr uint64_t kEmitterFlagParameter = 0x3a7ad59c824b058d;
    // Carrier release, the pre-update step, the query bit from the two tuning values, variant
    // C's update, the glance, the kind notice, the probes and the emitter's parameters.
    static constexpr uint64_t kFirstTuningName = 0xbce574c118476278;
    static constexpr uint64_t kSecondTuningName = 0x21307b957d4cbf31;
    static constexpr uint8_t kQueryBit4 = 0x10;
    void Update() override;
    // With no target, the glance toward the nearest object of the two glance kinds ahead: the
    // side parameters set to the side it lies on; the two glance parameters eased toward it.
    static constexpr uint64_t kGlanceKinds[2] = {0xaa77f578efdfc4b9, 0x4efdf5e20e6a823};
    static constexpr uint64_t kGlanceSideParameter = 0x5cf49abfcdae0bb7;
    static constexpr uint64_t kGlanceParameter = 0x8eed8a76e614fd08;
    static constexpr uint64_t kSideRightState = 0x98a09ff61f2e6e63;
    static constexpr uint64_t kSideLeftState = 0x98a09df61f2e6afd;
    static constexpr uint64_t kGlanceRightState = 0x449900c547d9584b;
    static constexpr uint64_t kGlanceLeftState = 0x44990ec547d97015;
    static void UpdateGlanceParameters(CharacterVariantD* character);
    // The nearest object of the kind nearer than *best: *best and *direction updated.
    static bool FindNearestOfKind(const CharacterVariantD* character, uint64_t kindHash, float* best,
                                  Vec4* direction);
    static void UpdateProbeAStamp(CharacterVariantD* character);
    static void UpdateProbeB(CharacterVariantD* character);

    // ---- throw arc ----
    static constexpr int32_t kArcRays = 16;
    static constexpr uint16_t kArcRaySetting = 0x6011;
    static constexpr uint64_t kArcKindWord = 0x61da06000a;
    static constexpr uint64_t kArcFilterSetting = 0x1000000000200;
    // The target specs promoted and advanced, then sixteen rays cast along the arc to the
    // active spec's point. Without a set spec (or at kNoPosition) no ray is cast and the last
    // batch stands.
    static void UpdateThrowTrajectory(CharacterVariantD* character);
    // The launch resource: toward a live current target kTargetLaunchResource, else
    // kPointLaunchResource; null when the animation component holds neither.
    static constexpr uint64_t kTargetLaunchResource = 0xa52eab899cf35189;
    static constexpr uint64_t kPointLaunchResource = 0x3dd7943258a6a102;
    static const AnimClip* LaunchResource(const CharacterVariantD* character, bool* towardTarget);
    // Where the throw toward `target` starts: the named-point sampler's launch point from the
    // resource (it stamps spawnStamp2).
    static Vec4 LaunchPoint(CharacterVariantD* character, const AnimClip* resource, const Vec4& target,
                            bool towardTarget);
    // The flight time to the point at the launch velocity: the class default when the
    // horizontal speed is too small to divide by.
    static float FlightTime(const Vec4& launch, const Vec4& target, const Vec4& velocity);
    // trajectoryClear := whether every ray of the last batch was free; rays the batch did not
    // answer count as free, and no batch at all as not clear.
    static void CollectTrajectoryResult(CharacterVariantD* character);
    static bool GetCheckFlag(const CharacterVariantD* character) { return character->trajectoryClear != 0; }
    static void PromoteTargetSpecs(CharacterVariantD* character);
    static void AdvanceActiveTargetSpec(CharacterVariantD* character);
    // The active specs, or null without event memory.
    static TargetSpecPair* GetTargetSpecs(const CharacterVariantD* character);

    // ---- launch ----
    static constexpr uint64_t kProjectileType = 0xed417f0ec4a41b7e;
    // The effect key a thrown object's kind launches with; 0 for a kind outside the four.
    static uint64_t ProjectileKey(uint64_t projectileKind);
    // A fresh projectile of kProjectileType sent from the launch origin toward the spec's point,
    // bound to the target's named point when the spec asks for it; the linked object is let go.
    // False when no projectile could be launched.
    static constexpr uint64_t kBindPoint = 0x48372f989dc9d75a;
    static constexpr uint64_t kLaunchBone = 0x2d4583d39e2ede7e;
    static bool LaunchThrownObject(CharacterVariantD* character, const Task51FAParams& spec);
    // Where a throw leaves from: the linked object's world transform while it resolves, else the
    // launch bone's position with the character's rotation (the character's own position when
    // its skeleton has no such bone).
    static Transform LaunchOrigin(CharacterVariantD* character);

    // ---- incoming objects ----
    static constexpr int32_t kIncomingCapacity = 256;
    static constexpr GameTime kIncomingRequestTime = Units(210);
    static constexpr uint8_t kScansIncomingFlag = 0x20;  // auxFlags
    struct IncomingChoice {
        int32_t index = -1;  // in the entries; -1 for none
        float distance = 0.0f;
    };
    // The entry nearest to the character's reach that qualifies (the first of equal ones).
    static IncomingChoice ChooseIncoming(const CharacterVariantD* character, const MovingObjectEntry* entries,
                                         int32_t count);
    // Watches the moving objects near the character; the nearest qualifying one within the
    // react distance raises a prioritised target request.
    static void ScanIncomingObjects(CharacterVariantD* character);

    // What every variant-D character did since start-up (or ResetCounts), for the run's summary.
    struct Counts {
        std::atomic<uint64_t> spawned{0};
        std::atomic<uint64_t> trackersRefused{0};
        std::atomic<uint64_t> emittersStarted{0};
        std::atomic<uint64_t> probeSubmits{0};
        std::atomic<uint64_t> arcChecks{0};
        std::atomic<uint64_t> arcsClear{0};
        std::atomic<uint64_t> launches{0};
        std::atomic<uint64_t> incomingScans{0};
        std::atomic<uint64_t> incomingRequests{0};
        std::atomic<uint64_t> carrierReleases{0};
        std::atomic<uint64_t> detaches{0};
        std::atomic<uint64_t> spawnPoints{0};
        std::atomic<uint64_t> glances{0};
        std::atomic<uint64_t> grabs{0};
        std::atomic<uint64_t> releases{0};
        std::atomic<uint64_t> profilesCopied{0};
        std::atomic<uint64_t> approaches{0};
    };
    static Counts& GetCounts();
    static void ResetCounts();

    EmitterHandle emitterHandle;
    PointProbe probeA;
    PointProbe probeB;
    GameTime probeAStamp = 0;
    GameTime spawnStamp2 = 0;  // written by a named-point sampler, read by subsystem 4
    RayQueryBatch trajectoryRays;
    EntityHandle linkedObject;
    uint64_t sessionMark = 0;
    uint8_t spawnByte = 0;
    uint8_t seatedFlag = 0;
    uint8_t trajectoryClear = 0;
    uint8_t probeBResult = 0;
    uint8_t scriptFlag = 0;
    uint64_t scriptValue = 0;
    // The two byte parameters the spawn reads (255: not given).
    uint8_t byteParameters[2] = {255, 255};
    // The item the linked object was spawned from; 0 once it is dropped.
    uint64_t linkedItemId = 0;
    // The event memory the spawn made, so removal and destruction free only their own.
    EventTracker* ownEventTracker = nullptr;
    // The spawn-point kind the spawn read (kSpawnPointKey), which world entry places by.
    uint64_t spawnPointKind = 0;
};
