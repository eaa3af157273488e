/*
 * Runs an entity's standing, walking, turning, reactions and object use as states of its motion
 * controller. Create builds a state from its row in kDescriptors; Enter sets it up, PreUpdate
 * advances its animation request if it has one, and Tick or PreUpdate asks for the next state
 * through the SwitchTo functions at the end. The states share the entity's motion record and the
 * controller's flags, profile and pending reaction, so what one leaves there is what the next one
 * reads. An ordinary walk goes Stand, StartMove, Move, StopMove and back to Stand, while Hold
 * parks a suspended entity and later works out how it resumes.
 */
#include "families/motion/family_a_motion_states.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/core/smoothing.h"
#include "engine/core/time.h"
#include "engine/interaction/interaction_user.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_math.h"
#include "families/entity/family_a_registry.h"
#include "families/motion/family_a_heading.h"
#include "families/motion/family_a_motion_controller.h"

namespace {

using Controller = FamilyAMotionController;
using States = FamilyAMotionStates::Order;

// Clip kinds of the entity: 0 stand, 1 move (measured), 3 stop, 4 the locomotion clip.
constexpr int32_t kStandClip = 0;
constexpr int32_t kMoveClip = 1;
constexpr int32_t kStopClip = 3;
constexpr int32_t kLocomotionClip = 4;

// These names are handed to the animation request in place of a clip key from GetClipKey. For the
// two turn requests the clip itself is chosen beforehand with SetOverrideClip, so the override has
// to be set before the request is played.
constexpr uint64_t kVariationRequest = 0xacdb8fae7d192bcd;
constexpr uint64_t kGraphVariationRequest = 0x12dac4598598e6de;
constexpr uint64_t kStandVariationRequest = 0x7dceb213fa1bc7bc;
constexpr uint64_t kTurnInPlaceRequest = 0x4a5a7534ab1f01df;
constexpr uint64_t kTurnToPointRequest = 0xcd246d0198b672ca;
constexpr uint64_t kStrongReactionRequest = 0xe79e4d608e807965;

// Move's animation rate scale: clip measurements below the limit are not trusted, and the
// scale is held to a band around 1.
constexpr float kClipSamplingLimit = 1.0e-3f;
constexpr float kRateMinimum = 0.5f;
constexpr float kRateMaximum = 2.0f;
constexpr float kRateSmoothing = 0.5f;
// StartMove restarts while the entity has barely left its start: within this distance
// (squared), within angle A of its start facing, and with the new heading at least B away.
constexpr float kRestartDistanceSquared = 0.25f;
constexpr float kRestartCosA = 0.9848078f;  // 10 degrees
constexpr float kRestartCosB = 0.8660254f;  // 30 degrees
// The second angle of StartMove's end turn (degrees).
constexpr float kStartTurnWrap = 90.0f;
// StopMove aligns to the goal itself when the goal's range is below this.
constexpr float kStopNearLimit = 1.0f;
constexpr float kStopReach = 1.0f;  // how far along the stop direction a free stop ends
constexpr float kTurnBlendIn = 0.2f;
constexpr float kTurnInPlaceBlendOut = 0.2f;
constexpr float kTurnToPointBlendOut = 0.3f;
constexpr float kDefaultWindow[2] = {1.0f, 1.0f};
constexpr int32_t kHoldSamples = 4;

// Declared ahead of its definition because FamilyAUseExitState::Tick calls it from inside its
// class body.
void Stand(const FamilyAMotionState* state, float blend);

FamilyAEntity* EntityOf(const FamilyAMotionState* state) {
    return state->Controller()->entity;
}

FamilyAMotionRecord& RecordOf(const FamilyAMotionState* state) {
    return EntityOf(state)->motionRecord;
}

// The result can be null. GraphIsStanding, StartMove and StopMove test it before they read a
// member of the component, and new code that dereferences it needs the same test.
AnimationComponent* ComponentOf(const FamilyAMotionState* state) {
    return EntityOf(state)->animation;
}

bool Suspended(const FamilyAMotionState* state) {
    return FamilyAEntity::IsSuspended(EntityOf(state), false);
}

// A pendingReaction of -1 means that none is waiting. One that is not allowed yet stays pending,
// so callers simply ask again on a later tick.
bool ReactionPossible(const FamilyAMotionState* state) {
    return state->Controller()->pendingReaction != -1 && Controller::IsReactionAllowed(state->Controller());
}

float FacingHeading(const FamilyAMotionState* state) {
    return FamilyAFacingHeading(&EntityOf(state)->transform);
}

Vec4 Forward(const Transform& transform) {
    return FamilyAMath::FacingAxis(transform.rotation);
}

uint64_t ClipOfKind(const FamilyAMotionState* state, int32_t kind) {
    return EntityOf(state)->GetClipKey(kind, 0);
}

void ClearInTransition(FamilyAMotionController* controller) {
    controller->flags &= static_cast<uint8_t>(~Controller::kInTransition);
}

void SetInTransition(FamilyAMotionController* controller) {
    controller->flags |= Controller::kInTransition;
}

// Acts only while kProfileOverride is set, so a state can call it on every exit without disturbing
// a profile that was not an override.
void RestoreProfile(FamilyAMotionController* controller) {
    if ((controller->flags & Controller::kProfileOverride) != 0) Controller::SetProfile(controller, 0, false);
}

const FamilyAMotionProfile* Profile(const FamilyAMotionController* controller) {
    return static_cast<const FamilyAMotionProfile*>(NamedRef::Get(&controller->profile));
}

// Announces the new mode as a key value. The reply has to be supplied for the call, but nothing
// reads it.
void Broadcast(const FamilyAMotionState* state, uint64_t mode) {
    const EntityHandle self = EntityOf(state)->GetHandle();
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, FamilyAMotionStates::kModeMessage, self,
                     TypedValue::MakeKey(mode, ValueTag::Key));
}

// Starts a named animation with the entity's present transform as its target. States that need
// another target, such as TurnInPlace and PlayClip, fill AnimPlayParams themselves.
void Play(FamilyAMotionState* state, MotionRequest* request, uint64_t name, float blendIn, float blendOut,
          float variation, uint8_t flags, uint8_t mode = 0) {
    AnimPlayParams params;
    params.target = EntityOf(state)->transform;
    params.hasTarget = 1;
    params.blendIn = blendIn;
    params.blendOut = blendOut;
    params.variation = variation;
    params.mode = mode;
    MotionRequest::Play(request, ComponentOf(state), name, params, flags);
}

Transform TurnedAboutUp(const Transform& transform, float degrees) {
    Transform out = transform;
    out.rotation = FamilyAMath::Multiply(FamilyATurnAboutUp(degrees), transform.rotation);
    return out;
}

// A state that takes an argument reads it only while it enters; one missing or too small is a
// programming error.
template <typename Argument>
const Argument* TakeArgument(const FamilyAMotionState* state, const void* argument) {
    // The size comes from the switch that led into this state, so each SwitchTo function below
    // must pass the same type that the state's Enter reads here. A larger argument passes the
    // check; a smaller one would be read beyond its end.
    const StateRunner* runner = state->Controller();
    if (argument == nullptr) AssertFailAtLine("argument", "a state that takes an argument got none", 177);
    if (runner->enteredArgumentSize < sizeof(Argument))
        AssertFailAtLine("argument size", "a state's argument is smaller than its record", 178);
    return static_cast<const Argument*>(argument);
}

// The graph counts as standing if either its active state or its first node carries the standing
// name. Stand's Enter uses this to avoid starting the stand clip over one that is already there.
bool GraphIsStanding(const FamilyAMotionState* state) {
    AnimationComponent* component = ComponentOf(state);
    if (component == nullptr) return false;
    const AnimState* active = AnimGraph::GetActiveState(&component->graph);
    if (active != nullptr && active->nameHash == FamilyAStandState::kStandingState) return true;
    return component->nodeCount > 0 && component->nodes[0].name == FamilyAStandState::kStandingState;
}

// An entity that arrived at an object the object refuses, while uses are checked, stops
// there. Starting the use of an accepting object belongs to the use operations.
void RefuseArrivalAtObject(const FamilyAMotionState* state, FamilyAMotionRecord* record) {
    // Works by zeroing the target speed, not by switching state: Move's Tick calls this before its
    // own speed test, so that test can begin the stop in the same tick. A missing object, or a
    // useCheckSwitch of 0, leaves the speed alone.
    if (record->arrived == 0 || record->object == FamilyAMotionRecord::kNoObject) return;
    const EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(record->object));
    if (object == nullptr || GetFamilyARegistry()->useCheckSwitch == 0) return;
    if (!EngineObject::Admits(object, EntityOf(state))) record->targetSpeed = 0.0f;
}

// ---- the states without their own class in the header ----

class FamilyAMoveState : public FamilyAMotionState {
public:
    void Enter(const void* argument) override;
    bool Tick() override;
    void Exit() override;
    void PreUpdate() override { MotionRequest::Update(&request, ComponentOf(this)); }
    void PostUpdate() override;
    // Only records the event; Tick acts on it. A second event that arrives before the next tick
    // replaces the first, along with its blend.
    void OnGraphVariable(uint64_t variable, int32_t a, int32_t b) override {
        eventKind = a;
        eventValue = b;
        blend = Controller::GetProfileBlend(Controller(), variable);
    }
    bool IsBusy() const override { return MotionRequest::IsActive(&request); }
    MotionRequest* Request() override { return &request; }

    float blend = 0.0f;
    int32_t eventKind = -1;
    int32_t eventValue = 0;
    StateRequest request{};
};

// Plays the turn and first steps out of standing, then hands over to Move when its request ends.
// The in-transition flag is set in Enter and cleared in Exit, so it is dropped whichever way the
// state is left.
class FamilyAStartMoveState : public FamilyAMotionState {
public:
    void Enter(const void* argument) override;
    bool Tick() override;
    void Exit() override {
        ClearInTransition(Controller());
        RestoreProfile(Controller());
    }
    void PreUpdate() override;
    bool IsBusy() const override { return MotionRequest::IsActive(&request); }
    MotionRequest* Request() override { return &request; }

    StateRequest request{};
    // The transform at entry. Tick measures against it whether the entity has really left, and
    // PreUpdate aligns to it when the request has no end transform.
    Transform start;
};

// Plays the clip that brings the entity to rest, at the goal when it is near and otherwise a short
// way along the stop direction.
class FamilyAStopMoveState : public FamilyAMotionState {
public:
    void Enter(const void* argument) override;
    bool Tick() override;
    void Exit() override;
    void PreUpdate() override;
    bool IsBusy() const override { return MotionRequest::IsActive(&request); }
    MotionRequest* Request() override { return &request; }

    StateRequest request{};
    // Set in Enter and kept for the whole stop, so a heading that changes later does not bend the
    // line along which a free stop ends.
    Vec4 stopDirection;
};

// Waits while the entity is suspended and keeps a short average of its speed, from which Tick
// decides whether to start, stop or stand afterwards.
class FamilyAHoldState : public FamilyAMotionState {
public:
    void Enter(const void* argument) override;
    bool Tick() override;
    void Exit() override {
        Controller()->actionValue = 0;
        RestoreProfile(Controller());
    }
    // Gives the speed as a multiple of the clip's speed, using the stored inverse: an entity at
    // speed 3 with an inverse of 0.5 gives 1.5. An unmeasured clip gives 0, which counts as not
    // moving.
    float Sample() const {
        Vec4 velocity;
        EntityOf(this)->GetMotion(&velocity);
        const float inverse = Controller()->inverseClipSpeed;
        return inverse == Controller::kNotMeasured ? 0.0f : Length3(velocity) * inverse;
    }

    // A ring of the latest samples. Slots fill from 0 upwards, so the first count entries are the
    // valid ones even before the ring has gone round.
    float samples[kHoldSamples] = {};
    int32_t count = 0;
    int32_t index = 0;
};

class FamilyAAttachedState : public FamilyAMotionState {
public:
    bool Tick() override;
};

// Waits for the interaction handler to become ready, then passes on to Use if the object still
// exists, or to UseExit if it does not.
class FamilyAUseEnterState : public FamilyAMotionState {
public:
    void Enter(const void*) override { Controller()->flags |= Controller::kHoldStill; }
    bool Tick() override;
};

class FamilyAUseState : public FamilyAMotionState {
public:
    void Enter(const void*) override {
        FamilyAMotionController* controller = Controller();
        // Moves the history one place back, oldest first, so that no entry is overwritten before
        // it is copied: A, B, C becomes this state's descriptor, A, B, and C is dropped.
        controller->history[2] = controller->history[1];
        controller->history[1] = controller->history[0];
        controller->history[0] = descriptor;
        controller->historyTime = NowOf(EntityOf(this));
    }
    bool IsBusy() const override { return true; }
    bool Tick() override;
};

class FamilyAUseExitState : public FamilyAMotionState {
public:
    void Enter(const void*) override { SetInTransition(Controller()); }
    // The use ends once the handler has let the entity go.
    bool Tick() override {
        // Asks for the user's current handler, whereas UseEnter and Use look one up by useKind.
        // With no user or no handler there is nothing to wait for, and the entity stands at once.
        InteractionUser* user = Controller()->interactionUser;
        InteractionHandler* handler = user != nullptr ? user->CurrentHandler() : nullptr;
        if (handler == nullptr || !handler->IsBusy()) Stand(this, -1.0f);
        return true;
    }
    void Exit() override { ClearInTransition(Controller()); }
};

class FamilyAReactionState : public FamilyAMotionState {
public:
    void Enter(const void* argument) override;
    void Exit() override { Controller::SetCurrentReaction(Controller(), -1); }
    void PreUpdate() override;
    bool IsBusy() const override { return MotionRequest::IsActive(&request); }
    MotionRequest* Request() override { return &request; }

    // Copied from the argument in Enter because the choice it makes, between Move and Stand, comes
    // only when the clip has ended.
    uint8_t resumeMoving = 0;
    StateRequest request{};
};

class FamilyATurnInPlaceState : public FamilyAMotionState {
public:
    void Enter(const void* argument) override;
    void Exit() override { RecordOf(this).currentHeading = FacingHeading(this); }
    void PreUpdate() override;
    bool IsBusy() const override { return MotionRequest::IsActive(&request); }
    MotionRequest* Request() override { return &request; }

    StateRequest request{};
};

class FamilyATurnToPointState : public FamilyAMotionState {
public:
    void Enter(const void* argument) override;
    void PreUpdate() override;
    bool IsBusy() const override { return MotionRequest::IsActive(&request); }
    MotionRequest* Request() override { return &request; }

    StateRequest request{};
    // Copied from the argument, since PreUpdate aligns to it long after Enter has returned.
    Transform target;
};

// Plays a clip chosen by the caller. The class asks for no next state itself: PreUpdate only
// advances the request, and Exit leaves the entity flagged to hold still.
class FamilyAPlayClipState : public FamilyAMotionState {
public:
    void Enter(const void* argument) override;
    void Exit() override { Controller()->flags |= Controller::kHoldStill; }
    void PreUpdate() override { MotionRequest::Update(&request, ComponentOf(this)); }
    bool IsBusy() const override { return MotionRequest::IsActive(&request); }
    MotionRequest* Request() override { return &request; }

    StateRequest request{};
};

template <typename State>
RunnerState* Create(const StateDescriptor* /*descriptor*/, void* place) {
    // Builds the state in storage supplied by the caller, which must be aligned for State and hold
    // at least the sizeof(State) given in the descriptor. The request is initialised here so that
    // Enter can already play or reset it; a state whose Request gives null has none to prepare.
    auto* state = new (place) State();
    MotionRequest* request = state->Request();
    if (request != nullptr) MotionRequest::Init(request);
    return state;
}

template <typename State>
constexpr StateDescriptor Describe(const char* name, uint64_t hash) {
    return StateDescriptor{&Create<State>, name, hash, sizeof(State)};
}

// The position of a row is its Order value, because Get uses the order as an index and OrderOf
// returns the index it finds. A new state must therefore go in the same place here and in the
// enum.
constexpr StateDescriptor kDescriptors[FamilyAMotionStates::kCount] = {
    Describe<FamilyAStandState>("FamilyAStandState", FamilyAMotionStates::kStandHash),
    Describe<FamilyAMoveState>("FamilyAMoveState", FamilyAMotionStates::kMoveHash),
    Describe<FamilyAStartMoveState>("FamilyAStartMoveState", FamilyAMotionStates::kStartMoveHash),
    Describe<FamilyAStopMoveState>("FamilyAStopMoveState", FamilyAMotionStates::kStopMoveHash),
    Describe<FamilyAHoldState>("FamilyAHoldState", FamilyAMotionStates::kHoldHash),
    Describe<FamilyAAttachedState>("FamilyAAttachedState", 0),
    Describe<FamilyAUseEnterState>("FamilyAUseEnterState", 0),
    Describe<FamilyAUseState>("FamilyAUseState", 0),
    Describe<FamilyAUseExitState>("FamilyAUseExitState", 0),
    Describe<FamilyAReactionState>("FamilyAReactionState", 0),
    Describe<FamilyATurnInPlaceState>("FamilyATurnInPlaceState", 0),
    Describe<FamilyATurnToPointState>("FamilyATurnToPointState", 0),
    Describe<FamilyAPlayClipState>("FamilyAPlayClipState", 0),
};

// Carries no argument, so it suits only states whose Enter does not call TakeArgument. Stand,
// Reaction, PlayClip and both turns have their own SwitchTo functions.
void Switch(const FamilyAMotionState* state, int32_t order) {
    FamilyAMotionStates::SwitchTo(state->Controller(), order);
}

void Stand(const FamilyAMotionState* state, float blend) {
    FamilyAMotionStates::SwitchToStand(state->Controller(), blend);
}

// ---- Move ----

void FamilyAMoveState::Enter(const void*) {
    FamilyAMotionController* controller = Controller();
    AnimationComponent* component = ComponentOf(this);
    if (AnimPlayback* playback = AnimationComponent::GetPlayback(component))
        playback->clipId = ClipOfKind(this, kLocomotionClip);
    blend = 0.0f;
    eventKind = -1;
    eventValue = 0;
    Controller::StampGraphId(controller);
    float duration = 0.0f;
    const float distance =
        Controller::SampleClipDisplacement(controller, ClipOfKind(this, kMoveClip), &duration);
    float rate = 1.0f;
    // The scale is the entity's speed over the clip's own speed, distance / duration. A clip
    // covering 3 units in 1.5 seconds moves at 2, so an entity at speed 3 gets 1.5, while one at
    // speed 5 would get 2.5 and is held at 2. A clip below the limits keeps a scale of 1, which
    // also rules out a division by zero.
    if (distance > kClipSamplingLimit && duration > kClipSamplingLimit) {
        Vec4 velocity;
        EntityOf(this)->GetMotion(&velocity);
        rate = std::clamp(Length3(velocity) / (distance / duration), kRateMinimum, kRateMaximum);
    }
    controller->animationRateScale = rate;
    ClearInTransition(controller);
    Broadcast(this, Controller::kMoveMode);
}

bool FamilyAMoveState::Tick() {
    // The tests below are in order of precedence: suspension, too low a target speed, a graph
    // event that ends the walk, a turn in place, and last a variation or a reaction. Each one that
    // leads to another state returns at once, so a later test cannot ask for a different state in
    // the same tick.
    FamilyAMotionController* controller = Controller();
    FamilyAEntity* entity = EntityOf(this);
    FamilyAMotionRecord& record = entity->motionRecord;
    FamilyAMotionRecord::Integrate(&record, entity, GetFrameDeltaTime(), controller->turnRateFactorA,
                                   controller->turnRateFactorB);
    // Enter matched the clip to the entity's speed at that moment. The correction then fades
    // towards 1, so a rate of 1.5 at entry drifts back to the clip's normal rate without a jump.
    controller->animationRateScale =
        SmoothTowards(controller->animationRateScale, 1.0f, kRateSmoothing, GetFrameDeltaTime());
    RefuseArrivalAtObject(this, &record);
    if (Suspended(this)) {
        Switch(this, States::kHold);
        return true;
    }
    if (record.targetSpeed < Controller::kStopSpeed) {
        Switch(this, States::kStopMove);
        return true;
    }
    // Kinds 2 and 3 end the walk, but only once the entity's lastQueuedTime has reached the time
    // of the last graph event. Until then the kind survives the reset at the end of the tick and
    // is tested again.
    if ((eventKind == 2 || eventKind == 3) && entity->lastQueuedTime >= controller->lastGraphEventTime) {
        Stand(this, -1.0f);
        return true;
    }
    if (Controller::TryTurnInPlace(controller)) return true;
    // A variation takes precedence over a reaction: when an event of kind 1 is handled, the
    // pending reaction is not looked at until a later tick. Value 2 plays from variation 0, value
    // 3 from a random one, and other values use a different request with the variation read from
    // the graph.
    if (eventKind == 1) {
        AnimationComponent* component = ComponentOf(this);
        if (eventValue == 2) {
            Play(this, &request, kVariationRequest, blend, blend, 0.0f, 0);
        } else if (eventValue == 3) {
            Play(this, &request, kVariationRequest, blend, blend, RandomFloat01(), 0);
        } else {
            Play(this, &request, kGraphVariationRequest, blend, blend,
                 Controller::GetFamilyGraphValue(component), 0);
        }
        Controller::StampGraphId(controller);
    } else if (ReactionPossible(this)) {
        FamilyAMotionStates::SwitchToReaction(controller, true);
        return true;
    }
    // Kinds 2, 3 and 4 outlast the tick. Others are spent here, so an event of kind 1 starts its
    // variation once and not on every tick.
    if (eventKind != 2 && eventKind != 3 && eventKind != 4) eventKind = -1;
    eventValue = 0;
    return true;
}

// The object may move or its entry may be taken while the entity walks to it, so the approach
// is made again each frame for as long as the object exists.
void FamilyAMoveState::PostUpdate() {
    FamilyAEntity* entity = EntityOf(this);
    FamilyAMotionRecord& record = entity->motionRecord;
    // The object is stored as an id and resolved anew on each call, so one that has ceased to
    // exist is noticed here and the approach is then left as it is.
    if (record.object == FamilyAMotionRecord::kNoObject) return;
    EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(record.object));
    if (object != nullptr) Controller::UpdateApproach(Controller(), entity, &record, object);
}

void FamilyAMoveState::Exit() {
    if (AnimPlayback* playback = AnimationComponent::GetPlayback(ComponentOf(this)))
        playback->clipId = ClipOfKind(this, kLocomotionClip);
    // The profile override and the rate scale belong to the walk. Without this reset the next
    // state would inherit a scale that was worked out for the move clip.
    RestoreProfile(Controller());
    Controller()->animationRateScale = 1.0f;
}

}  // namespace

// ---- Stand ----

void FamilyAStandState::Enter(const void* argument) {
    FamilyAMotionController* controller = Controller();
    // The speed is zeroed and the transition flag cleared before the early return below, so both
    // hold even when no new clip is started.
    RecordOf(this).currentSpeed = 0.0f;
    Controller::StampGraphId(controller);
    ClearInTransition(controller);
    blend = *TakeArgument<float>(this, argument);
    // With the stand already showing in the graph, neither a clip nor the stand mode message is
    // issued.
    if (GraphIsStanding(this)) return;
    const FamilyAMotionProfile* profile = Profile(controller);
    float blendIn = blend;
    float blendOut = blend;
    // A negative blend, which most callers pass as -1, means that the profile decides, with 0 if
    // there is no profile. A value of 0 or more is used for both directions, such as the 1 that
    // StartMove passes when it gives up.
    if (blend < 0.0f) {
        blendIn = profile != nullptr ? profile->standBlendIn : 0.0f;
        blendOut = profile != nullptr ? profile->standBlendOut : 0.0f;
    }
    // A profile's variation spreads the stand clips of a crowd by each entity's script id.
    const float variation = profile != nullptr && profile->variation != 0
                                ? static_cast<float>(EntityOf(this)->scriptId % 1024u) / 1024.0f
                                : 0.0f;
    // With a varying profile, script id 1536 leaves 512 after the division by 1024 and so starts
    // at variation 0.5. The same id gives the same value on each entry.
    Play(this, &request, ClipOfKind(this, kStandClip), blendIn, blendOut, variation, 1, 2);
    Broadcast(this, Controller::kStandMode);
}

bool FamilyAStandState::Tick() {
    FamilyAMotionRecord& record = RecordOf(this);
    // While standing, the record follows the transform and not the other way round, so the next
    // start measures from where the entity really faces.
    record.currentHeading = FacingHeading(this);
    record.currentSpeed = 0.0f;
    // Suspension comes first, so a suspended entity goes to Hold even if it has a target speed. A
    // wish to move in turn comes before a reaction, which stays pending.
    if (Suspended(this)) {
        Switch(this, States::kHold);
    } else if (record.targetSpeed >= Controller::kRunSpeed) {
        Switch(this, States::kStartMove);
    } else if (ReactionPossible(this)) {
        FamilyAMotionStates::SwitchToReaction(Controller(), false);
    }
    return true;
}

void FamilyAStandState::Exit() {
    RestoreProfile(Controller());
}

void FamilyAStandState::PreUpdate() {
    MotionRequest::Update(&request, ComponentOf(this));
}

void FamilyAStandState::OnGraphVariable(uint64_t variable, int32_t a, int32_t b) {
    if (a == 0) return;
    // Unlike Move, which stores the event for its tick, Stand plays the answer at once. A b of 1
    // takes the variation from the graph, 2 uses variation 0, and other values return to the plain
    // stand clip.
    const float blendFor = Controller::GetProfileBlend(Controller(), variable);
    if (b == 1) {
        Play(this, &request, kStandVariationRequest, blendFor, blendFor,
             Controller::GetFamilyGraphValue(ComponentOf(this)), 0);
    } else if (b == 2) {
        Play(this, &request, kStandVariationRequest, blendFor, blendFor, 0.0f, 0);
    } else {
        Play(this, &request, ClipOfKind(this, kStandClip), blendFor, blendFor, 0.0f, 0);
    }
}

namespace {

// ---- StartMove ----

void FamilyAStartMoveState::Enter(const void*) {
    FamilyAMotionController* controller = Controller();
    FamilyAEntity* entity = EntityOf(this);
    Controller::StampGraphId(controller);
    start = entity->transform;
    // The signed angle from the present facing to the wanted heading selects the start turn; its
    // sign tells the direction and is used again for the end transform below.
    const float angle = FamilyASignedAngleDegrees(Forward(entity->transform),
                                                  FamilyADirectionOf(entity->motionRecord.targetHeading));
    AnimationComponent* component = ComponentOf(this);
    StartTurn(component, component != nullptr ? component->variantSet : 0, angle);
    SetInTransition(controller);
    MotionRequest::PlayFrom(&request, component, ClipOfKind(this, kLocomotionClip), 0, entity->transform,
                            -1.0f);
    const float sign = angle < 0.0f ? -1.0f : 1.0f;
    const float k = Controller::kSmallTurnLimit;
    // Removes whole steps of 90 degrees from the turn, keeping its sign. With k positive and below
    // 80, an angle of 100 leaves 10 and one of -100 leaves -10. Adding k before the remainder and
    // taking it off afterwards makes an angle just short of a step come out as a small turn back:
    // with a k of 20, 85 gives 105, then 15, then -5.
    const float w = sign * (std::fmod(std::fabs(angle) + k, kStartTurnWrap) - k);
    MotionRequest::SetEndTransform(&request, TurnedAboutUp(entity->transform, w));
    Broadcast(this, Controller::kStartMoveMode);
}

bool FamilyAStartMoveState::Tick() {
    FamilyAMotionController* controller = Controller();
    FamilyAEntity* entity = EntityOf(this);
    FamilyAMotionRecord& record = entity->motionRecord;
    // Heading and speed are taken over directly, without the integration that Move does, because
    // the start clip makes the change.
    record.currentHeading = record.targetHeading;
    record.currentSpeed = record.targetSpeed;
    // The wish to move has gone before the walk began, so the entity returns to Stand directly and
    // no stop clip is played.
    if (record.targetSpeed < Controller::kStopSpeed) {
        Stand(this, 1.0f);
        return true;
    }
    if (!MotionRequest::IsActive(&request)) {
        Switch(this, States::kMove);
        return true;
    }
    if (ReactionPossible(this)) {
        FamilyAMotionStates::SwitchToReaction(controller, false);
        return true;
    }
    if (Controller::CheckArrival(controller)) return true;
    // From here on the tick decides whether the start must be made again for a new goal, and it
    // does so only on the tick where the countdown stands at 1.
    if (record.goalResetCountdown != 1) return true;
    const Vec4 startForward = Forward(start);
    const Vec4 facing = Forward(entity->transform);
    const Vec4 wanted = FamilyADirectionOf(record.targetHeading);
    // The limit is compared with a squared distance, so 0.25 means half a unit from the start.
    const bool nearStart =
        DistanceSquared3(entity->transform.position, start.position) < kRestartDistanceSquared;
    // A larger dot product means a smaller angle, so this asks for less than 10 degrees and the
    // next line for at least 30. A new heading 45 degrees away has a cosine of about 0.71 and
    // passes; one 20 degrees away has about 0.94 and lets the running start go on.
    const bool stillFacing = Dot3(startForward, facing) > kRestartCosA;
    const bool newHeading = Dot3(wanted, facing) <= kRestartCosB;
    if (!nearStart || !stillFacing || !newHeading) return true;
    AnimationComponent* component = ComponentOf(this);
    // The running start is dropped and the stand clip blended in, so that the new start grows out
    // of a standing pose. The state then asks for StartMove again, whose Enter works out the turn
    // afresh from the present facing.
    MotionRequest::Reset(&request, component);
    Play(this, &request, ClipOfKind(this, kStandClip), kTurnBlendIn, kTurnBlendIn, 0.0f, 1);
    controller->ClearPendingSwitch();
    Switch(this, States::kStartMove);
    return true;
}

void FamilyAStartMoveState::PreUpdate() {
    AnimationComponent* component = ComponentOf(this);
    MotionRequest::Update(&request, component);
    const AnimClip* clip = MotionRequest::CurrentClip(&request);
    // A clip with an alignment track is fitted to the end transform from Enter. For other clips
    // the record's target heading and speed are taken over instead.
    if (clip != nullptr && MotionRequest::HasAlignmentTrack(clip)) {
        MotionRequest::Align(&request, kDefaultWindow, request.hasEnd != 0 ? request.end : start, 1.0f);
        return;
    }
    FamilyAMotionRecord& record = RecordOf(this);
    record.currentHeading = record.targetHeading;
    record.currentSpeed = record.targetSpeed;
}

// ---- StopMove ----

void FamilyAStopMoveState::Enter(const void*) {
    FamilyAMotionController* controller = Controller();
    FamilyAEntity* entity = EntityOf(this);
    FamilyAMotionRecord& record = entity->motionRecord;
    Controller::StampGraphId(controller);
    Vec4 w;
    Vec4 v;
    if (record.goalValid != 0) {
        // v is the direction in which the entity comes in and w the one it should end up facing;
        // the stop turn is chosen by the signed angle between them.
        const Transform* goal = FamilyAMotionRecord::GetPlacement(&record);
        Vec4 toGoal = goal->position - entity->transform.position;
        // Only the horizontal direction matters, so a goal on a step above or below does not tilt
        // it. If hardly any distance is left there is no direction to normalise, and the entity's
        // own facing takes its place.
        toGoal.y = 0.0f;
        toGoal.w = 0.0f;
        const float length = Length3(toGoal);
        v = length * length > kFamilyAMinLengthSquared ? toGoal * (1.0f / length)
                                                       : Forward(entity->transform);
        // A targetKind of 0 asks for no facing of its own: w equals v, the angle is 0 and the
        // entity stops straight ahead. For other kinds it turns to face as the goal does.
        w = record.targetKind == 0 ? v : Forward(*goal);
    } else {
        w = FamilyADirectionOf(record.targetHeading);
        v = FamilyADirectionOf(record.currentHeading);
    }
    AnimationComponent* component = ComponentOf(this);
    StopTurn(component, component != nullptr ? component->variantSet : 0, FamilyASignedAngleDegrees(v, w));
    SetInTransition(controller);
    stopDirection = w;
    MotionRequest::PlayFrom(&request, component, ClipOfKind(this, kStopClip), 0, entity->transform, -1.0f);
    Broadcast(this, Controller::kStopMoveMode);
}

bool FamilyAStopMoveState::Tick() {
    FamilyAMotionRecord& record = RecordOf(this);
    // These follow the target only while the stop runs. Exit replaces them with the real facing
    // and a speed of 0, so the next state does not start from a wish.
    record.currentHeading = record.targetHeading;
    record.currentSpeed = record.targetSpeed;
    if (Suspended(this)) {
        MotionRequest::Stop(&request, ComponentOf(this));
        Switch(this, States::kHold);
    } else if (MotionRequest::IsActive(&request)) {
        // A running stop gives way only to suspension or a reaction. A renewed target speed does
        // not cut it short; Stand picks that up once the clip is over.
        if (ReactionPossible(this)) FamilyAMotionStates::SwitchToReaction(Controller(), false);
    } else {
        Stand(this, -1.0f);
    }
    return true;
}

void FamilyAStopMoveState::PreUpdate() {
    MotionRequest::Update(&request, ComponentOf(this));
    const AnimClip* clip = MotionRequest::CurrentClip(&request);
    // Without an alignment track nothing can be steered, and the clip plays as it is.
    if (clip == nullptr || !MotionRequest::HasAlignmentTrack(clip)) return;
    const FamilyAMotionRecord& record = RecordOf(this);
    Transform end = EntityOf(this)->transform;
    // Within reach the goal's position is the end; otherwise the end lies 1 unit ahead of the
    // present position and so moves along with the entity. Only the position is replaced, and the
    // rotation stays that of the entity.
    if (record.goalValid != 0 && record.range < kStopNearLimit) {
        end.position = FamilyAMotionRecord::GetPlacement(&record)->position;
    } else {
        end.position = end.position + stopDirection * kStopReach;
    }
    MotionRequest::Align(&request, kDefaultWindow, end, 1.0f);
}

void FamilyAStopMoveState::Exit() {
    ClearInTransition(Controller());
    RestoreProfile(Controller());
    FamilyAMotionRecord& record = RecordOf(this);
    record.currentHeading = FacingHeading(this);
    record.currentSpeed = 0.0f;
}

// ---- Hold ----

void FamilyAHoldState::Enter(const void*) {
    // One sample is taken at once, so count is never 0 when Tick divides by it.
    samples[0] = Sample();
    count = 1;
    index = 0;
    Broadcast(this, Controller::kHoldMode);
}

bool FamilyAHoldState::Tick() {
    // Enter fills slot 0, and the ticks fill 1, 2, 3 and then 0 again, so the fourth tick
    // overwrites the sample from entry. Sampling comes before the suspension test, which keeps the
    // average current up to the moment the entity is released.
    index = (index + 1) % kHoldSamples;
    samples[index] = Sample();
    count = std::min(count + 1, kHoldSamples);
    if (Suspended(this)) return true;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) sum += samples[i];
    // Early on the sum is divided by the samples taken so far: after one tick, samples of 1.0 and
    // 0.5 average 0.75.
    const float average = sum / static_cast<float>(count);
    // Resume request 0 leaves the choice to the speeds below, 1 forces Stand, 2 and 3 StartMove,
    // and 4 StopMove. Other values keep the entity in Hold although it is no longer suspended.
    switch (Controller()->resumeRequest) {
        case 0:
            break;
        case 1:
            Stand(this, -1.0f);
            return true;
        case 2:
        case 3:
            Switch(this, States::kStartMove);
            return true;
        case 4:
            Switch(this, States::kStopMove);
            return true;
        default:
            return true;
    }
    // The wish to move counts first. Failing that, an average that still shows movement calls for
    // a proper stop, and only an entity at rest goes straight to Stand.
    if (RecordOf(this).targetSpeed >= Controller::kRunSpeed) {
        Switch(this, States::kStartMove);
    } else if (average >= Controller::kRunSpeed) {
        Switch(this, States::kStopMove);
    } else {
        Stand(this, -1.0f);
    }
    return true;
}

// ---- UseEnter ----

bool FamilyAUseEnterState::Tick() {
    FamilyAMotionController* controller = Controller();
    InteractionHandler* handler = controller->interactionUser != nullptr
                                      ? controller->interactionUser->HandlerFor(controller->useKind)
                                      : nullptr;
    // The handler is cancelled before the switch to Hold, so it does not go on preparing a use
    // that the entity has left.
    if (Suspended(this)) {
        if (handler != nullptr) handler->Cancel();
        Switch(this, States::kHold);
        return true;
    }
    // A missing handler counts as ready, so a use without one goes ahead without waiting.
    if (handler != nullptr && !handler->IsReady()) return true;
    const bool objectExists = controller->useObject != -1 &&
                              ObjectId::Resolve(static_cast<uint32_t>(controller->useObject)) != nullptr;
    FamilyAMotionRecord& record = RecordOf(this);
    // The object may have disappeared during the wait. Its existence is therefore checked only
    // now, just before the use begins.
    if (objectExists) {
        FamilyAMotionRecord::SetGoal(&record, EntityOf(this), 3, *FamilyAMotionRecord::GetPlacement(&record));
        Switch(this, States::kUse);
        return true;
    }
    // With no object left, the target speed is cleared as well, so the entity does not walk off
    // once UseExit has brought it back to Stand.
    record.targetSpeed = 0.0f;
    Switch(this, States::kUseExit);
    return true;
}

// ---- Use ----

// The graph's current node says when a use's clip is over.
constexpr uint32_t kUseFinishedFlag = 1u << 31;

bool UseClipFinished(const FamilyAMotionState* state) {
    const AnimState* node = AnimGraph::GetActiveState(AnimationComponent::GetGraph(ComponentOf(state)));
    // Without a graph node there is no clip to wait for.
    return node == nullptr || (node->flags & kUseFinishedFlag) != 0;
}

bool FamilyAUseState::Tick() {
    FamilyAMotionController* controller = Controller();
    InteractionHandler* handler = controller->interactionUser != nullptr
                                      ? controller->interactionUser->HandlerFor(controller->useKind)
                                      : nullptr;
    // Both must be over, the handler's work and the clip. A missing handler counts as done, which
    // leaves the clip alone to decide the length of the use.
    if ((handler != nullptr && handler->IsBusy()) || !UseClipFinished(this)) return true;
    if (handler != nullptr) handler->Finish();
    FamilyAEntity* entity = EntityOf(this);
    if (entity->navAgent != nullptr) NavigationAgent::Release(entity->navAgent);
    // A usePhase of 0 leaves the end time and the record's object untouched. Otherwise the object
    // is kept for goal modes 0 and 1 and cleared for the rest, so a later approach does not go
    // back to it.
    if (controller->usePhase != 0) {
        controller->useEndTime = NowOf(entity);
        FamilyAMotionRecord& record = entity->motionRecord;
        const int32_t object = record.goalMode == 0 || record.goalMode == 1 ? controller->useObject
                                                                            : FamilyAMotionRecord::kNoObject;
        FamilyAMotionRecord::SetObject(&record, &object);
    }
    Stand(this, -1.0f);
    return true;
}

// ---- Attached ----

bool FamilyAAttachedState::Tick() {
    if (Suspended(this)) {
        // An exit path is built both here and on the ordinary way out below; the flag tells the
        // two cases apart, true for suspension and false for walking off.
        Controller::BuildExitPath(Controller(), true);
        Switch(this, States::kHold);
        return true;
    }
    FamilyAMotionRecord& record = RecordOf(this);
    record.currentHeading = record.targetHeading;
    record.currentSpeed = record.targetSpeed;
    // Speed alone is not enough to leave: while the controller holds the entity still, it stays
    // attached whatever target speed it is given.
    if (!Controller::IsHoldingStill(Controller()) && record.currentSpeed >= Controller::kRunSpeed) {
        Controller::BuildExitPath(Controller(), false);
        Switch(this, States::kUseExit);
    }
    return true;
}

// ---- Reaction ----

struct ReactionClips {
    uint64_t requestResume;
    uint64_t requestStill;
    uint64_t clipResume;
    uint64_t clipStill;
    uint64_t keys[3];
};

constexpr uint64_t kReactionRequestResume = 0x632ceca2dbefa300;
constexpr uint64_t kReactionRequestStill = 0x4919815a9434dc76;
constexpr uint64_t kHeavyReactionRequest = 0x66555efdf24ebb8d;

// The index is the value of pendingReaction, so the number of rows must agree with the range test
// in Enter. The first three rows have empty keys and set no playback keys; in the last four both
// clips are the same and equal the middle key.
constexpr ReactionClips kReactions[7] = {
    {kReactionRequestResume, kReactionRequestStill, 0xa8d0318d46db9e3b, 0x2d28129f071d65e9, {}},
    {kReactionRequestResume, kReactionRequestStill, 0x6854c8e4d908f855, 0xe19167b2bd4f716b, {}},
    {kReactionRequestResume, kReactionRequestStill, 0xb7b072d8161fbd6c, 0x94e362f95f39185c, {}},
    {kReactionRequestResume,
     kReactionRequestStill,
     0x94d63030b250ecd2,
     0x94d63030b250ecd2,
     {0x90bd8e3bf2282137, 0x94d63030b250ecd2, 0x70adb5de72091fb2}},
    {kHeavyReactionRequest,
     kHeavyReactionRequest,
     0x94e34030b25b925e,
     0x94e34030b25b925e,
     {0x0871b45a31503fcb, 0x94e34030b25b925e, 0x41a6b74e6fed5cae}},
    {kHeavyReactionRequest,
     kHeavyReactionRequest,
     0x94b43330b2340b85,
     0x94b43330b2340b85,
     {0x3e84ecd56964efc4, 0x94b43330b2340b85, 0xb37bd662430411bd}},
    {kHeavyReactionRequest,
     kHeavyReactionRequest,
     0x951a3f30b28ad31b,
     0x951a3f30b28ad31b,
     {0xb4120d7cba2ab4da, 0x951a3f30b28ad31b, 0xe81818146d29054f}},
};

void FamilyAReactionState::Enter(const void* argument) {
    FamilyAMotionController* controller = Controller();
    AnimationComponent* component = ComponentOf(this);
    MotionRequest::Reset(&request, component);
    resumeMoving = *TakeArgument<uint8_t>(this, argument);
    const int32_t kind = controller->pendingReaction;
    // The bounds test protects the table lookup. With an index outside it nothing is played, and
    // PreUpdate leaves the state as soon as it finds the request inactive.
    if (kind < 0 || kind > 6) return;
    const ReactionClips& reaction = kReactions[kind];
    const bool resume = resumeMoving != 0;
    if (reaction.keys[0] != 0)
        SetAnimationPlaybackKeys(component, reaction.keys[0], reaction.keys[1], reaction.keys[2]);
    const uint64_t clip = resume ? reaction.clipResume : reaction.clipStill;
    ClipHandle handle{clip};
    // A clip that does not resolve is skipped, and the reaction is then neither played nor
    // recorded as current.
    if (ResourceHandle::Resolve(&handle) != nullptr) {
        SetOverrideClip(component, clip, 0);
        const FamilyAMotionProfile* profile = Profile(controller);
        Play(this, &request, resume ? reaction.requestResume : reaction.requestStill,
             profile != nullptr ? profile->reactionBlendIn : 0.0f, -1.0f, 0.0f, 3);
        if ((controller->flags & Controller::kStrongReaction) != 0) {
            // The flag is cleared as it is used, so the extra layer is added to this reaction and
            // not to the next one as well.
            controller->flags &= static_cast<uint8_t>(~Controller::kStrongReaction);
            MotionRequest::PlayLayer(&request, kStrongReactionRequest);
        }
        Controller::SetCurrentReaction(controller, kind);
    }
    // Cleared even if the clip was not found. Otherwise ReactionPossible would still see the
    // reaction and could send the entity back here again and again.
    controller->pendingReaction = -1;
}

void FamilyAReactionState::PreUpdate() {
    MotionRequest::Update(&request, ComponentOf(this));
    if (MotionRequest::IsActive(&request)) return;
    if (resumeMoving != 0) {
        Switch(this, States::kMove);
    } else {
        Stand(this, -1.0f);
    }
}

// ---- TurnInPlace ----

void FamilyATurnInPlaceState::Enter(const void* argument) {
    const FamilyATurnRequest* turn = TakeArgument<FamilyATurnRequest>(this, argument);
    AnimationComponent* component = ComponentOf(this);
    // The override is set before the request is played because kTurnInPlaceRequest is the same for
    // all turns, and only the override says which clip this one uses.
    SetOverrideClip(component, turn->clipName, 0);
    AnimPlayParams params;
    params.target = turn->start;
    params.hasTarget = 1;
    params.blendIn = kTurnBlendIn;
    params.blendOut = kTurnInPlaceBlendOut;
    params.variation = turn->variation;
    MotionRequest::Play(&request, component, kTurnInPlaceRequest, params, 1);
    MotionRequest::Align(&request, turn->window, turn->alignTarget, 1.0f);
}

void FamilyATurnInPlaceState::PreUpdate() {
    MotionRequest::Update(&request, ComponentOf(this));
    // The heading follows the turning body on each update, so that Move, which comes next, begins
    // from the direction reached.
    RecordOf(this).currentHeading = FacingHeading(this);
    if (!MotionRequest::IsActive(&request)) Switch(this, States::kMove);
}

// ---- TurnToPoint ----

void FamilyATurnToPointState::Enter(const void* argument) {
    const FamilyATurnToPointRequest* turn = TakeArgument<FamilyATurnToPointRequest>(this, argument);
    target = turn->target;
    // Without a clip no request is started, and the next PreUpdate can go on to Stand.
    if (turn->clip == nullptr) return;
    SetOverrideClip(ComponentOf(this), turn->clip->key, 0);
    Play(this, &request, kTurnToPointRequest, kTurnBlendIn, kTurnToPointBlendOut, 0.0f, 1);
}

void FamilyATurnToPointState::PreUpdate() {
    AnimationComponent* component = ComponentOf(this);
    MotionRequest::Update(&request, component);
    const AnimClip* clip = MotionRequest::CurrentClip(&request);
    if (clip != nullptr && MotionRequest::HasAlignmentTrack(clip))
        MotionRequest::Align(&request, kDefaultWindow, target, 1.0f);
    // The request may end while the graph is still blocked. The state then waits, so Stand does
    // not start its clip before the graph is free.
    if (!MotionRequest::IsActive(&request) && !AnimGraph::IsBlocked(AnimationComponent::GetGraph(component)))
        Stand(this, -1.0f);
}

// ---- PlayClip ----

void FamilyAPlayClipState::Enter(const void* argument) {
    const FamilyAPlayClipRequest* clip = TakeArgument<FamilyAPlayClipRequest>(this, argument);
    AnimationComponent* component = ComponentOf(this);
    SetOverrideClip(component, clip->clip, clip->clipFlag);
    AnimPlayParams params;
    // The target, both blends, the variation and the request name all come from the caller; the
    // single blend value serves for blending in and out.
    params.target = clip->transform;
    params.hasTarget = 1;
    params.blendIn = clip->blend;
    params.blendOut = clip->blend;
    params.variation = clip->variation;
    MotionRequest::Play(&request, component, clip->requestName, params, 2);
}

}  // namespace

namespace FamilyAMotionStates {

const StateDescriptor* Get(int32_t order) {
    // An order outside the table gives null and never a row beyond its end.
    return order >= 0 && order < kCount ? &kDescriptors[order] : nullptr;
}

int32_t OrderOf(const StateDescriptor* descriptor) {
    // Compares addresses and not hashes, because several descriptors share the hash 0. Only a
    // pointer into this table is found; a copy of a descriptor gives -1, and so does null.
    for (int32_t order = 0; order < kCount; ++order)
        if (descriptor == &kDescriptors[order]) return order;
    return -1;
}

bool IsUseGroup(const StateDescriptor* descriptor) {
    // Relies on the attached and use states standing next to each other in the order. An unknown
    // descriptor has order -1 and falls outside the range.
    const int32_t order = OrderOf(descriptor);
    return order >= kAttached && order <= kUseExit;
}

void SwitchToStand(FamilyAMotionController* controller, float blend) {
    // The size goes along with the address, so that Stand's TakeArgument can check that it really
    // received a float.
    StateRunner::SwitchTo(controller, Get(kStand), &blend, sizeof(blend));
}

void SwitchToReaction(FamilyAMotionController* controller, bool resumeMoving) {
    // Turned into a uint8_t because that is the type the reaction state reads; the size of a bool
    // is not fixed by the language.
    const uint8_t flag = resumeMoving ? 1 : 0;
    StateRunner::SwitchTo(controller, Get(kReaction), &flag, sizeof(flag));
}

void SwitchToPlayClip(FamilyAMotionController* controller, const FamilyAPlayClipRequest& request) {
    StateRunner::SwitchTo(controller, Get(kPlayClip), &request, sizeof(request));
}

void SwitchToTurnInPlace(FamilyAMotionController* controller, const FamilyATurnRequest& request) {
    StateRunner::SwitchTo(controller, Get(kTurnInPlace), &request, sizeof(request));
}

void SwitchToTurnToPoint(FamilyAMotionController* controller, const FamilyATurnToPointRequest& request) {
    StateRunner::SwitchTo(controller, Get(kTurnToPoint), &request, sizeof(request));
}

void SwitchTo(FamilyAMotionController* controller, int32_t order) {
    StateRunner::SwitchTo(controller, Get(order));
}

}  // namespace FamilyAMotionStates
