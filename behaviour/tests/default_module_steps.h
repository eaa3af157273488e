#pragma once

// What the scheduler's pass does to a default module's runner, for tests that step it by hand.

#include <cstdint>

#include "behaviour/behaviour_module0.h"
#include "engine/tick/state_runner.h"

namespace DefaultModuleSteps {

// The module's current state, once pending switches are made.
inline int32_t State(BehaviourModule0* module) {
    StateRunner::Sync(&module->runner);
    return BehaviourModule0::GetCurrentState(module);
}

// One tick of the current state, as the scheduler's pass gives it.
inline void Tick(BehaviourModule0* module) {
    StateRunner::Sync(&module->runner);
    StateRunner::TickCurrent(&module->runner);
    StateRunner::Sync(&module->runner);
}

}  // namespace DefaultModuleSteps
