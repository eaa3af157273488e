#pragma once

// The follow-target task: keeps a character at a good place near its target and turned
// toward it. Each tick the destination choice decides whether a move is wanted and where; the
// task walks there with a move-to sub-task, its move mode and speed factor adjusted as it
// goes, or stands and faces the target. It ends only when its target cannot be resolved.

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "tasks/state_task.h"

class Character;
class FixedString;
class NavPath;
struct InteractionRecord;

struct TaskD828Params {
    static constexpr uint64_t kTypeId = 0xd8285c5e62d1e3ca;
    uint64_t type = kTypeId;
    uint64_t recordId = 0;  // 0: target and record from the character's current request
    static TaskD828Params* Init(TaskD828Params* params, uint64_t recordId = 0);
};

// The settings record a follow task's record id names.
struct FollowSettings {
    static constexpr uint64_t kType = 0x4ff5fc9eeb10770f;
    static constexpr uint64_t kRegistry = 0x29691f2b9c446d23;
    float preferredDistance = 4.0f;
    float nearDistance = 3.0f;
    float farDistance = 10.0f;
    uint64_t groupStateHash[3] = {};
    int32_t minMode = 0;
    int32_t maxMode = 2;
    float minSpeedFactor[3] = {0.8f, 0.8f, 0.8f};
    float maxSpeedFactor[3] = {1.2f, 1.2f, 1.2f};
};

// A curve as the snapshot carries it: up to eight points in rising x.
struct FollowCurve {
    static constexpr int32_t kCapacity = 8;
    int32_t count = 0;
    float x[kCapacity] = {};
    float y[kCapacity] = {};
    void Add(float px, float py);
    float EvaluateAt(float at) const;
    // The distance up to which the curve stays at its peak: the x of its first highest point.
    float QueryThreshold() const;
};
static_assert(sizeof(FollowCurve) == 68, "the snapshot copies the curve's 68 bytes");

class TaskD828 : public StateTask {
public:
    static constexpr uint64_t kTypeId = TaskD828Params::kTypeId;
    // The id of the state in which the task holds its place near the target (the wait state).
    static constexpr uint64_t kHoldStateId = 0x4fd78d90908a11f0;
    static constexpr size_t kCurveBytes = sizeof(FollowCurve);
    static constexpr int32_t kDirections = 22;
    static constexpr int32_t kRemembered = 32;
    static constexpr uint64_t kMoveController = 0xa1b073aa819d8bc9;
    // The no-mode value and the expiry of a remembered position, in expiry units.
    static constexpr int32_t kNoMode = 3;
    static constexpr int32_t kRememberLife = 720;
    static constexpr int32_t kExpired = INT32_MIN;
    static constexpr float kNoAngle = FLT_MAX;
    static constexpr float kUnreachable = FLT_MAX;
    // Tuning values.
    static constexpr float StopBlend = 0.2f;
    static constexpr float NeutralFactor = 1.0f;
    static constexpr float SpeedFactorFloor = 0.5f;
    static constexpr float SpeedFactorCeiling = 2.0f;
    static constexpr float EscortSpeedFactor = 1.1f;
    static constexpr float FastFactor = 1.4f;
    static constexpr float SlowFactor = 0.7f;
    static constexpr float FarScale = 1.5f;
    static constexpr float FarOffset = 2.0f;
    static constexpr float FarScale2 = 3.0f;
    static constexpr float FarOffset2 = 6.0f;
    static constexpr float NearScale = 0.5f;
    static constexpr float NearScale2 = 0.25f;
    static constexpr float NearOffset2 = 0.5f;
    static constexpr float ModeHeightLimit = 1.5f;
    static constexpr float ModeStateMargin = 0.5f;
    static constexpr float ModeHysteresis = 0.5f;
    static constexpr float ReplanScale = 0.5f;
    static constexpr float RememberScale = 30.0f;  // expiry units per second
    static constexpr float RememberRadiusSq = 1.0f;
    static constexpr float MoveFloatC = 0.5f;
    static constexpr float InteractionRange = 2.0f;
    static constexpr float DistanceMargin = 0.5f;
    static constexpr float DefaultDistance = 4.0f;
    static constexpr float DefaultDistanceB = 8.0f;
    static constexpr float BaseDistance = 1.5f;
    static constexpr float BaseDistanceB = 3.0f;
    static constexpr float ControllerDistance = 3.0f;
    static constexpr float ControllerDistanceB = 6.0f;
    static constexpr float SpecialControllerDistance = 5.0f;
    static constexpr GameTime kAimDuration = 0x1c200000000;
    static constexpr int32_t kAimPriority = 5;

    explicit TaskD828(const TaskD828Params* record);
    ~TaskD828() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
    void OnEnd() override;
    void StartRunner() override;
    size_t GetStateBlockSize() const override;
    void EnterInitialState() override { EnterMoveState(); }
    void EnterMoveState();
    void EnterWaitState();

    static void SetRecordId(TaskD828* node, uint64_t id) { node->params.recordId = id; }
    static void ClearRecordId(TaskD828* node) { node->params.recordId = 0; }
    float GetMinSpeedFactor(int32_t mode) const;
    float GetMaxSpeedFactor(int32_t mode) const;
    uint64_t GetModeGroupStateHash(int32_t mode) const;
    bool IsWaitOver() const;

    // ---- what a character's snapshot reads of the running task ----
    float PreferredDistance() const;
    void BuildDistanceCurve(uint8_t* out) const;
    void BuildFixedCurve(uint8_t* out) const;
    // Bit 0 of the target controller's flag byte; false without a controller.
    bool TargetControllerFlag() const;
    uint64_t GetCurrentStateId() const { return runner.GetCurrentNameHash(); }
    // The direction the task faces its target from; the zero vector while none is kept.
    Vec4 GetFacingDirection() const { return facingDirection; }

    // ---- the target's controller object ----
    // The target's attached controller state when it is valid and of the controller class; null
    // otherwise (no target, or one without a controller).
    const AttachedStateB* GetTargetController() const;
    // A variant-D character follows a target whose controller is of one of two special kinds.
    bool IsTargetControllerSpecial() const;
    // The horizontal unit forward of the controller's place; zero without one or when too short.
    Vec4 TargetControllerForward() const;
    // The task's state in a line: whether it follows a record, what it keeps to, its speed factor.
    void AppendDebugText(FixedString* text) const;

    // ---- the follow steps ----
    bool ResolveTarget(Character* character);
    float PreferredDistanceFor(const Character* character) const;
    void AimAtTarget(Character* character, GameTime duration, int32_t priority, uint8_t flag);
    void UpdateMoveMode(Character* character, bool allowChange);
    float ComputeSpeedFactor(const Character* character, float pathDistance) const;
    bool CanReplan(const Character* character) const;
    bool MoveStep(Character* character);
    void PushFaceTask();

    // ---- remembered positions ----
    static int32_t ExpiryUnits(GameTime now);
    void RememberPoint(const Character* character, const Vec4& position);
    void ExpireRememberedPoints(const Character* character);
    bool IsNearRememberedPoint(const Vec4& point) const;

    // ---- the destination choice ----
    bool ChooseDestination(Character* character);
    FollowCurve MakeDistanceCurve(const Character* character, float preferred) const;
    static FollowCurve MakeFixedCurve(const WorldEntity* entity, bool escortMatch);
    LocationRef FindAnchorLocation(const Character* character, float distance) const;
    static Vec4 PathDirection(const WorldEntity* entity);
    static float SquaredDistanceToPath(const NavPath* path, const Vec4& point);
    static Vec4 FirstLongSegmentDirection(const NavPath* path);
    static bool AnyPointInCylinder(const Vec4* points, int32_t count, const Vec4& point);
    bool InMoveState() const;
    // What carries the target (the carrier it rides), or null.
    WorldEntity* TargetCarrier() const;
    // The best point of the character's kind: taken as its record and walked to.
    void UseInteractionPoint(Character* character, const InteractionRecord& record, const Vec4& point);
    // Near other followers: a factor by the distance to the nearest variant-D character (or the
    // motion segment its snapshot marks); NeutralFactor when none is found.
    static float NearestOtherCharacterScore(const Character* character, const Vec4& point,
                                            float* outDistance);

    Character* OwnerCharacter() const;

    EntityHandle target;
    WorldEntity* targetEntity = nullptr;
    uint64_t recordId = 0;
    const FollowSettings* settings = nullptr;
    float chosenAngle = kNoAngle;
    LocationRef destination;
    int32_t mode = kNoMode;
    uint64_t modeGroupStateHash = 0;
    GameTime lastSlowDownTime = NeverStamp;
    GameTime lastSpeedUpTime = NeverStamp;
    GameTime nextAimTime = NeverStamp;
    GameTime waitUntil = NeverStamp;
    int32_t retryCount = 0;
    float speedFactor = 1.0f;
    uint8_t hasDestination = 0;
    uint8_t unseen = 0;
    uint8_t escortMatch = 0;
    uint8_t escortFast = 0;
    int32_t probeIndex = 0;
    float directionClearance[32] = {};
    float modeValueA[3] = {};
    float modeValueB[3] = {};
    float rememberedX[kRemembered] = {};
    float rememberedZ[kRemembered] = {};
    int32_t rememberedExpiry[kRemembered] = {};
    TaskD828Params params;
    Vec4 facingDirection{};
};
