/*
 * Walks a character after a world object with one follow target bound to that object and one
 * move-to sub-task aimed at the follow target. OnStart resolves and binds the object and enters
 * the single state, which pushes the sub-task and then reads its status and the locomotion to
 * choose between completing and failing. The movement record `move` is shared: the constructor
 * derives it from the pushed record, the setters edit it and the state copies it on entry.
 * StartRunner creates the follow target, OnEnd only stops it and the destructor frees it.
 */
#include "tasks/task4dbd.h"

#include <cmath>

#include "character/character_fwd.h"
#include "components/character_component13.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/locomotion.h"
#include "tasks/character_reads.h"
#include "tasks/task_types.h"

namespace {

TaskTypeDescriptor g_task4DBD{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task4DBD, "Task4DBD", Task4DBD::kTypeId, Task4DBD::Create, sizeof(Task4DBD),
                               sizeof(Task4DBDParams), StateTask::kTypeId);
    return true;
}();

ProfileRecord g_endProfile{"Task4DBD::OnEnd"};

// Whatever the record says, the move it runs keeps these two settings.
constexpr int32_t kMoveIntSettingA = 0;
constexpr float kMoveFloatSettingC = 0.1f;
constexpr FollowSetting kDefaultFollowSetting{};

class FollowState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        auto* node = static_cast<Task4DBD*>(Node());
        MoveToTaskParams walk;
        MoveToTaskParams::Init(&walk, MoveToTaskParams::kTypeId);
        MoveToTaskParams::Assign(&walk, node->move);
        walk.destinationObject =
            node->followTarget != nullptr ? ObjectId::Make(node->followTarget) : ObjectId::kNone;
        // On a re-entry with an existing walk the parameters are replaced in place, so a second
        // sub-task is not pushed over the running one.
        if (MoveToTask* running = node->MoveSubTask()) {
            MoveToTaskParams::Assign(&running->params, walk);
            return;
        }
        TaskNode::PushSubTask(node, MoveToTask::kTypeId, &walk);
    }
    bool Tick() override {
        auto* node = static_cast<Task4DBD*>(Node());
        const MoveToTask* walk = node->MoveSubTask();
        // Three ways lead to kMoveEnded below: no walk, a finished walk, or failed locomotion.
        // Stopped locomotion under an unfinished walk completes the task only when the character's
        // current target is something else; while it is still the follow target, the state keeps
        // waiting.
        if (walk != nullptr && TaskNode::GetStatus(walk) != kTaskFinished) {
            const int32_t state = Locomotion::GetMoveState(EntityOf(node->OwnerCharacter()));
            if (state == Locomotion::kStopped) {
                if (!Task4DBD::IsFollowTargetCurrent(node)) TaskNode::Complete(node);
                return true;
            }
            if (state != Locomotion::kFailed) return true;
        }
        TaskNode::Finish(node, Task4DBD::kMoveEnded);
        return true;
    }
};
constexpr StateDescriptor kFollowState = MakeStateDescriptor<FollowState>("Task4DBD::FollowState");

}  // namespace

Task4DBDParams* Task4DBDParams::Init(Task4DBDParams* params) {
    *params = Task4DBDParams{};
    params->settings.moveMode = 3;
    params->settings.floatSettingC = 0.0f;
    return params;
}

Task4DBD::Task4DBD(const Task4DBDParams* record) : StateTask(kTypeId) {
    Task4DBDParams::Init(&params);
    if (record != nullptr) params = *record;
    MoveToTaskParams::Init(&move, MoveToTaskParams::kTypeId);
    move.settings = params.settings;
    move.limitA = params.limitA;
    // Set after the settings are copied, so they win over the record: the default floatSettingC of
    // 0.0 becomes 0.1 here.
    move.settings.intSettingA = kMoveIntSettingA;
    move.settings.floatSettingC = kMoveFloatSettingC;
}

Task4DBD::~Task4DBD() {
    ObjectFollowTarget::Destroy(followTarget);
}

TaskNode* Task4DBD::Create(const void* params, void* memory) {
    return CreateTaskNode<Task4DBD, Task4DBDParams>(params, memory);
}

const TaskTypeDescriptor* Task4DBD::StaticType() {
    return TaskTypeRegistry::Built(&g_task4DBD);
}

Character* Task4DBD::OwnerCharacter() const {
    return CastAnyToCharacter(TaskNode::ResolveOwner(this));
}

MoveToTask* Task4DBD::MoveSubTask() const {
    // The type check guards the static_cast, as the sub-task slot can hold other task types;
    // callers get null for those and for an empty slot alike.
    TaskNode* sub = subTask;
    return sub != nullptr && TaskNode::IsOfType(sub, MoveToTask::StaticType()) ? static_cast<MoveToTask*>(sub)
                                                                               : nullptr;
}

void Task4DBD::StartRunner() {
    StateTask::StartRunner();
    if (followTarget == nullptr) followTarget = ObjectFollowTarget::Create();
}

void Task4DBD::OnStart() {
    StateTask::OnStart();
    itemFlags &= static_cast<uint8_t>(~(kItemShown | kItemGone));
    TaskNode::SetStatusText(this, "follow object");
    const EngineObject* object = ObjectId::Resolve(params.objectId);
    if (object == nullptr) {
        TaskNode::Finish(this, kObjectGone);
        return;
    }
    if (followTarget != nullptr) {
        ObjectFollowTarget::Bind(followTarget, object);
        ObjectFollowTarget::SetTarget(followTarget, params.targetLocation);
        ObjectFollowTarget::ApplySetting(followTarget, kDefaultFollowSetting, 1);
    }
    // The check follows the binding and targeting above, so an object that resolves but cannot be
    // followed fails here with kTargetInvalid, not with kObjectGone.
    if (followTarget == nullptr || !ObjectFollowTarget::IsValid(followTarget)) {
        TaskNode::Finish(this, kTargetInvalid);
        return;
    }
    EnterFollowState();
    StateRunner::Sync(&runner);
}

size_t Task4DBD::GetStateBlockSize() const {
    return sizeof(FollowState);
}

void Task4DBD::EnterFollowState() {
    StateRunner::SwitchTo(&runner, &kFollowState);
}

void Task4DBD::Update() {
    if (const CharacterComponent13* component = CharacterComponent13::Of(OwnerCharacter())) {
        // kItemGone latches on the first update without the item after one with it: shown readings
        // false, true, false give flags 0, 1, 3, and a later showing leaves 3.
        const bool shows = CharacterComponent13::GetCurrentItemKind(component) == kWatchedItemKind;
        if (shows) itemFlags |= kItemShown;
        if ((itemFlags & kItemShown) != 0 && !shows) itemFlags |= kItemGone;
    }
    if (followTarget != nullptr) ObjectFollowTarget::Track(followTarget);
    StateTask::Update();
}

void Task4DBD::OnEnd() {
    const uint64_t endProfileStart = ProfileScope::Begin(&g_endProfile);
    if (followTarget != nullptr) ObjectFollowTarget::Stop(followTarget);
    if (CharacterComponent13* component = CharacterComponent13::Of(OwnerCharacter()))
        CharacterComponent13::Cancel(component);
    StateTask::OnEnd();
    StopRunner();
    ProfileScope::End(&g_endProfile, endProfileStart);
}

void Task4DBD::Relocate(ptrdiff_t delta, const void* low, const void* high) {
    StateTask::Relocate(delta, low, high);
    if (followTarget == nullptr) return;
    ObjectFollowTarget::Relocate(followTarget, delta, low, high);
    // The range is half open. With low 0x1000, high 0x2000 and delta 0x100, a pointer at 0x1800
    // becomes 0x1900 and one at 0x2000 stays.
    const auto at = reinterpret_cast<uintptr_t>(followTarget);
    if (at >= reinterpret_cast<uintptr_t>(low) && at < reinterpret_cast<uintptr_t>(high))
        followTarget = reinterpret_cast<ObjectFollowTarget*>(at + delta);
}

void Task4DBD::SetMoveMode(int32_t mode) {
    // Kept in `move` for the next state entry and passed to the running walk for immediate effect;
    // params stays as pushed.
    move.settings.moveMode = mode;
    if (MoveToTask* walk = MoveSubTask()) walk->SetMoveMode(mode);
}

void Task4DBD::SetIntSettingB(int32_t value) {
    move.settings.intSettingB = value;
    if (MoveToTask* walk = MoveSubTask()) walk->SetIntSettingB(value);
}

float Task4DBD::GetFollowTargetDistance(const Task4DBD* node) {
    const Character* character = node->OwnerCharacter();
    // The large answer lets a caller's nearness test fail without a separate validity check. For a
    // valid target the height counts too: an offset of 2, 1, 2 gives 3.
    if (character == nullptr || node->followTarget == nullptr ||
        !ObjectFollowTarget::IsValid(node->followTarget))
        return kNoTargetDistance;
    const Vec4 d =
        ObjectFollowTarget::GetPosition(node->followTarget) - EntityOf(character)->transform.position;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

bool Task4DBD::IsFollowTargetCurrent(const Task4DBD* node) {
    const Character* character = node->OwnerCharacter();
    // The cast to EngineObject comes before the one to void, since a base subobject may sit at a
    // different address than the whole object and the comparison is by address.
    return character != nullptr && node->followTarget != nullptr &&
           CurrentTargetOf(character) ==
               static_cast<const void*>(static_cast<const EngineObject*>(node->followTarget));
}

ObjectFollowTarget* Task4DBD::SetTargetLocation(Task4DBD* node, const LocationRef& location) {
    if (node->followTarget == nullptr) return nullptr;
    ObjectFollowTarget::SetTarget(node->followTarget, location);
    return node->followTarget;
}
