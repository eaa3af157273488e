#pragma once

// The states of the movement component's runner: standing idle, starting, moving along a
// path with a support object, stopping, the selected and clip actions, and the short
// transitions that signal the animation graph. Each state's hooks act on the component.

#include <cstdint>

#include "engine/animation/anim_action_player.h"
#include "engine/animation/motion_record.h"
#include "engine/tick/state_runner.h"
#include "engine/world/transform.h"

class CharacterComponent0;
struct AnimNode;
struct MovementRequest;
struct SupportObject;
class PathObject;

struct MoveStateParams {
    float blendTime = -1.0f;  // < 0: the selection's value
    uint32_t reserved = 0;
    uint8_t blendMode = 0;
};

// Base of the movement states: the hooks the component calls beside the runner's own.
class MovementState : public RunnerState {
public:
    CharacterComponent0* Component() const { return static_cast<CharacterComponent0*>(owner); }
    // The tick hook is RunnerState::Tick; the second per-frame step's hook:
    virtual void LateTick() {}
    virtual void TakeTurnRequest(const MovementRequest& /*request*/) {}
    virtual void TakeMoveRequest(const MovementRequest& /*request*/) {}
    // Without a reset of its own a state hands over to the stop state.
    virtual void ResetHook(const void* argument);
    virtual void MotionModeNotify(int32_t /*mode*/) {}
    // The direction the state regards as forward.
    virtual Vec4 ReferenceVector() const;
    virtual float SpeedValue() const { return 0.0f; }
    // The aim the item component is told each frame; no state of the movement aims.
    virtual float AimValue(int32_t /*index*/, bool /*noSetName*/) const { return 0.0f; }
    // A moving state's route path and how often its heading left the owner's path; null and
    // -1 in the others.
    virtual const PathObject* RoutePath() const { return nullptr; }
    virtual int32_t Divergence() const { return -1; }
    // Asked before the component turns a node's root motion: false keeps it as it is.
    virtual bool AllowsRootMotionSteering() const { return true; }
    // The point drawn toward the state's route target, by no more than the owner's reach; a
    // state without a route target gives the point back.
    virtual Vec4 ClampToRouteTarget(const Vec4& point) const { return point; }
    // Whether the node may be turned towards the steering heading: every node while the owner
    // moves freely; in a turn in place, or for a node that turns itself, the node hook decides.
    bool AcceptsNode(const AnimNode* node) const;
    virtual bool NodeHook(const AnimNode* /*node*/) const { return false; }
    // The flag hooks: the standing states keep a flag word, which the resume from the
    // animation reads; the other states keep none and answer false.
    virtual void SetFlagWord(bool /*on*/) {}
    virtual bool IsFlagWordSet() const { return false; }
};

namespace MovementStates {
extern const StateDescriptor kIdle;
extern const StateDescriptor kMotionModeChange;
extern const StateDescriptor kActionModeChange;
extern const StateDescriptor kMove;
extern const StateDescriptor kSelectedAction;
extern const StateDescriptor kClipAction;
extern const StateDescriptor kStop;
extern const StateDescriptor kStart;
extern const StateDescriptor kSignal;
// The largest state object and argument record the component's runner is given.
size_t LargestState();
size_t LargestArgument();
extern const MoveStateParams kDefaultMoveParams;

}  // namespace MovementStates
