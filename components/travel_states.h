#pragma once

// The ten states of the travel component's runner, with the operations the component hands
// to its current state. Each state object lives in the runner's block; its owner is the
// component.

#include <cstddef>

#include "components/character_component18.h"
#include "engine/memory/pool_handle.h"
#include "engine/tick/state_runner.h"

class TravelState : public RunnerState {
public:
    CharacterComponent18* Component() const { return static_cast<CharacterComponent18*>(owner); }
    // A request made current, and a restart of the travel with a request.
    virtual void OnRequest(const TravelRequest& /*request*/) {}
    virtual void OnRestart(const TravelRequest& /*request*/) {}
    // The component's two state steps.
    virtual void StepA() {}
    virtual void StepB() {}
    // Where the state places the owner now.
    virtual Vec4 StatePoint(const Vec4& position) const { return position; }
};

namespace TravelStates {
extern const StateDescriptor kInactive;
extern const StateDescriptor kTransition;
extern const StateDescriptor kHolding;
extern const StateDescriptor kPathStart;
extern const StateDescriptor kPathMoving;
extern const StateDescriptor kStopping;
extern const StateDescriptor kDirectStart;
extern const StateDescriptor kFinalTurn;
extern const StateDescriptor kSupportWait;
extern const StateDescriptor kWithSupport;
size_t LargestState();
size_t LargestArgument();
}  // namespace TravelStates
