/*
 * Runs a character's use of a world object as a state machine: idle, entering, active and
 * reacting. Start stores the request, plays the enter action and switches to entering; near the
 * end of that clip EnterUseLoop picks a use clip and moves on to active, and Finish reports the
 * action and returns to idle. The states hold no data of their own and work on the component's
 * shared action player, request, object ids and path. Tick updates the current state first and
 * syncs the runner afterwards, so a switch asked for inside a state waits until its update is
 * over.
 */
#include "components/character_component13.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_flags.h"
#include "character/core/character_definition.h"
#include "character/core/interactive_entity.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "engine/animation/animation.h"
#include "engine/animation/link_query.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/core/run_summary.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/approach_transform.h"
#include "engine/memory/memory.h"
#include "engine/navigation/path_job.h"
#include "engine/navigation/path_service.h"
#include "engine/spatial/spatial_index.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "navigation/nav_agent.h"
#include "tasks/controller_request.h"
#include "tasks/controller_slots.h"

namespace {

// Interactive entities of any other kind are treated as no object at all: Kind11 turns them into
// null, and ResolveObject passes every lookup through it.
constexpr uint8_t kUseObjectKind = 11;
constexpr float kActionBlendTime = 0.3f;
constexpr float kActionBlendIn = 0.2f;
constexpr float kActionBlendOut = 0.3f;
constexpr int32_t kOverrideSetCapacity = 16;

// Totals over all components of this class, not per character. The increments are relaxed because
// each number stands alone and orders no other data.
std::atomic<uint64_t> g_attached{0};
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_idleUpdates{0};
std::atomic<uint64_t> g_usesStarted{0};

std::string DescribeUses() {
    return std::to_string(g_attached.load()) + " attached; " + std::to_string(g_updates.load()) +
           " updates, " + std::to_string(g_idleUpdates.load()) + " in UseIdle; " +
           std::to_string(g_usesStarted.load()) + " uses started";
}

const RunSummary::Registration kUseSummary{"object use", &DescribeUses};

// The points the path service has computed: all of a produced path, none otherwise.
int32_t ReadyCount(const PathObject* path) {
    return (path->flags & PathObject::kProducedFlag) != 0 ? path->count : 0;
}

// The point in the frame of the transform.
Vec4 IntoFrame(const Transform& frame, const Vec4& point) {
    // Undoes Transform::TransformPoint: the offset is taken first, then turned back. With an
    // unrotated frame at (2, 0, 0), the point (5, 0, 1) becomes (3, 0, 1).
    return Transform::InverseRotate(&frame, point - frame.position);
}

// Where the owner stands for the use: the goal point it walked to, turned as the object is.
Transform StandTransform(const CharacterComponent13* c, const InteractiveEntity* objectK) {
    Transform stand;
    // The goal point is kept in the owner's frame, so it goes back to world space through the
    // transform the owner has at the time of this call. Without an entity or an object the
    // matching part keeps the Transform's default.
    if (c->entity != nullptr) stand.position = Transform::TransformPoint(&c->entity->transform, c->goalPoint);
    if (objectK != nullptr) stand.rotation = objectK->world.rotation;
    return stand;
}

InteractiveEntity* Kind11(InteractiveEntity* object) {
    return object != nullptr && object->kind == kUseObjectKind ? object : nullptr;
}

InteractiveEntity* ResolveObject(uint32_t id) {
    // UINT32_MAX is the mark for no object. The component keeps ids rather than pointers and looks
    // the object up at each need, so every caller has to expect null.
    return id != UINT32_MAX ? Kind11(InteractiveEntity::FromId(id)) : nullptr;
}

AnimationComponent* AnimationOf(const CharacterComponent13* c) {
    return Entity::GetAnimationComponent(c->entity);
}

const AnimClip* FindClip(const CharacterComponent13* c, uint64_t key) {
    ClipHandle handle;
    // Null covers two cases: the animation component has no clip under the key, or the handle it
    // gave resolves to nothing.
    if (AnimationComponent::FindClip(AnimationOf(c), &handle, key) == nullptr) return nullptr;
    return ResourceHandle::Resolve(&handle);
}

bool SideA(const CharacterComponent13* c) {
    // Reads the stored request, not the one being passed around, so Start has to assign the
    // request before it asks for the goal point.
    return (c->request.options[CharacterComponent13::kUseFlagsByte] & CharacterComponent13::kSideABit) != 0;
}

// Where the owner walks to for the use, in its own frame: the use entry's offset from the
// object; else where the enter clip's root ends from the request's fit block; else the
// object's use point. Zero without an owner.
Vec4 UseGoalPoint(const CharacterComponent13* c, const InteractiveEntity* objectK,
                  const TargetParamsPair& use) {
    if (c->entity == nullptr) return Vec4{};
    const UseEntry* entry = CharacterComponent13::GetUseEntry(c, objectK, SideA(c));
    // A found entry implies an object, because GetUseEntry answers null for a null object; that is
    // why objectK is read here without a test of its own.
    if (entry != nullptr && entry->offset != nullptr)
        return IntoFrame(c->entity->transform, Transform::TransformPoint(&objectK->world, *entry->offset));
    const Transform fit{use.fit.position, use.fit.rotation};
    Vec4 end;
    if (AnimClip::SampleEndPoint(Entity::GetAnimationComponent(c->entity), use.resourceKey, 1.0f, fit,
                                 use.endFlag != 0, &end))
        return IntoFrame(c->entity->transform, end);
    return objectK != nullptr ? IntoFrame(c->entity->transform, objectK->usePoint) : Vec4{};
}

ActionReport DefaultReport() {
    return ActionReport{};
}

// ---- the four states ----

class UseState : public RunnerState {
public:
    // The cast holds because OnAttach initialises the runner with the component as its owner.
    CharacterComponent13* Component() const { return static_cast<CharacterComponent13*>(owner); }
    // The reaction of an owner found nearest the player; a use under way plays none.
    virtual bool ReactAsNearest() { return false; }
    // Only UseIdle answers true, so an owner that is entering, using or reacting cannot take up
    // another use.
    virtual bool CanActivate() const { return false; }
    // UseRunning answers true for the entering and active states. An idle or reacting owner has no
    // use to continue.
    virtual bool CanContinue() const { return false; }
    // What Cancel and Reset let the state do before the component returns to UseIdle.
    virtual void CancelUse() {}
    // Reset calls this one and Cancel calls CancelUse. In the states shown both stop the action,
    // but they are separate hooks, so a state can treat the two differently.
    virtual void LeaveUse() {}
    // The playing test, the enter-ending test and the post with the player's id.
    virtual bool IsPlaying() const { return false; }
    virtual bool IsEnterEnding() const { return false; }
    virtual void PostWithPlayerId() {}
    // A state whose action plays stops it when cancelled or left.
    void StopAction() { AnimActionPlayer::Stop(&Component()->actionPlayer); }
    // Asks the one player all states share, so the answer is about whatever was last played on it,
    // not about an action belonging to this state.
    bool ActionPlays() const { return AnimActionPlayer::IsPlaying(&Component()->actionPlayer); }
};

// The states of a use under way.
class UseRunning : public UseState {
public:
    bool CanContinue() const override { return true; }
    void CancelUse() override { StopAction(); }
    void LeaveUse() override { StopAction(); }
    bool IsPlaying() const override { return ActionPlays(); }
};

// Has no tick and no action of its own. It is the state that lets a new use begin and the only one
// that reacts when its owner is found nearest the player.
class UseIdle : public UseState {
public:
    bool IsIdle() const override { return true; }
    bool ReactAsNearest() override { return CharacterComponent13::ReactWithClipA(Component()); }
    bool CanActivate() const override { return true; }
};

// Covers the time from Start until the enter clip is nearly over. Each tick first advances the
// player, so that the tests below see this frame's clip time, then keeps the alignment and the
// approach path up to date.
class UseEntering : public UseRunning {
public:
    bool Tick() override {
        CharacterComponent13* c = Component();
        AnimActionPlayer::Update(&c->actionPlayer);
        RealignFromNode(c);
        uint64_t current = 0;
        AnimGraph::GetCurrentStateHash(AnimationComponent::GetGraph(AnimationOf(c)), &current);
        // Once the graph has left the enter action, whatever the cause, the use ends here with
        // Finish and does not go on to the use loop.
        if (current != CharacterComponent13::kEnterAction) {
            CharacterComponent13::Finish(c);
            return true;
        }
        // Plans until a produced path of at least two points is there. A path with count 5 but
        // without the produced flag has 0 ready points, and 0 < 5 plans again; with the flag, 5 <
        // 5 fails and the path is kept. Start sets the count to 0, which makes the first tick
        // plan.
        if (c->approachInfo.mode == 1 && c->approachInfo.reference != 0 &&
            (c->path.count <= 1 || ReadyCount(&c->path) < c->path.count))
            Replan(c);
        if (!IsEnterEnding()) return true;
        CharacterComponent13::EnterUseLoop(c);
        return true;
    }

    // The enter action has stopped, or what is left of its clip is within the lead time.
    bool IsEnterEnding() const override {
        const CharacterComponent13* c = Component();
        if (!AnimActionPlayer::IsPlaying(&c->actionPlayer)) return true;
        const AnimState* node = AnimActionPlayer::GetActiveNode(&c->actionPlayer);
        // A missing node or a clip without a positive length counts as ending, so the state cannot
        // wait for a clip time that will not advance.
        if (node == nullptr || !(node->clipDuration > 0.0f)) return true;
        float remaining = 1.0f - node->normalisedTime;
        remaining = remaining < 0.0f ? 0.0f : remaining > 1.0f ? 1.0f : remaining;
        // The time left is the clip's length times its unplayed share: a length of 2.0 at
        // normalised time 0.75 leaves 0.5. The enter ends when that is no more than the lead time;
        // an exact match counts as ending.
        return !(CharacterComponent13::kUseEndLeadTime < node->clipDuration * remaining);
    }

    // An aligned enter action whose request leaves the blend open follows its node's blend.
    static void RealignFromNode(CharacterComponent13* c) {
        const ActionBlendRecord* blend = TargetParamsPair::GetBlendRecord(&c->request);
        // The blend is open when the request has no blend record or its first value is negative. A
        // value of 0.0 is already a fixed blend and stays as Start set it.
        if (!AnimActionPlayer::HasAlignment(&c->actionPlayer) ||
            (blend != nullptr && blend->values[0] >= 0.0f))
            return;
        const AnimState* node = AnimActionPlayer::GetActiveNode(&c->actionPlayer);
        if (node != nullptr)
            AnimActionPlayer::SetBlend(&c->actionPlayer, AnimState::GetBlendRecord(node, 1.0f, 1.0f),
                                       c->request.second, -1.0f);
    }

    // The approach path: the path service's way from the owner's agent to the goal point, or
    // an empty path when it finds none.
    static void Replan(CharacterComponent13* c) {
        Character* owner = c->Owner();
        NavAgentRecord* agent = owner != nullptr ? NavigationAgentOf(owner) : nullptr;
        // Without an agent, or once the used object no longer resolves, the old path stays as it
        // is.
        if (agent == nullptr || ResolveObject(c->usedObjectId) == nullptr) return;
        const Vec4 goal = Transform::TransformPoint(&EntityOf(owner)->transform, c->goalPoint);
        const PathQuery query = BuildPathQuery(agent->index, LocationRef::FromPoint(goal));
        PathObject result;
        // A result of 0 means a way was found, and only then does the agent take the path's time.
        // The path itself is stored in both cases, so a failed search replaces the earlier one and
        // the next tick may try again.
        if (PathService::FindPath(PathService::Get(), query.agentId, &query.request, query.goal, &result) ==
            0)
            NavAgent::SetPathTime(agent, result.time);
        c->path = result;  // with its flags: a produced path is ready
        ++c->replans;
    }
};

class UseActive : public UseRunning {
public:
    // UseActive is the only state that overrides this, so Notify posts a record during the use
    // proper and does nothing in the other states.
    void PostWithPlayerId() override {
        CharacterComponent13* c = Component();
        ActionReport report;
        ActionReport::SetAction(&report, c->actionPlayer.id, 0);
        report.priority = 3;
        Entity::PostActionRecord(c->entity, report);
    }
    bool Tick() override {
        CharacterComponent13* c = Component();
        AnimActionPlayer::Update(&c->actionPlayer);
        // Whichever comes first ends the use: the player stopping by itself, or the elapsed time
        // reaching the duration taken from the clip record. A looping clip therefore still ends.
        if (!AnimActionPlayer::IsPlaying(&c->actionPlayer) ||
            AnimActionPlayer::GetElapsed(&c->actionPlayer) >= c->useDuration)
            CharacterComponent13::Finish(c);
        return true;
    }
};

// Derives from UseState rather than UseRunning: a reaction plays an action, and so answers
// IsPlaying, but it is not a use, so CanContinue stays false.
class UseReacting : public UseState {
public:
    void CancelUse() override { StopAction(); }
    void LeaveUse() override { StopAction(); }
    bool IsPlaying() const override { return ActionPlays(); }
    bool Tick() override {
        CharacterComponent13* c = Component();
        AnimActionPlayer::Update(&c->actionPlayer);
        // Only asks for the switch, since this runs inside the runner's update; the sync in the
        // component's Tick carries it out. No action record is posted, unlike at the end of a use.
        if (!AnimActionPlayer::IsPlaying(&c->actionPlayer)) StateRunner::SwitchTo(&c->runner, &kIdleState);
        return true;
    }
    static const StateDescriptor kIdleState;
};

template <typename State>
constexpr StateDescriptor UseStateDescriptor(const char* name, uint64_t id) {
    // Ties the creator and the size to the same type, so a descriptor cannot announce a size that
    // differs from the object it builds.
    return StateDescriptor{&CreateStateInPlace<State>, name, id, sizeof(State)};
}

const StateDescriptor kUseIdle = UseStateDescriptor<UseIdle>("UseIdle", CharacterComponent13::kIdleId);
const StateDescriptor kUseEntering =
    UseStateDescriptor<UseEntering>("UseEntering", CharacterComponent13::kEnteringId);
const StateDescriptor kUseActive =
    UseStateDescriptor<UseActive>("UseActive", CharacterComponent13::kActiveId);
const StateDescriptor kUseReacting =
    UseStateDescriptor<UseReacting>("UseReacting", CharacterComponent13::kReactingId);
const StateDescriptor UseReacting::kIdleState = kUseIdle;

// OnAttach gives this to the runner as the room for a state. None of the state classes adds data
// members, so they need the same space today; a state that gains fields has to be included in this
// maximum.
constexpr size_t kLargestUseState = sizeof(UseIdle) > sizeof(UseEntering) ? sizeof(UseIdle)
                                                                          : sizeof(UseEntering);

// From inside a state's update the runner syncs once the update returns.
void SwitchAndSync(CharacterComponent13* c, const StateDescriptor* state) {
    StateRunner::SwitchTo(&c->runner, state);
    // Outside an update the sync carries the switch out before returning, so callers such as Start
    // and Cancel leave the new state current. During an update it is skipped, because the state
    // whose method is still running would otherwise be replaced under it.
    if (c->runner.busy == 0) StateRunner::Sync(&c->runner);
}

// The clip is not named here: each caller has passed its choice to Entity::PrepareAnimation
// beforehand, and this plays the one react action they share. The target is the owner's own
// transform, so the reaction plays where the owner stands.
bool PlayReaction(CharacterComponent13* c) {
    TargetParams params;
    TargetParams::Init(&params);
    if (c->entity != nullptr) TargetParams::SetTarget(&params, &c->entity->transform);
    params.blendIn = kActionBlendIn;
    params.blendOut = kActionBlendOut;
    AnimActionPlayer::Play(&c->actionPlayer, AnimationOf(c), CharacterComponent13::kReactAction, &params, 1);
    SwitchAndSync(c, &kUseReacting);
    return true;
}

bool IsSpecialWith(const CharacterComponent13* c, int32_t mode) {
    const InteractiveEntity* object = ResolveObject(c->requestObjectId);
    // The requested object's id outlives the use, as Finish clears only usedObjectId. The busy
    // test is therefore needed to tell a current use from a past one.
    return object != nullptr && object->mode == mode && CharacterComponent13::IsBusy(c);
}

}  // namespace

namespace ObjectUseCounts {
uint64_t Attached() {
    return g_attached.load();
}
uint64_t Updates() {
    return g_updates.load();
}
uint64_t IdleUpdates() {
    return g_idleUpdates.load();
}
uint64_t UsesStarted() {
    return g_usesStarted.load();
}
void Reset() {
    g_attached = 0;
    g_updates = 0;
    g_idleUpdates = 0;
    g_usesStarted = 0;
}
}  // namespace ObjectUseCounts

CharacterComponent13::CharacterComponent13() {
    TargetParamsPair::Init(&request);
}

CharacterComponent13::~CharacterComponent13() {
    KeyedValueSet::Release(&overrideSetB);
    KeyedValueSet::Release(&overrideSetA);
    StateRunner::Destroy(&runner);
}

CharacterComponent13* CharacterComponent13::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent13));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent13));
    auto* component = new (block) CharacterComponent13();
    if (OnAttach(component, character)) {
        // Has to follow OnAttach, which sets the entity whose definition supplies the values and
        // initialises the two sets.
        BindOverrideSets(component);
        return component;
    }
    delete component;
    return nullptr;
}

CharacterComponent13* CharacterComponent13::Of(const Character* character) {
    if (character == nullptr || EntityOf(character)->componentTable == nullptr) return nullptr;
    // Gives null when slot 13 is empty or holds a component of another type.
    return dynamic_cast<CharacterComponent13*>(ComponentTable::Get(EntityOf(character)->componentTable, 13));
}

bool CharacterComponent13::OnAttach(CharacterComponent13* c, Character* owner) {
    c->entity = EntityOf(owner);
    c->useTableKey = owner != nullptr ? DefinitionOf(owner)->useTableKey : 0;
    // The one way attaching can fail. It comes before the sets are initialised and before the
    // component is counted, and Create then deletes the component.
    if (!StateRunner::Init(&c->runner, c, kLargestUseState, 0)) return false;
    // The component ticks its states from its own frame work.
    StateRunner::SetOwnerTicks(&c->runner, true);
    // The runner is not in an update here, so the idle state is current when this returns and
    // later queries find a state to ask.
    SwitchAndSync(c, &kUseIdle);
    KeyedValueSet::Init(&c->overrideSetA, kOverrideSetCapacity);
    KeyedValueSet::Init(&c->overrideSetB, kOverrideSetCapacity);
    c->lastMode1UseTime = kNeverTime;
    c->lastMode3UseTime = kNeverTime;
    c->actionPriority = 3;
    g_attached.fetch_add(1, std::memory_order_relaxed);
    return true;
}

Character* CharacterComponent13::Owner() const {
    return CastAnyToCharacter(entity);
}

// Passes a move of the memory block on to the members that keep pointers of their own. A new
// member that points into the moved range has to be added here.
void CharacterComponent13::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    KeyedValueSet::Relocate(&overrideSetA, delta, oldBegin, oldEnd);
    KeyedValueSet::Relocate(&overrideSetB, delta, oldBegin, oldEnd);
    runner.Relocate(delta, oldBegin, oldEnd);
}

void CharacterComponent13::BindOverrideSets(CharacterComponent13* c) {
    const Character* owner = c->Owner();
    if (owner == nullptr) return;
    const uint64_t* values = DefinitionOf(owner)->useOverrideValues;
    AnimationComponent* animation = AnimationOf(c);
    const struct {
        KeyedValueSet* set;
        uint64_t key;
        uint64_t value;
    } binds[] = {{&c->overrideSetA, kOverrideKeyA, values[0]}, {&c->overrideSetB, kOverrideKeyB, values[1]}};
    for (const auto& bind : binds) {
        // Takes the key's earlier binding off the animation component before the word changes,
        // then applies the set with the new value. Each set carries just its own key, so the two
        // bindings can be changed independently.
        KeyedValueSet::Remove(bind.set, animation, bind.key);
        KeyedValueSet::SetWord(bind.set, bind.key, bind.value);
        KeyedValueSet::Apply(bind.set, animation);
    }
}

void CharacterComponent13::FrameWork() {
    ComponentFrameWork::Note(13);
    Tick(this);
}

void CharacterComponent13::Tick(CharacterComponent13* c) {
    // The state runs before the sync, so a switch it asks for is carried out in the same frame,
    // and the tests below see the runner after that change.
    StateRunner::TickCurrent(&c->runner);
    StateRunner::Sync(&c->runner);
    const GameTime now = NowOf(c->entity);
    // Stamped again on every tick while the condition holds, so each field tells when such a use
    // was last under way, not when it began.
    if (IsLinkedRecordSpecialMode1(c)) c->lastMode1UseTime = now;
    if (IsLinkedRecordSpecial(c)) c->lastMode3UseTime = now;
    g_updates.fetch_add(1, std::memory_order_relaxed);
    if (c->runner.GetCurrentDescriptor() == &kUseIdle) g_idleUpdates.fetch_add(1, std::memory_order_relaxed);
}

void CharacterComponent13::Start(CharacterComponent13* c, InteractiveEntity* object,
                                 const TargetParamsPair& use) {
    InteractiveEntity* objectK = Kind11(object);
    // Registers the object whatever its kind. One of another kind gets an id too, but
    // ResolveObject later answers null for it.
    const uint32_t id = object != nullptr ? InteractiveEntity::Register(object) : UINT32_MAX;
    c->usedObjectId = id;
    c->requestObjectId = id;
    // Has to come before UseGoalPoint below, which reads the side bit from the stored request.
    TargetParamsPair::Assign(&c->request, &use);
    const uint64_t clipKey = use.resourceKey;
    const uint8_t flags = use.options[kUseFlagsByte];
    const bool needsSpecial = (flags & kNeedsSpecialBit) != 0;
    // Two cases end in idle: a request without a clip, and one that demands a mode 3 object while
    // the stored request's object is not in such a use. The ids are set above because this test
    // resolves the object through them.
    if (clipKey == 0 || (needsSpecial && !IsLinkedRecordSpecial(c))) {
        PostActiveNodeAction(c);
        SwitchAndSync(c, &kUseIdle);
        return;
    }
    if (FindClip(c, clipKey) == nullptr) return;
    AnimationComponent* animation = AnimationOf(c);
    // Read before the layers are reset and the enter action plays. FillUseQueryPriority hands this
    // value out later, until a new Start or a Reset replaces it.
    c->actionPriority = Entity::GetActionPriority(c->entity);
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(animation), 255);
    Entity::PrepareAnimation(c->entity, clipKey, 0);
    TargetParams params;
    TargetParams::Init(&params);
    params.blendIn = use.floatValue;
    params.blendOut = kActionBlendTime;
    params.mode() = 2;
    TargetParams::SetTarget(&params, &use.first);
    TargetParams::SetBlendSource(&params, TargetParamsPair::GetBlendRecord(&use));
    AnimActionPlayer::Play(&c->actionPlayer, animation, kEnterAction, &params, 3);
    // A request with its own blend sets it on the player straight after Play. Without one,
    // UseEntering takes the blend from the active node on each tick, provided the action is
    // aligned.
    if (const ActionBlendRecord* blend = TargetParamsPair::GetBlendRecord(&use))
        AnimActionPlayer::SetBlend(&c->actionPlayer, *blend, use.second, -1.0f);
    c->goalPoint = UseGoalPoint(c, objectK, use);
    // Copied rather than referred to, so the entering state can read the approach data without
    // resolving the object again. Without a usable object the block is empty.
    c->approachInfo = objectK != nullptr ? objectK->approach : ApproachBlock{};
    c->path.count = 0;
    g_usesStarted.fetch_add(1, std::memory_order_relaxed);
    SwitchAndSync(c, &kUseEntering);
}

void CharacterComponent13::EnterUseLoop(CharacterComponent13* c) {
    InteractiveEntity* objectK = ResolveObject(c->usedObjectId);
    const UseClipList* list = GetSecondClipList(c, objectK, SideA(c));
    // An empty list ends the use instead of entering the active state, and it also keeps the
    // remainder below from dividing by zero.
    if (list == nullptr || list->count <= 0 || list->records == nullptr) {
        Finish(c);
        return;
    }
    const Transform stand = StandTransform(c, objectK);
    // The remainder keeps the index in range: with 3 records a random 7 picks record 1.
    const UseClipRecord& record = list->records[RandomUInt() % static_cast<uint32_t>(list->count)];
    Entity::PrepareAnimation(c->entity, record.clipKey, 0);
    TargetParams params;
    TargetParams::Init(&params);
    TargetParams::SetTarget(&params, &stand);
    params.blendIn = kActionBlendTime;
    params.blendOut = kActionBlendTime;
    params.mode() = 2;
    AnimActionPlayer::Play(&c->actionPlayer, AnimationOf(c),
                           record.variant != 0 ? kUseActionVariant : kUseAction, &params, 1);
    // The use clip aligns to where the owner stands, with its own blend when it has one.
    const ActionBlendRecord* blend = record.blend;
    // The variant decides both the action played above and the set chosen here, so the two tests
    // must stay alike.
    AnimationComponent::SetVariant(AnimationOf(c), record.variant != 0 ? kUseSetVariant : kUseSet);
    AnimActionPlayer::ClearTarget(&c->actionPlayer);
    // Without a blend record the alignment falls back to 0.0, 1.0 and mode 2. The target given to
    // Play is cleared first, so this one replaces it.
    AnimActionPlayer::SetTarget(&c->actionPlayer, stand, blend != nullptr ? blend->values[0] : 0.0f,
                                blend != nullptr ? blend->values[1] : 1.0f,
                                blend != nullptr ? blend->mode : 2);
    c->useDuration = record.useTime;
    // Kept by value until the use ends, when PostCurrentAction adds it to the report and Finish
    // drops it.
    if (record.source != nullptr) {
        c->pendingSource = *record.source;
        c->hasPendingSource = 1;
    }
    // Asks for the switch without a sync, because UseEntering calls this from its tick; the
    // component's Tick syncs right after. The duration and the source are set by then, so the
    // first active tick finds them.
    StateRunner::SwitchTo(&c->runner, &kUseActive);
}

void CharacterComponent13::PostCurrentAction(CharacterComponent13* c) {
    ActionReport report = DefaultReport();
    // A player with a state of its own is reported by its id. Otherwise the graph's active state
    // is taken, but only while the graph is not busy. If neither applies, the default report is
    // still posted.
    if (c->actionPlayer.state != 0) {
        ActionReport::SetAction(&report, c->actionPlayer.id, 0);
    } else {
        const AnimGraph* graph = AnimationComponent::GetGraph(AnimationOf(c));
        if (graph != nullptr && !AnimGraph::IsBusy(graph))
            ActionReport::SetFromGraphNode(&report, AnimGraph::GetActiveState(graph));
    }
    if (c->hasPendingSource != 0) ActionReport::SetSource(&report, c->pendingSource);
    Entity::PostActionRecord(c->entity, report);
}

void CharacterComponent13::PostActiveNodeAction(CharacterComponent13* c) {
    const AnimState* node = AnimGraph::GetActiveState(AnimationComponent::GetGraph(AnimationOf(c)));
    // Nothing is posted without an active node, unlike PostCurrentAction, which falls back to a
    // default report.
    if (node == nullptr) return;
    ActionReport report = DefaultReport();
    ActionReport::SetFromGraphNode(&report, node);
    const Character* owner = c->Owner();
    const int32_t priority = owner != nullptr ? OverridePriorityOf(owner) : kNoOverridePriority;
    // The node's own priority stands unless the owner has an override; kNoOverridePriority is the
    // mark for none.
    if (priority != kNoOverridePriority) report.priority = priority;
    Entity::PostActionRecord(c->entity, report);
}

void CharacterComponent13::Finish(CharacterComponent13* c) {
    // Has to be first: the report reads the player's state and the pending source, both of which
    // are cleared below.
    PostCurrentAction(c);
    c->usedObjectId = UINT32_MAX;
    AnimActionPlayer::Stop(&c->actionPlayer);
    c->hasPendingSource = 0;
    c->path.count = 0;
    SwitchAndSync(c, &kUseIdle);
}

namespace {

UseState* CurrentUseState(const CharacterComponent13* c) {
    return static_cast<UseState*>(c->runner.GetCurrent());
}

}  // namespace

void CharacterComponent13::Cancel(CharacterComponent13* c) {
    // The current state gets its say before the switch, while it is still the one that knows
    // whether an action must stop. Unlike Finish, this posts no action record.
    if (UseState* state = CurrentUseState(c)) state->CancelUse();
    c->path.count = 0;
    SwitchAndSync(c, &kUseIdle);
}

float CharacterComponent13::NavigationHeight(const CharacterComponent13* c) {
    Character* owner = c->Owner();
    const NavAgentRecord* agent = owner != nullptr ? NavigationAgentOf(owner) : nullptr;
    // An owner without a navigation agent gives 0, without the offset.
    return agent != nullptr ? agent->position.y + kNavHeightOffset : 0.0f;
}

void CharacterComponent13::FillUseQuery(const CharacterComponent13* c, const InteractiveEntity* object,
                                        PresentationRecord* out) {
    out->firstValue = 3.0f;
    out->secondValue = 15.0f;
    out->thirdValue = 30.0f;
    out->checkBytes[0] = 1;
    // These objects get only the fixed values above; the transform in the record stays as the
    // caller left it.
    if (object == nullptr || object->kind != kUseObjectKind || object->mode == 3) return;
    const float h = NavigationHeight(c);
    Vec4 point;
    // The same height fills all four lanes of the vector. The point that comes back is then
    // expressed in the object's own frame.
    InteractiveEntity::GetUsePoint(object, &point, Vec4{h, h, h, h});
    out->transform.position = IntoFrame(object->world, point);
}

bool CharacterComponent13::BuildDefaultRequest(const CharacterComponent13* c, InteractiveEntity* object,
                                               TargetParamsPair* out) {
    const Character* owner = c->Owner();
    if (owner == nullptr || Kind11(object) == nullptr) return false;
    // Discards what the request held before, including when PlanUseRequest passes in its own. The
    // refusals above come first, so a false answer leaves the request untouched.
    TargetParamsPair::Init(out);
    const float h = NavigationHeight(c);
    Vec4 point;
    InteractiveEntity::GetUsePoint(object, &point, Vec4{h, h, h, h});
    out->standBlock = Entity::ComputeApproachTransform(EntityOf(owner), point, 1);
    out->timeStamp = NowOf(EntityOf(owner));
    out->objectId = InteractiveEntity::Register(object);
    out->requestMade = 1;
    // The owner's forward axis, local z, turned into world space.
    out->ownerVector = Transform::Rotate(&EntityOf(owner)->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    return true;
}

bool CharacterComponent13::PlanUseRequest(const CharacterComponent13* c, InteractiveEntity* target,
                                          TargetParamsPair* request) {
    // Set first so that every false return leaves a request that names no object; the id is filled
    // in only once the plan has succeeded.
    request->objectId = UINT32_MAX;
    const Character* owner = c->Owner();
    if (target == nullptr || owner == nullptr) return false;
    PresentationRecord query;
    FillUseQuery(c, target, &query);
    const ActionBlendRecord* blend = TargetParamsPair::GetBlendRecord(request);
    if (blend == nullptr) return false;
    const bool aligned = (blend->flags & 0x1) != 0;
    const Vec4 apart = request->standBlock.position - EntityOf(owner)->transform.position;
    // An aligned start from too far away becomes a plain approach request. The distance runs from
    // the owner to the request's stand position, so (3, 0, 4) apart gives 5, which is compared
    // with the limit's x. The caller must have filled the stand block.
    if (aligned && !IsCharacterBusy(owner) && std::sqrt(Dot3(apart, apart)) > kDirectStartLimit.x)
        return BuildDefaultRequest(c, target, request);
    LinkQueryResult result;
    // The best link has to be the clip the request already names; finding a different one counts
    // as failure, not as a replacement.
    if (!LinkQuery::Evaluate(&query, nullptr, request->second, &result) ||
        result.resourceKey != request->resourceKey)
        return false;
    LinkQuery::Apply(&query, !aligned, request->second, &result, 1);
    if (result.flags != 0) return false;
    LinkFitBlock stand;
    if (!LinkQuery::Fit(&query, target->footprintCentre, &result, &stand)) return false;
    // Writing starts only after the link query and the fit have both succeeded, so a failure above
    // changes nothing in the request but its object id.
    request->standBlock = Transform{stand.position, stand.rotation};
    request->first = result.transform;
    request->fit.position = result.localPoint;
    request->fit.rotation = result.localRotation;
    request->floatValue = result.times[0];
    request->endFlag = result.byte;
    request->secondVector = result.referenceVelocity;
    request->timeStamp = NowOf(EntityOf(owner));
    const LinkDefinition* node = result.definition;
    request->sideBit = node != nullptr && (node->flags & 0x10) != 0 ? 1 : 0;
    request->objectId = InteractiveEntity::Register(target);
    return true;
}

void CharacterComponent13::FillUseQueryPriority(const CharacterComponent13* c,
                                                const InteractiveEntity* object, PresentationRecord* out) {
    (void)object;
    // The kind takes the priority saved by Start, or 3 when none was saved since attaching or the
    // last Reset. The object plays no part.
    out->kind = c->actionPriority;
}

bool CharacterComponent13::QueryA(const CharacterComponent13* c) {
    const UseState* state = CurrentUseState(c);
    return state != nullptr && state->IsPlaying();
}

bool CharacterComponent13::QueryB(const CharacterComponent13* c) {
    const UseState* state = CurrentUseState(c);
    // Only UseEntering works this out; the other states inherit false, so a false answer does not
    // mean that an enter action is playing.
    return state != nullptr && state->IsEnterEnding();
}

void CharacterComponent13::Notify(CharacterComponent13* c) {
    if (UseState* state = CurrentUseState(c)) state->PostWithPlayerId();
}

void CharacterComponent13::EnterEntering(CharacterComponent13* c) {
    // This and the three functions after it only ask for a state: they play no action and do not
    // sync, so the change waits for the runner's next sync. Entering without the enter action in
    // the graph makes the first tick call Finish.
    StateRunner::SwitchTo(&c->runner, &kUseEntering);
}
void CharacterComponent13::EnterActive(CharacterComponent13* c) {
    StateRunner::SwitchTo(&c->runner, &kUseActive);
}
void CharacterComponent13::EnterIdle(CharacterComponent13* c) {
    StateRunner::SwitchTo(&c->runner, &kUseIdle);
}
void CharacterComponent13::EnterReacting(CharacterComponent13* c) {
    StateRunner::SwitchTo(&c->runner, &kUseReacting);
}

void CharacterComponent13::Reset(CharacterComponent13* c) {
    if (UseState* state = CurrentUseState(c)) state->LeaveUse();
    // Puts back the value given at attach, which Cancel leaves alone.
    c->actionPriority = 3;
    c->path.count = 0;
    SwitchAndSync(c, &kUseIdle);
}

bool CharacterComponent13::ReactWithClipA(CharacterComponent13* c) {
    // The clip is looked up before anything changes, so an owner without it keeps its current
    // animation and state.
    if (FindClip(c, kReactClipA) == nullptr) return false;
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(AnimationOf(c)), 255);
    Entity::PrepareAnimation(c->entity, kReactClipA, 0);
    return PlayReaction(c);
}

namespace {

// The owner's veto on object use, then the current state's answer.
const UseState* StateThatMayAnswer(const CharacterComponent13* c) {
    const Character* owner = c->Owner();
    if (owner == nullptr || IsCharacterBusy(owner) || IsCharacterDisabled(owner)) return nullptr;
    return static_cast<const UseState*>(c->runner.GetCurrent());
}

}  // namespace

bool CharacterComponent13::CanActivate(const CharacterComponent13* c) {
    const UseState* state = StateThatMayAnswer(c);
    return state != nullptr && state->CanActivate();
}

bool CharacterComponent13::CanContinue(const CharacterComponent13* c) {
    const UseState* state = StateThatMayAnswer(c);
    return state != nullptr && state->CanContinue();
}

bool CharacterComponent13::ReactIfNearestToPlayer(CharacterComponent13* c) {
    const WorldEntity* player = GetPlayerCharacter();
    const Character* owner = c->Owner();
    if (player == nullptr || owner == nullptr || IsCharacterDisabled(owner)) return false;
    const ActorCoordinator* coordinator = CoordinatorOf(owner);
    if (coordinator == nullptr) return false;
    const Character* best = nullptr;
    float bestDistance = kReactSearchRadius;
    // Being tracked outranks distance, and distance decides among equals. With an untracked member
    // at 3, then tracked ones at 8 and 6, the choice moves from 3 to 8 to 6, and an untracked one
    // at 1 no longer counts. On equal distance the earlier member stays. The search radius limits
    // untracked members only.
    bool bestTracked = false;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        const Character* member = CastAnyToCharacter(h->Resolve());
        // Blocked members are left out of the contest, so they do not keep a free one from
        // reacting; a blocked owner cannot win it.
        if (member == nullptr || IsCharacterActionBlocked(member)) continue;
        const Vec4 apart = EntityOf(member)->transform.position - player->transform.position;
        const float d = std::sqrt(Dot3(apart, apart));
        const bool tracked = IsCharacterPlayerTracked(member);
        if ((d < bestDistance && tracked == bestTracked) || (tracked && !bestTracked)) {
            best = member;
            bestDistance = d;
            bestTracked = tracked;
        }
    }
    auto* state = static_cast<UseState*>(c->runner.GetCurrent());
    // Every member gets the same ranking, so only the winner's own component goes on. Its state
    // then decides, and only UseIdle plays a reaction.
    return best == owner && state != nullptr && state->ReactAsNearest();
}

bool CharacterComponent13::ReactFromList(CharacterComponent13* c, const UseClipList* list) {
    // Besides a missing list this refuses an empty one, which would make the remainder below
    // divide by zero.
    if (list == nullptr || list->count <= 0) return false;
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(AnimationOf(c)), 255);
    Entity::PrepareAnimation(c->entity,
                             list->records[RandomUInt() % static_cast<uint32_t>(list->count)].clipKey, 0);
    return PlayReaction(c);
}

bool CharacterComponent13::ReactWithClipB(CharacterComponent13* c) {
    if (FindClip(c, kReactClipB) == nullptr) return false;
    Entity::PrepareAnimation(c->entity, kReactClipB, 0);
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(AnimationOf(c)), 255);
    return PlayReaction(c);
}

bool CharacterComponent13::IsLinkedRecordSpecial(const CharacterComponent13* c) {
    return IsSpecialWith(c, 3);
}

bool CharacterComponent13::IsLinkedRecordSpecialMode1(const CharacterComponent13* c) {
    return IsSpecialWith(c, 1);
}

const UseEntry* CharacterComponent13::GetUseEntry(const CharacterComponent13* c,
                                                  const InteractiveEntity* object, bool sideA) {
    if (object == nullptr) return nullptr;
    // The first of two lookups: the owner's table key finds the table, and the object's mode and
    // the side pick the entry's key from it. Mode 2 with side A false takes keys[3]. Without a
    // table the key stays 0.
    const auto* table = static_cast<const UseTable*>(NameRegistry::GetGroup(kUseGroup, c->useTableKey, 0));
    uint64_t key = 0;
    switch (object->mode) {
        case 1:
            key = table != nullptr ? table->keys[sideA ? 0 : 1] : 0;
            break;
        case 2:
            key = table != nullptr ? table->keys[sideA ? 2 : 3] : 0;
            break;
        case 3:
            // Mode 3 has an entry for side A alone; the other side asks with the key for no entry
            // instead of borrowing another mode's.
            key = sideA ? (table != nullptr ? table->keys[4] : 0) : kNoEntryKey;
            break;
        default:
            break;
    }
    return static_cast<const UseEntry*>(NameRegistry::GetGroup(kUseGroup, key, 0));
}

const UseClipList* CharacterComponent13::GetFirstClipList(const CharacterComponent13* c,
                                                          const InteractiveEntity* object, bool sideA) {
    const UseEntry* entry = GetUseEntry(c, object, sideA);
    // The entry holds keys, not pointers, so the list needs a further registry lookup. Null means
    // that either the entry or the list is missing.
    return entry != nullptr
               ? static_cast<const UseClipList*>(NameRegistry::GetGroup(kUseGroup, entry->firstListKey, 0))
               : nullptr;
}

// The list EnterUseLoop draws its use clips from, found through the same entry as the first list.
const UseClipList* CharacterComponent13::GetSecondClipList(const CharacterComponent13* c,
                                                           const InteractiveEntity* object, bool sideA) {
    const UseEntry* entry = GetUseEntry(c, object, sideA);
    return entry != nullptr
               ? static_cast<const UseClipList*>(NameRegistry::GetGroup(kUseGroup, entry->secondListKey, 0))
               : nullptr;
}

namespace {

int32_t CountOf(const UseClipList* list) {
    return list != nullptr ? list->count : 0;
}

}  // namespace

int32_t CharacterComponent13::CountFirstClips(const CharacterComponent13* c,
                                              const InteractiveEntity* object) {
    if (object == nullptr || object->kind != kUseObjectKind) return 0;
    // Side B is left out for mode 3, in line with GetUseEntry. Lists of 3 and 2 clips count as 5
    // in the other modes and as 3 in mode 3.
    const int32_t sideB = object->mode == 3 ? 0 : CountOf(GetFirstClipList(c, object, false));
    return CountOf(GetFirstClipList(c, object, true)) + sideB;
}

int32_t CharacterComponent13::CountSecondClips(const CharacterComponent13* c,
                                               const InteractiveEntity* object) {
    if (object == nullptr || object->kind != kUseObjectKind) return 0;
    // The same rule as in CountFirstClips: in mode 3 only side A's clips are counted, and a
    // missing list counts as 0.
    const int32_t sideB = object->mode == 3 ? 0 : CountOf(GetSecondClipList(c, object, false));
    return CountOf(GetSecondClipList(c, object, true)) + sideB;
}

namespace {

// Where the owner looks at an object: along its side axis, on the request's side, at eye height.
constexpr Vec4 kLookBaseVector{1.0f, 0.0f, 0.0f, 0.0f};
constexpr float kLookSideOffsetA = 0.5f;
constexpr float kLookSideOffsetB = -0.5f;
constexpr Vec4 kLookHeightOffset{0.0f, 1.6f, 0.0f, 0.0f};
constexpr int32_t kLookSlot = 4;
constexpr float kMarkerRadius = 1.0f;

// The look controller's parameters: its key and the point.
struct LookParams {
    uint64_t key;
    Vec4 point;
};

}  // namespace

void CharacterComponent13::StartLookAt(CharacterComponent13* c) {
    Character* owner = c->Owner();
    const InteractiveEntity* object = ResolveObject(c->usedObjectId);
    if (owner == nullptr || object == nullptr) return;
    const bool sideA = (c->request.options[kUseFlagsByte] & kSideABit) != 0;
    const Vec4 side = Transform::Rotate(&object->world, kLookBaseVector);
    // Only the side offset turns with the object; the height is added along world y. For an
    // unrotated object at (10, 0, 5), side A gives (10.5, 1.6, 5) and side B (9.5, 1.6, 5).
    const Vec4 look =
        object->world.position + side * (sideA ? kLookSideOffsetA : kLookSideOffsetB) + kLookHeightOffset;
    ControllerRequest request;
    request.hasParams = 1;
    request.type = kLookControllerType;
    const LookParams params{kLookControllerType, look};
    // The parameters travel as raw bytes in a fixed buffer. The assertion stops the build if the
    // struct outgrows it, and the struct has to stay plain data for the copy to be valid.
    static_assert(sizeof(LookParams) <= kControllerParamsSize);
    std::memcpy(request.params, &params, sizeof params);
    if (ControllerSlots* slots = ControllerSlotsOf(owner))
        ControllerSlots::ActivateInBothBanks(slots, kLookSlot, request, -1.0f);
    c->path.count = 0;
    // Cleared before the mode test and the search, so that a use without a marker does not keep
    // the one from an earlier use.
    c->nearbyMarker = NearbyMarker{};
    if (object->mode != 3) return;
    WorldEntity* marker = nullptr;
    // A result of 0 means nothing was found within the radius; the marker pointer is then still
    // null and must not be read.
    if (FindNearestOfType(SpatialIndex::Get(), &marker, 1, object->world.position, kMarkerRadius,
                          kMarkerType) == 0)
        return;
    // A marker without a script id is stored under the key for no entry. The handle is kept beside
    // the raw pointer.
    c->nearbyMarker = {marker->scriptId != 0 ? marker->scriptId : kNoEntryKey, marker, marker->GetHandle()};
}

void CharacterComponent13::ReleaseLookAt(CharacterComponent13* c) {
    // Resets the same slot that StartLookAt filled. The nearby marker is left in place until the
    // next StartLookAt.
    if (Character* owner = c->Owner()) ResetControllerSlotOf(owner, kLookSlot);
}
