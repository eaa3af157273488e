#pragma once

// Six task types that turn, steer and act for a character: turning toward a target
// (Task5E3E), facing a direction on the spot (Task3382), steering toward a position its owner
// keeps moving (Task78BB), one action of the slot-4 component (TaskFC99), a repeated item
// action with turns between (Task718D) and watching an area (Task9ECA). The records of the
// first four are in tasks/held_tasks.h beside the other types' records.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"
#include "tasks/held_tasks.h"
#include "tasks/movement_task.h"
#include "tasks/state_task.h"

struct TargetEntry;
class Character;
struct ControllerRequest;

// A task that puts a controller into one of the character's controller slots offers it first;
// true when the character admitted it and both banks took it.
bool ActivateControllerSlot(Character* character, int32_t slot, const ControllerRequest& request,
                            float duration);
// Resets the slot only when *active says the task put its controller there, then clears *active:
// another task may hold the slot, and resetting it would take that task's controller away.
void ResetOwnControllerSlot(Character* character, int32_t slot, uint8_t* active);

// ---- results ----
constexpr uint64_t kTurnResolved = 0x92a0d19a28995530;
constexpr uint64_t kTurnTargetGone = 0x2f04bccf63502e71;
constexpr uint64_t kTurnBadMode = 0xf0a6eba48bd53805;
constexpr uint64_t kFaceNoOwner = 0x1235bfba013ff445;
constexpr uint64_t kSteerStuck = 0x824925ed44517b70;
constexpr uint64_t kSteerFailed = 0xb100e233d7538b03;
constexpr uint64_t kActionNoComponent = 0xe84c801e321c9742;
constexpr uint64_t kActionExcluded = 0xde2b0532b753daa0;
constexpr uint64_t kActionBlocked = 0x9a907b978a24ebd6;
constexpr uint64_t kActionBusy = 0x37c966f49ee302cd;
constexpr uint64_t kActionRefused = 0xb1cbf499848ca837;
// The message Task718D answers with its action count.
constexpr uint64_t kActionCountMessage = 0xb5d43f7bb71e96fa;

// The controller types these tasks put into slot 2.
constexpr uint64_t kFaceController = 0xa1b073aa819d8bc9;
constexpr uint64_t kActionController = 0x91dad8e488ad7ddd;
constexpr uint64_t kWatchController = 0x610cea8978324e30;
constexpr uint64_t kDriftController = 0xc23857f52bbe183a;
// The target-slot key under which Task9ECA registers its points, and their kind.
constexpr uint64_t kWatchSlotKey = 0xd3b5e34c82d387c8;
constexpr uint64_t kWatchPointKind = 0xcaa14f7628dcdc7;

// Turns toward an entity or a point in the character's frame; completes once not turning.
class Task5E3E : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0x05e3e0c49262ead4;
    // A turn that lasts longer than this on one locomotion state completes anyway.
    static constexpr GameTime kTurnLimit = GameTime{300} << 32;

    explicit Task5E3E(const Task5E3EParams* record);
    ~Task5E3E() override;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
    void OnEnd() override;

    // status := kTurnResolved with the point in the character's frame, or the failure.
    static bool ResolveTarget(uint64_t* outStatus, const Character* character, const Task5E3EParams& params,
                              Vec4* outPoint);
    static bool IsFacingTarget(const Character* character, const Task5E3EParams& params);
    static void PushAction(Task5E3E* node);

    Task5E3EParams params;
};

struct Task3382Params {
    static constexpr uint64_t kTypeId = 0x3382129c7d16e98c;
    uint64_t type = kTypeId;
    GameTime recheckDelay = GameTime{300} << 32;
    Vec4 faceDirection{};    // unset while x, y and z are zero
    Vec4 urgentDirection{};  // tried at once at start
    static Task3382Params* Init(Task3382Params* params);
};

// Faces a wanted direction on the spot, turning by Task5E3E sub-tasks; never ends by itself.
class Task3382 : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task3382Params::kTypeId;
    static constexpr float StopBlend = 0.2f;
    static constexpr float TurnThresholdExplicit = 15.0f;  // degrees
    static constexpr float TurnThresholdTarget = 30.0f;
    static constexpr float TurnPoseScalar = 0.5f;

    explicit Task3382(const Task3382Params* record);
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void StartRunner() override;
    size_t GetStateBlockSize() const override;
    void EnterWaitState();
    void EnterTurnState(const Vec4& point);
    static bool TryTurn(Task3382* node, bool preferUrgent);

    Task3382Params params;
    uint8_t slotActive = 0;  // it put the facing controller into slot 2
};

// Moves toward a position its owner may change at any time; runs until ended or failing.
class Task78BB : public MovementTask {
public:
    static constexpr uint64_t kTypeId = 0x78bbc8207a35bdb6;
    static constexpr GameTime kStateLimit = GameTime{1500} << 32;
    static constexpr float StopBlend = 0.2f;

    explicit Task78BB(const Task78BBParams* record);
    // A derived type without params.
    explicit Task78BB(uint64_t typeId);
    ~Task78BB() override;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
    void OnEnd() override;

    void SetMoveMode(int32_t mode) override;
    int32_t GetMoveMode() const override;
    void SetIntSettingA(int32_t value) override;
    int32_t GetIntSettingA() const override;
    void SetIntSettingB(int32_t value) override;
    int32_t GetIntSettingB() const override;
    void SetGroupStateHash(uint64_t hash) override;
    uint64_t* GetGroupStateHash(uint64_t* out) const override;
    void SetFacingPoint(const Vec4& point) override;
    bool GetFacingPoint(Vec4* out) const override;
    void ClearFacingPoint() override;
    void ApplyControllerRequest(const ControllerRequest& request) override;
    void IssueMoveRequest() override;
    // Stores the position and re-issues on the next tick, the same position or not.
    Vec4 SetTargetPosition(const Vec4& position);

    Task78BBParams params;
    uint8_t changed = 0;
    uint8_t controllerActive = 0;
};

// Hands one action to the character's slot-4 component and completes when it is over.
class TaskFC99 : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0xfc99cc6c4987f4f0;
    static constexpr float StopBlend = 0.2f;
    static constexpr uint32_t kMarkerColour = 0xff0000ff;

    explicit TaskFC99(const TaskFC99Params* record);
    ~TaskFC99() override;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
    void OnEnd() override;

    TaskFC99Params params;
    uint8_t slotActive = 0;  // it put the controller into slot 2
};

// Runs item actions as sub-tasks, turning between them, until the action count has advanced.
class Task718D : public StateTask {
public:
    static constexpr uint64_t kTypeId = 0x718dab3a950371ac;
    static constexpr float StopBlend = 0.2f;

    explicit Task718D(const Task718DParams* record);
    ~Task718D() override;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void OnMessage(NamedMessage* message) override;
    size_t GetStateBlockSize() const override;
    void EnterInitialState() override;
    void EnterTurnState();
    static int32_t GetActionCount(const Task718D* node);

    Task718DParams params;
    int32_t startCount = 0;
    uint8_t slotActive = 0;  // it put the action's controller into slot 2
};

struct Task9ECAParams {
    static constexpr uint64_t kTypeId = 0x9ecab922e73d0b1e;
    uint64_t type = kTypeId;
    static Task9ECAParams* Init(Task9ECAParams* params);
};

// Keeps a character watching an area with its item, its nearby points registered as targets.
class Task9ECA : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task9ECAParams::kTypeId;
    static constexpr float kRadius = 20.0f;
    static constexpr int32_t kCapacity = 64;

    // What the point filter keeps: the centre with the radius as w, and a running count and
    // period per kind (kind 1, then the others).
    struct FilterRecord {
        Vec4 centre;
        int32_t count[2];
        int32_t period[2];
    };
    // The watch state's argument to the fill: the radius and the forward axis at entry.
    struct WatchArea {
        float radius;
        Vec4 centre;
        Vec4 forward;
    };

    explicit Task9ECA(const Task9ECAParams* record);
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    size_t GetStateBlockSize() const override;
    void EnterInitialState() override;

    static int32_t FillTargets(TargetEntry* entries, int32_t capacity, void* area);
    static bool AcceptPoint(void* record, uint16_t index);

    uint64_t type = kTypeId;
    uint8_t slotActive = 0;  // the watch state put its controller into slot 2
};
