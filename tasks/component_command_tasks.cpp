/*
 * Runs two kinds of character task. One issues a single command to the component in slot 10 or
 * slot 12 when it starts, then polls that component until the command is no longer in progress.
 * The other has the slot-23 component choose a spot, walks there through a MoveToTask sub-task,
 * and ends once the walk is over or a condition for holding the spot fails. Both look up the
 * character and its components again on each call instead of storing pointers, and both register
 * their types during static initialization.
 */
#include "tasks/component_command_tasks.h"

#include "character/character_fwd.h"
#include "components/character_component10.h"
#include "components/character_component12.h"
#include "components/character_component23.h"
#include "engine/actors/entity_actions.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_targets.h"
#include "knowledge/entries/actor_knowledge.h"
#include "tasks/character_reads.h"
#include "tasks/move_to_task.h"

namespace {

TaskTypeDescriptor g_taskFCA3{};
TaskTypeDescriptor g_taskE9D1{};
// The constant exists for its initializer: running the lambda registers both types, and the value
// itself is not read.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_taskFCA3, "TaskFCA3", TaskFCA3::kTypeId, TaskFCA3::Create, sizeof(TaskFCA3),
                               sizeof(TaskFCA3Params), kTaskNodeTypeId);
    TaskTypeRegistry::Register(&g_taskE9D1, "TaskE9D1", TaskE9D1::kTypeId, TaskE9D1::Create, sizeof(TaskE9D1),
                               sizeof(TaskE9D1Params), kTaskNodeTypeId);
    return true;
}();

Character* OwnerOf(const TaskNode* node) {
    return CastToCharacter(TaskNode::ResolveOwner(node));
}

// CurrentTargetOf returns an untyped pointer, so this cast relies on the target being an
// EngineObject.
bool TargetHasMode4(const Character* c) {
    const auto* target = static_cast<const EngineObject*>(CurrentTargetOf(c));
    return target != nullptr && target->kind == TaskFCA3::kTargetMode;
}

// The command's call; false for an unknown command, an unmet condition, a missing component
// or a refusal.
bool Issue(Character* c, int32_t command) {
    // Both components are fetched up front, but a case tests only the one it uses, so a character
    // lacking slot 10 can still run commands 0, 3, 4 and 6.
    CharacterComponent12* slot12 = CharacterComponent12::Of(c);
    CharacterComponent10* slot10 = CharacterComponent10::Of(c);
    switch (command) {
        case 0:
            return slot12 != nullptr && CharacterComponent12::CommandA(slot12);
        case 1:
            // The && order keeps the command from being issued without a fitting target. With
            // command 1 and no target, TargetHasMode4 gives false, CommandB is not called, and
            // OnStart finishes the task with kRefused.
            return slot10 != nullptr && TargetHasMode4(c) && CharacterComponent10::CommandB(slot10);
        case 2:
            return slot10 != nullptr && TargetHasMode4(c) && CharacterComponent10::CommandC(slot10);
        case 3:
            return slot12 != nullptr && CharacterComponent12::CommandD(slot12);
        case 4:
            return slot12 != nullptr && CharacterComponent12::CommandE(slot12);
        case 5:
            return slot10 != nullptr && CharacterComponent10::CommandF(slot10);
        case 6:
            return slot12 != nullptr && CharacterComponent12::CommandG(slot12);
        default:
            return false;
    }
}

}  // namespace

TaskFCA3Params* TaskFCA3Params::Init(TaskFCA3Params* params, int32_t command) {
    *params = TaskFCA3Params{};
    params->command = command;
    return params;
}

TaskE9D1Params* TaskE9D1Params::Init(TaskE9D1Params* params) {
    *params = TaskE9D1Params{};
    return params;
}

// A null record leaves params at its defaults.
TaskFCA3::TaskFCA3(const TaskFCA3Params* record) {
    TaskNode::Construct(this, kTypeId);
    if (record != nullptr) params = *record;
}

TaskNode* TaskFCA3::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskFCA3, TaskFCA3Params>(params, memory);
}

const TaskTypeDescriptor* TaskFCA3::StaticType() {
    return TaskTypeRegistry::Built(&g_taskFCA3);
}

void TaskFCA3::OnStart() {
    TaskNode::OnStart();
    Character* c = OwnerOf(this);
    if (c == nullptr) return TaskNode::Finish(this, kRefused);
    // The order of the tests decides the result: a character that is both excluded and blocking
    // commands ends with kExcluded.
    if (Entity::IsExcluded(EntityOf(c))) return TaskNode::Finish(this, kExcluded);
    if (IsCharacterBlockingCommands(c)) return TaskNode::Finish(this, kBlocked);
    // An accepted command leaves the task running, and Update decides when it is over.
    if (!Issue(c, params.command)) TaskNode::Finish(this, kRefused);
}

void TaskFCA3::Update() {
    const Character* c = OwnerOf(this);
    if (c == nullptr) return;
    bool inProgress = false;
    // UsesSlot10 must agree with the switch in Issue, where commands 1, 2 and 5 go to slot 10 and
    // the rest to slot 12; otherwise the wrong component is polled. A component that has
    // disappeared counts as finished, so the task completes.
    if (UsesSlot10(params.command)) {
        const CharacterComponent10* slot10 = CharacterComponent10::Of(c);
        inProgress = slot10 != nullptr && CharacterComponent10::GetCommandProgress(slot10);
    } else {
        const CharacterComponent12* slot12 = CharacterComponent12::Of(c);
        inProgress = slot12 != nullptr && CharacterComponent12::GetCommandProgress(slot12);
    }
    if (!inProgress) TaskNode::Complete(this);
}

void TaskFCA3::OnEnd() {
    TaskNode::OnEnd();
    if (CharacterComponent12* slot12 = CharacterComponent12::Of(OwnerOf(this)))
        CharacterComponent12::CancelCommand(slot12);
}

TaskE9D1::TaskE9D1(const TaskE9D1Params* /*record*/) {
    TaskNode::Construct(this, kTypeId);
}

TaskNode* TaskE9D1::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskE9D1, TaskE9D1Params>(params, memory);
}

const TaskTypeDescriptor* TaskE9D1::StaticType() {
    return TaskTypeRegistry::Built(&g_taskE9D1);
}

void TaskE9D1::OnStart() {
    TaskNode::OnStart();
    Character* c = OwnerOf(this);
    CharacterComponent23* spots = CharacterComponent23::Of(c);
    // Without a spot no walk is pushed and no result is set here; Update then ends the task at
    // whichever of its tests fails first.
    if (spots == nullptr || !CharacterComponent23::ChooseSpot(spots, CharacterComponent23::kAllSpots)) return;
    MoveToTaskParams walk;
    MoveToTaskParams::Init(&walk, 0);
    walk.destination = CharacterComponent23::SelectedLocation(spots);
    walk.destinationObject = spots->objectId;
    // Modes 0 and 1 walk in mode 1, and anything from 2 up is held to 2, so a character now in
    // mode 3 goes in mode 2.
    walk.settings.moveMode = Locomotion::GetCurrentMoveMode(EntityOf(c)) < 2 ? 1 : 2;
    walk.settings.intSettingA = 1;
    walk.settings.floatSettingC = SpotFloatC;
    TaskNode::PushSubTask(this, MoveToTask::kTypeId, &walk);
}

void TaskE9D1::OnEnd() {
    // The release is made whenever the component exists, whether or not OnStart obtained a spot.
    if (CharacterComponent23* spots = CharacterComponent23::Of(OwnerOf(this))) spots->ReleaseSpot();
    TaskNode::EndSubTask(this);
    TaskNode::OnEnd();
}

void TaskE9D1::Update() {
    Character* c = OwnerOf(this);
    if (c == nullptr) return;
    const EntityHandle view = ViewTargetOf(c);
    // The tests run from the view target to the walk and the first failure names the result: if
    // the target is gone and the spot is lost too, the task ends with kViewTargetGone.
    if (view.Resolve() == nullptr) return TaskNode::Finish(this, kViewTargetGone);
    ActorKnowledge* knowledge = KnowledgeOf(c);
    if (knowledge == nullptr || ActorKnowledge::FindNewestByHandle(knowledge, view) == nullptr)
        return TaskNode::Finish(this, kNotKnown);
    const CharacterComponent23* spots = CharacterComponent23::Of(c);
    if (spots == nullptr) return TaskNode::Finish(this, kNoSpotComponent);
    if (!CharacterComponent23::IsSpotHeld(spots)) return TaskNode::Finish(this, kSpotLost);
    const TaskNode* walk = subTask;
    // Only a MoveToTask that has not ended keeps the task alive; a missing sub-task or one of
    // another type counts as a finished walk.
    if (walk != nullptr && TaskNode::IsOfType(walk, MoveToTask::StaticType()) && !TaskNode::HasEnded(walk))
        return;
    // Arriving and failing to arrive both end here with the same result, so kWalkEnded alone does
    // not tell whether the character reached the spot.
    TaskNode::Finish(this, kWalkEnded);
}
