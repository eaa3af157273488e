#pragma once

// The state-driven task base: a task node with a state runner whose states are small
// objects made on demand from static descriptors. The node ticks its runner itself: Update
// applies the pending switch and runs the current state's step.

#include <cstddef>
#include <cstdint>

#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/tick/state_runner.h"

// Base of every task state: entering stamps the start time from the node's clock, then runs
// the entry hook (whose base shows the state's name as the node's status text). Tick is the
// state's per-tick step; false once it has ended the node.
class TaskState : public RunnerState {
public:
    void Enter(const void* argument) final;
    virtual void OnEntry(const void* argument);
    void ShowName();

    TaskNode* Node() const { return static_cast<TaskNode*>(owner); }

    GameTime startTime = 0;
};

class StateTask : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0xf112c1c8deb038b7;

    explicit StateTask(uint64_t typeId);
    // The runner is destroyed with the node.
    ~StateTask() override;
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
    void Relocate(ptrdiff_t delta, const void* low, const void* high) override;

    // Registers the runner (the node ticks it itself), enters the first state and applies it.
    virtual void StartRunner();
    // The largest state object of the type.
    virtual size_t GetStateBlockSize() const { return 32; }
    virtual void EnterInitialState() {}
    // Runs the node's end hook, then leaves the current state and drops a pending switch.
    void StopRunner();
    // The node's end hook: what it does as its runner stops, while the state is still current.
    virtual void OnRunnerEnd() {}
    // The attached handler's answer; 0 without a handler.
    int64_t ForwardToDelegate(int64_t a, int64_t b, int64_t c);

    StateRunner runner;

protected:
    // StartRunner's work with the type's own argument capacity.
    void StartRunnerWith(size_t argumentCapacity, std::source_location loc = std::source_location::current());
};

// An object that answers a state task's delegated calls.
class TaskDelegate : public ObjectBase {
public:
    virtual int64_t Forward(int64_t a, int64_t b, int64_t c) = 0;
};
