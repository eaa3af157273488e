#pragma once

// A state machine on the engine's tick scheduler. The owner embeds a StateRunner, asks it to
// switch to a state descriptor, and syncs it; the runner builds each state object in its own
// block, and the scheduler's pass ticks the current state once a frame.

#include <cstddef>
#include <cstdint>
#include <new>
#include <source_location>

#include "engine/core/game_time.h"
#include "engine/core/name_hash.h"
#include "engine/core/object_base.h"

class RunnerState;
struct StateDescriptor;

// Builds the state object for `descriptor` in `place` (at least descriptor->size bytes);
// null when it cannot.
using StateCreateFn = RunnerState* (*)(const StateDescriptor* descriptor, void* place);

// One constant record per state: the scheduler's creation routine, the state's name text, the
// name's hash (what state checks compare) and the object size a runner's block must hold.
struct StateDescriptor {
    StateCreateFn create;
    const char* name;
    uint64_t nameHash;
    size_t size;
};

// Base of every state class. The runner sets owner, descriptor and entry time; the state's
// own fields follow and are initialised by its constructor (the block is not cleared).
class RunnerState : public ObjectBase {
public:
    // `argument` is the runner's copy of the switch's record (null when it passed none); it
    // lives while Enter runs.
    virtual void Enter(const void* argument) { (void)argument; }
    // The frame's tick: true while the state goes on.
    virtual bool Tick() { return true; }
    virtual void Exit() {}
    // The idle query: true when the state does nothing a frame could observe.
    virtual bool IsIdle() const { return false; }

    void* owner = nullptr;
    const StateDescriptor* descriptor = nullptr;
    GameTime entryTime = 0;  // the clock when the state became current; 0 until then
};

template <typename State>
RunnerState* CreateStateInPlace(const StateDescriptor* /*descriptor*/, void* place) {
    return new (place) State();
}

// The descriptor of state class `State` under `name`.
template <typename State, size_t N>
constexpr StateDescriptor MakeStateDescriptor(const char (&name)[N]) {
    return StateDescriptor{&CreateStateInPlace<State>, name, HashName64(name, N - 1), sizeof(State)};
}

class StateRunner {
public:
    // Built with its operations table and every other word zero: no state, nothing pending.
    StateRunner() = default;
    // Destroys the runner as Destroy does.
    virtual ~StateRunner();
    // After the owner's memory moved by `delta`: pointers into [oldBegin, oldEnd) move with it,
    // and the scheduler's entry follows the runner to its new place.
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    StateRunner(const StateRunner&) = delete;
    StateRunner& operator=(const StateRunner&) = delete;

    // Once, at the owner's initialisation: `stateSize` is the largest state object the owner
    // switches to (at least a RunnerState), `argumentSize` the largest argument record (0 for
    // none). Registers the runner; runners tick by priority (lower first), then in the order
    // they were registered. False when memory ran out (the runner stays unregistered).
    static bool Init(StateRunner* runner, void* owner, size_t stateSize, size_t argumentSize,
                     int32_t priority = 0, std::source_location loc = std::source_location::current());

    // Requests the next state and copies `argument` (`size` bytes) into the runner. While a
    // request waits for its Sync, later ones are dropped: the first stands. An argument larger
    // than Init declared, or a state larger than the block, is a failed check. True when the
    // request was recorded.
    static bool SwitchTo(StateRunner* runner, const StateDescriptor* descriptor,
                         const void* argument = nullptr, size_t size = 0,
                         std::source_location loc = std::source_location::current());
    // Applies the pending request: the current state leaves, the new one is built in the
    // block and enters with the argument; requests that those hooks make are applied in turn.
    // A switch to the current state leaves and enters afresh.
    static void Sync(StateRunner* runner);
    // The current state leaves; a pending request stays for the next Sync.
    static void Stop(StateRunner* runner);
    // Unregisters and frees everything; the current state is destroyed without leaving.
    static void Destroy(StateRunner* runner);

    // For an owner that ticks its runner itself: the scheduler's pass skips such a runner.
    static void SetOwnerTicks(StateRunner* runner, bool ownerTicks);
    // Ticks the current state now and keeps its answer; false without a state.
    static bool TickCurrent(StateRunner* runner);

    RunnerState* GetCurrent() const { return current; }
    const StateDescriptor* GetCurrentDescriptor() const;
    // The current state's name hash, 0 without one.
    uint64_t GetCurrentNameHash() const;
    // The argument record the current state entered with (the runner's copy), or null.
    const void* GetParameterBlock() const { return enteredArgumentSize != 0 ? enteredArgument : nullptr; }
    bool HasPendingSwitch() const { return pending != nullptr; }
    const StateDescriptor* GetPendingSwitch() const { return pending; }
    void ClearPendingSwitch() { pending = nullptr; }
    size_t GetBlockSize() const { return blockSize; }
    size_t GetArgumentCapacity() const { return argumentCapacity; }
    bool IsRegistered() const { return registered != 0; }
    // True without a state, when the last tick said the state does not go on, or when the
    // state reports itself idle.
    bool IsIdle() const;

    // Kept in this order: owners read the current state and clear the pending word.
    void* owner = nullptr;
    RunnerState* current = nullptr;
    const StateDescriptor* pending = nullptr;

    // The scheduler's bookkeeping.
    void* block = nullptr;
    size_t blockSize = 0;
    uint8_t* pendingArgument = nullptr;
    uint8_t* enteredArgument = nullptr;
    size_t argumentCapacity = 0;
    size_t pendingArgumentSize = 0;
    size_t enteredArgumentSize = 0;
    int32_t priority = 0;
    uint64_t serial = 0;  // registration order
    uint64_t lastTickFrame = 0;
    const char* sourceFile = nullptr;
    const char* sourceFunction = nullptr;
    uint32_t sourceLine = 0;
    uint8_t registered = 0;
    uint8_t ownerTicks = 0;
    uint8_t lastGoOn = 0;
    uint8_t ticked = 0;  // lastTickFrame is meaningful
    uint8_t busy = 0;    // inside Sync or a tick: the state must not be destroyed under it
};
