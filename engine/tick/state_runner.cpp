/*
 * Keeps one state object at a time in a fixed block and moves between states on request. SwitchTo
 * only records the next state and copies its argument; Sync later exits the current state, builds
 * the next in the same block and enters it, repeating while hooks ask for more. Init must succeed
 * before the first switch, and Destroy releases what it allocated. The busy flag is set while
 * Enter, Exit or Tick runs, so that Stop, Destroy or applying a switch from inside a state fails a
 * check.
 */
#include "engine/tick/state_runner.h"

#include <cstring>

#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/tick/runner_block.h"
#include "engine/tick/tick_scheduler.h"

namespace {

// A state machine whose hooks keep asking for switches would never leave Sync.
constexpr int32_t kMaxSwitchesPerSync = 64;
// Allocation and freeing must pass the same alignment.
constexpr size_t kBlockAlignment = kRunnerBlockAlignment;

// Runs the destructor without Exit. The memory belongs to the block and is reused by the next
// state. The pointer is cleared first, so a destructor that asks the runner finds no current
// state.
void DestroyCurrent(StateRunner* runner) {
    RunnerState* state = runner->current;
    if (state == nullptr) return;
    runner->current = nullptr;
    state->~RunnerState();
}

void LeaveCurrent(StateRunner* runner) {
    if (runner->current == nullptr) return;
    // The state is still current during Exit, so the hook can query the runner.
    runner->current->Exit();
    DestroyCurrent(runner);
}

// Builds the pending state and enters it with its argument. The argument moves to the
// entered buffer first, so a hook's new request cannot overwrite it while Enter reads it.
void EnterPending(StateRunner* runner) {
    const StateDescriptor* descriptor = runner->pending;
    // Cleared before any hook runs, because SwitchTo refuses a request while one is pending. A
    // request made in Exit or Enter is then applied by the next round of Sync.
    runner->pending = nullptr;
    // The buffers trade places, so nothing is copied. The leaving state's argument is now in the
    // pending buffer, where a new request may overwrite it, so a state must not rely on its
    // argument once a switch has begun.
    uint8_t* entered = runner->pendingArgument;
    runner->pendingArgument = runner->enteredArgument;
    runner->enteredArgument = entered;
    runner->enteredArgumentSize = runner->pendingArgumentSize;
    runner->pendingArgumentSize = 0;

    LeaveCurrent(runner);
    RunnerState* state = descriptor->create(descriptor, runner->block);
    // The old state has already left, so a failed create leaves the runner without a state.
    if (state == nullptr) return;
    // The header fields and current are filled in before Enter, which may use them.
    state->owner = runner->owner;
    state->descriptor = descriptor;
    state->entryTime = TickScheduler::Now();
    runner->current = state;
    // Stops the previous state's last Tick answer from making the new state look idle.
    runner->lastGoOn = 1;
    state->Enter(runner->enteredArgumentSize != 0 ? runner->enteredArgument : nullptr);
}

void FreeBuffers(StateRunner* runner) {
    if (runner->block != nullptr) MemFreeAligned(runner->block, runner->blockSize, kBlockAlignment);
    if (runner->argumentCapacity != 0) {
        MemFree(runner->pendingArgument, runner->argumentCapacity);
        MemFree(runner->enteredArgument, runner->argumentCapacity);
    }
    runner->block = nullptr;
    runner->pendingArgument = nullptr;
    runner->enteredArgument = nullptr;
}

template <typename T>
void Rebase(T*& pointer, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto* at = reinterpret_cast<const uint8_t*>(pointer);
    if (at < static_cast<const uint8_t*>(oldBegin) || at >= static_cast<const uint8_t*>(oldEnd)) return;
    pointer = reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + delta);
}

}  // namespace

// After an explicit Destroy this second call finds a null block and zero capacity, so nothing is
// freed twice.
StateRunner::~StateRunner() {
    Destroy(this);
}

void StateRunner::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // This runs at the new address, and the scheduler knows the old one: with delta 0x40 and this
    // at 0x1040, from is 0x1000. It is used as a key for the entry to update.
    const auto* from = reinterpret_cast<const StateRunner*>(reinterpret_cast<uintptr_t>(this) - delta);
    Rebase(owner, delta, oldBegin, oldEnd);
    // The state holds its own copy of the owner pointer, so both must move together. The block and
    // argument buffers are separate allocations, and their pointers stay.
    if (current != nullptr) Rebase(current->owner, delta, oldBegin, oldEnd);
    if (registered != 0) TickScheduler::Moved(from, this);
}

bool StateRunner::Init(StateRunner* runner, void* owner, size_t stateSize, size_t argumentSize,
                       int32_t priority, std::source_location loc) {
    Check(runner->registered == 0 && runner->block == nullptr, "runner->registered == 0",
          "a runner is initialised once", loc);
    Check(stateSize >= sizeof(RunnerState), "stateSize >= sizeof(RunnerState)",
          "a runner's block holds at least the state header", loc);
    runner->owner = owner;
    runner->priority = priority;
    runner->sourceFile = loc.file_name();
    runner->sourceFunction = loc.function_name();
    runner->sourceLine = loc.line();
    runner->block = MemAllocAligned(stateSize, kBlockAlignment);
    if (argumentSize != 0) {
        runner->pendingArgument = static_cast<uint8_t*>(MemAlloc(argumentSize));
        runner->enteredArgument = static_cast<uint8_t*>(MemAlloc(argumentSize));
    }
    // Kept because freeing needs the sizes and SwitchTo checks against them.
    runner->blockSize = stateSize;
    runner->argumentCapacity = argumentSize;
    const bool haveArguments =
        argumentSize == 0 || (runner->pendingArgument != nullptr && runner->enteredArgument != nullptr);
    if (runner->block == nullptr || !haveArguments) {
        // MemFree of a null block is not ours to rely on: free only what was given.
        if (runner->block != nullptr) MemFreeAligned(runner->block, stateSize, kBlockAlignment);
        if (runner->pendingArgument != nullptr) MemFree(runner->pendingArgument, argumentSize);
        if (runner->enteredArgument != nullptr) MemFree(runner->enteredArgument, argumentSize);
        runner->block = nullptr;
        runner->pendingArgument = nullptr;
        runner->enteredArgument = nullptr;
        runner->blockSize = 0;
        runner->argumentCapacity = 0;
        return false;
    }
    // Registered last, so a runner whose allocations failed does not reach the scheduler.
    TickScheduler::Register(runner);
    return true;
}

bool StateRunner::SwitchTo(StateRunner* runner, const StateDescriptor* descriptor, const void* argument,
                           size_t size, std::source_location loc) {
    Check(descriptor != nullptr, "descriptor != nullptr", "a switch names a state", loc);
    Check(runner->block != nullptr, "runner->block != nullptr", "a switch on a runner never initialised",
          loc);
    Check(descriptor->size <= runner->blockSize, "descriptor->size <= runner->blockSize",
          "the state does not fit the runner's block", loc);
    Check(size <= runner->argumentCapacity, "size <= runner->argumentCapacity",
          "the argument is larger than the runner declared", loc);
    // The first request wins: a second one before Sync is refused and leaves the stored argument
    // untouched.
    if (runner->pending != nullptr) return false;
    runner->pending = descriptor;
    // A null argument counts as size 0 whatever size says, and Enter then receives null.
    runner->pendingArgumentSize = argument != nullptr ? size : 0;
    if (runner->pendingArgumentSize != 0) std::memcpy(runner->pendingArgument, argument, size);
    return true;
}

void StateRunner::Sync(StateRunner* runner) {
    // Returns before the busy check, so a Sync from inside a state passes when nothing is pending.
    if (runner->pending == nullptr) return;
    Check(runner->busy == 0, "runner->busy == 0", "a runner synced from inside its own state");
    runner->busy = 1;
    int32_t applied = 0;
    while (runner->pending != nullptr) {
        // Switches 1 to 64 are applied; one still pending after that is reported as a failure.
        if (++applied > kMaxSwitchesPerSync) {
            runner->busy = 0;
            AssertFail("applied <= kMaxSwitchesPerSync", "a runner's states keep switching within one sync");
        }
        EnterPending(runner);
    }
    runner->busy = 0;
}

// Leaves a pending request in place, including one made by Exit, for the next Sync to apply.
void StateRunner::Stop(StateRunner* runner) {
    if (runner->current == nullptr) return;
    Check(runner->busy == 0, "runner->busy == 0", "a runner stopped from inside its own state");
    runner->busy = 1;
    LeaveCurrent(runner);
    runner->busy = 0;
}

// Unlike Stop, this destroys the state without calling Exit, so a caller that needs Exit must stop
// the runner first. Unregistering comes before the buffers are freed.
void StateRunner::Destroy(StateRunner* runner) {
    Check(runner->busy == 0, "runner->busy == 0", "a runner destroyed from inside its own state");
    if (runner->registered != 0) TickScheduler::Unregister(runner);
    DestroyCurrent(runner);
    FreeBuffers(runner);
    runner->owner = nullptr;
    runner->pending = nullptr;
    runner->blockSize = 0;
    runner->argumentCapacity = 0;
    runner->pendingArgumentSize = 0;
    runner->enteredArgumentSize = 0;
}

void StateRunner::SetOwnerTicks(StateRunner* runner, bool ownerTicks) {
    runner->ownerTicks = ownerTicks ? 1 : 0;
}

// Does not apply switches: a state that calls SwitchTo from Tick stays current until the next
// Sync. Without a state it returns false and leaves lastGoOn as it was.
bool StateRunner::TickCurrent(StateRunner* runner) {
    if (runner->current == nullptr) return false;
    runner->busy = 1;
    runner->lastGoOn = runner->current->Tick() ? 1 : 0;
    runner->busy = 0;
    return runner->lastGoOn != 0;
}

const StateDescriptor* StateRunner::GetCurrentDescriptor() const {
    return current != nullptr ? current->descriptor : nullptr;
}

// Returns 0 when there is no current state.
uint64_t StateRunner::GetCurrentNameHash() const {
    return current != nullptr ? current->descriptor->nameHash : 0;
}

bool StateRunner::IsIdle() const {
    // The state is asked last, after the null check and only if its last Tick wanted to go on.
    return current == nullptr || lastGoOn == 0 || current->IsIdle();
}
