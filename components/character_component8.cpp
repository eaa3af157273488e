/*
 * Drives a character's use of an interactive object, from choosing a placement beside it to the
 * exit clip. A link query fills a request, BeginUse plays the entry clip and switches the state
 * runner to state 3, later states play loops and actions, and EndUse picks an exit and switches to
 * state 7, which falls back to state 0. Two animation requests run side by side: useChannel for
 * the character and objectChannel for the entity that owns the object. Update must refresh both
 * before it ticks the state, because the states decide by channel status.
 */
#include "components/character_component8.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_attached_record.h"
#include "character/core/interactive_entity.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "components/hand_placement.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/actors/family_a_entity_base.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/link_query.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/navigation/locomotion.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

constexpr float kStandardHoldBlend = 0.3f;
// A clip shorter than this, in seconds, counts as already near its end in IsNearClipEnd, which
// also keeps that method from dividing by a length of zero.
constexpr float kMinimumClipLength = 0.05f;
constexpr float kReleaseStateLimit = 1.0f;
// Share of the remaining speed difference removed per second; DampSpeed multiplies it by the frame
// time and caps the product at 1.
constexpr float kDampingRate = 4.0f;
constexpr float kArrivalRadius = 0.75f;
constexpr float kStandardRadius = 0.3f;
constexpr uint64_t kUseMotionTrack = 0x509903bb65ac341e;
constexpr uint64_t kDefaultResource = 0x9e9b04c54923ae13;
constexpr uint64_t kExitMotionKind = 0x3d8512ea93d32ddd;
constexpr uint64_t kMovingExitMotionKind = 0xc4f01cbac4ec666;
constexpr uint64_t kUseBeganMessage = 0x938030bf7e8716fe;
constexpr uint64_t kUserReleasedMessage = 0xe4502a1f7509eb7;
constexpr uint64_t kReleasedMessage = 0x7c1b0ec9cdebbca3;
constexpr uint64_t kEngagedMessage = 0xae9cd90f9a488cc3;
constexpr uint64_t kActionPose = 0x076add18493720b5;
constexpr uint64_t kNoWideUse = 0x8e95374c37a131a0;

using H = UseStateHashes;

// The number under which this component reports its frame work, in both the normal and the late
// pass.
constexpr int32_t kSlot = 8;

// What the use components did in this run; the run's "use components" line says it.
std::atomic<uint64_t> g_started{0};
// The counters are only summed and printed and guard no other data, so relaxed ordering is enough.
// Idle and engaged updates need not add up to all updates: a frame spent in state 3 with the entry
// clip still playing is counted in neither.
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_idleUpdates{0};
std::atomic<uint64_t> g_engagedUpdates{0};
std::atomic<uint64_t> g_usesBegun{0};
std::atomic<uint64_t> g_usesEnded{0};

std::string DescribeUseRuns() {
    auto n = [](const std::atomic<uint64_t>& count) {
        return std::to_string(count.load(std::memory_order_relaxed));
    };
    return n(g_started) + " started; " + n(g_updates) + " updates: " + n(g_idleUpdates) + " in state 0, " +
           n(g_engagedUpdates) + " engaged; " + n(g_usesBegun) + " uses begun, " + n(g_usesEnded) + " ended";
}

const RunSummary::Registration kUseSummary{"use components", &DescribeUseRuns};

AnimationComponent* OwnerAnimation(const CharacterComponent8* c) {
    return c->entity != nullptr ? Entity::GetAnimationComponent(c->entity) : nullptr;
}

// Graph B comes first and the plain graph is the fallback. Code that plays, clears or reads the
// use states goes through here so that it works on one and the same graph; IsInUseLoop is stricter
// and accepts graph B only.
AnimGraph* PlayGraph(AnimationComponent* animation) {
    AnimGraph* graph = AnimationComponent::GetGraphB(animation);
    return graph != nullptr ? graph : AnimationComponent::GetGraph(animation);
}

uint64_t CurrentStateHash(const CharacterComponent8* c) {
    uint64_t hash = 0;
    AnimGraph::GetCurrentStateHash(PlayGraph(OwnerAnimation(c)), &hash);
    return hash;
}

// Gives null for an id that no longer resolves and for an object of another kind. The kind is
// checked before the conversion, so callers have only the null case to handle.
InteractiveEntity* InteractiveOf(uint32_t id) {
    EngineObject* object = ObjectId::Resolve(id);
    if (object == nullptr || object->kind != EngineObject::kPairKind) return nullptr;
    return InteractiveEntity::FromObject(object);
}

bool IsModeTwo(const CharacterComponent8* c) {
    return c->useMode == 2;
}

void StopBoth(CharacterComponent8* c) {
    AnimationComponent* animation = OwnerAnimation(c);
    AnimRequest::Stop(&c->useChannel, animation);
    AnimRequest::Stop(&c->objectChannel, animation);
}

// Common starting point for the clips of a use: start at time 0, request mode 2, layer 1. Init has
// to run before the fields are set. Callers then change what differs, such as the start time of an
// entry or request mode 5 for the owner's loop clip.
TargetParams UseParams(const Transform& target, float blendIn, float blendOut) {
    TargetParams params;
    TargetParams::Init(&params);
    params.target = target;
    params.transformSet() = 1;
    params.blendIn = blendIn;
    params.blendOut = blendOut;
    params.startTime = 0.0f;
    params.requestMode() = 2;
    params.layer() = 1;
    return params;
}

void PlayUse(CharacterComponent8* c, uint64_t state, const TargetParams& params, uint32_t flagsWord) {
    AnimRequest::Play(&c->useChannel, OwnerAnimation(c), state, params, flagsWord);
}

// Raises the event with the owner's second id and the object's id, and posts it on the
// engine's queue with the same two values.
void RaiseUseEvent(const CharacterComponent8* c, uint64_t event, bool raise) {
    const uint64_t userId = c->entity != nullptr ? c->entity->scriptId : 0;
    const TypedValue user = TypedValue::MakeKey(userId);
    // The object in use wins over the one merely requested, so the event names the right object
    // even when the two ids differ.
    const TypedValue object =
        TypedValue::MakeKey(c->usedObjectId != ObjectId::kNone ? c->usedObjectId : c->objectId);
    // With raise false the event only goes onto the queue and the event service is not called;
    // ActionState reports its reached limit that way.
    if (raise) {
        KeyedValue storage[2];
        LockedKeyVector values;
        // The key vector works on the two-element array on this stack frame, one place for each
        // role. A third value would need a larger array, and the array has to outlive the
        // RaiseWithValues call below.
        values.vector = SortedKeyVector{storage, 2, 0};
        SortedKeyInsertResult result;
        const uint64_t keys[2] = {UseEvents::kUserRole, UseEvents::kObjectRole};
        LockedKeyVector::InsertOrAssign(&values, &result, &keys[0], user);
        LockedKeyVector::InsertOrAssign(&values, &result, &keys[1], object);
        if (EventService* service = EventService::Get())
            EventService::RaiseWithValues(service, event, &values, EventInstanceHandle{}, nullptr, 0);
    }
    EventQueue::PostNamed(GetGlobalMessageQueue(), event, user, object);
}

void SendToEntity(const CharacterComponent8* c, const EntityHandle& target, uint64_t message,
                  const TypedValue& a1 = EmptyTypedValue(), const TypedValue& a2 = EmptyTypedValue()) {
    // Nothing is sent when the target is gone or the component has no owner, so callers may pass a
    // handle that has expired. The reply is dropped.
    if (target.Resolve() == nullptr || c->entity == nullptr) return;
    TypedValue reply;
    SendNamedMessage(&reply, target, message, c->entity->GetHandle(), a1, a2);
}

float SpeedFactorOf(const CharacterComponent8* c, const TargetParamsPair& request) {
    constexpr float kMinimum = 0.5f;
    constexpr float kMaximum = 2.0f;
    const float length = Length3(request.referenceVelocity);
    // Without a reference speed there is nothing to compare with, so the factor is the neutral 1.
    // The negated test also catches a length that is not a number.
    if (!(length > 0.0f)) return std::max(1.0f, kMinimum);
    Vec4 v{};
    if (const Character* owner =
            c->entity != nullptr ? CastToCharacter(static_cast<const WorldEntity*>(c->entity)) : nullptr)
        VelocityOf(owner, &v);
    // The owner's velocity along the reference direction, divided by the reference speed. With a
    // reference of 2 along x and an owner moving at 3 along x, the factor is 3 / 2 = 1.5; at 6 it
    // would be 3 and is held at 2. An owner that stands still, moves the other way or is no
    // character gets 0.5.
    return std::clamp(Dot3(request.referenceVelocity * (1.0f / length), v) / length, kMinimum, kMaximum);
}

void DampSpeed(const CharacterComponent8* c) {
    AnimPoseRecord* pose = AnimationComponent::GetPoseRecord(OwnerAnimation(c));
    if (pose == nullptr) return;
    // Moves the speed towards 1 by a share that grows with the frame time. At 0.05 seconds the
    // share is 0.2, so a speed of 2.0 becomes 1.8. The cap at 1 matters for frames longer than
    // 0.25 seconds, which would otherwise overshoot the goal.
    pose->speed += (1.0f - pose->speed) * std::min(1.0f, kDampingRate * GetFrameDeltaTime());
}

// An object whose state flags end the use (bit 0 or bit 3) runs no entry pair and no action.
bool ObjectBlocksActions(const InteractiveEntity* object) {
    // A missing object counts as blocking, so a caller that gets false may use the object without
    // a null check of its own.
    return object == nullptr || (object->use.stateFlags & InteractiveUseData::kStateEnds) != 0;
}

// The exit path over the entry's exit list, asked with the exit query.
bool RequestExitPath(const CharacterComponent8* c, const InteractiveEntity* object, const Transform& target,
                     const InteractiveUserKindEntry* entry, LinkExitEntry* out) {
    PresentationRecord query;
    CharacterComponent8::FillExitQuery(c, object, nullptr, &query);
    return LinkService::RequestPath(c, &query, target, entry->exits, out, 0);
}

// A mode-3 use starts from where the owner's current clip will have taken it: the root motion
// still to come moves the owner, and the use clip's alignment corrects the object transform
// and the request's second transform.
void CorrectForCurrentMotion(CharacterComponent8* c, AnimationComponent* animation, uint64_t resource) {
    const uint32_t rig = AnimationComponent::GetRigId(animation);
    const AnimState* state = AnimGraph::GetCurrentState(PlayGraph(animation));
    const AnimClip* clip =
        state != nullptr ? AnimationComponent::GetResource(animation, state->clipKey) : nullptr;
    Transform now;
    Transform end;
    // Root motion is sampled at the clip's present time and at its end, and the difference is what
    // is still to come. If the track covers 1.2 in all and 0.9 is done, 0.3 remains. The owner
    // moves only if both samples succeed.
    if (c->entity != nullptr && clip != nullptr &&
        AnimClip::SampleRootMotion(rig, clip, state->normalisedTime, Transform{}, kUseMotionTrack, &now) &&
        AnimClip::SampleRootMotion(rig, clip, 1.0f, Transform{}, kUseMotionTrack, &end)) {
        Vec4 rest = end.position - now.position;
        rest.w = 0.0f;
        // The remaining motion is in the clip's own space, so it is turned by the owner's rotation
        // before it is added to the world position.
        const Vec4 moved = Transform::Rotate(&c->entity->transform, rest);
        c->entity->transform.position.x += moved.x;
        c->entity->transform.position.y += moved.y;
        c->entity->transform.position.z += moved.z;
    }
    Transform aligned;
    if (AnimClip::ComputeAlignment(rig, AnimationComponent::GetResource(animation, resource),
                                   c->objectTransform, &aligned)) {
        // Both copies are replaced together, because BeginUse and EndUse aim at the request's
        // second transform when there is one and at objectTransform otherwise. Changing just one
        // would let entry and exit aim at different places.
        c->objectTransform = aligned;
        c->useRequest.second = aligned;
    }
}

// Whether the owner's primary knowledge record is of kind 7, which counts as a changed state
// at the end of a use.
bool PrimaryRecordIsKind7(const CharacterComponent8* c) {
    const Character* owner =
        c->entity != nullptr ? CastToCharacter(static_cast<const WorldEntity*>(c->entity)) : nullptr;
    const KnowledgeEntryBase* primary = owner != nullptr ? PrimaryKnowledgeRecordOf(owner) : nullptr;
    return primary != nullptr && primary->Kind == 7;
}

// ---- the runner's states ----

class UseComponentState : public RunnerState {
public:
    // A state that overrides Enter has to call this version, as ActionState and NoActionState do.
    // Otherwise startTime stays at 0 and a time limit measured from it would run out far too
    // early.
    void Enter(const void*) override { RecordStartTime(); }
    // No state of the use animates or answers anything of its own.
    virtual void Animate(float /*a*/, float /*b*/, float /*c*/) {}
    virtual Vec4 Forward(float /*a*/, float /*b*/, float /*c*/) const { return Vec4{}; }
    // The cast relies on Start, which hands the component itself to StateRunner::Init as the
    // runner's owner.
    CharacterComponent8* Component() const { return static_cast<CharacterComponent8*>(owner); }
    void RecordStartTime() { startTime = NowOf(Component()->entity); }
    GameTime startTime = 0;
};

class IdleState : public UseComponentState {};

// Reached when an entry clip has finished without the end-after-clip flag. The entry may have left
// the pose speed at anything from 0.5 to 2, and this state eases it back to 1 while it waits. The
// object's endTest can end the use from here.
class ReadyState : public UseComponentState {
public:
    bool Tick() override {
        CharacterComponent8* c = Component();
        DampSpeed(c);
        InteractiveEntity* object = CharacterComponent8::GetObject(c);
        if (object != nullptr && !ObjectBlocksActions(object) && object->use.endTest != 0)
            CharacterComponent8::EndUse(c, nullptr);
        return true;
    }
};

class SwitchState : public UseComponentState {};

// Waits for the entry clip, then chooses what follows: state 1 normally, or state 5 or the end of
// the use when BeginUse found no link definition for a mode that expects one.
class EnterState : public UseComponentState {
public:
    bool Tick() override {
        CharacterComponent8* c = Component();
        CheckReady(c);
        AnimationComponent* animation = OwnerAnimation(c);
        InteractiveEntity* object = CharacterComponent8::GetObject(c);
        const InteractiveUserKindEntry* entry = CharacterComponent8::GetUserKindEntry(c, object);
        if (entry != nullptr && entry->hasEndList != 0 && c->useChannel.status == AnimRequest::kPlaying) {
            const AnimState* state = &c->useChannel.state;
            // Time left in seconds, compared with the longer of the two leads. A 2 second clip at
            // 0.9 has 0.2 left; with leads of 0.15 and 0.25 the limit is 0.25, so both channels
            // are stopped early. The status is read afresh below, after this possible stop.
            const float remaining = state->clipDuration * (1.0f - state->normalisedTime);
            if (remaining <= std::max(entry->endLeads[0], entry->endLeads[1])) StopBoth(c);
        }
        if (c->useChannel.status == AnimRequest::kPlaying) return true;
        (void)animation;
        // BeginUse sets this flag for modes 1 and 3 when the request has no definition. The
        // object's continueTest then decides between waiting in state 5 and ending the use at
        // once.
        if ((c->flags & CharacterComponent8::kEndAfterClip) != 0) {
            if (object != nullptr && object->use.continueTest != 0) {
                CharacterComponent8::SwitchToState(c, 5);
            } else {
                CharacterComponent8::EndUse(c, nullptr);
            }
            return true;
        }
        CharacterComponent8::SwitchToState(c, 1);
        return true;
    }
    // Until it has passed once: the owner's body must not be blocked where it stands.
    static void CheckReady(CharacterComponent8* c) {
        if (c->readyChecked != 0 || c->entity == nullptr) return;
        // An owner that is not a character keeps no body here, so nothing blocks it.
        const Character* owner = CastToCharacter(static_cast<const WorldEntity*>(c->entity));
        if (owner != nullptr &&
            IsCharacterPointBlocked(owner, c->entity->transform.position, kStandardRadius))
            return;
        c->readyChecked = 1;
    }
};

// Repeats weighted actions on the object until the time limit passes or the object asks for a
// single action; both lead to state 6. StartUseAction plays the first action before it switches
// here, and Tick chains the later ones.
class ActionState : public UseComponentState {
public:
    void Enter(const void* argument) override {
        UseComponentState::Enter(argument);
        CharacterComponent8* c = Component();
        if (AnimParameter* pose = AnimationComponent::FindParameter(OwnerAnimation(c), kActionPose))
            AnimParameter::SetFloat(pose, 1.0f, 0.0f, 0);
        if (InteractiveEntity* object = CharacterComponent8::GetObject(c))
            InteractiveEntity::MarkUsed(object);
    }
    bool Tick() override {
        CharacterComponent8* c = Component();
        InteractiveEntity* object = CharacterComponent8::GetObject(c);
        if (ObjectBlocksActions(object)) return true;
        const GameTime now = NowOf(c->entity);
        // Elapsed time counts from entering this state. Actions chained below do not enter it
        // again, so the limit covers the whole series and not one clip. A limit of zero or less
        // means none, and bit 0x04 exempts the object.
        if (c->timeLimit > 0 && now - startTime > c->timeLimit && (object->use.flagByte & 0x04) == 0) {
            CharacterComponent8::SwitchToState(c, 6);
            return true;
        }
        if (!CharacterComponent8::IsNearClipEnd(c)) return true;
        // Bit 0x08 stops the series after the first action: once that clip is near its end, the
        // state moves on to 6 instead of picking another.
        if ((object->use.flagByte & 0x08) != 0) {
            CharacterComponent8::SwitchToState(c, 6);
            return true;
        }
        RaiseUseEvent(c, UseEvents::kActionLimitReached, false);
        // Passing false makes the next action blend with the timing of the one before it and
        // raises no start event. If nothing can be picked, the state stays and asks again on the
        // next tick.
        if (const InteractiveActionEntry* next = InteractiveEntity::PickWeightedEntry(object, c->entity))
            CharacterComponent8::PlayUseAction(c, *next, false);
        return true;
    }
};

// Keeps the use open after an entry without a link definition, easing the speed back to 1, until
// the owner's move state becomes 3.
class EndAfterClipState : public UseComponentState {
public:
    bool Tick() override {
        CharacterComponent8* c = Component();
        DampSpeed(c);
        const int32_t moveState = c->entity != nullptr ? Locomotion::GetMoveState(c->entity) : 0;
        if (c->entity == nullptr || moveState == 3) CharacterComponent8::EndUse(c, nullptr);
        return true;
    }
};

// Closing stage after the actions, or in place of them when none could be picked. It plays the
// object's entry pair as a loop, tells the object that use has begun, and returns to state 0 when
// both channels have stopped.
class NoActionState : public UseComponentState {
public:
    void Enter(const void* argument) override {
        UseComponentState::Enter(argument);
        CharacterComponent8* c = Component();
        InteractiveEntity* object = CharacterComponent8::GetObject(c);
        if (ObjectBlocksActions(object)) return;
        uint64_t a = 0;
        uint64_t b = 0;
        InteractiveEntity::GetEntryPair(object, &a, c->entity, &b);
        // The first value of the pair is the character's clip and the second is the clip for the
        // object's owner. A first value of 0 means no loop, and then the second is not played
        // either.
        if (a != 0) CharacterComponent8::StartLoopWithPair(c, a, b);
        InteractiveEntity::BeginUse(object, c->entity);
    }
    bool Tick() override {
        CharacterComponent8* c = Component();
        if (!CharacterComponent8::IsBusy(c)) CharacterComponent8::SwitchToState(c, 0);
        return true;
    }
};

// EndUse has already started the exit clip when it switches here. The state holds until neither
// channel is playing, so an owner clip that outlasts the character's exit delays the return to
// state 0.
class ExitState : public UseComponentState {
public:
    bool Tick() override {
        CharacterComponent8* c = Component();
        if (!CharacterComponent8::IsBusy(c)) CharacterComponent8::SwitchToState(c, 0);
        return true;
    }
};

// The position in this table is the state number used across the component, for instance 3 for the
// entry and 7 for the exit. Reordering rows would change the meaning of each SwitchToState call
// and of the tests on GetStateIndex.
const StateDescriptor kStates[CharacterComponent8::kStateCount] = {
    MakeStateDescriptor<IdleState>("CharacterComponent8::IdleState"),
    MakeStateDescriptor<ReadyState>("CharacterComponent8::ReadyState"),
    MakeStateDescriptor<SwitchState>("CharacterComponent8::SwitchState"),
    MakeStateDescriptor<EnterState>("CharacterComponent8::EnterState"),
    MakeStateDescriptor<ActionState>("CharacterComponent8::ActionState"),
    MakeStateDescriptor<EndAfterClipState>("CharacterComponent8::EndAfterClipState"),
    MakeStateDescriptor<NoActionState>("CharacterComponent8::NoActionState"),
    MakeStateDescriptor<ExitState>("CharacterComponent8::ExitState"),
};

// The graph states that IsUseState recognises. The default exit is not among them, so Update may
// drop secondHandle while that exit is still the current state.
constexpr uint64_t kUseStates[] = {
    H::kEntryWithMotion, H::kEntry,    H::kUseLoop,       H::kUseLoopMode2,  H::kActionLoop,
    H::kActionLoopMode2, H::kPathExit, H::kPathExitMode2, H::kInterruptExit, H::kInterruptExitMode2};

}  // namespace

CharacterComponent8::CharacterComponent8() {
    AnimRequest::Init(&useChannel);
    AnimRequest::Init(&objectChannel);
    TargetParamsPair::Init(&useRequest);
}

CharacterComponent8::~CharacterComponent8() {
    // The runner's states reach the component through their owner pointer, so the runner is torn
    // down while the component still exists.
    StateRunner::Destroy(&runner);
}

// Returns null when the allocation fails. The object is built in place inside a MemAlloc block, so
// it must not be released with a plain delete; run the destructor and return the block to the
// matching allocator.
CharacterComponent8* CharacterComponent8::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent8));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent8));
    auto* component = new (block) CharacterComponent8();
    component->entity = EntityOf(character);
    return component;
}

void CharacterComponent8::ResetRunCounts() {
    for (std::atomic<uint64_t>* count :
         {&g_started, &g_updates, &g_idleUpdates, &g_engagedUpdates, &g_usesBegun, &g_usesEnded})
        count->store(0, std::memory_order_relaxed);
}

// One block holds whichever state is current, so it must fit the largest of them. Taking the size
// from the table keeps this right when a state gains fields.
size_t CharacterComponent8::GetRunnerBlockSize() {
    size_t largest = 0;
    for (const StateDescriptor& state : kStates) largest = std::max(largest, state.size);
    return largest;
}

void CharacterComponent8::Start(WorldEntity* owner, int32_t /*b*/) {
    entity = owner;
    // A second call only replaces the owner entity. The runner, its current state and the started
    // count are left alone, so a use in progress is not thrown back to state 0.
    if (runner.IsRegistered()) return;
    constexpr size_t kArgumentCapacity = 8;
    StateRunner::Init(&runner, this, std::max<size_t>(32, GetRunnerBlockSize()), kArgumentCapacity);
    StateRunner::SetOwnerTicks(&runner, true);
    SwitchToState(this, 0);
    StateRunner::Sync(&runner);
    g_started.fetch_add(1, std::memory_order_relaxed);
}

void CharacterComponent8::StartForEntity(WorldEntity* owner, int32_t a) {
    Start(owner, a);
}

// The runner was given this component's address, so it has to follow when the memory moves. The
// old range and the offset are passed on to it for that.
void CharacterComponent8::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    runner.Relocate(delta, oldBegin, oldEnd);
}

void CharacterComponent8::FrameWork() {
    ComponentFrameWork::Note(kSlot);
    Update(this);
    g_updates.fetch_add(1, std::memory_order_relaxed);
    // The state is read after the update, so a frame in which the use falls back to state 0
    // already counts as idle.
    if (GetStateIndex(this) == 0) g_idleUpdates.fetch_add(1, std::memory_order_relaxed);
    if (IsEngaged(this)) g_engagedUpdates.fetch_add(1, std::memory_order_relaxed);
}

void CharacterComponent8::LateFrameWork() {
    ComponentFrameWork::NoteLate(kSlot);
    UpdateHandIk(this);
}

void CharacterComponent8::SwitchToState(CharacterComponent8* component, int32_t index) {
    // Requests with an index outside the table, or made before Start has set up the runner, are
    // dropped silently. Callers get no sign of that.
    if (index < 0 || index >= kStateCount || !component->runner.IsRegistered()) return;
    StateRunner::SwitchTo(&component->runner, &kStates[index]);
    // A caller outside the state's own update sees the state it asked for at once; inside it,
    // the update's closing sync applies it.
    if (component->ticking == 0) StateRunner::Sync(&component->runner);
}

// Compares descriptor addresses, so only entries of kStates itself match. A component with no
// current state reports 0 and therefore counts as idle and as ready to use.
int32_t CharacterComponent8::GetStateIndex(const CharacterComponent8* component) {
    const StateDescriptor* current = component->runner.GetCurrentDescriptor();
    for (int32_t i = 0; i < kStateCount; ++i)
        if (current == &kStates[i]) return i;
    return 0;
}

// Looks at the object in use, then the requested one, then the owner's current target. An id that
// is set but no longer resolves gives null at once; the search does not move on to the next
// source.
InteractiveEntity* CharacterComponent8::GetObject(const CharacterComponent8* component) {
    if (component->usedObjectId != ObjectId::kNone) return InteractiveOf(component->usedObjectId);
    if (component->objectId != ObjectId::kNone) return InteractiveOf(component->objectId);
    return GetUsedObject(component);
}

bool CharacterComponent8::IsBusy(const CharacterComponent8* component) {
    return component->useChannel.status == AnimRequest::kPlaying ||
           component->objectChannel.status == AnimRequest::kPlaying;
}

// ---- per frame ----

void CharacterComponent8::Update(CharacterComponent8* c) {
    AnimationComponent* animation = OwnerAnimation(c);
    // Comes before the state's tick so that the states see this frame's status of the clip and not
    // the one from the frame before.
    AnimRequest::Update(&c->useChannel, animation);
    const bool engaged = c->engagedEntity.Resolve() != nullptr;
    if (engaged) {
        AnimRequest::Update(&c->objectChannel, Entity::GetAnimationComponent(c->engagedEntity.Resolve()));
        SendToEntity(c, c->engagedEntity, kEngagedMessage, TypedValue::MakeHandle(c->engagedEntity),
                     TypedValue::MakeHandle(c->entity != nullptr ? c->entity->GetHandle() : EntityHandle{}));
        const uint64_t current = CurrentStateHash(c);
        // The default exit lets go of the engaged entity at once. The path exit waits until its
        // play time reaches the release threshold, with 1 standing in when the threshold is
        // negative. With a threshold of 0.4, a play time of 0.5 releases, provided the clip has
        // not reached its end.
        if (current == H::kDefaultExit || current == H::kPathExit) {
            const AnimState* state = AnimGraph::GetCurrentState(PlayGraph(animation));
            const float release = c->releaseThreshold >= 0.0f ? c->releaseThreshold : 1.0f;
            const bool passed =
                state != nullptr && state->playTime >= release && state->normalisedTime < kReleaseStateLimit;
            if (current == H::kDefaultExit || passed) {
                SendToEntity(c, c->engagedEntity, kReleasedMessage, TypedValue::MakeHandle(c->engagedEntity));
                // Clearing the handle ends the per-frame engaged message and the updates of
                // objectChannel, and makes sure the release is sent from here only once.
                c->engagedEntity = EntityHandle{};
                AnimRequest::Stop(&c->objectChannel, animation);
            }
        }
    }
    // The second handle is kept until the component rests in state 1 and the graph has left the
    // use states, so it stays valid while a use clip is still the current state.
    if (c->secondHandle.Resolve() != nullptr && IsReadyToUse(c) && GetStateIndex(c) == 1 &&
        !IsUseState(CurrentStateHash(c)))
        c->secondHandle = EntityHandle{};
    // Cuts an exit clip short at its threshold in normalised time; with 0.8 the last fifth is not
    // played. Negative means no threshold, which is why the sign is tested first. The notice is
    // filled from the request's state before Stop is called on it.
    if (c->useChannel.status == AnimRequest::kPlaying && c->exitThreshold >= 0.0f &&
        c->useChannel.state.normalisedTime >= c->exitThreshold) {
        AnimStartNotice::SetFromStateRecord(&c->notice, &c->useChannel.state);
        Entity::PostAnimStartNotice(c->entity, c->notice);
        AnimRequest::Stop(&c->useChannel, animation);
    }
    if (!c->runner.IsRegistered()) return;
    StateRunner::Sync(&c->runner);
    // While this is set, SwitchToState only records the wanted state, and the Sync after the tick
    // applies it. Without it a state that switches inside its own Tick would be replaced while
    // that method is still running.
    c->ticking = 1;
    StateRunner::TickCurrent(&c->runner);
    c->ticking = 0;
    StateRunner::Sync(&c->runner);
}

void CharacterComponent8::AnimateState(CharacterComponent8* component, float a, float b, float c) {
    if (auto* state = static_cast<UseComponentState*>(component->runner.GetCurrent()))
        state->Animate(a, b, c);
    if (component->runner.IsRegistered()) StateRunner::Sync(&component->runner);
}

Vec4 CharacterComponent8::ForwardToState(const CharacterComponent8* component, float a, float b, float c) {
    const auto* state = static_cast<const UseComponentState*>(component->runner.GetCurrent());
    return state != nullptr ? state->Forward(a, b, c) : Vec4{};
}

const EntityClock* CharacterComponent8::GetOwnerClock(const CharacterComponent8* component) {
    return component->entity != nullptr ? component->entity->clock : nullptr;
}

void CharacterComponent8::UpdateHandIk(CharacterComponent8* component) {
    PlaceHandsOnUsedObject(component);
}

bool CharacterComponent8::TryInterrupt(CharacterComponent8* c) {
    // Asking again after a successful interrupt returns true without clearing layers or releasing
    // the object a second time.
    if ((c->flags & kInterrupted) != 0) return true;
    if (IsReadyToUse(c) || (c->flags & kUseBegan) == 0 || c->useRequest.definition == nullptr) return false;
    const float limit = c->useRequest.definition->interruptLimit;
    const float progress = AnimRequest::GetProgress(&c->useChannel, OwnerAnimation(c));
    // A negative limit allows the interrupt at any time; otherwise it works only before the limit.
    // With a limit of 0.4, progress of 0.3 is accepted and 0.5 is refused.
    if (!(limit < 0.0f || progress < limit)) return false;
    // The flag outlives this call: EndUse then takes the default exit, and IsInUseLoop answers
    // false.
    c->flags |= kInterrupted;
    AnimGraph::ClearLayers(PlayGraph(OwnerAnimation(c)), 255);
    AnimRequest::SetTargetTransform(&c->useChannel, OwnerAnimation(c), H::kExitTarget, 1, nullptr,
                                    kStandardHoldBlend, 0);
    ReleaseObject(c, GetObject(c));
    return true;
}

void CharacterComponent8::FillPresentationQuery(const CharacterComponent8* c, const void* /*message*/,
                                                const InteractiveEntity* object, PresentationRecord* record) {
    // These three values are written even when there is no object, so the query always carries
    // them.
    record->firstValue = 3.0f;
    record->secondValue = 15.0f;
    record->thirdValue = 20.0f;
    if (object == nullptr) return;
    record->checkBytes[2] = (object->use.dataFlags & 0x1) != 0 ? 1 : 0;
    const InteractiveUserEntry* user = InteractiveEntity::GetUserEntry(object, c->entity);
    const InteractiveUserKindEntry* entry = InteractiveEntity::FindEntryForUserKind(object, c->entity);
    if (object->kind != EngineObject::kPairKind || user == nullptr || user->mode == 2 || entry == nullptr)
        return;
    if (entry->actions == nullptr || (c->entity != nullptr && c->entity->GetCurrentTarget() == object))
        return;
    const InteractiveActionEntry* action = InteractiveEntity::PickWeightedEntry(object, c->entity);
    if (action == nullptr) return;
    const AnimClip* clip = AnimationComponent::GetResource(OwnerAnimation(c), action->resource);
    record->endTransform = AnimClip::SampleRootMotionEnd(clip, 1.0f, object->world);
    // Marks endTransform as filled. The early returns above leave it unset, and
    // PrepareFromCollection passes the mark on to the request as options[4].
    record->checkBytes[3] = 1;
}

void CharacterComponent8::FillExitQuery(const CharacterComponent8* c, const InteractiveEntity* object,
                                        const void* /*message*/, PresentationRecord* query) {
    if (object == nullptr) return;
    query->checkBytes[2] = (object->use.dataFlags & 0x1) != 0 ? 1 : 0;
    const InteractiveUserKindEntry* entry = InteractiveEntity::FindEntryForUserKind(object, c->entity);
    if (entry == nullptr || entry->exitCount <= 0) return;
    const InteractiveActionEntry* action = InteractiveEntity::PickWeightedEntry(object, c->entity);
    if (action == nullptr) return;
    // The exit is measured from where the use was really aligned. That can differ from the
    // object's own transform after a wide query or after CorrectForCurrentMotion.
    const Transform& from =
        TargetParamsPair::HasSecondTransform(&c->useRequest) ? c->useRequest.second : c->objectTransform;
    const AnimClip* clip = AnimationComponent::GetResource(OwnerAnimation(c), action->resource);
    query->endTransform = AnimClip::SampleRootMotionEnd(clip, 1.0f, from);
    query->checkBytes[3] = 1;
}

// ---- use operations ----

bool CharacterComponent8::RequestUse(CharacterComponent8* c, InteractiveEntity* object, bool withMotion,
                                     float value, Transform* outTransform) {
    if (object == nullptr || object->kind != EngineObject::kPairKind) return false;
    // Without motion, BeginUse starts the entry clip at its end and sets no target motion; it
    // clears the flag again once the use has begun.
    if (withMotion) {
        c->flags &= static_cast<uint8_t>(~kNoMotionTarget);
    } else {
        c->flags |= kNoMotionTarget;
    }
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.requestValue = value;
    // The wide query runs only when the narrow one finds nothing, so a narrow placement is
    // preferred whenever there is one.
    const bool prepared =
        PrepareUseRequest(c, object, &request) || PrepareUseRequestWide(c, object, &request);
    if (prepared) {
        BeginUse(c, object, request);
        c->objectId = object->id;
    }
    // Written on failure too. Both prepare calls fill this field only after their last check, so
    // the caller then gets the transform as Init left it.
    if (outTransform != nullptr) *outTransform = request.first;
    return prepared;
}

bool CharacterComponent8::PrepareUseRequest(CharacterComponent8* c, InteractiveEntity* object,
                                            TargetParamsPair* out) {
    return PrepareFromCollection(c, object, out, false);
}

bool CharacterComponent8::PrepareUseRequestWide(CharacterComponent8* c, InteractiveEntity* object,
                                                TargetParamsPair* out) {
    // An object can opt out of the wide search through its settings. A null object is let through
    // here and refused by PrepareFromCollection.
    if (object != nullptr && InteractiveSettings::IsTrue(InteractiveEntity::GetSettings(object), kNoWideUse))
        return false;
    return PrepareFromCollection(c, object, out, true);
}

bool CharacterComponent8::PrepareUseRequestAlt(CharacterComponent8* c, InteractiveEntity* object,
                                               TargetParamsPair* out) {
    // Cleared first, so a request that fails here names no object. The caller must have filled in
    // the definition already, since this variant tests that single link instead of collecting
    // candidates.
    out->objectId = ObjectId::kNone;
    if (object == nullptr || out->definition == nullptr) return false;
    const Transform t = object->world;
    PresentationRecord query;
    FillPresentationQuery(c, nullptr, object, &query);
    LinkQueryResult result;
    if (!LinkQuery::Evaluate(&query, out->definition, t, &result)) return false;
    LinkQuery::Apply(&query, (out->definition->flags & 0x1) == 0, t, &result, 1);
    if (result.flags != 0) return false;
    if (!LinkQuery::Fit(&query, object->position, &result, &out->fit)) return false;
    out->facing = result.localRotation;
    out->first = result.transform;
    out->second = result.transform;
    out->startTime = result.startTime;
    out->objectId = object->id;
    return true;
}

bool CharacterComponent8::PrepareFromCollection(CharacterComponent8* c, InteractiveEntity* object,
                                                TargetParamsPair* out, bool wide) {
    const Character* user =
        c->entity != nullptr ? CastToCharacter(static_cast<const WorldEntity*>(c->entity)) : nullptr;
    if (object == nullptr || object->kind != EngineObject::kPairKind ||
        !InteractiveEntity::AcceptsUser(object, user))
        return false;
    const InteractiveUserEntry* entry = InteractiveEntity::GetUserEntry(object, c->entity);
    // Only modes 1 to 3 describe a use that can be prepared; an entry with any other mode is
    // refused before a query is built.
    if (entry == nullptr || entry->mode < 1 || entry->mode > 3) return false;
    const InteractiveUserKindEntry* kind = InteractiveEntity::FindEntryForUserKind(object, c->entity);
    // Mode 2 is placed around the owner's own transform, the other modes around the object's.
    const Transform transform =
        entry->mode == 2 && c->entity != nullptr ? c->entity->transform : object->world;
    PresentationRecord query;
    FillPresentationQuery(c, nullptr, object, &query);
    constexpr int32_t kMaxResults = 8;
    constexpr int32_t kMaxWideResults = 32;
    // Sized for the wide search; the narrow one fills at most 8 places of it.
    LinkQueryResult results[kMaxWideResults];
    const int32_t count = wide ? LinkQuery::CollectB(&query, kind, transform, results, kMaxWideResults)
                               : LinkQuery::Collect(&query, kind, transform, results, kMaxResults);
    if (count <= 0) return false;
    const LinkQueryResult& best = results[LinkQuery::PickBest(results, count, transform)];
    if (!LinkQuery::Fit(&query, object->position, &best, &out->fit)) return false;
    out->facing = best.localRotation;
    out->resourceKey = best.resourceKey;
    out->first = best.transform;
    // A wide result brings a separate second transform, while a narrow one uses the same transform
    // twice. Later code prefers the second one as its target for entry and exit.
    out->second = wide ? best.secondTransform : best.transform;
    if (wide) out->word = 0;
    out->startTime = best.startTime;
    out->definition = best.definition;
    out->options[0] = best.definition != nullptr && (best.definition->flags & 0x10) != 0 ? 1 : 0;
    out->options[1] = best.byte;
    out->objectId = object->id;
    out->options[4] = query.checkBytes[3] != 0 ? 1 : 0;
    return true;
}

namespace {

// An exit that continues the action's clip starts where that clip's blend-out would have begun:
// how far the current clip has played past its last blend, in units of the exit's clip.
float ContinuedStartTime(const CharacterComponent8* c, AnimationComponent* animation, uint64_t exitResource) {
    const AnimState* state = AnimGraph::GetCurrentState(PlayGraph(animation));
    const AnimClip* exitClip = AnimationComponent::GetResource(animation, exitResource);
    if (state == nullptr || exitClip == nullptr || !(exitClip->duration > 0.0f)) return 0.0f;
    const float length = state->clipDuration;
    // Seconds played since the blend-out would have begun. For a 2 second clip at 0.95 with a
    // blend of 0.3, that is 1.9 - 1.7 = 0.2, and an exit clip of 0.8 seconds starts at 0.25.
    // Before the blend-out the value is negative and the clamp makes it 0.
    const float played = length * state->normalisedTime - (length - c->currentAction.blend);
    return std::clamp(played / exitClip->duration, 0.0f, 1.0f);
}

// The engine's hook on the owner's attached record, when the owner has one.
void RunAttachedRecordHook(CharacterComponent8* c) {
    const Character* owner =
        c->entity != nullptr ? CastToCharacter(static_cast<const WorldEntity*>(c->entity)) : nullptr;
    const CharacterAttachedRecord* record = owner != nullptr ? AttachedRecordOf(owner) : nullptr;
    if (record != nullptr && record->useChangedHook != nullptr) record->useChangedHook(record, c->entity);
}

}  // namespace

void CharacterComponent8::BeginUse(CharacterComponent8* c, InteractiveEntity* object,
                                   const TargetParamsPair& request) {
    c->objectId = object != nullptr ? object->id : ObjectId::kNone;
    StopBoth(c);
    c->flags &= static_cast<uint8_t>(~kInterrupted);
    // Negative thresholds switch off the early stop and the timed release in Update. A value left
    // from an earlier exit could otherwise cut off the new entry clip.
    c->exitThreshold = -1.0f;
    c->releaseThreshold = -1.0f;
    if (object == nullptr || object->kind != EngineObject::kPairKind) return;
    const InteractiveUserEntry* user = InteractiveEntity::GetUserEntry(object, c->entity);
    if (user == nullptr) return;
    // Keeps a copy because the exit, the interrupt test and the exit query read the request long
    // after this call. CorrectForCurrentMotion changes this copy and not the argument, so the
    // target below is taken from the copy.
    TargetParamsPair::Assign(&c->useRequest, &request);
    const InteractiveUserKindEntry* entry = InteractiveEntity::FindEntryForUserKind(object, c->entity);
    if (entry == nullptr) return;
    AnimationComponent* animation = OwnerAnimation(c);
    c->useMode = user->mode;
    if ((object->use.dataFlags & 0x1) != 0) {
        c->flags |= kObjectDataFlag;
    } else {
        c->flags &= static_cast<uint8_t>(~kObjectDataFlag);
    }
    const bool motionPath = user->mode == 1 || user->mode == 3;
    const LinkDefinition* definition = request.definition;
    const uint64_t resource = definition != nullptr ? definition->resource : kDefaultResource;
    if (motionPath && definition == nullptr) c->flags |= kEndAfterClip;
    Entity::SetCarriedResource(c->entity, resource, definition != nullptr && definition->byte != 0);
    AnimGraph::ClearLayers(PlayGraph(animation), 255);
    AnimRequest::Refresh(&c->useChannel);
    AnimRequest::Refresh(&c->objectChannel);
    c->objectTransform = object->world;
    if (definition != nullptr && user->mode == 3) CorrectForCurrentMotion(c, animation, resource);
    TargetParams params = UseParams(c->objectTransform, kStandardHoldBlend, kStandardHoldBlend);
    params.tag() = entry->key;
    if (definition != nullptr && motionPath) {
        params.target =
            TargetParamsPair::HasSecondTransform(&c->useRequest) ? c->useRequest.second : c->objectTransform;
        // 1 is the end of the clip: a use asked for without motion skips straight to the finished
        // entry pose.
        params.startTime = (c->flags & kNoMotionTarget) != 0 ? 1.0f : request.startTime;
        if (definition->hasTiming != 0) params.blendOut = definition->timing[1];
        if (const AnimClip* clip = AnimationComponent::GetResource(animation, request.resourceKey)) {
            // Neither blend may be longer than what the clip allows from this start time. With a
            // bound of 0.2, a blend-in of 0.3 and a blend-out of 0.5 both become 0.2.
            const float bound = AnimClip::GetBlendTime(clip, params.startTime, params.blendIn);
            params.blendIn = std::min(bound, params.blendIn);
            params.blendOut = std::min(bound, params.blendOut);
        }
        PlayUse(c, H::kEntryWithMotion, params, 3);
        if ((c->flags & kNoMotionTarget) == 0 && definition->motionRecord != nullptr)
            AnimRequest::SetTargetMotion(&c->useChannel, definition->motionRecord, params.target, c->entity,
                                         1.0f);
        if (AnimPoseRecord* pose = AnimationComponent::GetPoseRecord(animation))
            pose->speed = SpeedFactorOf(c, request);
    } else {
        params.startTime = 0.0f;
        PlayUse(c, H::kEntry, params, 3);
    }
    // The object's owner entity, else the entity the owner carries for the object's entry.
    EntityHandle ownerHandle = InteractiveEntity::GetOwnerHandle(object);
    if (ownerHandle.Resolve() == nullptr) {
        const Character* character =
            c->entity != nullptr ? CastToCharacter(static_cast<const WorldEntity*>(c->entity)) : nullptr;
        ownerHandle = EntityHandle::FromEntity(AttachedEntityOf(character, entry->key));
    }
    if (WorldEntity* ownerEntity = ownerHandle.Resolve()) {
        c->engagedEntity = ownerHandle;
        SendToEntity(c, ownerHandle, kUseBeganMessage);
        // The two calls exist only on entities of this family; other owners get just the message
        // above.
        if (auto* family = dynamic_cast<FamilyAEntityBase*>(ownerEntity)) {
            family->OnUseBegun(c->entity);
            family->OnUserBound(c->entity);
        }
        if (definition != nullptr && definition->ownerClipCount > 0) {
            TargetParams ownerParams = UseParams(c->objectTransform, kStandardHoldBlend, kStandardHoldBlend);
            AnimRequest::Play(&c->objectChannel, Entity::GetAnimationComponent(ownerEntity),
                              definition->ownerClips[0], ownerParams, 0);
            if ((c->flags & kNoMotionTarget) == 0 && definition->motionRecord != nullptr)
                AnimRequest::SetTargetMotion(&c->objectChannel, definition->motionRecord, c->objectTransform,
                                             ownerEntity, 1.0f);
        }
    }
    if (object->use.tracker != nullptr) object->use.tracker->OnUse(object, c->entity);
    InteractiveEntity::BeginUserSession(object, c->entity);
    if (object->use.skipsUseMark == 0) InteractiveEntity::MarkUsed(object);
    c->flags = static_cast<uint8_t>((c->flags & ~(kEntryFlag0 | kEntryFlag1)) |
                                    (entry->flags[0] != 0 ? kEntryFlag0 : 0) |
                                    (entry->flags[1] != 0 ? kEntryFlag1 : 0));
    // Snapshot of the owner's state code. EndUse compares it with the code at that moment to tell
    // whether the owner changed during the use.
    c->startStateCode = Entity::QueryStateCode(c->entity);
    ObjectData::Notify(object->use.dataComponent, EntityHandle::FromEntity(c->entity));
    // Set before the event is raised, because RaiseUseEvent prefers this id and it could still
    // name the object of an earlier use.
    c->usedObjectId = object->id;
    RaiseUseEvent(c, UseEvents::kUseBegan, true);
    g_usesBegun.fetch_add(1, std::memory_order_relaxed);
    // The no-motion request is used up here, and the begun flag is what lets TryInterrupt act. The
    // switch to state 3 comes last, when the clip that state waits for has been requested.
    c->flags = static_cast<uint8_t>((c->flags & ~kNoMotionTarget) | kUseBegan);
    SwitchToState(c, 3);
}

void CharacterComponent8::EndUse(CharacterComponent8* c, const void* /*message*/) {
    AnimationComponent* animation = OwnerAnimation(c);
    InteractiveEntity* object = GetObject(c);
    const InteractiveUserKindEntry* entry = GetUserKindEntry(c, object);
    // Decides between the interrupt exit and a normal one. Either a different state code or a
    // primary knowledge record of kind 7 counts as a change.
    const bool changed = Entity::QueryStateCode(c->entity) != c->startStateCode || PrimaryRecordIsKind7(c);
    if (changed && entry != nullptr && entry->releaseOnChange != 0) {
        ReleaseObject(c, object);
        RunAttachedRecordHook(c);
    }
    AnimGraph::ClearLayers(PlayGraph(animation), 255);
    const uint64_t current = CurrentStateHash(c);
    const Transform own = c->entity != nullptr ? c->entity->transform : Transform{};
    // Still in an entry or the use loop, so there is no action to leave: the default exit plays
    // from where the owner stands. This branch returns before the session is closed and the end
    // event raised, so the count of ended uses can stay below that of begun ones.
    if (current == H::kEntryWithMotion || current == H::kEntry || current == H::kUseLoop ||
        current == H::kUseLoopMode2) {
        PlayUse(c, H::kDefaultExit, UseParams(own, kStandardHoldBlend, kStandardHoldBlend), 1);
        AnimStartNotice::Set(&c->notice, c->useChannel.id, H::kDefaultExit);
        ReleaseObject(c, object);
        SwitchToState(c, 7);
        return;
    }
    c->exitThreshold = -1.0f;
    c->releaseThreshold = -1.0f;
    Transform target = own;
    // The exit aims at the corrected second transform if the request has one, then at the stored
    // object transform, and at the owner's own place when there is no object.
    if (TargetParamsPair::HasSecondTransform(&c->useRequest)) {
        target = c->useRequest.second;
    } else if (object != nullptr) {
        target = c->objectTransform;
    }
    TargetParams params = UseParams(target, kStandardHoldBlend, kStandardHoldBlend);
    if (AnimPoseRecord* pose = AnimationComponent::GetPoseRecord(animation))
        pose->exitMotionKind = kExitMotionKind;
    c->notice = AnimStartNotice();
    uint64_t exit = H::kDefaultExit;
    bool ownerClipPlayed = false;
    const void* motionTarget = nullptr;
    LinkExitEntry path;
    // The order of these branches is the priority. An interrupted use, or one without an entry,
    // takes the default exit; a changed owner takes the interrupt exit; a path exit needs exits in
    // the entry and a successful request. If none applies, the default exit stays.
    if ((c->flags & kInterrupted) != 0 || entry == nullptr) {
        exit = H::kDefaultExit;
    } else if (changed) {
        if (GetSessionMode() == 3) {
            if (Character* owner = c->entity != nullptr ? CastToCharacter(c->entity) : nullptr)
                SetModeCodeOf(owner, 2, -1);
        }
        if (entry->hasInterrupt != 0) {
            params.blendIn = entry->interruptTiming[0];
            params.blendOut = entry->interruptTiming[1];
            params.target = c->objectTransform;
            Entity::SetCarriedResource(c->entity, entry->interruptResource, false);
        }
        GetInterruptExitHash(c, &exit);
    } else if (entry->exitCount > 0 && RequestExitPath(c, object, target, entry, &path)) {
        GetPathExitHash(c, &exit);
        params.target = path.end;
        if (entry->continueClip != 0 && c->currentAction.blend > 0.0f)
            params.startTime = ContinuedStartTime(c, animation, path.resource);
        if (path.hasTiming != 0) {
            params.blendIn = path.timing[0];
            params.blendOut = path.timing[1];
        }
        motionTarget = path.motionRecord;
        Entity::SetCarriedResource(c->entity, path.resource, path.carriedFlag != 0);
        // Update stops the exit clip at this threshold, and the release time on the next line
        // tells it when to let the engaged entity go.
        c->exitThreshold = path.threshold;
        c->releaseThreshold = object != nullptr ? object->use.releaseTime : -1.0f;
        if (path.exitFlag != 0) {
            c->notice.kind = Locomotion::GetCurrentMoveMode(c->entity);
            if (AnimPoseRecord* pose = AnimationComponent::GetPoseRecord(animation))
                pose->exitMotionKind = kMovingExitMotionKind;
        }
        if (path.hasTiming != 0) AnimStartNotice::SetTiming(&c->notice, path.timing);
        WorldEntity* ownerEntity =
            object != nullptr ? InteractiveEntity::GetOwnerHandle(object).Resolve() : nullptr;
        if (ownerEntity != nullptr && path.ownerClip != 0) {
            // The owner's clip plays out with the exit; the update releases the object.
            TargetParams ownerParams = params;
            ownerParams.requestMode() = 2;
            AnimRequest::Play(&c->objectChannel, Entity::GetAnimationComponent(ownerEntity), path.ownerClip,
                              ownerParams, 0);
            ownerClipPlayed = true;
        }
    }
    PlayUse(c, exit, params, 1);
    if (!ownerClipPlayed) ReleaseObject(c, object);
    if (motionTarget != nullptr) {
        // The motion is given the same limit at which Update will stop the clip, for example 0.8,
        // and 1 when the clip runs to its end.
        const float rate = c->exitThreshold >= 0.0f ? c->exitThreshold : 1.0f;
        AnimRequest::SetTargetMotion(&c->useChannel, motionTarget, params.target, c->entity, rate);
        WorldEntity* ownerEntity =
            object != nullptr ? InteractiveEntity::GetOwnerHandle(object).Resolve() : nullptr;
        if (ownerEntity != nullptr)
            AnimRequest::SetTargetMotion(&c->objectChannel, motionTarget, params.target, ownerEntity, rate);
    } else {
        AnimRequest::Refresh(&c->useChannel);
        AnimRequest::Refresh(&c->objectChannel);
    }
    AnimStartNotice::Set(&c->notice, c->useChannel.id, exit);
    Entity::PostAnimStartNotice(c->entity, c->notice);
    // Closing the session, raising the end event and counting the use all need an object; without
    // one the exit clip still plays and the state still changes.
    if (object != nullptr) {
        InteractiveEntity::MarkUsed(object);
        InteractiveEntity::EndUserSession(object, c->entity);
        RaiseUseEvent(c, UseEvents::kUseEnded, true);
        g_usesEnded.fetch_add(1, std::memory_order_relaxed);
        ObjectData::EndUse(object->use.dataComponent, c->entity);
    }
    SwitchToState(c, 7);
}

void CharacterComponent8::Interrupt(CharacterComponent8* c) {
    AnimationComponent* animation = OwnerAnimation(c);
    // Unlike TryInterrupt, this ignores the definition's limit and leaves the layers alone, but it
    // does nothing while the graph is blocked or when no use is under way.
    if (AnimGraph::IsBlocked(PlayGraph(animation)) || IsReadyToUse(c)) return;
    c->flags |= kInterrupted;
    AnimRequest::SetTargetTransform(&c->useChannel, animation, H::kExitTarget, 1, nullptr, kStandardHoldBlend,
                                    0);
    ReleaseObject(c, GetObject(c));
}

void CharacterComponent8::Reset(CharacterComponent8* c) {
    // Looks only at the object in use. One that is merely requested or targeted has no session to
    // close and is not released here.
    if (InteractiveEntity* object = InteractiveOf(c->usedObjectId)) {
        InteractiveEntity::EndUserSession(object, c->entity);
        ReleaseObject(c, object);
    }
    StopBoth(c);
    c->flags &= kKeptFlags;
    c->exitThreshold = -1.0f;
    c->releaseThreshold = -1.0f;
    c->timeLimit = NeverStamp;
    c->objectTransform = Transform{};
    TargetParamsPair::Init(&c->useRequest);
    SwitchToState(c, 0);
}

bool CharacterComponent8::StartUseAction(CharacterComponent8* c, bool play) {
    InteractiveEntity* object = GetObject(c);
    if (object == nullptr) return false;
    c->usedObjectId = object->id;
    c->objectTransform = object->world;
    c->timeLimit = SecondsToCheckedSpan(object->use.actionLimit);
    const InteractiveActionEntry* entry = InteractiveEntity::PickWeightedEntry(object, c->entity);
    // With no action to play the component goes to state 6, which plays the entry pair instead,
    // and the caller is told that no action started.
    if (entry == nullptr) {
        SwitchToState(c, 6);
        return false;
    }
    PlayUseAction(c, *entry, play);
    // The switch happens even if PlayUseAction held the action back because the earlier clip was
    // not near its end. ActionState then picks an action itself when that point is reached.
    SwitchToState(c, 4);
    return true;
}

void CharacterComponent8::PlayUseAction(CharacterComponent8* c, const InteractiveActionEntry& entry,
                                        bool play) {
    InteractiveEntity* object = GetObject(c);
    AnimationComponent* animation = OwnerAnimation(c);
    // The action gate: an action waits until the clip before it is near its end.
    if (object == nullptr || animation == nullptr || !IsNearClipEnd(c)) return;
    AnimGraph::ClearLayers(PlayGraph(animation), 255);
    uint64_t state = 0;
    GetActionLoopHash(c, &state);
    Entity::SetCarriedResource(c->entity, entry.resource, (c->flags & kObjectDataFlag) != 0);
    AnimRequest::Refresh(&c->useChannel);
    AnimRequest::Refresh(&c->objectChannel);
    float blendIn = kStandardHoldBlend;
    float blendOut = kStandardHoldBlend;
    // A first action uses its own timing, or 0.3 both ways if it has none. A chained one takes the
    // blend of the action before it, so currentAction must not be overwritten until these values
    // have been read.
    if (play && entry.hasTiming != 0) {
        blendIn = entry.timing[0];
        blendOut = entry.timing[1];
    } else if (!play) {
        blendIn = c->currentAction.blend;
        blendOut = c->currentAction.blend;
    }
    PlayUse(c, state, UseParams(c->objectTransform, blendIn, blendOut), 0);
    // From here on IsNearClipEnd measures against this action's blend, which sets the moment when
    // the next action may start.
    c->currentAction = entry;
    ObjectData::Notify(object->use.dataComponent, EntityHandle::FromEntity(c->entity));
    const EntityHandle& ownerHandle = InteractiveEntity::GetOwnerHandle(object);
    WorldEntity* ownerEntity = ownerHandle.Resolve();
    if (ownerEntity != nullptr && entry.ownerClip != 0)
        AnimRequest::Play(&c->objectChannel, Entity::GetAnimationComponent(ownerEntity), entry.ownerClip,
                          UseParams(c->objectTransform, blendIn, blendOut), 0);
    if (play) RaiseUseEvent(c, UseEvents::kActionStarted, true);
}

void CharacterComponent8::PlayUseLoop(CharacterComponent8* c, uint64_t resource, uint64_t ownerClip) {
    AnimationComponent* animation = OwnerAnimation(c);
    AnimGraph::ClearLayers(PlayGraph(animation), 255);
    Entity::SetCarriedResource(c->entity, resource != 0 ? resource : kDefaultResource, false);
    AnimRequest::Refresh(&c->useChannel);
    AnimRequest::Refresh(&c->objectChannel);
    // Without a resource the default one is played in the mode 2 loop, whatever the mode of the
    // use. With a resource the loop follows the mode.
    uint64_t loop = H::kUseLoopMode2;
    if (resource != 0) GetUseLoopHash(c, &loop);
    PlayUse(c, loop, UseParams(c->objectTransform, kStandardHoldBlend, kStandardHoldBlend), 0);
    InteractiveEntity* object = GetObject(c);
    if (ownerClip == 0 || object == nullptr) return;
    const EntityHandle& ownerHandle = InteractiveEntity::GetOwnerHandle(object);
    if (ownerHandle.Resolve() == nullptr) return;
    TargetParams params = UseParams(c->objectTransform, kStandardHoldBlend, kStandardHoldBlend);
    params.requestMode() = 5;
    AnimRequest::Play(&c->objectChannel, Entity::GetAnimationComponent(ownerHandle.Resolve()), ownerClip,
                      params, 2);
}

void CharacterComponent8::ReleaseObject(CharacterComponent8* c, InteractiveEntity* object) {
    if (object == nullptr) return;
    const EntityHandle& ownerHandle = InteractiveEntity::GetOwnerHandle(object);
    if (ownerHandle.Resolve() == nullptr) return;
    // Clears the user only if it is this owner, so another character's use is left alone. EndUse
    // can come through here twice; the second time the user is already gone and only the general
    // release message is repeated.
    if (object->use.user == c->entity && c->entity != nullptr) {
        object->use.user = nullptr;
        SendToEntity(c, ownerHandle, kUserReleasedMessage);
    }
    SendToEntity(c, ownerHandle, kReleasedMessage);
    AnimRequest::Stop(&c->objectChannel, Entity::GetAnimationComponent(ownerHandle.Resolve()));
}

bool CharacterComponent8::IsReadyToUse(const CharacterComponent8* c) {
    const int32_t state = GetStateIndex(c);
    // States 1 and 5 count as ready as well as 0: in those the entry is over and no action or exit
    // is running.
    return state == 0 || state == 1 || state == 5;
}

bool CharacterComponent8::HasArrived(const CharacterComponent8* c, const InteractiveEntity* object) {
    if (object == nullptr || c->entity == nullptr) return false;
    return Distance3(c->entity->transform.position, object->position) <= kArrivalRadius;
}

void CharacterComponent8::UseEntryDirect(CharacterComponent8* c, InteractiveEntity* object,
                                         const InteractiveUserEntryB& entry) {
    if (object == nullptr) return;
    // Both ids are set so that PlayUseLoop and later calls to GetObject find this object. No
    // session is opened and the state does not change.
    c->objectId = object->id;
    c->usedObjectId = object->id;
    c->objectTransform = object->world;
    PlayUseLoop(c, entry.resourceName, 0);
}

void CharacterComponent8::StartLoopWithPair(CharacterComponent8* c, uint64_t resource, uint64_t ownerClip) {
    PlayUseLoop(c, resource, ownerClip);
}

void CharacterComponent8::ReleaseOnAbort(CharacterComponent8* c, InteractiveEntity* object) {
    ReleaseObject(c, object);
    Reset(c);
}

// ---- queries ----

InteractiveEntity* CharacterComponent8::GetUsedObject(const CharacterComponent8* c) {
    if (c->entity == nullptr) return nullptr;
    const auto* target = static_cast<const EngineObject*>(c->entity->GetCurrentTarget());
    if (target == nullptr || target->kind != EngineObject::kPairKind) return nullptr;
    return InteractiveEntity::FromObject(target);
}

bool CharacterComponent8::IsEngaged(const CharacterComponent8* c) {
    const int32_t state = GetStateIndex(c);
    if (state == 0) return false;
    // While the entry clip is still playing the owner does not count as engaged; it does from the
    // moment that clip stops, even if state 3 has not been left yet.
    return !(state == 3 && c->useChannel.status == AnimRequest::kPlaying);
}

bool CharacterComponent8::IsInUseLoop(const CharacterComponent8* c) {
    if (AnimationComponent::GetGraphB(OwnerAnimation(c)) == nullptr || (c->flags & kInterrupted) != 0)
        return false;
    uint64_t hash = 0;
    AnimGraph::GetCurrentStateHash(AnimationComponent::GetGraphB(OwnerAnimation(c)), &hash);
    switch (hash) {
        case H::kUseLoop:
        case H::kActionLoop:
        case H::kEntry:
        case H::kUseLoopMode2:
        case H::kActionLoopMode2:
            return true;
        case H::kPathExit:
        case H::kInterruptExit:
        case H::kInterruptExitMode2:
        case H::kPathExitMode2:
            return false;
        default:
            // Reached by states not listed above, the entry with motion among them. During that
            // entry the component is in state 3, so the answer is false, while an unrelated graph
            // state in a ready component gives true.
            return IsReadyToUse(c);
    }
}

bool CharacterComponent8::IsNearClipEnd(const CharacterComponent8* c) {
    if (c->useChannel.status == AnimRequest::kPlaying) return false;
    const AnimState* last = AnimRequest::GetLastState(const_cast<AnimRequest*>(&c->useChannel));
    if (last == nullptr || last->clipDuration < kMinimumClipLength) return true;
    const float length = last->clipDuration;
    // The point where the blend-out begins, in normalised time. A 2 second clip with a blend of
    // 0.3 gives 1.7 / 2 = 0.85. A blend longer than the clip gives a negative value, which the
    // clamp turns into 0, so such a clip is near its end from the start.
    const float mark = std::clamp((length - c->currentAction.blend) / length, 0.0f, 1.0f);
    return last->normalisedTime >= mark;
}

bool CharacterComponent8::IsUseState(uint64_t hash) {
    return std::find(std::begin(kUseStates), std::end(kUseStates), hash) != std::end(kUseStates);
}

uint64_t* CharacterComponent8::GetUseLoopHash(const CharacterComponent8* c, uint64_t* out) {
    *out = IsModeTwo(c) ? H::kUseLoopMode2 : H::kUseLoop;
    return out;
}

uint64_t* CharacterComponent8::GetActionLoopHash(const CharacterComponent8* c, uint64_t* out) {
    *out = IsModeTwo(c) ? H::kActionLoopMode2 : H::kActionLoop;
    return out;
}

uint64_t* CharacterComponent8::GetPathExitHash(const CharacterComponent8* c, uint64_t* out) {
    *out = IsModeTwo(c) ? H::kPathExitMode2 : H::kPathExit;
    return out;
}

uint64_t* CharacterComponent8::GetInterruptExitHash(const CharacterComponent8* c, uint64_t* out) {
    const InteractiveUserKindEntry* entry = GetUserKindEntry(c, GetObject(c));
    // The entry may name its own exit mode; a negative value there means the mode of the current
    // use applies.
    const int32_t mode = entry != nullptr && entry->exitMode >= 0 ? entry->exitMode : c->useMode;
    *out = mode == 2 ? H::kInterruptExitMode2 : H::kInterruptExit;
    return out;
}

const InteractiveUserKindEntry* CharacterComponent8::GetUserKindEntry(const CharacterComponent8* c,
                                                                      const InteractiveEntity* object) {
    return object != nullptr ? InteractiveEntity::FindEntryForUserKind(object, c->entity) : nullptr;
}

int32_t CharacterComponent8::CountPrimaryEntries(const CharacterComponent8* c,
                                                 const InteractiveEntity* object) {
    const InteractiveUserKindEntry* entry = GetUserKindEntry(c, object);
    return entry != nullptr ? entry->primaryCount : 0;
}

int32_t CharacterComponent8::CountExitEntries(const CharacterComponent8* c, const InteractiveEntity* object) {
    const InteractiveUserKindEntry* entry = GetUserKindEntry(c, object);
    return entry != nullptr ? entry->exitCount : 0;
}

int32_t CharacterComponent8::CopyPrimaryEntries(const CharacterComponent8* c, const InteractiveEntity* object,
                                                uint64_t* out, int32_t n) {
    const InteractiveUserKindEntry* entry = GetUserKindEntry(c, object);
    if (entry == nullptr || entry->primary == nullptr) return 0;
    // Never copies more than the caller has room for, and treats a negative count or room as 0.
    // With 5 entries and n of 3, 3 are copied and returned; the caller cannot tell from the result
    // that more exist and can ask CountPrimaryEntries.
    const int32_t count = std::clamp(entry->primaryCount, 0, std::max(n, 0));
    std::copy_n(entry->primary, count, out);
    return count;
}

int32_t CharacterComponent8::CopyExitEntries(const CharacterComponent8* c, const InteractiveEntity* object,
                                             uint64_t* out, int32_t n) {
    const InteractiveUserKindEntry* entry = GetUserKindEntry(c, object);
    if (entry == nullptr || entry->exits == nullptr) return 0;
    // Same limits as for the primary entries: the result is the number written, and out must have
    // room for n values.
    const int32_t count = std::clamp(entry->exitCount, 0, std::max(n, 0));
    std::copy_n(entry->exits, count, out);
    return count;
}
