/*
 * Runs the movement component's states, one current at a time, and the switches between them.
 * Entering the stop or idle state calls ResumeFromAnimation, which compares the animation graph
 * with the owner's transition record and then hands over to a start, goes idle or aborts. A start
 * runs until its clip may be left and leads into the move, which ties itself to a support object,
 * follows the owner's path and tests for arrival; clip, selected and signalled actions stand in
 * between and return to moving or standing. The states share the component's request, its
 * requested and active mode, its steering direction and its remaining distance. A state that takes
 * parameters copies them in Enter, and its later hooks work from that copy.
 */
#include "components/movement_states.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "character/class/pose_values.h"
#include "character/class/transition_settings.h"
#include "components/character_component0.h"
#include "components/character_reads.h"
#include "components/move_link.h"
#include "components/movement_actions.h"
#include "components/value_set_selection.h"
#include "engine/animation/animation.h"
#include "engine/animation/locomotion_data.h"
#include "engine/animation/target_params.h"
#include "engine/core/assert.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/support_object.h"
#include "engine/motion/motion_mode.h"
#include "engine/motion/motion_settings.h"
#include "engine/render/debug_draw_interface.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_request.h"

using namespace Movement;

namespace {

// The graph states the start and resume decisions compare with.
constexpr uint64_t kStopStates[] = {0x28874edbe610815, 0xf37546f30b2f312, 0xfc71d484cf33fc6,
                                    0x12f8fcf81616fc5b, 0x9392eb2c583b741e};
// A start that finds the graph in one of these goes idle. Three of the ids also stand in
// kStopStates; the last has the value of kClipNode, so a start gives way to a clip action's node
// as well.
constexpr uint64_t kStartBlockingStates[] = {0x28874edbe610815, 0xfc71d484cf33fc6, 0x9392eb2c583b741e,
                                             0xe395bb8c9e95ca2e};
// A support object with this report kind counts as ended for SupportAlive, even while the engine
// still finds it.
constexpr uint32_t kSupportEndedReport = 5;
// What the route-target clamp holds back of the owner's reach.
constexpr float kReachBias = 0.25f;
// The engine's empty id: asks the owner for the motion controller carrying it now.
constexpr uint64_t kEmptyControllerId = 0;
// The weight a start's selection request carries.
constexpr float kSelectionWeight = 1.0f;
// The in-place actions: the controller slot they hold, their graph nodes, the signal and the
// message of a selected action, and the flag bits of its result.
constexpr int32_t kActionSlot = 4;
constexpr uint64_t kActionSlotController = 0x8871e1d46b886b68;
constexpr uint64_t kSelectedIdleNode = 0x97313f45efefecfa;
constexpr uint64_t kSelectedLeaveNode = 0xfa3bc7658af9ad1e;
constexpr uint64_t kSelectedActionSignal = 0x87d6754c609103e5;
constexpr uint64_t kSelectedActionMessage = 0xe0322e213426a76d;
constexpr uint64_t kClipNode = 0xe395bb8c9e95ca2e;
constexpr uint64_t kMirroredClipNode = 0xbfa1be14c9f61681;
// Makes a selected action play with 0 instead of 3 as its last argument, unless kFlagIdleAfter is
// set too.
constexpr uint32_t kFlagMode0 = 1;
// Picks the idle node at entry, sends the owner to idle when the action ends and makes the state's
// NodeHook refuse nodes.
constexpr uint32_t kFlagIdleAfter = 8;
// Lets the owner be steered during the whole action; without it steering waits for the leave node.
constexpr uint32_t kFlagSteer = 16;
// A node the standing states may turn in place, unless the owner holds the posture of the mask.
constexpr uint8_t kSelfTurningNodeFlag = 0x2;
constexpr uint32_t kStandingTurnNodeFlag = 0x80000000u;
constexpr uint32_t kStandingTurnPostureMask = 128;
// The size of the marker drawn at an owner whose standing direction is overridden.
constexpr float kOverrideMarkerSize = 0.25f;

template <size_t N>
bool IsOneOf(uint64_t id, const uint64_t (&ids)[N]) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Turns kForward by the rotation alone: the transform has its position at the origin.
Vec4 RotateForward(const Quat& q) {
    const Transform t{{0.0f, 0.0f, 0.0f, 1.0f}, q};
    return Transform::Rotate(&t, kForward);
}

uint64_t GraphBState(const CharacterComponent0* c) {
    return AnimationComponent::GetGraphBStateId(Entity::GetAnimationComponent(c->entity));
}

// A state's parameter block as its record; a missing block and a short one each stop the
// program with their own report.
template <typename T>
const T& ReadParameters(const MovementState* state, const void* argument) {
    // The null test comes first because the size says nothing about a missing block. A block
    // longer than the record passes; only the record's own bytes are read.
    if (argument == nullptr)
        AssertFail("argument != nullptr", "a movement state was entered without its parameter block");
    if (state->Component()->runner.enteredArgumentSize < sizeof(T))
        AssertFail("enteredArgumentSize >= sizeof(T)",
                   "a movement state's parameter block is shorter than its record");
    return *static_cast<const T*>(argument);
}

// The tick both standing states share.
void StandingTick(CharacterComponent0* c) {
    // A standing owner has no explicit mode. Clearing it here, and again after ResolveMode below,
    // keeps a resolved mode from bringing the flag back.
    c->activeMode.isExplicit = 0;
    // A negative remaining distance means that there is none: the arrival tests of the other
    // states skip it or read it as far away, so a distance left from an earlier move can't end the
    // next one early.
    if (c->remainingDistance >= 0.0f) c->remainingDistance = -1.0f;
    const int32_t kind = c->currentRequest.kind;
    const bool near = CharacterComponent0::IsNearPathEnd(c, 0.0f);
    // True when no distance is left to cover. A turn has it true from the start; a move has it
    // true only at the path's end.
    const bool flag = kind != MovementRequest::kMove || near;
    const bool aligned = CharacterComponent0::IsFacingAligned(c, kStartTolerance);
    // A move that had only been orienting and isn't at its end yet is released to travel.
    // endApproached makes this happen once for a request, until the flag is cleared at the end
    // below.
    if (c->orientOnly != 0 && c->IsRunning() && kind == MovementRequest::kMove && c->endApproached == 0 &&
        !flag) {
        c->endApproached = 1;
        c->orientOnly = 0;
    }
    // Still having to turn or to travel needs a usable mode, so an unset request falls back to
    // mode 1 before it is resolved. An owner that is aligned and at its end keeps the mode it has.
    if (!aligned || !flag) {
        if (c->requestedMode.mode == LocomotionModeSelector::kNone) c->requestedMode.mode = 1;
        c->activeMode = CharacterComponent0::ResolveMode(c, c->requestedMode);
        c->activeMode.isExplicit = 0;
    }
    CharacterComponent0::UpdateMotionMode(c);
    // Until the path is ready neither success nor failure can be told, so the request stays open
    // for a later tick.
    if (kind == MovementRequest::kMove && !PathFollowState::IsReady(&c->path)) return;
    // Inside a state's hooks the current state is always set: what the test asks is
    // whether a switch is pending.
    if (!c->IsRunning() || c->runner.HasPendingSwitch()) return;
    // At the end the request succeeds only once the facing fits too; otherwise it stays running
    // while the owner turns.
    if (flag) {
        c->endApproached = 0;
        if (aligned) CharacterComponent0::FinishRequest(c, CharacterComponent0::kStatusSucceeded);
        return;
    }
    // Reached with a ready path, distance still to go and no switch pending: nothing is about to
    // move the owner, so the request fails instead of staying open without end. A move 5 units
    // short of its end arrives here, a turn never does.
    CharacterComponent0::FinishRequest(c, CharacterComponent0::kStatusFailed);
}

// The direction the debugging tools set for the owner, marked where it stands; false for none.
bool DirectionOverride(const CharacterComponent0* c, Vec4* out) {
    // On each false return *out is left untouched, so callers may read it only after a true. A
    // true also draws the marker as a side effect, once for each call.
    const Character* owner = c->Owner();
    if (owner == nullptr) return false;
    DirectionOverrideRecord record;
    DirectionOverrideOf(owner, &record);
    if (record.valid == 0) return false;
    DebugDrawParams params;
    DebugDraw::InitParams(&params);
    DebugDrawInterface::Get()->DrawMarker(params, c->OwnerPosition(), kOverrideMarkerSize);
    *out = record.direction;
    return true;
}

// The reference vector of the standing states.
Vec4 StandingReference(const CharacterComponent0* c) {
    Vec4 overridden;
    // The override beats all the other rules. After it come the target facing, the owner's own
    // forward and last the steering direction.
    if (DirectionOverride(c, &overridden)) return overridden;
    // A path that isn't ready counts as ended, so a turn without a path can reach the target
    // facing below.
    const bool endDone =
        CharacterComponent0::IsNearPathEnd(c, c->OwnerRadius()) || !PathFollowState::IsReady(&c->path);
    // Only an end mode of 0 or a turn request makes the owner look to the target facing; other
    // moves fall through to the rules below.
    if (endDone && (c->endMode == 0 || c->currentRequest.kind == MovementRequest::kTurn))
        return RotateForward(c->targetFacing);
    if (c->activeMode.isExplicit == 0 || c->activeMode.alternative != 0) return c->OwnerForward();
    return c->steerDirection;
}

// The reference vector of the moving states.
Vec4 MovingReference(const CharacterComponent0* c) {
    // A move that is waiting to be taken already turns the owner its way, unless the component is
    // only orienting.
    const bool movePending = c->pendingRequest.kind == MovementRequest::kMove && c->orientOnly == 0;
    if ((c->IsSteering() || movePending) && !c->PassesEnd()) return c->steerDirection;
    // The target facing serves once steering no longer applies, with a ready path or for an
    // orient-only request that sets its first flag; the rest keep the owner's present forward.
    if (PathFollowState::IsReady(&c->path) || (c->orientOnly != 0 && c->currentRequest.flags[0] != 0))
        return RotateForward(c->targetFacing);
    return c->OwnerForward();
}

// A turn taken while standing starts from where the owner faces now, in the action mode its
// item calls for unless the component keeps its mode.
void FaceForward(CharacterComponent0* c) {
    // kForward stands in when the owner's forward can't be normalised, so the steering direction
    // never ends up without a length.
    c->steerDirection = NormalizeOr(c->OwnerForward(), kForward);
    if (!c->KeepsMode()) c->ApplyActionMode(c->ChooseActionMode(true));
}

// The rate the action's clip plays at: its node's in the owner's graph, kUnit without one.
float ClipRate(const AnimActionPlayer& player) {
    const AnimState* node = AnimActionPlayer::GetActiveNode(&player);
    // Both a missing node and a node without a clip key give kUnit, so callers can multiply by the
    // result without a test of their own.
    if (node == nullptr || node->clipKey == 0) return kUnit;
    const AnimGraph::ClipNode* clip =
        AnimGraph::FindClipNode(AnimationComponent::GetGraph(player.animation), node->clipKey);
    return clip != nullptr ? clip->rate : kUnit;
}

// The action's node has no more than kSmallSpan left to play at its clip's rate.
bool ActionEnding(const AnimActionPlayer& player) {
    const AnimState* node = AnimActionPlayer::GetActiveNode(&player);
    // Without an active node nothing is ending, so the answer is false and NodeHook refuses the
    // node it was asked about.
    if (node == nullptr) return false;
    // The clamp keeps a normalised time past the end from giving a negative rest; such a node
    // counts as having nothing left.
    return std::clamp(kUnit - node->normalisedTime, 0.0f, kUnit) * ClipRate(player) <= kSmallSpan;
}

// What idle and stop have in common: both tick through StandingTick and take requests the same
// way, and differ only in what they do on entry.
class StandingState : public MovementState {
public:
    void TakeTurnRequest(const MovementRequest& /*request*/) override { FaceForward(Component()); }
    // The clip of the active mode decides whether the move begins at once or the owner goes idle.
    void TakeMoveRequest(const MovementRequest& /*request*/) override {
        CharacterComponent0::EnterMoveOrIdle(Component());
    }
    bool NodeHook(const AnimNode* node) const override {
        const Character* owner = Component()->Owner();
        // Without an owner the posture counts as not held, so the node's flag alone decides.
        const bool posture = owner != nullptr && IsCharacterInPosture(owner, kStandingTurnPostureMask);
        return (node->flags & kStandingTurnNodeFlag) != 0 && !posture;
    }
    bool Tick() override {
        StandingTick(Component());
        return true;
    }
    Vec4 ReferenceVector() const override { return StandingReference(Component()); }
    bool IsIdle() const override { return Component()->requestStatus != CharacterComponent0::kStatusRunning; }
    // The word is stored as 0 or 1. ResumeFromAnimation reads it to decide whether the graph is
    // asked for the mode-change state.
    void SetFlagWord(bool on) override { flagWord = on ? 1u : 0u; }
    bool IsFlagWordSet() const override { return flagWord != 0; }
    // A new motion mode from outside: a standing owner changes to the mode its standing calls
    // for at once, keeping its action mode when the component keeps its mode.
    void MotionModeNotify(int32_t /*mode*/) override {
        CharacterComponent0* c = Component();
        const int32_t current = Entity::GetMotionMode(c->entity);
        const int32_t chosen = CharacterComponent0::ChooseMotionMode(c);
        // Nothing is done when the mode already fits, so a notice that repeats the present mode
        // causes no further change.
        if (current != chosen) CharacterComponent0::TryChangeMotionMode(c, current, chosen, c->KeepsMode());
    }

    uint32_t flagWord = 0;
};

// Enters without refreshing the set entries. ResumeFromAnimation recognises this state and won't
// enter it again, which ends the chain of switches here.
class IdleState : public StandingState {
public:
    void Enter(const void* /*argument*/) override {
        CharacterComponent0::ResumeFromAnimation(Component(), false);
    }
};

// Refreshes the locomotion set entries on entry before it decides. Since it isn't the idle state,
// its decision may still lead on to idle, whose own entry then runs the decision once more.
class StopState : public StandingState {
public:
    void Enter(const void* /*argument*/) override {
        CharacterComponent0::ResumeFromAnimation(Component(), true);
    }
};

// Gives controller slot 4 of both banks the in-place action's controller, when the owner
// takes it.
void HoldActionSlot(CharacterComponent0* c) {
    // Does nothing without an owner. Enter of both in-place action states calls this and their
    // Exit calls ReleaseActionSlot, so a new action state needs the same pair or the slot stays
    // taken.
    Character* owner = c->Owner();
    if (owner == nullptr) return;
    ControllerRequest request;
    request.type = kActionSlotController;
    ActivateControllerSlot(owner, kActionSlot, request, kLowUnit);
}

// Resets the slot whether or not HoldActionSlot managed to fill it.
void ReleaseActionSlot(CharacterComponent0* c) {
    if (Character* owner = c->Owner()) ResetControllerSlotOf(owner, kActionSlot);
}

// An action a selection-set evaluation chose, played at the rate that fits the support
// object's travel into the action's duration.
class SelectedActionState : public MovementState {
public:
    void Enter(const void* argument) override {
        CharacterComponent0* c = Component();
        // The result is copied because Tick, LateTick, Exit's callers and NodeHook read its flags
        // and times long after entry.
        result = ReadParameters<SelectionResult>(this, argument);
        playRate = kUnit;
        const SupportObject* support = SupportObject::FindChildOfType(c->entity, kSupportKind);
        const float length = support != nullptr ? support->length : 0.0f;
        // The rate stays at kUnit without a support length or with a duration too small to divide
        // by. A length of 3 over a duration of 2 gives 1.5 before the clamp to the allowed rates.
        if (length > 0.0f && result.duration > kMinDistance)
            playRate = std::clamp(length / result.duration, kRateMinRun, kRateMax);
        AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
        // A playback that exists gets the factor at once, for the time before the first LateTick.
        // LateTick sets the rate anew from the pose scalar, so the factor doesn't build up.
        if (AnimPlayback* playback = AnimationComponent::GetPlayback(animation)) playback->rate *= playRate;
        Entity::PrepareAnimation(c->entity, result.animationSet, result.setFlag);
        HoldActionSlot(c);
        const bool flag1 = (result.flags & kFlagMode0) != 0;
        const bool flag8 = (result.flags & kFlagIdleAfter) != 0;
        TargetParams params;
        TargetParams::Init(&params);
        TargetParams::SetTarget(&params, &result.placement);
        // A negative blend leaves the value TargetParams::Init has set.
        if (result.blend >= 0.0f) params.blendIn = result.blend;
        // The flags pick node and last argument together: 1 alone gives the action node with 0, 8
        // or 9 the idle node with 3, and neither flag the action node with 3.
        AnimActionPlayer::Play(&player, animation, flag8 ? kSelectedIdleNode : kSelectedActionNode, &params,
                               flag1 && !flag8 ? 0 : 3);
        TypedValue answer;
        SendNamedMessage(&answer, EntityHandle{}, kSelectedActionMessage, c->entity->GetHandle(),
                         TypedValue::MakeKey(result.animationSet));
    }

    bool Tick() override {
        CharacterComponent0* c = Component();
        AnimActionPlayer::Update(&player);
        if (const AnimState* node = AnimActionPlayer::GetActiveNode(&player)) {
            // The test holds for as long as the node stays active past signalTime, so the signal
            // is sent on each such tick and not just once.
            if (node->nameHash == kSelectedActionNode && node->normalisedTime > result.signalTime)
                AnimActionPlayer::Signal(&player, kSelectedActionSignal, 0, nullptr);
            // The leave node hands over to the move before it has played out; returning here keeps
            // the end handling below from asking for a second switch.
            if (node->nameHash == kSelectedLeaveNode && node->normalisedTime > result.leaveTime) {
                EnterWithResultMove(c);
                return true;
            }
        }
        // A remaining distance from 0 up to but not including kUnit ends the action even while it
        // plays; a negative one means no distance and doesn't.
        const bool arriving = c->remainingDistance >= 0.0f && c->remainingDistance < kUnit;
        if (AnimActionPlayer::IsPlaying(&player) && !arriving) return true;
        AnimActionPlayer::Stop(&player);
        // The end has three ways out: idle when the flag asks for it, the move when the requested
        // mode has a clip, else an abort that still carries the result's blend.
        if ((result.flags & kFlagIdleAfter) != 0) {
            c->activeMode.isExplicit = 0;
            CharacterComponent0::EnterIdle(c);
        } else if (CharacterComponent0::GetLocomotionClip(c, c->requestedMode) != 0) {
            EnterWithResultMove(c);
        } else {
            const MoveStateParams params = MoveParams();
            c->Abort(&params);
        }
        return true;
    }

    void LateTick() override {
        CharacterComponent0* c = Component();
        AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
        // The pose scalar falls back to kUnit when it can't be read, whatever the call left in the
        // variable, so playRate alone then sets the speed.
        float pose = kUnit;
        if (!GetEntityPoseScalar(c->entity, &pose)) pose = kUnit;
        if (AnimPlayback* playback = AnimationComponent::GetPlayback(animation))
            playback->rate = pose * playRate;
        const AnimState* node = AnimActionPlayer::GetActiveNode(&player);
        const bool steering =
            (node != nullptr && node->nameHash == kSelectedLeaveNode) || (result.flags & kFlagSteer) != 0;
        // While the animation leads, the steering direction follows the actual motion, so that the
        // state after this one starts from the way the owner really goes. The desired direction
        // stands in at rest, and kForward when that has no length either.
        if (!steering) {
            c->steerDirection =
                NormalizeOr(NormalizeOr(Horizontal(c->OwnerVelocity()), c->desiredDirection), kForward);
            return;
        }
        Vec4 direction = c->desiredDirection;
        if (const PathObject* path = PathFollowState::GetReadyPath(&c->path)) {
            // A ready path has at least two points, so index 1 exists. With three or more the
            // steering aims one point further: points 0, 1 and 2 give point 2, points 0 and 1 give
            // point 1.
            const Vec4 ahead = path->points[path->count > 2 ? 2 : 1];
            direction = NormalizeOr(Horizontal(ahead - c->OwnerPosition()), c->desiredDirection);
        }
        CharacterComponent0::SteerTowards(c, direction, false);
    }

    void Exit() override { ReleaseActionSlot(Component()); }
    bool NodeHook(const AnimNode* /*node*/) const override { return (result.flags & kFlagIdleAfter) == 0; }

    // Carries the result's blend into the move, both for the normal switch and for the abort.
    MoveStateParams MoveParams() const {
        MoveStateParams params;
        params.blendTime = result.moveBlendTime;
        params.blendMode = result.moveBlendMode;
        return params;
    }
    void EnterWithResultMove(CharacterComponent0* c) const {
        const MoveStateParams params = MoveParams();
        // Passes the address of a local, with its size; MoveState::Enter checks that size through
        // ReadParameters.
        StateRunner::SwitchTo(&c->runner, &MovementStates::kMove, &params, sizeof(params));
    }

    AnimActionPlayer player;
    // The copy of the entry parameters; its flags steer the state until the exit.
    SelectionResult result;
    float playRate = kUnit;
};

// A named clip played in place of walking; the state returns to walking or standing once it
// has played out.
class ClipActionState : public MovementState {
public:
    void Enter(const void* argument) override {
        CharacterComponent0* c = Component();
        // Copied, not referenced: Exit reads and clears placementSet later on.
        params = ReadParameters<ClipActionParams>(this, argument);
        Entity::PrepareAnimation(c->entity, params.clip, params.setFlag);
        TargetParams target;
        TargetParams::Init(&target);
        // Zero is a valid blend time and is kept; only a negative one takes the default. A blend
        // mode of 0 in turn means unset and becomes 2.
        target.blendIn = params.blendTime >= 0.0f ? params.blendTime : kDefaultClipBlend;
        target.mode() = params.blendMode != 0 ? params.blendMode : 2;
        // The mirrored clip has its own node and needs 5 instead of 1 as the last argument, so
        // both choices must change together.
        AnimActionPlayer::Play(&player, Entity::GetAnimationComponent(c->entity),
                               params.mirrored != 0 ? kMirroredClipNode : kClipNode, &target,
                               params.mirrored != 0 ? 5 : 1);
        HoldActionSlot(c);
    }
    bool Tick() override {
        AnimActionPlayer::Update(&player);
        // The active mode decides what follows: the move when it has a clip, else idle.
        if (!AnimActionPlayer::IsPlaying(&player)) CharacterComponent0::EnterMoveOrIdle(Component());
        return true;
    }
    float SpeedValue() const override { return ClipRate(player); }
    bool NodeHook(const AnimNode* /*node*/) const override { return ActionEnding(player); }
    void Exit() override {
        CharacterComponent0* c = Component();
        ReleaseActionSlot(c);
        // Clearing placementSet before counting makes a placement count as released once, even if
        // Exit ran twice on the same parameters.
        if (params.placementSet != 0) {
            params.placementSet = 0;
            ++placementReleases;
        }
    }

    AnimActionPlayer player;
    ClipActionParams params;
    // Goes up by one when an exit gives up a set placement; clips without one leave it alone.
    uint32_t placementReleases = 0;
};

// Signals a graph state and goes back when the action it started ends.
class TransitionState : public MovementState {
public:
    void Enter(const void* argument) override {
        // The parameter block is a single graph state id, which is what tells the descriptors that
        // share this class apart in effect.
        const uint64_t state = ReadParameters<uint64_t>(this, argument);
        AnimActionPlayer::Signal(&player, Entity::GetAnimationComponent(Component()->entity), state, 1, 0,
                                 kLowUnit, 0);
        previous = Component()->runner.GetCurrentDescriptor();
    }
    bool Tick() override {
        CharacterComponent0* c = Component();
        AnimActionPlayer::Update(&player);
        if (AnimActionPlayer::IsPlaying(&player)) return true;
        // Going on to the move takes both a running move request and a clip for the active mode;
        // with either missing the owner goes idle.
        if (c->IsMoving() && CharacterComponent0::GetLocomotionClip(c, c->activeMode) != 0) {
            CharacterComponent0::EnterMoveDefault(c);
        } else {
            CharacterComponent0::EnterIdle(c);
        }
        return true;
    }
    // Leaving early, through a switch from outside, ends the action too, so it doesn't play on
    // under the next state.
    void Exit() override { AnimActionPlayer::Abort(&player); }
    Vec4 ReferenceVector() const override { return StandingReference(Component()); }
    float SpeedValue() const override { return ClipRate(player); }
    bool NodeHook(const AnimNode* /*node*/) const override { return ActionEnding(player); }
    // A new motion mode from outside: a graph with the mode-change state takes the action mode
    // chosen now, and that state while it is not busy. The component's own change is no notice.
    void MotionModeNotify(int32_t /*mode*/) override {
        CharacterComponent0* c = Component();
        // ResumeFromAnimation sets suppressModeEcho around its own change of the motion mode;
        // without this test that change would come back here and ask for another transition.
        if (c->suppressModeEcho != 0) return;
        AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(c->entity));
        if (!AnimGraph::HasState(graph, kModeChangeStateA)) return;
        c->ApplyActionMode(c->ChooseActionMode(true));
        // The action mode is applied even if the graph is busy; only the request for the state is
        // left out then.
        if (!AnimGraph::IsBusy(graph)) AnimGraph::RequestStateB(graph, kModeChangeStateA, nullptr);
    }

    AnimActionPlayer player;
    const StateDescriptor* previous = nullptr;
};

// Plays the owner's transition into motion and watches when it may be left. The record says which
// clip node, which mode and which times apply; MayEnd makes the decision.
class StartState : public MovementState {
public:
    void Enter(const void* argument) override {
        CharacterComponent0* c = Component();
        record = ReadParameters<MotionRecord>(this, argument);
        flag = 0;
        const Vec4 v = Horizontal(c->OwnerVelocity());
        // Above kUnit of horizontal speed the owner's motion gives the heading, below it the
        // facing, since the direction of a very small velocity means little.
        const Vec4 s =
            std::sqrt(Dot3(v, v)) > kUnit ? NormalizeOr(v, c->desiredDirection) : c->OwnerForward();
        c->steerDirection = NormalizeOr(s, kForward);
        // Without a ready path there is no goal to turn to, so desired and steering direction are
        // made equal and the angle test in MayEnd measures nothing.
        if (!PathFollowState::IsReady(&c->path)) c->desiredDirection = c->steerDirection;
        c->activeMode = LocomotionModeSelector{};
        // A record mode of 1 is resolved and becomes explicit. One outside 0 to 2 leaves the
        // cleared selector, which is mode none and not explicit.
        if (record.mode >= 0 && record.mode <= 2) {
            c->activeMode.mode = c->ResolveModeValue(record.mode, 0);
            c->activeMode.isExplicit = 1;
        }
        // Without a move request the requested mode takes over the record's, so the two explicit
        // flags agree and their difference can't end the start in MayEnd.
        if (!c->IsMoving()) c->requestedMode = c->activeMode;
        // The record may have gone stale before this entry; the switch to idle is asked for last,
        // after the fields above are set.
        if (!Entity::IsTransitionValid(record, c->entity)) CharacterComponent0::EnterIdle(c);
    }

    bool Tick() override {
        CharacterComponent0* c = Component();
        const AnimState* node =
            AnimGraph::GetActiveState(AnimationComponent::GetGraph(Entity::GetAnimationComponent(c->entity)));
        if (node == nullptr) {
            CharacterComponent0::EnterIdle(c);
            return true;
        }
        // A turn asked for during the start is done once the owner faces its way, unless the
        // record's node still places the owner itself.
        if (c->IsTurning() && c->activeMode.isExplicit == 0 && c->requestedMode.isExplicit == 0 &&
            CharacterComponent0::IsFacingAligned(c, kStartTolerance) && !RecordNodeHasFlag8(c)) {
            c->Abort(nullptr);
            CharacterComponent0::FinishRequest(c, CharacterComponent0::kStatusSucceeded);
        }
        const Vec4 velocity = Horizontal(c->OwnerVelocity());
        const bool fast = std::sqrt(Dot3(velocity, velocity)) > kUnit;
        // A negative endTime never sets the flag. With an endTime of 0.4 it is set at a normalised
        // time of 0.5, provided the owner is fast, and it falls back to 0 when the owner slows
        // down.
        flag = record.endTime >= 0.0f && record.endTime <= node->normalisedTime && fast ? 1 : 0;
        if (PathFollowState::IsReady(&c->path)) CharacterComponent0::DirectionAlongPath(c);
        // With the flag set the component steers towards the desired direction; before that the
        // steering direction only follows what the animation does with the owner.
        if (flag != 0) {
            CharacterComponent0::SteerTowards(c, c->desiredDirection, false);
        } else {
            c->steerDirection = fast ? NormalizeOr(velocity, c->desiredDirection) : c->OwnerForward();
        }
        // The validity and the blocking states are tested before MayEnd, so a transition that was
        // broken off goes to idle and not into the move. Clearing the explicit flag first leaves
        // idle without a mode held over from the record.
        if (!Entity::IsTransitionValid(record, c->entity)) {
            c->activeMode.isExplicit = 0;
            CharacterComponent0::EnterIdle(c);
            return true;
        }
        if (IsOneOf(node->nameHash, kStartBlockingStates)) {
            c->activeMode.isExplicit = 0;
            CharacterComponent0::EnterIdle(c);
            return true;
        }
        // While the start has to go on, a selected action is the one thing that may replace it.
        if (!MayEnd(node)) {
            TrySelectedAction(c);
            return true;
        }
        // From here the requested mode counts and no longer the record's; the clip lookup below
        // uses the resolved result.
        c->activeMode = CharacterComponent0::ResolveMode(c, c->requestedMode);
        // A record with an override ends the start on the first tick that reaches MayEnd, unless
        // the node's flags hold it, so the override is set here right before the move. Its seconds
        // are converted to clock units.
        if (record.clipOverride != 0) {
            CharacterComponent0::SetClipOverride(
                c, record.clipOverride,
                static_cast<int64_t>(record.overrideSeconds * static_cast<float>(kSecondsToClock)),
                record.overrideDistance);
        }
        if (CharacterComponent0::GetLocomotionClip(c, c->activeMode) != 0) {
            CharacterComponent0::EnterMoveDefault(c);
        } else {
            c->Abort(nullptr);
        }
        return true;
    }

    Vec4 ReferenceVector() const override { return MovingReference(Component()); }

    // A start that may not end yet hands over to an action its value set selects, while the
    // component steers and no other switch is asked for.
    static void TrySelectedAction(CharacterComponent0* c) {
        SelectionRequest request;  // both keys the any-key, priority 3, index -1
        request.values[0] = kSelectionWeight;
        // FillRequest comes first, as it completes the request the selection below is made with.
        // Passing the end, not steering or a pending switch each leave the start as it is.
        if (!c->FillRequest(&request) || c->PassesEnd() || !c->IsSteering() || c->runner.HasPendingSwitch())
            return;
        SelectionChoice choice;
        if (!SelectFromValueSet(c->values, request, &choice)) return;
        SelectionResult result;
        result.selectedAction = choice.action;
        result.flags = choice.flags;
        // The choice is kept in the component as well as handed to the new state.
        c->selection = result;
        CharacterComponent0::EnterSelectedAction(c, c->selection);
    }

    // The second graph's flags for the record's node; 0 when the record names none.
    uint32_t RecordNodeFlags(const CharacterComponent0* c) const {
        // A node id of 0 means that no node is named, so the flag tests fail without asking the
        // graph.
        if (record.nodeId == 0) return 0;
        return AnimGraph::NodeFlags(AnimationComponent::GetGraphB(Entity::GetAnimationComponent(c->entity)),
                                    record.nodeId);
    }
    bool RecordNodeHasFlag8(const CharacterComponent0* c) const { return (RecordNodeFlags(c) & 8) != 0; }

    // The node plays against the owner's support object of the moving kind.
    static bool NodeHoldsSupport(const CharacterComponent0* c, const AnimState* node) {
        const Character* owner = c->Owner();
        // A negative object index means the node has no object; it is sorted out before the
        // lookup.
        if (owner == nullptr || node->objectIndex < 0) return false;
        const SupportObject* object = RegisteredObjectOf(owner, node->objectIndex);
        return object != nullptr && object->kind == kSupportKind;
    }

    // The blend the move would start with: the requested mode's clip record's, else the default.
    static float StartBlend(const CharacterComponent0* c) {
        const int32_t mode = c->requestedMode.mode;
        // Mode 3, none, has no set entry, so the index is checked before the array is read.
        const LocomotionSetEntry* entry = mode >= 0 && mode < 3 ? c->setEntries[mode] : nullptr;
        return entry != nullptr && entry->clipBlend >= 0.0f ? entry->clipBlend : kDefaultBlend;
    }

    bool MayEnd(const AnimState* node) const {
        const CharacterComponent0* c = Component();
        // A flag word of exactly 8 keeps the start going. The test stands first, so not even a
        // passed leaveTime ends it.
        if (RecordNodeFlags(c) == 8) return false;
        if (node->normalisedTime >= record.leaveTime || record.clipOverride != 0) return true;
        if (NodeHoldsSupport(c, node)) return true;
        // Only before steering sets in: the animation can't bend its course yet, so a goal too far
        // off its heading ends the start early and lets the move take the turn.
        if (flag == 0 && c->activeMode.isExplicit != 0) {
            // Rounding can push the dot product of two unit vectors a little past 1, where acos
            // has no value; the clamp prevents that.
            const float cosine = std::clamp(Dot3(c->desiredDirection, c->steerDirection), kLowUnit, kUnit);
            if (std::acos(cosine) * kAngleScale > kStartMaxAngle) return true;
        }
        // A differing explicit flag means that what is asked for has changed since the record was
        // taken, for instance a moving start whose request now wants to stand.
        if (c->activeMode.isExplicit != c->requestedMode.isExplicit) return true;
        if (c->activeMode.mode < 3) {
            const float threshold =
                flag != 0 && c->currentRequest.modeFlag == 1 ? kHalfUnit : kStartMinDistance;
            // Close to the goal the start gives way to the move, whose arrival test can stop the
            // owner. A negative distance means none and doesn't count as close.
            if (c->remainingDistance >= 0.0f && c->remainingDistance < threshold) return true;
        }
        // A node without a clip of its own has nothing left to blend out of.
        if (node->clipDuration <= kMinDistance) return true;
        // The start ends when the rest of the clip fits into the blend of the move. With kUnit at
        // 1, a time of 0.75 in a clip of 1.2 leaves 0.3, so a blend of 0.3 or more ends it now.
        const float remaining = std::max(kUnit - node->normalisedTime, 0.0f) * node->clipDuration;
        return remaining <= StartBlend(c);
    }

    MotionRecord record;
    // 1 while the start steers the owner itself, 0 while the animation leads; Tick sets it anew
    // each time before MayEnd reads it.
    uint8_t flag = 0;
};

// Carries the actual travel: Enter finds or spawns the support object, Tick keeps mode, path and
// steering up to date, and LateTick decides on arrival. The hooks hold back while active is 0 or
// the object is gone.
class MoveState : public MovementState {
public:
    void Enter(const void* argument) override {
        CharacterComponent0* c = Component();
        const MoveStateParams params = ReadParameters<MoveStateParams>(this, argument);
        Character* owner = c->Owner();
        // A motion controller is demanded only where there is an owner; an entity without one
        // passes this test.
        const bool controlled = owner == nullptr || MotionControllerOf(owner, kEmptyControllerId) != nullptr;
        if (!controlled || CharacterComponent0::GetLocomotionClip(c, c->requestedMode) == 0) {
            CharacterComponent0::EnterIdle(c);
            return;
        }
        // The move's support object is the one that follows the owner's motion.
        SupportObject* object = owner != nullptr
                                    ? SupportObject::FindInTravel(TravelContextOf(owner), kSupportKind)
                                    : SupportObject::FindChildOfType(c->entity, kSupportKind);
        if (object != nullptr) {
            // An object already there is reused only if it is alive and fits the requested mode's
            // clip. Otherwise it is released and cleared, so that the block below spawns a new
            // one.
            if (SupportObject::IsAlive(object) &&
                SupportObject::Test(object, CharacterComponent0::GetLocomotionClip(c, c->requestedMode))) {
                SupportObject::AttachComponent(object, kMoveLinkType);
            } else {
                SupportObject::Release(object);
                object = nullptr;
            }
        }
        if (object == nullptr) {
            SupportObject::SpawnRecord spawn;
            SupportObject::InitSpawn(&spawn, kSupportKind, c->entity);
            spawn.componentType = kMoveLinkType;
            spawn.routeMember = &c->routeUsable;
            spawn.timeA = kLowUnit;
            spawn.timeB = c->activeMode.isExplicit != 0 ? kLowUnit : kSmallSpan;
            spawn.blendMode = 2;
            // Out of a special state of the second graph the owner's own transition blends in.
            const Character* owner = c->Owner();
            const TransitionSettings* settings = AnimState::IsSpecial(GraphBState(c)) && owner != nullptr
                                                     ? TransitionSettingsOf(owner)
                                                     : nullptr;
            if (settings != nullptr) {
                spawn.timeA = settings->blendIn;
                spawn.blendMode = settings->mode;
            }
            // The caller's blend has the last word over the owner's transition settings, which in
            // turn replace the defaults. With settings of 0.3, a parameter of 0.2 gives 0.2 and
            // one below 0 leaves 0.3. Blend mode 0 counts as not given.
            if (params.blendTime >= 0.0f) spawn.timeA = params.blendTime;
            if (params.blendMode != 0) spawn.blendMode = params.blendMode;
            if (SupportObject::Spawn(&spawn, kSupportKind, c->entity, &object) ==
                SupportObject::kSpawnDeferred) {
                c->Abort(nullptr);
                return;
            }
        }
        support = object;
        // Without an object there is nothing to move with; active at 0 makes Tick and LateTick
        // return at once until the abort takes effect.
        if (object == nullptr) {
            c->Abort(nullptr);
            active = 0;
            return;
        }
        c->steerDirection = NormalizeOr(c->desiredDirection, kForward);
        active = 1;
        // Starts from the request counter. SyncRoutePath below may replace it with -1 at once, and
        // otherwise counts up from here.
        divergence = static_cast<int32_t>(c->requestCounter);
        CharacterComponent0::SelectModeAnimationSet(c, c->activeMode.mode);
        SyncRoutePath();
        // The move link starts its travel from where the owner stands now, not yet started.
        if (auto* link = dynamic_cast<MoveLink*>(SupportObject::GetLink(object))) {
            PoolHandle::FromObject(&routeTarget, &object->pooled);
            link->startFlag = 0;
            link->storedPosition = c->OwnerPosition();
        }
    }

    bool Tick() override {
        CharacterComponent0* c = Component();
        if (active == 0) return true;
        // Losing the support object in the middle of a move fails the request before the abort.
        if (!SupportAlive()) {
            CharacterComponent0::FinishRequest(c, CharacterComponent0::kStatusFailed);
            c->Abort(nullptr);
            return true;
        }
        // With a switch pending the mode and path are left alone, so the next state finds them as
        // they were when the switch was asked for.
        if (c->runner.HasPendingSwitch()) return true;
        const LocomotionModeSelector resolved = CharacterComponent0::ResolveMode(c, c->requestedMode);
        // Only mode and alternative are compared and taken over. The explicit flag belongs to
        // LateTick, which sets it from the arrival test.
        if (resolved.mode != c->activeMode.mode || resolved.alternative != c->activeMode.alternative) {
            c->activeMode.mode = resolved.mode;
            c->activeMode.alternative = resolved.alternative;
            CharacterComponent0::SelectModeAnimationSet(c, c->activeMode.mode);
        }
        SyncRoutePath();
        CharacterComponent0::UpdateStrideMatch(c);
        if (c->IsMoving()) {
            if (CharacterComponent0::TwoPointEndReached(c))
                CharacterComponent0::FinishRequest(c, CharacterComponent0::kStatusSucceeded);
            // Steering is set after the path was followed, because SyncRoutePath may have just
            // changed the desired direction.
            c->steerDirection = NormalizeOr(c->desiredDirection, kForward);
        }
        CharacterComponent0::UpdateMotionMode(c);
        return true;
    }

    // The speed the arrival's step test allows: the mode's speed scale by the move link's
    // progress, which counts as 0 while the support object holds no link.
    float ArrivalScale() const {
        const auto* link = dynamic_cast<const MoveLink*>(SupportObject::GetLink(support));
        return link != nullptr ? MoveLink::ComputeSpeed(link) : kMinSpeedScale;
    }

    // The arrival test.
    void LateTick() override {
        CharacterComponent0* c = Component();
        if (active == 0 || !SupportAlive()) return;
        const SupportPointList* points = SupportObject::GetPointList(support);
        const float scale = ArrivalScale();
        // A set requestFlagC asks for an exact stop and narrows the radius to kSmallSpan;
        // otherwise the support object's own radius counts.
        const float radius = c->requestFlagC != 0 ? kSmallSpan : points->radius;
        bool near = CharacterComponent0::IsNearPathEnd(c, radius);
        // A negative distance means unknown and must not pass as nearly there, so it is replaced
        // by a far one.
        const float remaining = c->remainingDistance < 0.0f ? kFarDistance : c->remainingDistance;
        // Done takes two things: being at the end by one of three signs, and no step that still
        // blocks the stop. Without a ready path the first part holds by itself.
        const bool done = (!PathFollowState::IsReady(&c->path) || remaining < kHalfUnit || near) &&
                          CharacterComponent0::CountBlockingSteps(c, scale) == 0;
        // Written on each late tick, with or without a request, so that the mode follows what the
        // owner is really doing. The requests are dealt with only after the return below.
        c->activeMode.isExplicit = done ? 0 : 1;
        if (!c->IsMoving() && !c->IsTurning()) return;
        const float turnRate = TurnRate(c);
        // Only a move has a path end to reach; a turn must fit in facing, turn rate and steps
        // alone.
        if (c->currentRequest.kind != MovementRequest::kMove) near = true;
        // Success also waits until the owner has nearly stopped turning, so it isn't reported
        // while the owner just swings through the right facing.
        if (near && CharacterComponent0::IsFacingAligned(c, kStartTolerance) && turnRate < kStopTurnLimit &&
            done) {
            c->requestedMode.isExplicit = 0;
            CharacterComponent0::FinishRequest(c, CharacterComponent0::kStatusSucceeded);
            if (c->endMode == 0) c->activeMode.isExplicit = 0;
        } else if (c->requestedMode.isExplicit == 0 && c->currentRequest.kind == MovementRequest::kMove) {
            // The move isn't finished, so the requested mode is made explicit again, which keeps
            // the owner from settling into standing.
            c->requestedMode.isExplicit = 1;
        }
    }

    void Exit() override {
        CharacterComponent0* c = Component();
        CharacterComponent0::SelectModeAnimationSet(c, c->activeMode.mode);
        // The object may have ended before the state did; then there is nothing to stop and its
        // link must not be touched.
        if (!SupportAlive()) return;
        SupportObject::StopObject(support, 0, 1);
        if (auto* link = dynamic_cast<MoveLink*>(SupportObject::GetLink(support))) link->startFlag = 0;
    }

    Vec4 ReferenceVector() const override { return MovingReference(Component()); }
    // A moving owner's speed along its steering direction.
    float SpeedValue() const override {
        const CharacterComponent0* c = Component();
        // Sideways motion adds nothing, and motion against the steering direction counts as 0 and
        // not as a negative speed.
        return std::max(Dot3(c->OwnerVelocity(), c->steerDirection), 0.0f);
    }

    bool SupportAlive() const {
        if (support == nullptr) return false;
        // The object is resolved through the engine each time: a released one is gone.
        const SupportObject* found = SupportObject::FindChildOfType(Component()->entity, kSupportKind);
        // Finding another object of the same kind isn't enough: it must be the very one this move
        // holds, alive and without the ended report.
        return found == support && SupportObject::IsAlive(support) &&
               support->reportKind != kSupportEndedReport;
    }

    // The owner's turn rate since the last late step, in the records' angle unit a second.
    static float TurnRate(const CharacterComponent0* c) {
        const TrailSample* last = MovementTrail::Recent(&c->trail, 0);
        // Without a sample there is no earlier rotation to compare with, and the owner counts as
        // not turning.
        if (last == nullptr || c->entity == nullptr) return 0.0f;
        const Quat a = last->transform.rotation;
        const Quat b = c->entity->transform.rotation;
        // The relative rotation conj(a) * b: its vector part's length and its scalar.
        const float w = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
        const float x = a.w * b.x - a.x * b.w - a.y * b.z + a.z * b.y;
        const float y = a.w * b.y + a.x * b.z - a.y * b.w - a.z * b.x;
        const float z = a.w * b.z - a.x * b.y + a.y * b.x - a.z * b.w;
        float step = c->FrameStepSeconds();
        // A step too short to divide by is replaced by kUnit, so the rate stays finite.
        if (step < kMinDistance) step = kUnit;
        // The absolute value of w picks the shorter way round, as q and -q are the same rotation.
        // A quarter turn gives a vector length and a w of about 0.707 each, atan2 gives an eighth
        // of a circle, and doubling it gives the quarter back.
        return 2.0f * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w)) * kAngleScale / step;
    }

    // Follows the owner's navigation path while moving: a new heading counts as a divergence.
    void SyncRoutePath() {
        CharacterComponent0* c = Component();
        if (!c->IsMoving()) return;
        const Character* owner = c->Owner();
        const PathObject* path = owner != nullptr ? PathOf(owner) : nullptr;
        const PathObject* ownerPath =
            path != nullptr && path->count > 0 && (path->flags & PathObject::kProducedFlag) != 0 ? path
                                                                                                 : nullptr;
        // A request that doesn't follow the owner's path marks this with a divergence of -1 and
        // leaves the stored route alone.
        if (c->currentRequest.followOwnerPath == 0) {
            divergence = -1;
            return;
        }
        // An empty route has no old heading to compare, so the next produced path is taken over
        // without counting as a divergence.
        if (ownerPath == nullptr) {
            routePath.count = 0;
            return;
        }
        const Vec4 position = c->OwnerPosition();
        const int32_t segment = PathOps::FindNearestSegment(ownerPath, position);
        const Vec4 l =
            segment >= 0
                ? NormalizeOr(Horizontal(ownerPath->points[segment + 1] - ownerPath->points[segment]), Vec4{})
                : Vec4{};
        // The desired direction follows the path's segment if the path is long enough. On a very
        // short path it is replaced only when it isn't of unit length, so the heading doesn't jump
        // about near the goal.
        if (PathOps::GetLength(ownerPath) > kHalfUnit ||
            std::fabs(Dot3(c->desiredDirection, c->desiredDirection) - 1.0f) > kUnitTolerance)
            c->desiredDirection = l;
        if (routePath.count >= 2) {
            const int32_t w = PathOps::FindNearestSegment(&routePath, position);
            Vec4 a = NormalizeOr(Horizontal(routePath.points[w + 1] - routePath.points[w]), Vec4{});
            // Takes another old segment when it lies closer to the new heading's line; the
            // absolute values make the opposite way count as equally close.
            auto consider = [&](int32_t from) {
                const Vec4 candidate =
                    NormalizeOr(Horizontal(routePath.points[from + 1] - routePath.points[from]), Vec4{});
                if (std::fabs(Dot3(l, candidate)) > std::fabs(Dot3(l, a))) a = candidate;
            };
            auto within = [&](int32_t point) {
                const Vec4 d = Horizontal(routePath.points[point] - position);
                return std::sqrt(Dot3(d, d)) <= kLookAheadDistance;
            };
            // Neighbouring segments are asked only if the corner shared with them is near.
            // Rounding a corner from east to north, the old northward segment then matches the new
            // heading, the angle is 0 and no divergence is counted.
            if (w + 2 < routePath.count && within(w + 1)) consider(w + 1);
            if (w > 0 && within(w)) consider(w - 1);
            const float cosine = std::clamp(Dot3(a, l), kLowUnit, kUnit);
            const SupportPointList* points = SupportObject::GetPointList(support);
            // The counter goes up only when even the best old segment differs from the new heading
            // by more than the support object's limit.
            if (points != nullptr && std::acos(cosine) * kAngleScale > points->angleLimit) ++divergence;
        }
        // Stored last, because the comparison above needs the route of the tick before.
        routePath = *ownerPath;
    }

    // Points into this state, so it is good only for as long as the state lives.
    const PathObject* RoutePath() const override { return &routePath; }
    int32_t Divergence() const override { return divergence; }

    // Toward where the route target's support object stands, by at most the owner's reach
    // less kReachBias (never less than nothing).
    Vec4 ClampToRouteTarget(const Vec4& point) const override {
        const SupportObject* target = SupportObject::FromHandle(routeTarget);
        if (target == nullptr) return point;
        const MovementSettings* settings = Entity::GetMovementSettings(Component()->entity);
        // Missing settings or a reach below kReachBias give 0, and then the point stays where it
        // is.
        const float reach = std::max((settings != nullptr ? settings->reach : 0.0f) - kReachBias, 0.0f);
        const Vec4 d = target->node.output.position - point;
        const float length = std::sqrt(Dot3(d, d));
        // A reach of 1 leaves 0.75: a target 3 away pulls the point by 0.75, one 0.5 away pulls it
        // all the way. The division is made only when length is greater than reach, which is never
        // negative, so it can't be by zero.
        return length > reach ? point + d * (reach / length) : point + d;
    }

    // 1 only after Enter has a support object.
    uint8_t active = 0;
    PathObject routePath;
    // Compared with the request counter at entry it shows how often the route changed its heading;
    // -1 when the owner's path isn't followed.
    int32_t divergence = 0;
    SupportObject* support = nullptr;
    // The support object whose move link carries this move's travel; empty without a link.
    PoolHandle routeTarget;
};

}  // namespace

void MovementState::ResetHook(const void* /*argument*/) {
    // A state without its own reset goes through stop, whose entry refreshes the set entries and
    // decides afresh what to do.
    CharacterComponent0::EnterStop(Component());
}

Vec4 MovementState::ReferenceVector() const {
    return Component()->OwnerForward();
}

bool MovementState::AcceptsNode(const AnimNode* node) const {
    // An ordinary node is accepted without asking the state. The state's own NodeHook decides only
    // while the component is just orienting or when the node carries the self-turning flag.
    if (Component()->orientOnly == 0 && (node->secondFlags & kSelfTurningNodeFlag) == 0) return true;
    return NodeHook(node);
}

bool CharacterComponent0::AcceptsNode(const AnimNode* node) const {
    const MovementState* state = CurrentState();
    // Without a current state no node is accepted.
    return state != nullptr && state->AcceptsNode(node);
}

namespace MovementStates {

const StateDescriptor kIdle = MakeStateDescriptor<IdleState>("IdleState");
// This descriptor, kActionModeChange and kSignal share one class; they differ in name, so the
// runner can tell them apart, while the graph state in the parameter block says what they do.
const StateDescriptor kMotionModeChange = MakeStateDescriptor<TransitionState>("MotionModeChangeState");
const StateDescriptor kActionModeChange = MakeStateDescriptor<TransitionState>("ActionModeChangeState");
const StateDescriptor kMove = MakeStateDescriptor<MoveState>("MoveState");
const StateDescriptor kSelectedAction = MakeStateDescriptor<SelectedActionState>("SelectedActionState");
const StateDescriptor kClipAction = MakeStateDescriptor<ClipActionState>("ClipActionState");
const StateDescriptor kStop = MakeStateDescriptor<StopState>("StopState");
const StateDescriptor kStart = MakeStateDescriptor<StartState>("StartState");
const StateDescriptor kSignal = MakeStateDescriptor<TransitionState>("SignalState");
const MoveStateParams kDefaultMoveParams{};

size_t LargestState() {
    // The maximum covers the state classes the descriptors above use; a new class has to be added,
    // or its size isn't counted.
    return std::max({sizeof(IdleState), sizeof(StopState), sizeof(TransitionState), sizeof(StartState),
                     sizeof(MoveState), sizeof(SelectedActionState), sizeof(ClipActionState)});
}

size_t LargestArgument() {
    // Covers the parameter types that the Enter hooks read through ReadParameters, the bare graph
    // state id included; a new type belongs in this list too.
    return std::max({sizeof(MoveStateParams), sizeof(MotionRecord), sizeof(uint64_t), sizeof(SelectionResult),
                     sizeof(ClipActionParams)});
}

}  // namespace MovementStates

// ---- the component's switches ----

void CharacterComponent0::EnterIdle(CharacterComponent0* c) {
    StateRunner::SwitchTo(&c->runner, &MovementStates::kIdle);
}

void CharacterComponent0::EnterIdleAndSync(CharacterComponent0* c) {
    EnterIdle(c);
    // The sync comes after the switch was asked for, so that it has the idle state to work on.
    StateRunner::Sync(&c->runner);
}

void CharacterComponent0::EnterStop(CharacterComponent0* c) {
    StateRunner::SwitchTo(&c->runner, &MovementStates::kStop);
}

void CharacterComponent0::EnterMoveDefault(CharacterComponent0* c) {
    StateRunner::SwitchTo(&c->runner, &MovementStates::kMove, &MovementStates::kDefaultMoveParams,
                          sizeof(MoveStateParams));
}

void CharacterComponent0::EnterMoveOrIdle(CharacterComponent0* c) {
    // Looks at the active mode and not the requested one, so callers must have resolved the active
    // mode before.
    if (GetLocomotionClip(c, c->activeMode) != 0) {
        EnterMoveDefault(c);
    } else {
        EnterIdle(c);
    }
}

void CharacterComponent0::EnterMoveOrIdleWith(CharacterComponent0* c, const void* params) {
    // Cleared before the lookup, since the clip is looked up with the whole selector.
    c->activeMode.isExplicit = 0;
    if (GetLocomotionClip(c, c->activeMode) != 0) {
        StateRunner::SwitchTo(&c->runner, &MovementStates::kMove,
                              params != nullptr ? params : &MovementStates::kDefaultMoveParams,
                              sizeof(MoveStateParams));
        return;
    }
    // The stop notice is given before the switch to idle and gets params as it came, null
    // included.
    c->OnStopNotification(params, 0);
    EnterIdle(c);
}

void CharacterComponent0::EnterStart(CharacterComponent0* c, const void* motionRecord) {
    // The record must be a whole MotionRecord and not null, or StartState::Enter stops the
    // program.
    StateRunner::SwitchTo(&c->runner, &MovementStates::kStart, motionRecord, sizeof(MotionRecord));
}

namespace {

// The owner learns which action it resumes in: the graph's first node, else its active one.
void ReportResumedAction(const CharacterComponent0* c) {
    const AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(c->entity));
    ActionReport record;
    if (const AnimState* first = AnimGraph::GetFirstNode(graph)) {
        ActionReport::SetAction(&record, 0, first->nameHash);
    } else {
        ActionReport::SetFromGraphNode(&record, AnimGraph::GetActiveState(graph));
    }
    Entity::PostActionRecord(c->entity, record);
}

}  // namespace

void CharacterComponent0::ResumeFromAnimation(CharacterComponent0* c, bool refreshEntries) {
    // The entries are refreshed before all else, so the mode and clip choices below already work
    // with the new ones.
    if (refreshEntries) RefreshSetEntries(c, Entity::GetLocomotionData(c->entity));
    MotionRecord record;
    const bool haveRecord = Entity::GetTransitionRecord(c->entity, &record);
    // The record is looked at only if it was really filled in; the left side of the test guards
    // the right.
    const bool matches = haveRecord && Entity::IsTransitionValid(record, c->entity);
    // The owner takes the mode its standing now calls for; the change is the owner's own, so it
    // is not echoed back to the component.
    const int32_t chosen = ChooseMotionMode(c);
    if (chosen != Entity::GetMotionMode(c->entity)) {
        // The echo is held back just around this one call. The flag must be reset right after it,
        // or later changes from outside would be ignored as well.
        c->suppressModeEcho = 1;
        Entity::SetMotionMode(c->entity, chosen, -1.0f);
        c->suppressModeEcho = 0;
        if (matches) ReportResumedAction(c);
    }
    c->motionMode = chosen;
    c->modeTimestamp = kNeverTime;
    const uint64_t graphState = GraphBState(c);
    const bool inStopState = IsOneOf(graphState, kStopStates);
    // A valid record decides the mode first, then a stop state, then walking in place, where the
    // speed tells whether the owner counts as moving. In other graph states the active mode stays
    // as it was.
    if (matches) {
        c->activeMode = LocomotionModeSelector{};
        // A record mode of 1 gives the resolved mode and an explicit flag; 3 gives none and no
        // flag.
        c->activeMode.mode =
            record.mode < 3 ? c->ResolveModeValue(record.mode, 0) : LocomotionModeSelector::kNone;
        c->activeMode.isExplicit = record.mode != 3 ? 1 : 0;
    } else if (inStopState) {
        c->activeMode.isExplicit = 0;
    } else if (graphState == kWalkInPlaceState) {
        const Vec4 v = c->OwnerVelocity();
        c->activeMode.isExplicit = std::sqrt(Dot3(v, v)) > kMoveSpeed ? 1 : 0;
    }
    SelectModeAnimationSet(c, c->activeMode.mode);
    // Going idle from the idle state's own entry would enter it again without end: there the
    // idle decisions stay where they are.
    const bool fromIdle = c->IsInState(MovementStates::kIdle.nameHash);
    // A stop state wins over a valid record: the mode has been taken from the record above, but
    // the owner still goes idle and no start is entered.
    if (inStopState) {
        const MovementState* state = c->CurrentState();
        // Only a state whose flag word was set through SetFlagWord asks the graph for the
        // mode-change state here.
        if (state != nullptr && state->IsFlagWordSet())
            AnimGraph::RequestStateB(AnimationComponent::GetGraph(Entity::GetAnimationComponent(c->entity)),
                                     kModeChangeStateA, nullptr);
        c->activeMode.isExplicit = 0;
        if (!fromIdle) EnterIdle(c);
    } else if (matches) {
        // Passes a local record; StartState::Enter keeps its own copy and checks its validity once
        // more.
        EnterStart(c, &record);
    } else if (!fromIdle) {
        // Neither a stop state nor a usable record: the movement is aborted, except in idle, where
        // the owner just stays.
        c->Abort(nullptr);
    }
}
