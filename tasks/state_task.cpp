/*
 * Runs a task node through the states of its own runner. Starting sets the runner up, enters the
 * initial state and syncs at once, so the first Update need not wait for it. States stamp their
 * start time before their entry hook runs, so the hook can already rely on it.
 */
#include "tasks/state_task.h"

#include <algorithm>

namespace {

TaskTypeDescriptor g_stateTask{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_stateTask, "StateTask", StateTask::kTypeId, nullptr, sizeof(StateTask), 0,
                               kTaskNodeTypeId);
    return true;
}();

}  // namespace

void TaskState::Enter(const void* argument) {
    startTime = TaskNode::Now(Node());
    OnEntry(argument);
}

void TaskState::OnEntry(const void* /*argument*/) {
    ShowName();
}

void TaskState::ShowName() {
    const char* name = descriptor != nullptr ? descriptor->name : nullptr;
    // The name goes through "%s" so that a percent sign in it is not read as a format.
    TaskNode::SetStatusTextF(Node(), "", "%s", name != nullptr ? name : "state");
}

StateTask::StateTask(uint64_t typeId) {
    TaskNode::Construct(this, typeId);
}

StateTask::~StateTask() {
    StateRunner::Destroy(&runner);
    TaskNode::Destroy(this);
}

const TaskTypeDescriptor* StateTask::StaticType() {
    return TaskTypeRegistry::Built(&g_stateTask);
}

void StateTask::OnStart() {
    TaskNode::OnStart();
    StartRunner();
}

void StateTask::StartRunner() {
    StartRunnerWith(0);
}

void StateTask::StartRunnerWith(size_t argumentCapacity, std::source_location loc) {
    // A restart reuses the registered runner, so the block size and argument capacity of the first
    // call stay in force.
    if (!runner.IsRegistered()) {
        StateRunner::Init(&runner, this, std::max<size_t>(32, GetStateBlockSize()), argumentCapacity, 0, loc);
        StateRunner::SetOwnerTicks(&runner, true);
    }
    EnterInitialState();
    StateRunner::Sync(&runner);
}

void StateTask::Update() {
    StateRunner::Sync(&runner);
    // Checked after the sync, since that can change which state is current.
    if (runner.GetCurrent() != nullptr) StateRunner::TickCurrent(&runner);
}

void StateTask::StopRunner() {
    // The hook needs the current state, so it precedes Stop; clearing last also drops a switch
    // requested during either step.
    OnRunnerEnd();
    if (runner.GetCurrent() != nullptr) StateRunner::Stop(&runner);
    runner.ClearPendingSwitch();
}

int64_t StateTask::ForwardToDelegate(int64_t a, int64_t b, int64_t c) {
    // The cast gives null for a missing handler and for one that is no TaskDelegate, so both
    // answer 0.
    auto* delegate = dynamic_cast<TaskDelegate*>(handler);
    return delegate != nullptr ? delegate->Forward(a, b, c) : 0;
}

void StateTask::Relocate(ptrdiff_t delta, const void* low, const void* high) {
    runner.Relocate(delta, low, high);
    TaskNode::Relocate(delta, low, high);
}
