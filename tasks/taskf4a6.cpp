/*
 * Keeps a character in a loop of sub tasks, starting the next as soon as the last one is done, and
 * meanwhile watches for threats heading its way. A single state carries the loop: its tick calls
 * Cycle, which reads the sub task's status, pushes a probe or the record's action, and then scans
 * the knowledge entries. ReactToThreatAhead is the callback of that scan. The loop ends from
 * inside when a sub task finishes with a result that isn't the action's normal one, and that
 * result becomes the task's own.
 */
#include "tasks/taskf4a6.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/core/character_definition.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/world/transform.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/action_tasks.h"
#include "tasks/character_reads.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_types.h"

namespace {

TaskTypeDescriptor g_taskF4A6{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_taskF4A6, "TaskF4A6", TaskF4A6::kTypeId, TaskF4A6::Create, sizeof(TaskF4A6),
                               sizeof(TaskF4A6Params), StateTask::kTypeId);
    return true;
}();

constexpr int32_t kSlot = 2;
// A threat whose path passes the character within this distance (squared) makes it react.
constexpr float kThreatRadiusSq = 4.0f;
// Below this squared speed a threat counts as still and its facing gives its direction.
constexpr float kStillSpeedSq = 1.0e-4f;
// Compared with a squared length, so vectors of about 0.001 or shorter count as having no
// direction.
constexpr float kDirectionTolerance = 1.0e-6f;
constexpr Vec4 kDefaultForward{0.0f, 0.0f, 1.0f, 0.0f};

class CycleState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        // Starting at the present keeps the first scan from covering all the time since clock
        // zero.
        lastScanTime = TaskNode::Now(Node());
    }
    bool Tick() override { return static_cast<TaskF4A6*>(Node())->Cycle(&lastScanTime); }
    void Exit() override {
        auto* node = static_cast<TaskF4A6*>(Node());
        // The sub task is ended before the character is looked up, so it is ended even when the
        // owner is already gone. The role can be dropped only through a living character.
        TaskNode::EndSubTask(node);
        Character* character = node->GetOwnerCharacter();
        if (character == nullptr) return;
        if (ActorCoordinator* coordinator = CoordinatorOf(character))
            ActorCoordinator::DropRole(coordinator, EntityOf(character), TaskF4A6::kCycleRole);
    }

    GameTime lastScanTime = 0;
};
constexpr StateDescriptor kCycleState = MakeStateDescriptor<CycleState>("TaskF4A6::CycleState");

Vec4 Forward(const WorldEntity* entity) {
    return Transform::Rotate(&entity->transform, kDefaultForward);
}

Vec4 Unit(const Vec4& v, const Vec4& fallback) {
    const float squared = Dot3(v, v);
    // Written as a negated comparison so that a NaN length also takes the fallback. For (0, 0, 2)
    // the squared length is 4, the scale 0.5 and the result (0, 0, 1).
    if (!(squared > kDirectionTolerance)) return fallback;
    return v * (1.0f / std::sqrt(squared));
}

// The record is dereferenced unchecked; PushNextCycle tests both it and the timed status before
// calling.
bool IsCoveredByStatus(const Character* character, const KnowledgeEntryBase* record) {
    HandleAndTransform at;
    const Vec4 point = record->GetPosition(&at)->transform.position;
    GameTime window = TaskF4A6::kCoverWindow;
    return TimedStatus::QueryAt(TimedStatusOf(character), point, nullptr, &window);
}

}  // namespace

TaskF4A6Params* TaskF4A6Params::Init(TaskF4A6Params* params) {
    params->type = kTypeId;
    Task8888Params::Init(&params->action);
    params->flags = 0;
    return params;
}

TaskF4A6::TaskF4A6(const TaskF4A6Params* record) : StateTask(kTypeId) {
    params.action.flags = 0;
    TaskF4A6Params::Init(&params);
    if (record != nullptr) params = *record;
}

TaskNode* TaskF4A6::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskF4A6, TaskF4A6Params>(params, memory);
}

const TaskTypeDescriptor* TaskF4A6::StaticType() {
    return TaskTypeRegistry::Built(&g_taskF4A6);
}

Character* TaskF4A6::GetOwnerCharacter() const {
    return CastAnyToCharacter(TaskNode::ResolveOwner(this));
}

void TaskF4A6::OnStart() {
    completedCycles = 0;
    if (Character* character = GetOwnerCharacter())
        slotActive = static_cast<uint8_t>(
            ActivateControllerSlot(character, kSlot, params.action.request, MoveToTask::StopBlend));
    StateTask::OnStart();
}

void TaskF4A6::OnEnd() {
    StateTask::OnEnd();
    StopRunner();  // the cycle state's exit runs now, while the node and its character are there
    if (Character* character = GetOwnerCharacter()) ResetControllerSlotOf(character, kSlot);
}

size_t TaskF4A6::GetStateBlockSize() const {
    // CycleState adds its scan time to TaskState, so the block is sized from the state itself,
    // with 32 bytes as the floor.
    return std::max<size_t>(32, sizeof(CycleState));
}

void TaskF4A6::EnterInitialState() {
    StateRunner::SwitchTo(&runner, &kCycleState);
}

// Chooses the probe only if the character has a primary record, is of the probing kind, has a
// timed status and that status doesn't cover the record's position yet. If one of these fails, the
// action runs, so a sub task is pushed either way.
void TaskF4A6::PushNextCycle(Character* character) {
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    if (record != nullptr && IsOfClass(EntityOf(character)->typeRecord, TypeRegistry::Find(kProbingKind)) &&
        TimedStatusOf(character) != nullptr && !IsCoveredByStatus(character, record)) {
        Task9BEDParams probe;
        Task9BEDParams::Init(&probe);
        HandleAndTransform at;
        probe.location = LocationRef::At(record->GetPosition(&at)->transform.position);
        TaskNode::PushSubTask(this, kProbeTask, &probe);
        return;
    }
    Task718DParams action;
    Task718DParams::Init(&action, 2, -1);
    // Copied after Init, which would otherwise overwrite the record's action with defaults.
    action.action = params.action;
    TaskNode::PushSubTask(this, kActionTask, &action);
}

bool TaskF4A6::Cycle(GameTime* lastScanTime) {
    Character* character = GetOwnerCharacter();
    if (character == nullptr) return true;
    // Brought up to date first because PushNextCycle may take the probe's location from this same
    // record.
    if (KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character)) record->Update();
    const TaskNode* sub = subTask;
    // Having no sub task counts as completed, which is how the first tick starts the first cycle.
    const uint32_t status = sub != nullptr ? TaskNode::GetStatus(sub) : kTaskCompleted;
    if (status == kTaskCompleted) {
        PushNextCycle(character);
    } else if (status == kTaskFinished) {
        const uint64_t result = sub->resultId;
        // Only this result raises the counter. A sub task that merely completed, such as one with
        // no result to report, starts the next cycle uncounted, and any other nonzero result ends
        // the loop.
        if (result == kItemActionDone) {
            ++completedCycles;
            PushNextCycle(character);
        } else if (result != 0) {
            TaskNode::Finish(this, result);
            return false;
        }
    }
    // The stamp moves on even when the scan is skipped, so a later scan covers only the time since
    // the previous tick and not the whole skipped stretch.
    const GameTime previous = *lastScanTime;
    const GameTime now = TaskNode::Now(this);
    *lastScanTime = now;
    if (!MoveToTask::SkipsKnowledgeScan(character))
        MoveToTask::ScanEntriesAhead(character, previous, now, lastScanTime, &TaskF4A6::ReactToThreatAhead);
    return true;
}

bool TaskF4A6::ReactToThreatAhead(KnowledgeEntryBase* entry, Character* character) {
    WorldEntity* subject = entry->GetSubjectEntity();
    // The threat is the subject's acting part; a subject without one threatens nothing.
    WorldEntity* threat = subject != nullptr ? subject->GetActor() : nullptr;
    if (threat == nullptr) return false;
    HandleAndTransform at;
    const Vec4 point = entry->GetPosition(&at)->transform.position;
    const Vec4 position = EntityOf(character)->transform.position;
    // Only entries strictly ahead of the character pass. One exactly beside it, or at its very
    // position, gives 0 and is dropped.
    if (!(Dot3(point - position, Forward(EntityOf(character))) > 0.0f)) return false;
    Vec4 motion;
    threat->GetMotion(&motion);
    motion.w = 0.0f;
    // The limit is a squared speed, so below 0.01 units the motion is too small to give a usable
    // direction and the threat's facing stands in for it.
    const Vec4 direction = Dot3(motion, motion) < kStillSpeedSq ? Unit(Forward(threat), kDefaultForward)
                                                                : Unit(motion, kDefaultForward);
    const CharacterDefinition* definition = DefinitionOf(character);
    // How far the threat gets within the look-ahead time: speed 5 with a look-ahead of 2 reaches
    // 10. Without a definition the reach is 0, and only a threat already within 2 units causes a
    // reaction.
    const float reach = Length3(motion) * (definition != nullptr ? definition->threatLookahead : 0.0f);
    const Vec4 toCharacter = Unit(position - point, kDefaultForward);
    const float cosine = Dot3(direction, toCharacter);
    // A negative cosine means the threat is heading away from the character.
    if (cosine < 0.0f) return false;
    const Vec4 closest = point + toCharacter * (cosine * std::min(reach, Distance3(position, point)));
    if (DistanceSquared3(position, closest) > kThreatRadiusSq) return false;
    ReactToThreatOf(character, point, direction);
    return true;
}

void TaskF4A6::SetFeatureFlag(bool on) {
    // Changes the one bit and leaves the other flags alone. The cast is needed because the bit
    // operations widen the byte to int.
    params.flags = static_cast<uint8_t>(on ? params.flags | TaskF4A6Params::kFeatureB
                                           : params.flags & ~TaskF4A6Params::kFeatureB);
}
