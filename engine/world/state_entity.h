#pragma once

// An entity driven by a state machine: its StateRunner is ticked by the tick scheduler once a
// frame, each state is an object built in the runner's block, and a state asks for the next
// one with ChangeState (applied before the next tick). A state's id is its name's hash. The
// entity class it is built on is the caller's (Base derives from WorldEntity).

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "engine/tick/state_runner.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"

template <typename Base>
class StateEntity : public Base {
public:
    using StateBase = StateEntity<Base>;

    StateEntity() = default;
    // Ends the runner; the current state is destroyed without leaving.
    ~StateEntity() override { StateRunner::Destroy(&runner); }

    // Registers the runner for states of at most `stateSize` bytes and arguments of at most
    // `argumentSize`; out's code is 1 when it cannot (memory ran out), else 0.
    static void Init(StateEntity* entity, SpawnResult* out, size_t stateSize, size_t argumentSize,
                     std::source_location loc = std::source_location::current()) {
        out->code = StateRunner::Init(&entity->runner, entity, stateSize, argumentSize, 0, loc) ? 0 : 1;
        out->detail = nullptr;
    }
    // Asks for the next state, with a copy of the argument; the first request before the next
    // tick stands. False when the request was dropped.
    static bool ChangeState(StateEntity* entity, const StateDescriptor* descriptor,
                            const void* argument = nullptr, size_t size = 0,
                            std::source_location loc = std::source_location::current()) {
        return StateRunner::SwitchTo(&entity->runner, descriptor, argument, size, loc);
    }
    // The current state's id, 0 without one.
    static uint64_t GetStateId(const StateEntity* entity) { return entity->runner.GetCurrentNameHash(); }
    // The current state leaves and none follows until a new ChangeState; not from inside a state.
    static void StopStates(StateEntity* entity) { StateRunner::Stop(&entity->runner); }
    // The entity leaves the world: its handles go stale at once and, while the frame holds
    // deletions, the destructor runs at its safe point, so a state may remove its own entity.
    static void RemoveSelf(StateEntity* entity) { Entity::Destroy(entity); }

    StateRunner runner;
};

// The state objects of a StateEntity.
class EntityState : public RunnerState {
public:
    // The entity the state drives.
    template <typename Entity>
    Entity* Owner() const {
        return static_cast<Entity*>(static_cast<typename Entity::StateBase*>(owner));
    }
};
