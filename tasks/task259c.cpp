/*
 * Leads a character along a route one leg at a time. The move state picks the next stop node,
 * pushes a move-to sub-task towards it and on arrival hands over to the use, play or wait state,
 * which raises the node's events and leads back to the move state. The busy state follows an
 * object the walker was asked to attend to, and the idle state lets variant E characters take a
 * step. The states share the task's fields: targetNode is where a leg starts, currentNode where it
 * ends and routePosition the progress. Direction must be settled before the move state is entered,
 * since its entry searches that way.
 */
#include "tasks/task259c.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/class/pose_values.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/animation/animation.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/route_nodes.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/pooled_records.h"
#include "engine/world/world.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task4dbd.h"

namespace {

TaskTypeDescriptor g_task259C{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task259C, "Task259C", Task259C::kTypeId, Task259C::Create, sizeof(Task259C),
                               sizeof(Task259CParams), StateTask::kTypeId);
    return true;
}();

// Turns a difference of clock ticks into seconds.
constexpr double kClockSecondsFactor = 1.0 / ClockSpanFactor;

class PatrolState : public TaskState {
public:
    Task259C* Task() const { return static_cast<Task259C*>(Node()); }
    Character* Walker() const { return Task()->OwnerCharacter(); }
    // A span of zero is reached on the first tick, so a node without a wait does not hold the
    // walker by itself.
    bool TimeInStateReached(GameTime span) const { return TaskNode::Now(Node()) - startTime >= span; }
};

class MoveState : public PatrolState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    // The sub-task must be left alone here: Tick pushes the use task before it switches to the use
    // state, and ending sub-tasks on the way out would cut that task off.
    void Exit() override {}

    // One when FindNextStop went round without finding a stop. It is kept because a leg that has
    // to be pushed again needs the same value.
    uint8_t atEnd = 0;
    // Set while the leg is over but the walker is not at its node; legOverStamp has a meaning only
    // while this is set.
    uint8_t legOver = 0;
    GameTime legOverStamp = 0;
};

class BusyState : public PatrolState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override {}
    void Approach();

    uint32_t objectId = ObjectId::kNone;
    // Set as soon as Approach is tried, even if it could not redirect the follow task, so the
    // attempt is made once per entry.
    uint8_t approached = 0;
};

class UseState : public PatrolState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override { TaskNode::EndSubTask(Node()); }
};

class PlayState : public PatrolState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override;

    // The mode code from before the play, which Exit puts back.
    int32_t storedMode = 0;
    GameTime wait = 0;
};

class WaitState : public PatrolState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override { TaskNode::EndSubTask(Node()); }

    GameTime wait = 0;
};

class IdleState : public PatrolState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override;

    // Serves twice: on entry it asks for the idle step, and afterwards it is handed to the move
    // state as its resume flag.
    uint8_t push = 0;
};

// The task recognises a state by its descriptor's address, while the descriptor's id is the hash
// of the name text, so renaming a state changes its id.
template <class State>
StateDescriptor Describe(const char* name) {
    return StateDescriptor{&CreateStateInPlace<State>, name, HashName64(name, std::strlen(name)),
                           sizeof(State)};
}

const StateDescriptor kMoveState = Describe<MoveState>("Task259C::MoveState");
const StateDescriptor kBusyState = Describe<BusyState>("Task259C::BusyState");
const StateDescriptor kUseState = Describe<UseState>("Task259C::UseState");
const StateDescriptor kPlayState = Describe<PlayState>("Task259C::PlayState");
const StateDescriptor kWaitState = Describe<WaitState>("Task259C::WaitState");
const StateDescriptor kIdleState = Describe<IdleState>("Task259C::IdleState");

EquipObject* EquipOf(const Character* character) {
    auto* table = static_cast<CharacterComponentTable*>(character->componentTable);
    return table != nullptr ? table->GetEquipObject() : nullptr;
}

// PlayState::Exit makes the opposite call, OnMoveStarted.
void HoldEquip(const Character* character) {
    if (EquipObject* equip = EquipOf(character)) equip->OnMoveHeld();
}

CharacterVariantE* VariantE(Character* character) {
    return character != nullptr ? CharacterVariantE::CastAny(character) : nullptr;
}

// The running sub-task when it is a move-to task.
MoveToTask* MoveToSubTask(const TaskNode* node) {
    TaskNode* sub = node->subTask;
    return sub != nullptr && TaskNode::IsOfType(sub, MoveToTask::StaticType()) ? static_cast<MoveToTask*>(sub)
                                                                               : nullptr;
}

bool SubTaskRuns(const TaskNode* node) {
    return node->subTask != nullptr && !TaskNode::HasEnded(node->subTask);
}

// std::fmod keeps the sign of its first argument, so a negative remainder is raised by one length:
// -0.5 on a length of 4 becomes 3.5. A length that is zero, negative or not a number leaves the
// position unchanged.
float Wrap(float position, float length) {
    if (!(length > 0.0f)) return position;
    const float wrapped = std::fmod(position, length);
    return wrapped < 0.0f ? wrapped + length : wrapped;
}

// Stepping back from node 0 asks for node -1, which with 5 nodes gives (-1 + 5) % 5 = 4. A route
// without nodes gives -1, the value that also means "no node" in the task's fields.
int32_t WrapNode(int32_t node, int32_t count) {
    return count > 0 ? ((node % count) + count) % count : -1;
}

// A set of zero means none is named, and the layer keeps what it has.
void ApplySet(const Character* character, uint64_t set) {
    AnimSetLayer* layer = AnimationComponent::GetSetLayer(Entity::GetAnimationComponent(character));
    if (layer != nullptr && set != 0) AnimSetLayer::ApplyByName(layer, set, Task259C::kPlaySetSlot);
}

}  // namespace

Task259CParams* Task259CParams::Init(Task259CParams* params) {
    *params = Task259CParams{};
    return params;
}

Task259C::Task259C(const Task259CParams* record) : StateTask(kTypeId) {
    Task259CParams::Init(&params);
    if (record != nullptr) params = *record;
}

TaskNode* Task259C::Create(const void* params, void* memory) {
    return CreateTaskNode<Task259C, Task259CParams>(params, memory);
}

const TaskTypeDescriptor* Task259C::StaticType() {
    return TaskTypeRegistry::Built(&g_task259C);
}

// The block has to hold the largest state, so a state class added to this task must be listed here
// as well.
size_t Task259C::GetStateBlockSize() const {
    return std::max({sizeof(MoveState), sizeof(BusyState), sizeof(UseState), sizeof(PlayState),
                     sizeof(WaitState), sizeof(IdleState)});
}

Character* Task259C::OwnerCharacter() const {
    return Character::Cast(TaskNode::ResolveOwner(this));
}

bool Task259C::InMoveState() const {
    return runner.GetCurrentDescriptor() == &kMoveState;
}

void Task259C::EnterMoveState(uint8_t resume) {
    StateRunner::SwitchTo(&runner, &kMoveState, &resume, sizeof resume);
}

void Task259C::EnterBusyState(uint32_t objectId) {
    StateRunner::SwitchTo(&runner, &kBusyState, &objectId, sizeof objectId);
}

void Task259C::EnterUseState() {
    StateRunner::SwitchTo(&runner, &kUseState);
}

// What is passed is the pointer itself, not the record: the argument is the address of the
// pointer, and PlayState::OnEntry dereferences it once to get the record back. A null record is
// allowed and plays without targets or animation set.
void Task259C::EnterPlayState(const RouteActRecord* record) {
    StateRunner::SwitchTo(&runner, &kPlayState, &record, sizeof record);
}

void Task259C::EnterWaitState() {
    StateRunner::SwitchTo(&runner, &kWaitState);
}

void Task259C::EnterIdleState(uint8_t push) {
    StateRunner::SwitchTo(&runner, &kIdleState, &push, sizeof push);
}

// The other states pass one or four bytes. A state with a wider argument needs this size raised.
void Task259C::StartRunner() {
    // The largest argument is the played record's pointer.
    StartRunnerWith(sizeof(const RouteActRecord*));
}

// The id wins over the key pair. The task keeps only the reference and looks the record up on each
// call, so a route that disappears during the walk shows up as null here, and Update then finishes
// the task.
const RouteRecord* Task259C::ResolveRoute() const {
    if (route.id != 0) return RouteRegistry::FindById(route.id);
    return route.key != 0 ? RouteRegistry::FindByKey(route.keyPart, route.key) : nullptr;
}

// Projects the owner onto the route and measures to that point. Without a route or an owner the
// answer is FarDistance instead of an error.
float Task259C::DistanceToRoute() const {
    const RouteRecord* record = ResolveRoute();
    const Character* c = OwnerCharacter();
    if (record == nullptr || c == nullptr) return MoveToTask::FarDistance;
    const Vec4 at = c->transform.position;
    return Distance3(RouteNodes::PointAt(record, RouteNodes::Project(record, at)), at);
}

void Task259C::OnStart() {
    Character* c = OwnerCharacter();
    // The anchor may come from a script's record: it is checked among the live objects before
    // anything reads it.
    if (params.anchorObject != nullptr && !ObjectId::IsLive(params.anchorObject)) {
        TaskNode::SetStatusText(this, "unknown anchor object");
        return TaskNode::Finish(this, kRouteGone);
    }
    const RouteRecord* record = NavGraph::FindNode(NavGraph::Global(), params.anchorObject, 0);
    if (record == nullptr || c == nullptr) {
        TaskNode::SetStatusText(this, "no route at the anchor object");
        return;
    }
    TaskNode::OnStart();
    // The apply flag and slot pointer 0 are changed for the length of the walk; OnEnd sets the
    // flag again and clears the pointer.
    if (c->controllerSlots != nullptr) ControllerSlots::SetApplyFlag(c->controllerSlots, false);
    if (c->behaviourState != nullptr) c->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    Character::SetSlotPointer(c, 0, RouteNodes::GetU64(record, kSlotPointerKey, RouteNodes::kWholeRoute));
    moveMode = RouteNodes::GetInt(record, kMoveModeKey, RouteNodes::kWholeRoute);
    endMode = RouteNodes::GetInt(record, kEndModeKey, RouteNodes::kWholeRoute);
    // In loop mode FindNextStop wraps node numbers, which on an open route would ask for a leg
    // from the last node straight to the first.
    if (endMode == kLoop && !RouteNodes::IsClosed(record)) {
        TaskNode::SetStatusText(this, "an open route cannot loop: it turns back");
        endMode = kTurnBack;
    }
    // Only the direction bit is taken from the record; the other flags start clear.
    flags = static_cast<uint8_t>(params.startReversed & kBackwards);
    route = RouteRef::Make(record);
    // These values mean "not known yet": kNoPosition makes UpdateProgress project the walker onto
    // the route, and a target of -1 makes the move state's entry choose a starting node.
    routePosition = kNoPosition;
    nextNode = targetNode = currentNode = -1;
    StartRunner();
}

void Task259C::OnEnd() {
    // The sub-task hears the request to finish while it still runs; the state's exit undoes
    // what the state set before the base ends the sub-task.
    if (SubTaskRuns(this)) {
        TypedValue reply;
        TaskNode::SendMessage(subTask, &reply, kFinishMessage);
    }
    StopRunner();
    StateTask::OnEnd();
    flags &= static_cast<uint8_t>(~kBackwards);
    moveMode = 1;
    route = RouteRef{};
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    if (c->controllerSlots != nullptr) ControllerSlots::SetApplyFlag(c->controllerSlots, true);
    // Slot 2 is where the move state put the walk controller. The pose scalar below likewise
    // undoes what the move state's tick sets.
    Character::ResetControllerSlot(c, 2);
    Character::ClearSlotPointer(c, 0);
    Character::ReleaseActiveRequest(c);
    SetEntityPoseScalarOne(c);
}

void Task259C::Update() {
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    if (c->HasPendingInteraction()) HoldEquip(c);
    // The request lives only as long as the state code is 5: it is started once when missing and
    // released when the code changes. This runs before the state's tick, so the move state does
    // not see a request left over from another code.
    if (Entity::QueryStateCode(c) == 5) {
        if (Character::GetActiveRequest(c) == nullptr) Character::StartRequest(c, 1, 1);
    } else if (Character::GetActiveRequest(c) != nullptr) {
        Character::ReleaseActiveRequest(c);
    }
    // Tested ahead of the state's tick, because the states read their node values through the
    // route.
    if (ResolveRoute() == nullptr) return TaskNode::Finish(this, kRouteGone);
    CharacterVariantE* variant = VariantE(c);
    // Limited to the move state so that a use, play or wait at a node is not broken off.
    // IdleState::Exit schedules the delay again.
    if (variant != nullptr && InMoveState() && variant->IsRandomDelayElapsed()) EnterIdleState(1);
    StateTask::Update();
}

// An act record alone does not make a node a stop. It gets played only where the leg ends for
// another reason, such as a wait or the end of the route.
bool Task259C::IsStopNode(int32_t node) const {
    return RouteNodes::GetFloat(ResolveRoute(), kWaitKey, node) > 0.0f || UsableEntityAt(node) != nullptr;
}

// Whether the entity is usable depends on the walker and is asked again on arrival, so a node
// chosen for its entity can still end in a play or a plain wait.
InteractiveEntity* Task259C::UsableEntityAt(int32_t node) const {
    const uint64_t id = RouteNodes::GetU64(ResolveRoute(), kEntityKey, node);
    if (id == 0) return nullptr;
    InteractiveEntity* entity = InteractiveEntity::FromId(static_cast<uint32_t>(id));
    return entity != nullptr && InteractiveEntity::IsUsableBy(entity, OwnerCharacter()) ? entity : nullptr;
}

GameTime Task259C::WaitSpanAt(int32_t node) const {
    return SecondsToClockTicks(RouteNodes::GetFloat(ResolveRoute(), kWaitKey, node));
}

// Searches from the node after targetNode in the walking direction and leaves the result in
// currentNode. With 5 nodes, target 2 and a stop at 4, walking forwards tries 3 and then 4.
// Outside loop mode the search stops at the route's edge and takes the last node it tried, stop or
// not.
void Task259C::FindNextStop(uint8_t* atEnd) {
    const int32_t count = RouteNodes::Count(ResolveRoute());
    int32_t last = targetNode;
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t d = Backwards() ? targetNode - i : targetNode + i;
        if (endMode != kLoop && (d < 0 || d >= count)) {
            currentNode = last;
            *atEnd = 0;
            return;
        }
        last = WrapNode(d, count);
        if (IsStopNode(last)) {
            currentNode = last;
            *atEnd = 0;
            return;
        }
    }
    // Reached in loop mode when no node, targetNode included, is a stop. The search has then come
    // round, so currentNode equals targetNode and the leg is a full lap.
    currentNode = last;
    *atEnd = 1;
}

void Task259C::PushLeg(bool resume, bool atEnd) {
    const RouteRecord* record = ResolveRoute();
    Character* c = OwnerCharacter();
    if (record == nullptr || c == nullptr) {
        TaskNode::SetStatusText(this, "the route is gone");
        return TaskNode::Finish(this, kRouteGoneAtLeg);
    }
    const float length = RouteNodes::Length(record);
    MoveToTaskParams leg;
    MoveToTaskParams::Init(&leg);
    leg.settings.floatSettingC = kMoveFloatC;
    leg.settings.moveMode = moveMode;
    leg.settings.intSettingA = atEnd ? 1 : 0;
    leg.route = route;
    // After a stop the leg starts exactly at the node just left; otherwise it goes on from the
    // known progress.
    leg.routeStart = resume ? RouteNodes::PositionOf(record, targetNode) : routePosition;
    // Start and end would coincide on a lap leg. With the node at 2 on a length of 6, a forward
    // leg starts slightly past 2 and has almost 6 to go, whereas an unshifted one would have no
    // length and would look finished to the lap test in MoveState::Tick.
    if (currentNode == targetNode)
        leg.routeStart = Wrap(leg.routeStart + (Backwards() ? -kLegStartShift : kLegStartShift), length);
    leg.routeEnd = RouteNodes::PositionOf(record, currentNode);
    leg.routeParamA = Backwards() ? kRouteParamBackward : kRouteParamForward;
    const Vec4 point = RouteNodes::PointAt(record, leg.routeEnd);
    leg.destination = Character::ResolveLocation(c, point);
    // Only a node with a wait gets a facing, along the route, unless the node opts out. The sum
    // with the scaled direction can disturb w, so it is set back to 1 to mark a point.
    if (WaitSpanAt(currentNode) > 0 && RouteNodes::GetInt(record, kNoFacingKey, currentNode) == 0) {
        leg.facingPoint = point + RouteNodes::DirectionAt(record, currentNode) * kFacingAhead;
        leg.facingPoint.w = 1.0f;
        leg.hasFacingPoint = 1;
    }
    TaskNode::PushSubTask(this, MoveToTask::kTypeId, &leg);
    // UpdateProgress accepts the sub-task's position only near this value, so it has to match the
    // start of the new leg.
    routePosition = leg.routeStart;
}

void Task259C::UpdateProgress() {
    const RouteRecord* record = ResolveRoute();
    const Character* c = OwnerCharacter();
    if (record == nullptr || c == nullptr) return;
    float position = routePosition;
    const MoveToTask* walk = MoveToSubTask(this);
    // The move-to task's routeStart is taken as progress only if it belongs to the same route and
    // lies within the tolerance of the last position. Otherwise the old position stays, and the
    // walker is projected onto the route only when no position is known.
    if (walk != nullptr && walk->params.route == route && routePosition != kNoPosition &&
        std::fabs(walk->params.routeStart - routePosition) <= kProgressTolerance) {
        position = walk->params.routeStart;
    } else if (routePosition == kNoPosition) {
        position = RouteNodes::Project(record, c->transform.position);
    }
    const int32_t count = RouteNodes::Count(record);
    const int32_t at = RouteNodes::NodeAt(record, position);
    const int32_t next = Backwards() ? at : WrapNode(at + 1, count);
    const int32_t passed = nextNode;
    routePosition = position;
    nextNode = next;
    // A change of the next node means the previous one was walked past. If NodeAt goes from 2 to 3
    // forwards, next goes from 3 to 4 and node 3 gets both events. The leg's end node is skipped
    // because the state entered there raises its events.
    if (passed != -1 && passed != next && passed != currentNode) {
        RaiseNodeEvent(passed, kArriveEventKey);
        RaiseNodeEvent(passed, kLeaveEventKey);
    }
}

// EndCheck may reverse the direction, so it has to come before the move state's entry, which
// searches for the next stop. The resume flag starts the new leg at this node.
void Task259C::NodeDone() {
    RaiseNodeEvent(targetNode, kLeaveEventKey);
    EndCheck();
    EnterMoveState(1);
}

void Task259C::EndCheck() {
    if (endMode == kLoop) return;
    const RouteRecord* record = ResolveRoute();
    const int32_t last = RouteNodes::Count(record) - 1;
    const bool atStart = currentNode == 0 && (Backwards() || RouteNodes::IsClosed(record));
    // On an open route of 5 nodes the walk ends at node 4 going forwards and at node 0 going
    // backwards, so a walker setting out from node 0 is not turned round.
    const bool atLast = currentNode == last && !Backwards() && !RouteNodes::IsClosed(record);
    if (!atStart && !atLast) return;
    if (endMode == kComplete) {
        TaskNode::SetStatusText(this, "the route's end: complete");
        TaskNode::Complete(this);
    } else if (endMode == kTurnBack) {
        TaskNode::SetStatusText(this, "the route's end: turning back");
        // Only the direction flips. The node stays the same, so after turning at node 4 the next
        // search begins with node 3.
        flags ^= kBackwards;
    }
}

// A node without this event stays silent. The target decides the way: the walker itself, a named
// entity, or, when zero, the global queue. An entity that cannot be found drops the event; it does
// not fall back to the queue.
void Task259C::RaiseNodeEvent(int32_t node, uint64_t key) {
    const RouteRecord* record = ResolveRoute();
    Character* c = OwnerCharacter();
    const uint64_t event = RouteNodes::GetU64(record, key, node);
    if (event == 0 || c == nullptr) return;
    char text[24];
    std::snprintf(text, sizeof text, "node %d", static_cast<int>(node));
    TaskNode::SetStatusText(this, text);
    const uint64_t target = RouteNodes::GetU64(record, kEventTargetKey, node);
    TypedValue reply;
    if (target == kTargetSelf) {
        SendNamedMessage(&reply, c->GetHandle(), event, c->GetHandle());
    } else if (target != 0) {
        if (WorldEntity* entity = World::FindEntityById(target))
            SendNamedMessage(&reply, entity->GetHandle(), event, c->GetHandle());
    } else {
        EventQueue::PostNamed(GetGlobalMessageQueue(), event, TypedValue::MakeHandle(c->GetHandle()));
    }
}

// ---- the states ----

void MoveState::OnEntry(const void* argument) {
    ShowName();
    Task259C* task = Task();
    Character* c = Walker();
    const uint8_t resume = argument != nullptr ? *static_cast<const uint8_t*>(argument) : 0;
    const RouteRecord* record = task->ResolveRoute();
    if (c == nullptr || record == nullptr) return;
    ControllerRequest request;
    request.type = Task259C::kWalkController;
    if (c->controllerSlots != nullptr && c->CanUseControllerSlot(2, request))
        ControllerSlots::ActivateInBothBanks(c->controllerSlots, 2, request, MoveToTask::StopBlend);
    if (task->targetNode == -1) {
        const int32_t count = RouteNodes::Count(record);
        // A projection of 2.4 rounds to node 2; backwards that is the target, forwards it is node
        // 3. A closed route wraps past its last node, an open one is held to its node range.
        const int32_t nearest = WrapNode(
            static_cast<int32_t>(std::lround(RouteNodes::Project(record, c->transform.position))), count);
        const int32_t next = task->Backwards() ? nearest : nearest + 1;
        task->targetNode =
            RouteNodes::IsClosed(record) ? WrapNode(next, count) : std::clamp(next, 0, count - 1);
    }
    // The order matters: UpdateProgress compares passed nodes with the currentNode found here, and
    // PushLeg needs both that node and the updated routePosition.
    task->FindNextStop(&atEnd);
    task->UpdateProgress();
    task->PushLeg(resume != 0, atEnd != 0);
}

bool MoveState::Tick() {
    Task259C* task = Task();
    Character* c = Walker();
    const RouteRecord* record = task->ResolveRoute();
    if (record == nullptr || c == nullptr) return true;
    // Someone asked the walker to busy itself with an object.
    const PooledRecord* request = Character::GetActiveRequest(c);
    auto* table = static_cast<CharacterComponentTable*>(c->componentTable);
    const CharacterComponent0* motion =
        table != nullptr ? CharacterComponentTable::GetMotionComponent(table) : nullptr;
    // A value of -1 in the request names no object, and a holding motion component delays the
    // switch. As after every switch in this method, the tick returns at once because this state is
    // no longer current.
    if (request != nullptr && motion != nullptr && !motion->IsHolding() &&
        static_cast<int32_t>(request->value64) != -1) {
        task->EnterBusyState(static_cast<uint32_t>(request->value64));
        return true;
    }
    const float length = RouteNodes::Length(record);
    // Equal nodes mean a lap leg. Wrap keeps the distance left positive across the route's seam:
    // on a length of 10, from 9.5 forwards to a node at 1, it is 1.5. Once little of the lap is
    // left, both nodes are cleared and the state is entered afresh, so the walker goes on without
    // arriving.
    if (task->currentNode == task->targetNode && task->routePosition != Task259C::kNoPosition) {
        const float node = RouteNodes::PositionOf(record, task->currentNode);
        const float ahead = task->Backwards() ? task->routePosition - node : node - task->routePosition;
        if (Wrap(ahead, length) < Task259C::kLapFraction * length) {
            task->targetNode = task->currentNode = -1;
            task->EnterMoveState(0);
            return true;
        }
    }
    MoveToTask* walk = MoveToSubTask(task);
    const uint32_t status = walk != nullptr ? TaskNode::GetStatus(walk) : 0;
    if (walk != nullptr && status >= kTaskFinished) {
        const Vec4 node = RouteNodes::PointAt(record, RouteNodes::PositionOf(record, task->currentNode));
        // A leg that ended without completing still counts as an arrival if the walker stands
        // within the radius of the node.
        const bool near = Distance3(c->transform.position, node) <= task->GetRadius();
        if (status == kTaskCompleted || near) {
            legOver = 0;
            // The reached node becomes the start of the next leg. The use, play and wait states
            // also read targetNode for their wait and events, so this must come before the switch.
            task->targetNode = task->currentNode;
            if (InteractiveEntity* entity = task->UsableEntityAt(task->currentNode)) {
                UseInteractiveEntityTaskParams use;
                UseInteractiveEntityTaskParams::Init(&use, entity->id);
                // Pushed before the switch, because the use state takes a missing sub-task as a
                // finished use.
                TaskNode::PushSubTask(task, UseInteractiveEntityTaskParams::kTypeId, &use);
                task->EnterUseState();
                return true;
            }
            const uint64_t key = RouteNodes::GetU64(record, Task259C::kRecordKey, task->currentNode);
            const auto* act = key != 0 ? static_cast<const RouteActRecord*>(NameRegistry::Get(key)) : nullptr;
            if (act != nullptr)
                task->EnterPlayState(act);
            else
                task->EnterWaitState();
            return true;
        }
        // The leg ended away from its node: it is pushed again once it has been over a while.
        const GameTime now = TaskNode::Now(task);
        // The first tick only records the time, and the leg is pushed again after more than
        // kRetrySeconds. This keeps a blocked walker from starting a new move on each tick.
        if (legOver == 0) {
            legOver = 1;
            legOverStamp = now;
        } else if (static_cast<double>(now - legOverStamp) * kClockSecondsFactor > Task259C::kRetrySeconds) {
            legOver = 0;
            task->PushLeg(false, atEnd != 0);
        }
    } else {
        legOver = 0;
        task->UpdateProgress();
    }
    // Set on each tick that stays in this state; OnEnd sets the scalar back to one.
    SetEntityPoseScalar(c, Task259C::kWalkPoseScalar);
    return true;
}

void BusyState::OnEntry(const void* argument) {
    ShowName();
    Task259C* task = Task();
    objectId = argument != nullptr ? *static_cast<const uint32_t*>(argument) : ObjectId::kNone;
    approached = 0;
    Task4DBDParams follow;
    Task4DBDParams::Init(&follow);
    follow.objectId = objectId;
    follow.settings.moveMode = 0;
    TaskNode::PushSubTask(task, Task4DBD::kTypeId, &follow);
    Character* c = Walker();
    if (c != nullptr && c->controllerSlots != nullptr) {
        ControllerRequest request;
        request.type = Task259C::kWalkController;
        ControllerSlots::ActivateInBothBanks(c->controllerSlots, 1, request, MoveToTask::StopBlend);
    }
    // The detour can end anywhere along the route, so the move state has to choose its nodes anew
    // from the walker's position.
    task->targetNode = task->currentNode = -1;
}

// Redirects the running follow task from the object to a point on the route beside it, shifted by
// kApproachOffset in the walking direction, so the walker comes back to the route ahead of the
// object.
void BusyState::Approach() {
    approached = 1;
    Task259C* task = Task();
    const RouteRecord* record = task->ResolveRoute();
    const EngineObject* object = ObjectId::Resolve(objectId);
    Character* c = Walker();
    TaskNode* sub = task->subTask;
    if (record == nullptr || object == nullptr || c == nullptr || sub == nullptr ||
        !TaskNode::IsOfType(sub, Task4DBD::StaticType()))
        return;
    const float along = RouteNodes::Project(record, object->position) +
                        (task->Backwards() ? -Task259C::kApproachOffset : Task259C::kApproachOffset);
    // Near the seam of a closed route the shifted position can fall outside its length and is
    // wrapped; on an open route it is passed on as it is.
    const float position = RouteNodes::IsClosed(record) ? Wrap(along, RouteNodes::Length(record)) : along;
    const LocationRef location = Character::ResolveLocation(c, RouteNodes::PointAt(record, position));
    Task4DBD::SetTargetLocation(static_cast<Task4DBD*>(sub), location);
}

bool BusyState::Tick() {
    Task259C* task = Task();
    task->UpdateProgress();
    TaskNode* sub = task->subTask;
    const bool follows = sub != nullptr && TaskNode::IsOfType(sub, Task4DBD::StaticType());
    // The detour is over when the follow task has ended or another sub-task has taken its place.
    if (!follows || TaskNode::HasEnded(sub)) {
        if (approached == 0) Approach();
        task->EnterMoveState(0);
        return true;
    }
    if (approached == 0 && Task4DBD::IsFollowTargetCurrent(static_cast<Task4DBD*>(sub))) Approach();
    return true;
}

void UseState::OnEntry(const void* /*argument*/) {
    ShowName();
    Task()->RaiseNodeEvent(Task()->targetNode, Task259C::kArriveEventKey);
}

bool UseState::Tick() {
    // The sub-task was pushed by the move state, and its end, however it came about, finishes the
    // node.
    if (!SubTaskRuns(Node())) Task()->NodeDone();
    return true;
}

void PlayState::OnEntry(const void* argument) {
    ShowName();
    Task259C* task = Task();
    Character* c = Walker();
    // The argument points to a record pointer, hence the double indirection.
    const RouteActRecord* record =
        argument != nullptr ? *static_cast<const RouteActRecord* const*>(argument) : nullptr;
    wait = task->WaitSpanAt(task->targetNode);
    if (c == nullptr) return;
    if (record != nullptr) {
        if (WorldEntity* target = World::FindEntityById(record->targetEntityId))
            Character::SetBehaviourTargetObject(c, target, record->followRate);
        Character::SetBehaviourTarget(c, record->targetPoint, record->followRate, record->dwellTime);
    }
    Task9ECAParams watch;
    Task9ECAParams::Init(&watch);
    TaskNode::PushSubTask(task, Task9ECA::kTypeId, &watch);
    // Must be read before the mode is set to 2, or Exit would put back 2 instead of the earlier
    // mode.
    storedMode = c->modeCode;
    Character::SetModeCode(c, 2, -1);
    if (record != nullptr) ApplySet(c, record->animationSet);
    HoldEquip(c);
    task->RaiseNodeEvent(task->targetNode, Task259C::kArriveEventKey);
}

bool PlayState::Tick() {
    if (!TimeInStateReached(wait)) return true;
    Task259C* task = Task();
    Character* c = Walker();
    CharacterVariantE* variant = VariantE(c);
    // Does the work of NodeDone but goes through the idle state. Its push of 1 comes back as the
    // resume flag, so the next leg still starts at this node. This way out does not post
    // kPlayDoneEvent.
    if (variant != nullptr && variant->IsReady() &&
        RouteNodes::GetInt(task->ResolveRoute(), Task259C::kIdleStepKey, task->targetNode) != 0) {
        task->RaiseNodeEvent(task->targetNode, Task259C::kLeaveEventKey);
        task->EndCheck();
        task->EnterIdleState(1);
        return true;
    }
    // This switches the state, so only the local character pointer is used afterwards.
    task->NodeDone();
    if (c != nullptr)
        EventQueue::PostNamed(GetGlobalMessageQueue(), Task259C::kPlayDoneEvent,
                              TypedValue::MakeHandle(c->GetHandle()));
    return true;
}

// Also runs when the task ends in the middle of a play, since OnEnd stops the runner first. It
// therefore undoes the watch sub-task, the animation set, the held equipment and the mode here and
// not in Tick.
void PlayState::Exit() {
    TaskNode::EndSubTask(Node());
    Character* c = Walker();
    if (c == nullptr) return;
    ApplySet(c, Task259C::kPlayEndSet);
    if (EquipObject* equip = EquipOf(c)) equip->OnMoveStarted();
    Character::SetModeCode(c, storedMode, -1);
}

// Also entered at a route's end without a wait; the span is then zero and the first tick moves on.
void WaitState::OnEntry(const void* /*argument*/) {
    ShowName();
    Task259C* task = Task();
    wait = task->WaitSpanAt(task->targetNode);
    if (Character* c = Walker())
        EventQueue::PostNamed(GetGlobalMessageQueue(), Task259C::kWaitEvent,
                              TypedValue::MakeHandle(c->GetHandle()));
    task->RaiseNodeEvent(task->targetNode, Task259C::kArriveEventKey);
}

bool WaitState::Tick() {
    // The node's wait holds, and so does a sub-task someone gave the walker there.
    if (SubTaskRuns(Node()) || !TimeInStateReached(wait)) return true;
    Task()->NodeDone();
    return true;
}

void IdleState::OnEntry(const void* argument) {
    ShowName();
    push = argument != nullptr ? *static_cast<const uint8_t*>(argument) : 0;
    Character* c = Walker();
    // Without the variant or the push there is no sub-task, and the first tick goes straight back
    // to the move state.
    if (VariantE(c) == nullptr || push == 0) return;
    Task3F2DParams step;
    Task3F2DParams::Init(&step);
    step.point = Vec4{0.0f, 0.0f, Task259C::kIdleStepAhead, 1.0f};
    step.hasPoint = 1;
    TaskNode::PushSubTask(Node(), Task3F2DParams::kTypeId, &step);
}

bool IdleState::Tick() {
    if (VariantE(Walker()) != nullptr && SubTaskRuns(Node())) return true;
    Task()->EnterMoveState(push);
    return true;
}

void IdleState::Exit() {
    if (CharacterVariantE* variant = VariantE(Walker())) {
        // Update sends the walker here when the random delay has elapsed, so without a new delay
        // it would return to this state right after leaving it.
        variant->ScheduleFixedDelay();
        variant->ScheduleRandomDelay();
    }
    TaskNode::EndSubTask(Node());
}
