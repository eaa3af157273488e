/*
 * Runs a character that roams between interaction points, breaking off to use a point, pause,
 * wander or meet another roamer. Six states do the work and share the module's currentPoint,
 * nextPoint and roamFlags. FindNextPoint fills nextPoint; GoToPointState, the usual way onward,
 * moves it into currentPoint through UpdateZone and picks a state from the point's sub-kind.
 * Activate must clear both points before it looks for one, and Update then starts a state if none
 * runs, looks for meetings and follows event requests. Roamers talk by named messages, which the
 * current state sees before the module does.
 */
#include "behaviour/modules/behaviour_module13.h"

#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_control.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_area.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "character/core/character_group_registry.h"
#include "components/character_component13.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/interaction/approach_transform.h"
#include "engine/interaction/nearest_point.h"
#include "engine/motion/entity_placement.h"
#include "engine/navigation/point_sequence.h"
#include "engine/points/point_table.h"
#include "engine/spatial/probe_filter.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/pooled_records.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/area_pool.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task4dbd.h"
#include "tasks/task_controller.h"
#include "world/world_entity_manager.h"

namespace {

using Module = BehaviourModule13;

constexpr int32_t kPostureUse = 5;
// Marks a stamp that is not running; the pause and the meeting both test for equality with it, so
// it must differ from a time they can compute.
constexpr GameTime kUnsetStamp = kNeverTime;
// Passed as the nearby count when the roamer's point changes; the zone visit event passes 2
// instead.
constexpr int32_t kMaxNearby = 3;

// Assigning this result is how a point is dropped: validity is tested on the record itself, so
// there is no separate "has point" flag to keep in step.
InteractionRecord EmptyRecord() {
    InteractionRecord record;
    InteractionRecord::Init(&record);
    return record;
}

// A roaming point's sub-kind: the low bits of the flag word the world placed it with (its
// kind is the list's, 74, for every one).
uint32_t SubKindOf(const InteractionRecord& record) {
    // A flag word of 0x0E gives 6, for example, which GoToPointState sends to the use state;
    // higher bits do not affect the choice.
    return InteractionRecord::GetFlags(&record) & 0x7;
}

Vec4 PointPosition(const InteractionRecord& record) {
    Vec4 at{};
    InteractionRecord::GetPosition(&record, &at);
    return at;
}

// The character is the event's main entity. role1 may be null, and then role 1 is left as
// ConstructWithNearby set it up.
void RaiseForCharacter(const Character* character, uint64_t event, int32_t nearby,
                       const EntityHandle* role1) {
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, EntityOf(character)->GetHandle(), 0,
                                      static_cast<uint32_t>(nearby), nullptr);
    if (role1 != nullptr) EventContext::SetRoleEntity(&context, 1, *role1);
    EventService::RaiseFromContext(EventService::Get(), event, &context, nullptr, nullptr, 0);
}

// Without stopAtEnd the arrival settings stay as Init left them, which is what the meeting walk
// uses. The destination's position is passed on, but not its rotation.
void PushWalk(Character* character, const Transform& destination, bool stopAtEnd) {
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.settings.engineKey = Module::kRoamMoveKey;
    params.settings.moveMode = 0;
    params.destination = LocationRef::At(destination.position);
    if (stopAtEnd) {
        params.settings.intSettingA = 1;
        params.useArrivalRadius = 1;
        params.arrivalRadius = Module::kUnit;
    }
    ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, params);
}

void ActivateWalkController(Character* character) {
    ControllerRequest request;
    request.type = Module::kWalkController;
    ModuleSteps::ActivateSlotOne(character, request, Module::kDefaultBlendTime);
}

MoveToTask* CurrentMoveTo(const Character* character) {
    return static_cast<MoveToTask*>(ModuleSteps::CurrentTaskOfType(character, MoveToTaskParams::kTypeId));
}

// A path of one point has no stretch to sample or to step back along, so it counts as not ready,
// as does a null one.
bool IsReady(const PointSequence* path) {
    return path != nullptr && path->count > 1;
}

// Writes one boolean answer into the message.
void Answer(NamedMessage* message, bool value) {
    // Even a false answer gives the result a tag other than None, and that tag is how the module's
    // OnMessage knows the state has replied.
    message->result = TypedValue::MakeBool(value);
}

bool IsQuery(const NamedMessage* message) {
    return message->id == Module::kMayMeetQuery || message->id == Module::kIsFreeQuery;
}

// The closest approach of two paths sampled every `step` along each: its distance and the
// distances along both paths.
float ClosestApproach(const PointSequence* a, const PointSequence* b, float step, float* alongA,
                      float* alongB) {
    // Compares each sample of one path with each sample of the other, so halving the step makes
    // about four times the work. The step must be above zero or the loops do not end.
    const float lengthA = PointSequence::GetLength(a);
    const float lengthB = PointSequence::GetLength(b);
    float best = 1.0e30f;
    // The extra half step keeps the last sample despite rounding. With step 1, a length of 10
    // gives samples 0 to 10, and a length of 10.6 gives 0 to 11, so the last one may lie just past
    // the end.
    for (float s = 0.0f; s <= lengthA + step * 0.5f; s += step) {
        const Vec4 pa = PointSequence::PointAtDistance(a, s);
        for (float t = 0.0f; t <= lengthB + step * 0.5f; t += step) {
            const float d = Distance3(pa, PointSequence::PointAtDistance(b, t));
            // On a tie the earlier pair stays, so the result favours the approach nearest the
            // start of path a. Written as a negation, the test also rejects a distance that is not
            // a number.
            if (!(d < best)) continue;
            best = d;
            *alongA = s;
            *alongB = t;
        }
    }
    return best;
}

// Base of all the module's states; CurrentState casts the runner's state to it, so a state that
// does not derive from it must not be run here.
class StateBase : public ModuleSteps::ModuleState<Module> {
public:
    bool IsIdle() const override { return true; }
    // The queries' answer of this state: true for both unless a state says otherwise.
    virtual void OnMessage(NamedMessage* message) {
        // Other messages keep an empty result, which lets the module go on to count meeting
        // requests and releases.
        if (IsQuery(message)) Answer(message, true);
    }
};

// Stands still for a time that depends on the roamer's index, then leaves once a free point turns
// up. While FindNextPoint fails, it stays here and tries again every tick.
class PointPauseState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        ModuleSteps::CancelTask(c);
        Entity::StopMove(EntityOf(c), Module::kDefaultBlendTime);
        WorldEntityManager* manager = GetWorldEntityManager();
        const int32_t n = manager != nullptr
                              ? WorldEntityManager::IndexOfEntityHandle(manager, EntityOf(c)->GetHandle())
                              : 0;
        // PauseSteps spreads roamers out: index 1 waits 5 steps and index 2 waits 2. kArriveRadius
        // serves here as the seconds per step, so changing it as a distance also changes the
        // pauses. Without a manager the index is 0, which gives no steps.
        resumeStamp = TheModule()->Now() +
                      SecondsToClockTicks(static_cast<float>(Module::PauseSteps(n)) * Module::kArriveRadius);
        // The random part parts roamers whose indices give the same number of steps. This later
        // stamp ends the pause when no use is started.
        startStamp = resumeStamp + SecondsToClockTicks(RandomFloat01() + Module::kPauseExtra);
    }
    bool Tick() override {
        Module* m = TheModule();
        Character* c = Owner();
        const GameTime now = m->Now();
        // Once its turn has come, a use component that may start a use holds the pause for up
        // to 3000 units while it works; an idle one lets the roamer go on at once.
        const CharacterComponent13* use = CharacterComponent13::Of(c);
        // resumeStamp is set to the unset mark here, which both records that the use had its turn
        // and lets the idle test below apply.
        if (now >= resumeStamp && use != nullptr && CharacterComponent13::CanActivate(use)) {
            startStamp = now + Module::kUseStart;
            resumeStamp = kUnsetStamp;
        }
        // Requires the unset mark, so a component that is idle before its turn does not cut the
        // pause short.
        const bool useIdle =
            resumeStamp == kUnsetStamp && use != nullptr && !CharacterComponent13::IsBusy(use);
        if (!useIdle && now < startStamp) return true;
        if (m->FindNextPoint(c)) m->GoToPointState(c, false);
        return true;
    }
    void Exit() override { Entity::StopMove(EntityOf(Owner()), Module::kDefaultBlendTime); }

    GameTime resumeStamp = kUnsetStamp;
    GameTime startStamp = kUnsetStamp;
};

// Fallback while there is no roaming point: walks to a point of the wander kind. That point goes
// into the character's interaction record but not into currentPoint, so the roaming choice is
// unaffected.
class SeekPointState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        started = 0;
        StartWander();
    }
    bool Tick() override {
        // A walk that was never begun also has no task, so started is needed to tell a finished
        // wander from one still waiting for a point.
        const TaskNode* task = CurrentMoveTo(Owner());
        const bool gone = task == nullptr || (TaskNode::GetStatus(task) & 2) != 0;
        // A finished wander or an unusable point leads to a fresh search. The fallback flag then
        // enters this state again if there is still no roaming point, which begins another wander.
        if ((started != 0 && gone) || (started == 0 && !StartWander())) {
            TheModule()->FindNextPoint(Owner());
            TheModule()->GoToPointState(Owner(), true);
        }
        return true;
    }
    void Exit() override {
        ModuleSteps::CancelTask(Owner());
        SetPostureMode(Owner(), kPostureUse, -1);
    }

    uint8_t started = 0;

private:
    // True when nothing is to start or the wander began; false for an unusable point.
    bool StartWander() {
        Character* c = Owner();
        InteractionRecord point;
        // A failed search returns true with started still 0, so the state stays and Tick repeats
        // the search. A successful search can still yield an invalid record, which the next test
        // handles.
        if (!FindFreeInteractionPointOf(c, Module::kWanderKind, &point, true, nullptr, false)) return true;
        if (!InteractionRecord::IsValid(&point)) return false;
        SetInteractionRecordOf(c, point, true);
        // Set after the point is claimed and before the push, so from the next tick on a missing
        // task means the wander is over.
        started = 1;
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        params.settings.engineKey = Module::kRoamMoveKey;
        params.settings.moveMode = 0;
        Transform at;
        InteractionRecord::GetTransform(&point, &at);
        params.destination = LocationRef::At(at.position);
        params.controllerRequest.type = Module::kWanderController;
        ModuleSteps::PushTask(c, MoveToTaskParams::kTypeId, params);
        return true;
    }
};

// Entered from Activate when the character is outside its area. It starts no task and waits for a
// free point; Update looks for neither meetings nor event points meanwhile.
class AwaitPointState : public StateBase {
public:
    bool Tick() override {
        if (TheModule()->FindNextPoint(Owner())) TheModule()->GoToPointState(Owner(), false);
        return true;
    }
};

// Walks to currentPoint and decides on the way when to give it up for the next one.
class WalkToPointState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        const InteractionRecord& point = TheModule()->currentPoint;
        // With no valid point no task is pushed, so the first Tick finds none and takes the
        // ended-walk branch.
        if (!InteractionRecord::IsValid(&point)) return;
        SetInteractionRecordOf(c, point, true);
        Transform at;
        InteractionRecord::GetTransform(&point, &at);
        PushWalk(c, at, true);
        ActivateWalkController(c);
    }
    bool Tick() override;
    void Exit() override { ModuleSteps::CancelTask(Owner()); }

    // The last time the move reported holding. It separates a walk that was held up a moment ago
    // from one that ran freely.
    GameTime holdStamp = 0;
};

bool WalkToPointState::Tick() {
    Character* c = Owner();
    Module* m = TheModule();
    const GameTime now = m->Now();
    MoveToTask* task = CurrentMoveTo(c);
    if (task == nullptr || TaskNode::HasEnded(task)) {
        // Must come before GoToPointState: with the old point still in place and no next one
        // found, that method would start the same walk again instead of falling back to seeking.
        m->currentPoint = EmptyRecord();
        m->FindNextPoint(c);
        // A walk that ended within kHoldSpan of a hold goes to the pause, so the roamer waits
        // before it sets out again.
        if (now - holdStamp >= Module::kHoldSpan)
            m->GoToPointState(c, true);
        else
            m->SwitchTo(&Module::kPointPauseState);
        return true;
    }
    uint8_t holding = 0;
    const float v = task->QueryMovementValue(&holding);
    // While the move holds, no arrival test is made; the stamp is renewed so that kHoldSpan counts
    // from the end of the hold.
    if (holding != 0) {
        holdStamp = now;
        return true;
    }
    float age = Module::kAgeNone;
    GameTime used = 0;
    // Seconds since the point was last used, read on the entity clock because ReleasePoint stamps
    // with that clock; the owner's clock from Now() would not match. A point with no stamp keeps
    // kAgeNone. The lower bound of 0 covers a stamp ahead of the clock.
    if (InteractionRecord::IsValid(&m->currentPoint) &&
        PointTable::GetLastUse(GetPointTable(), m->currentPoint.pointId, &used))
        age = std::fmax(0.0f, static_cast<float>(TimeToSeconds(GetEntityClock()->now - used)));
    // The point is left once the value drops below kUseNear, or already below kArriveSlow if the
    // point was used less than kAgeReady seconds ago.
    if (!(v < Module::kUseNear || (age < Module::kAgeReady && v < Module::kArriveSlow))) return true;
    if (now - holdStamp < Module::kHoldSpan) {
        m->SwitchTo(&Module::kPointPauseState);
    } else if (v < Module::kArriveNear || InteractionRecord::IsValid(&m->nextPoint)) {
        // Emptied so that, if no next point is held, the fallback leads to seeking rather than
        // back to this point.
        m->currentPoint = EmptyRecord();
        m->GoToPointState(c, true);
    } else {
        // Looks ahead while still walking. If a point is found, the next tick that passes the test
        // above sees a valid nextPoint and moves on without waiting for kArriveNear.
        m->FindNextPoint(c);
    }
    return true;
}

// Uses currentPoint's object through a task, and while that task works already chooses the next
// point, so the task can be given its onward target.
class PointUseState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        const InteractionRecord& point = TheModule()->currentPoint;
        // Reset before the validity check, so an invalid point leaves no trace of an earlier use
        // and Tick treats the missing task as ended.
        workStarted = 0;
        pointObjectId = -1;
        if (!InteractionRecord::IsValid(&point)) return;
        Task4DBDParams params;
        Task4DBDParams::Init(&params);
        params.objectId = point.objectId;
        params.limitA = Module::kUseNear;
        params.flags = 1;
        SetInteractionRecordOf(c, point, true);
        Entity::StopMove(EntityOf(c), Module::kDefaultBlendTime);
        SetPostureMode(c, kPostureUse, -1);
        ModuleSteps::PushTask(c, Module::kUseTask, params);
        ActivateWalkController(c);
        pointObjectId = static_cast<int32_t>(point.objectId);
    }
    bool Tick() override {
        Character* c = Owner();
        Module* m = TheModule();
        TaskNode* task = ModuleSteps::CurrentTaskOfType(c, Module::kUseTask);
        if (ModuleSteps::IsRunning(task)) {
            if (workStarted != 0) return true;
            auto* use = static_cast<Task4DBD*>(task);
            if (!AtWork(use)) return true;
            // The point is stamped as soon as work begins, not when the task ends. While no next
            // point is found, this branch runs again each tick and renews the stamp.
            ReleasePoint(c);
            if (m->FindNextPoint(c)) {
                // Set only with a next point in hand. It stops the branch from repeating and tells
                // the ending code that nextPoint is already chosen.
                workStarted = 1;
                Transform at;
                InteractionRecord::GetTransform(&m->nextPoint, &at);
                Task4DBD::SetTargetLocation(use, LocationRef::At(at.position));
                SetInteractionRecordOf(c, m->nextPoint, true);
            }
            return true;
        }
        RaiseForCharacter(c, Module::kPointUsedEvent, 0, nullptr);
        // A task that ended in a status other than finished still stamps the point, so that its
        // last use is known to walkers. A missing task stamps nothing.
        if (task != nullptr && TaskNode::GetStatus(task) != kTaskFinished) ReleasePoint(c);
        // With work started, nextPoint is valid and GoToPointState replaces currentPoint with it.
        // Otherwise the old point must be dropped here, or it would be used again when no other is
        // free.
        if (workStarted == 0) {
            m->currentPoint = EmptyRecord();
            m->FindNextPoint(c);
        }
        m->GoToPointState(c, true);
        return true;
    }
    void Exit() override {
        ModuleSteps::CancelTask(Owner());
        SetPostureMode(Owner(), kPostureUse, -1);
    }
    void OnMessage(NamedMessage* message) override {
        // Others may ask this roamer to meet at any time, but it does not set out for a meeting
        // itself while at work, as the free query below answers false then.
        if (message->id == Module::kMayMeetQuery) return Answer(message, true);
        if (message->id != Module::kIsFreeQuery) return;
        const TaskNode* task = ModuleSteps::CurrentTaskOfType(Owner(), Module::kUseTask);
        Answer(message, !(ModuleSteps::IsRunning(task) && AtWork(static_cast<const Task4DBD*>(task))));
    }

    // The use task works on its current target, or has come within the use distance of it.
    static bool AtWork(const Task4DBD* use) {
        return Task4DBD::IsFollowTargetCurrent(use) ||
               Task4DBD::GetFollowTargetDistance(use) < Module::kUseNear;
    }

    uint8_t workStarted = 0;
    int32_t pointObjectId = -1;

private:
    // The point's use is over: the point table keeps when.
    void ReleasePoint(Character* c) {
        const InteractionRecord& point = TheModule()->currentPoint;
        if (InteractionRecord::IsValid(&point))
            PointTable::StampUse(GetPointTable(), point.pointId, GetEntityClock()->now);
        (void)c;
    }
};

// Waits for another roamer at a spot on this one's path. Enter and Exit send a matching request
// and release, which the partner counts in meetCount; a lost release would keep the partner from
// following event requests.
class MeetPartnerState : public StateBase {
public:
    void Enter(const void* argument) override {
        Check(argument != nullptr, "argument != nullptr", "the partner meeting starts without its argument");
        const auto* meet = static_cast<const Module::MeetArgument*>(argument);
        // The argument's fields are taken over here, so Tick and Exit do not depend on it later.
        // Exit needs the partner's handle for the release.
        partner = meet->partner;
        meetingSpot = meet->meetingSpot;
        spotFlags = meet->spotFlags;
        waitStamp = kUnsetStamp;
        began = TheModule()->Now();
        Character* c = Owner();
        // Gives up the claim on the roaming point for the meeting; currentPoint itself stays, so
        // GoToPointState can return to it if no next point is found.
        SetInteractionRecordOf(c, EmptyRecord(), false);
        TypedValue ignored;
        const EntityHandle own = EntityOf(c)->GetHandle();
        SendNamedMessage(&ignored, partner, Module::kMeetRequest, own, TypedValue::MakeHandle(own));
        // Bit 0 is set by TrySeekMeeting when the spot is within kArriveRadius along the path, too
        // near to be worth a walk.
        if ((spotFlags & 1) != 0) {
            Entity::StopMove(EntityOf(c), Module::kDefaultBlendTime);
        } else {
            PushWalk(c, Entity::ComputeApproachTransform(EntityOf(c), meetingSpot, 1), false);
        }
        RaiseForCharacter(c, Module::kMeetingEvent, 0, &partner);
    }
    bool Tick() override {
        Character* c = Owner();
        Module* m = TheModule();
        const TaskNode* current = ModuleSteps::CurrentTask(c);
        const TaskNode* move = CurrentMoveTo(c);
        const bool moving = move != nullptr && !TaskNode::HasEnded(move);
        const bool facing = ModuleSteps::CurrentTaskOfType(c, Module::kFaceTask) != nullptr;
        // Turns to the partner once the walk is over. A task other than the ended walk is left to
        // run, and a turn already in place is not pushed twice.
        if (!moving && !facing && (current == nullptr || current == move)) {
            Task5E3EParams params;
            Task5E3EParams::Init(&params);
            params.mode = Task5E3EParams::kTurnToEntity;
            params.target = partner;
            ModuleSteps::PushTask(c, Module::kFaceTask, params);
        }
        // Two phases: the stamp stays unset until the partner arrives, then the wait runs for
        // kMeetWait. If no point can be entered afterwards, the last step repeats each tick.
        if (waitStamp == kUnsetStamp) {
            if (PartnerArrived()) waitStamp = m->Now() + Module::kMeetWait;
        } else if (m->Now() >= waitStamp) {
            m->FindNextPoint(c);
            m->GoToPointState(c, false);
        }
        return true;
    }
    void Exit() override {
        Character* c = Owner();
        ModuleSteps::CancelTask(c);
        ActivateWalkController(c);
        TypedValue ignored;
        SendNamedMessage(&ignored, partner, Module::kMeetRelease, EntityOf(c)->GetHandle());
    }
    void OnMessage(NamedMessage* message) override {
        if (IsQuery(message)) Answer(message, false);
    }

    GameTime waitStamp = kUnsetStamp;
    GameTime began = 0;  // by the owner's clock, which the runner's entry time is not
    EntityHandle partner;
    Vec4 meetingSpot{};
    uint8_t spotFlags = 0;

private:
    // True also when there is nobody left to wait for, so the meeting cannot hang on a partner
    // that is gone or has changed module.
    bool PartnerArrived() const {
        Character* c = Owner();
        // A minimum span, so a partner that stands close at the start does not count as arrived at
        // once.
        if (TheModule()->Now() - began < Module::kPartnerSpan) return false;
        const TaskNode* move = CurrentMoveTo(c);
        if (move != nullptr && !TaskNode::HasEnded(move)) return false;
        const Character* other = CastToCharacter(partner.Resolve());
        // The index must match the slot this module is registered under at the end of the file;
        // the two have to change together.
        if (other == nullptr || ActiveModuleIndexOf(other) != 13) return true;
        const PointSequence* path = Module::GetMovementObject(other);
        if (path == nullptr) return false;
        return Distance3(ModuleSteps::WorldPosition(EntityOf(other)),
                         ModuleSteps::WorldPosition(EntityOf(c))) < Module::kArriveRadius;
    }
};

StateBase* CurrentState(const Module* module) {
    return static_cast<StateBase*>(module->runner.GetCurrent());
}

}  // namespace

const StateDescriptor BehaviourModule13::kPointPauseState =
    MakeStateDescriptor<PointPauseState>("BehaviourModule13::PointPause");
const StateDescriptor BehaviourModule13::kSeekPointState =
    MakeStateDescriptor<SeekPointState>("BehaviourModule13::SeekPoint");
const StateDescriptor BehaviourModule13::kAwaitPointState =
    MakeStateDescriptor<AwaitPointState>("BehaviourModule13::AwaitPoint");
const StateDescriptor BehaviourModule13::kWalkToPointState =
    MakeStateDescriptor<WalkToPointState>("BehaviourModule13::WalkToPoint");
const StateDescriptor BehaviourModule13::kPointUseState =
    MakeStateDescriptor<PointUseState>("BehaviourModule13::PointUse");
const StateDescriptor BehaviourModule13::kMeetPartnerState =
    MakeStateDescriptor<MeetPartnerState>("BehaviourModule13::MeetPartner");

BehaviourModule13::BehaviourModule13() : BehaviourModule(kName) {
    InteractionRecord::Init(&currentPoint);
    InteractionRecord::Init(&nextPoint);
    roamFlags = static_cast<uint8_t>(roamFlags & ~kSwitchRequested);
}

size_t BehaviourModule13::GetLargestStateSize() const {
    // Must name the state with the largest size. A state that grows beyond MeetPartnerState has to
    // take its place here.
    return sizeof(MeetPartnerState);
}

bool BehaviourModule13::IsIn(const StateDescriptor* state) const {
    return ModuleSteps::IsInState(runner, state);
}

GameTime BehaviourModule13::Now() const {
    return GetOwnerClock(this)->now;
}

void BehaviourModule13::SwitchTo(const StateDescriptor* state, const void* argument, size_t size) {
    StateRunner::SwitchTo(&runner, state, argument, size);
}

int32_t BehaviourModule13::PauseSteps(int32_t index) {
    // The remainder of a negative number is negative or zero in C++, so 8 is added and the
    // remainder taken again to get 0 to 7. Index 3 gives -9, then -1, then 7. As 3 and 8 share no
    // factor, eight indices in a row give eight different values.
    return ((index * -3) % 8 + 8) % 8;
}

// Keeps count of how many roamers are meeting this one. Two requests and one release leave 1, so
// event requests stay on hold until the second release.
uint64_t BehaviourModule13::CountMeeting(uint64_t message) {
    if (message == kMeetRequest) {
        ++meetCount;
        return message;
    }
    if (message == kMeetRelease) {
        // A release without a request, such as one that follows a reset in Activate, must not take
        // the count below zero.
        if (meetCount == 0) return 0;
        return --meetCount;
    }
    return message;
}

bool BehaviourModule13::GetZoneSnapshot(ZoneRef* out, float* seconds) const {
    // On false both outputs are left untouched, so the caller must check the result before reading
    // them.
    if (zoneStamp == kNeverTime || Zones::Resolve(zone) == nullptr) return false;
    *out = zone;
    *seconds = static_cast<float>(TimeToSeconds(Now() - zoneStamp));
    return true;
}

bool BehaviourModule13::IsOutsideArea(const Character* character) {
    AreaHandle area;
    GetCharacterAreaHandle(character, &area);
    // A character with a valid area is never outside by this test; the sphere of its knowledge
    // record is the substitute when there is none.
    if (IsAreaHandleValid(area)) return false;
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    Vec4 sphere{};
    // The sphere's w is its radius. Without a record or a sphere, or with a radius above
    // kAreaRadiusMax, the character counts as inside and may start roaming.
    if (record == nullptr || !record->GetAreaSphere(&sphere) || sphere.w > kAreaRadiusMax) return false;
    // Small spheres are widened, so the limit is never below kAreaRadiusMax and a roamer near its
    // centre is not held back.
    const float radius = std::fmax(sphere.w + kAreaMargin, kAreaRadiusMax);
    const Vec4 centre{sphere.x, sphere.y, sphere.z, 1.0f};
    return DistanceSquared3(ModuleSteps::WorldPosition(EntityOf(character)), centre) >= radius * radius;
}

// Checked at activation and again in every Update, so a key, group or area that changes during
// roaming ends it.
bool BehaviourModule13::CanRoam(Character* character) {
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    const WorldEntity* entity = EntityOf(character);
    if (coordinator == nullptr || ActorCoordinator::HasKeyFor(coordinator, entity, kNoRoamKeyA) ||
        ActorCoordinator::HasKeyFor(coordinator, entity, kNoRoamKeyB))
        return false;
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    if (record == nullptr || !record->PassesRoamTest()) return false;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    {
        // The shared lock covers both the search and the reading of the group's key, and is
        // released before the area lookup.
        const RwSharedHold shared(&registry->lock);
        CharacterGroup* group = nullptr;
        // A pair group keyed to another script id stops roaming; key 0 or the character's own id
        // lets it go on.
        if (CharacterGroupRegistry::FindGroupOf(registry, character, CharacterGroup::kPairKind, &group) &&
            group != nullptr && group->key != 0 && group->key != EntityOf(character)->scriptId)
            return false;
    }
    AreaHandle area;
    GetCharacterAreaHandle(character, &area);
    // No area means no restriction, but a valid handle whose record cannot be found refuses
    // roaming.
    if (!IsAreaHandleValid(area)) return true;
    const Area* areaRecord = AreaPool::Get(GetAreaPool(), area);
    return areaRecord != nullptr && (areaRecord->flags & kRoamingArea) != 0;
}

const PointSequence* BehaviourModule13::GetMovementObject(const Character* character) {
    return MovementPathOf(character);
}

bool BehaviourModule13::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (!CanRoam(character)) return false;
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    // The roam answer is needed to start but is not asked in Update, so a later change of it does
    // not end roaming.
    return record != nullptr && record->GetRoamAnswer();
}

bool BehaviourModule13::FindNextPoint(Character* character) {
    // A point already held is kept, so callers may call this freely, and DivertToEventPoint can
    // park the interrupted point here without it being replaced.
    if (InteractionRecord::IsValid(&nextPoint)) return true;
    InteractionRecord out;
    if (!FindFreeInteractionPointOf(character, kRoamKind, &out, true, nullptr, false) ||
        !InteractionRecord::IsValid(&out))
        return false;
    nextPoint = out;
    return true;
}

// With a next point, that one becomes current; without one, the current point is entered again.
// With neither, fallback decides between seeking and staying in the present state.
void BehaviourModule13::GoToPointState(Character* character, bool fallback) {
    if (InteractionRecord::IsValid(&nextPoint)) UpdateZone(character);
    // Allows a new diversion by DivertToEventPoint, which clears this flag when it sends the
    // roamer off.
    roamFlags |= kPointChosen;
    SetInteractionRecordOf(character, EmptyRecord(), false);
    if (!InteractionRecord::IsValid(&currentPoint)) {
        if (fallback) SwitchTo(&kSeekPointState);
        return;
    }
    // Sub-kinds 2, 3, 5 and 7 cause no switch: the present state goes on and its Tick decides what
    // to try next.
    switch (SubKindOf(currentPoint)) {
        case 0:
            SwitchTo(TypeKeyOf(character) == kUsingType ? &kPointUseState : &kWalkToPointState);
            break;
        case 4:
            SwitchTo(&kWalkToPointState);
            break;
        case 1:
        case 6:
            SwitchTo(&kPointUseState);
            break;
        default:
            break;
    }
}

// Needs a valid nextPoint. Makes it current and keeps the zone and its entry time in step with the
// point the roamer heads for, not with where it stands.
void BehaviourModule13::UpdateZone(Character* character) {
    const Vec4 p = PointPosition(nextPoint);
    bool visitRaised = false;
    // A point inside the same zone skips this block and keeps zoneStamp, so time in the zone adds
    // up over several points.
    if (const ZoneObject* record = Zones::Resolve(zone);
        record != nullptr && !ZoneObject::Contains(record, p)) {
        const float seconds = static_cast<float>(TimeToSeconds(Now() - zoneStamp));
        // A stay with too low a score leaves the zone without a recorded visit or a visit event.
        if (ZoneTracker::VisitScore(record, seconds) > ZoneTracker::VisitThreshold) {
            ZoneTracker::RecordVisit(zone);
            RaiseForCharacter(character, kZoneVisitedEvent, 2, nullptr);
            visitRaised = true;
        }
        zone = ZoneRef{0};
    }
    const ZoneRef at = Zones::FindAt(p);
    if (at.id != zone.id) {
        zone = at;
        zoneStamp = Now();
    }
    // One event per change of point: a zone visit takes the place of the plain one.
    if (!visitRaised) RaiseForCharacter(character, kPointChangedEvent, kMaxNearby, nullptr);
    currentPoint = nextPoint;
    nextPoint = EmptyRecord();
}

namespace {

// Two roamers holding points near each other measure their ways to them by navigation
// distance; false when either point or either distance is missing.
bool NearPointDistances(const Character* character, const Character* member, float* mine, float* theirs) {
    Vec4 a{};
    Vec4 b{};
    if (!InteractionRecord::GetPosition(InteractionRecordOf(character), &a) ||
        !InteractionRecord::GetPosition(InteractionRecordOf(member), &b))
        return false;
    // Points too far apart also give false, and the caller then compares the two paths instead.
    // The squares spare a root.
    if (!(DistanceSquared3(a, b) < BehaviourModule13::kMeetNear * BehaviourModule13::kMeetNear)) return false;
    return NavTryDistanceOf(character, a, mine) && NavTryDistanceOf(member, b, theirs);
}

}  // namespace

void BehaviourModule13::TrySeekMeeting(Character* character) {
    TypedValue free;
    const EntityHandle own = EntityOf(character)->GetHandle();
    // The roamer asks itself by message, so its current state decides; with no state to answer,
    // the result stays empty and counts as not free.
    SendNamedMessage(&free, own, kIsFreeQuery, own);
    if (free.tag == ValueTag::None || !free.GetBool()) return;
    const PointSequence* mine = GetMovementObject(character);
    if (!IsReady(mine)) return;
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr) return;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        Character* member = CastToCharacter(h->Resolve());
        if (member == nullptr || member == character) continue;
        TypedValue mayMeet;
        SendNamedMessage(&mayMeet, EntityOf(member)->GetHandle(), kMayMeetQuery,
                         EntityOf(character)->GetHandle());
        if (mayMeet.tag == ValueTag::None || !mayMeet.GetBool()) continue;
        float alongMine = 0.0f;
        float alongTheirs = 0.0f;
        if (!NearPointDistances(character, member, &alongMine, &alongTheirs)) {
            const PointSequence* theirs = GetMovementObject(member);
            if (!IsReady(theirs)) continue;
            if (!(ClosestApproach(mine, theirs, kMeetStep, &alongMine, &alongTheirs) < kUnit)) continue;
        }
        // The one with the longer way begins the meeting. With 12 against 8 this roamer sets it
        // up; with 8 against 12 it leaves that to the other. On equal lengths either may begin.
        if (alongMine < alongTheirs) continue;
        // Stops kMeetBack short of the near point along this roamer's own path, or at the path's
        // start when that would fall behind it.
        const float spotAlong = std::fmax(0.0f, alongMine - kMeetBack);
        MeetArgument argument{EntityOf(member)->GetHandle(), PointSequence::PointAtDistance(mine, spotAlong),
                              static_cast<uint8_t>(spotAlong < kArriveRadius ? 1 : 0)};
        SwitchTo(&kMeetPartnerState, &argument, sizeof argument);
        return;
    }
}

// A roamer asked to start where its behaviour reference stands begins at the roaming point
// beside the start entry (a kind-67 point) there; without one it takes its next free point.
void BehaviourModule13::StartAtReferencePoint(Character* character, const BehaviourStateRecord* state) {
    InteractionRecord entry;
    // nextPoint must be empty on entry, as Activate leaves it. If an entry is found with no
    // roaming point beside it, nextPoint stays empty and no state starts here; Update then looks
    // for a free point once it sees that none runs.
    const EngineObject* reference = state->referenceObject;
    if (reference == nullptr ||
        InteractionPoints::FindNearestOfKind(kStartEntryKind, reference->position, kUnit, &entry) ==
            InteractionRecord::kNoPoint) {
        FindNextPoint(character);
    } else {
        InteractionRecord point;
        if (InteractionPoints::FindNearestOfKind(kRoamKind, PointPosition(entry), kUnit, &point) !=
            InteractionRecord::kNoPoint)
            nextPoint = point;
    }
    GoToPointState(character, false);
}

void BehaviourModule13::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    roamFlags = static_cast<uint8_t>((roamFlags & ~(kSwitchRequested | kToldPostureFive)) | kPointChosen);
    zone = ZoneRef{0};
    zoneStamp = kNeverTime;
    // Must be read before the posture is set below, because End restores this value.
    savedPostureMode = PostureModeOf(character);
    meetCount = 0;
    StartRequestOf(character, 257, 1);
    ResetInteractionListOf(character, kRoamKind);
    SetPostureMode(character, kPostureUse, -1);
    SetEquipModeOf(character, 1, false, false);
    if (ItemHandler* handler = CharacterComponentTable::GetItemHandler(ComponentTableOf(character)))
        ItemHandler::Lower(handler);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, true);
    ResetControllerSlotOf(character, 6);
    SetInteractionRecordOf(character, EmptyRecord(), false);
    ClearBehaviourTargetObjectOf(character);
    PointUseStampOf(character) = kNeverTime;
    // The roamer's probes go on with their own callback, about the distinguished character.
    const WorldEntity* player = GetPlayerCharacter();
    WorldEntity* entity = EntityOf(character);
    ProbeFilter::SetCallback(entity, ProbeFilter::Get(entity).callback,
                             player != nullptr ? player->GetHandle() : EntityHandle{});
    Entity::StopMove(entity, 0.0f);
    // Points left from an earlier run have to go first, since FindNextPoint would return an old
    // valid nextPoint without searching.
    currentPoint = EmptyRecord();
    nextPoint = EmptyRecord();
    if (BehaviourStateRecord* state = BehaviourStateOf(character);
        state != nullptr && (state->flags & kRoamStartRequest) != 0) {
        StartAtReferencePoint(character, state);
        // Cleared so the request applies to this start alone; the next activation takes the usual
        // way.
        state->flags &= ~kRoamStartRequest;
        return;
    }
    if (IsOutsideArea(character)) {
        SwitchTo(&kAwaitPointState);
        return;
    }
    FindNextPoint(character);
    GoToPointState(character, false);
}

bool BehaviourModule13::Update(Character* character) {
    // A false result here comes before any work, so no new task, meeting or diversion begins once
    // roaming has to stop.
    if ((roamFlags & kSwitchRequested) != 0 || !CanRoam(character)) return false;
    // Activate can leave the runner empty when no point was free or its sub-kind has no state. The
    // search is then repeated on each update.
    if (runner.GetCurrent() == nullptr && !runner.HasPendingSwitch()) {
        FindNextPoint(character);
        GoToPointState(character, false);
    }
    // Done once per activation: the flag is cleared in Activate and set here even when the
    // character has no such component.
    if (PostureModeOf(character) == kPostureUse && (roamFlags & kToldPostureFive) == 0) {
        if (CharacterComponent13* component = CharacterComponent13::Of(character))
            CharacterComponent13::ReactIfNearestToPlayer(component);
        roamFlags |= kToldPostureFive;
    }
    SetOverrideIdOf(character, static_cast<uint64_t>(OverrideValueOf(character)));
    // Runs before the diversion, which checks for a pending switch itself, so a meeting begun here
    // wins over an event request in the same update.
    if (!IsIn(&kAwaitPointState) && !IsIn(&kMeetPartnerState) && !runner.HasPendingSwitch())
        TrySeekMeeting(character);
    DivertToEventPoint(character);
    return IsIdle(this);
}

// Sends the roamer to the object of its active request. kPointChosen limits this to one diversion
// until GoToPointState next runs, and a roamer that others are meeting stays on its course.
void BehaviourModule13::DivertToEventPoint(Character* character) {
    if (IsIn(&kAwaitPointState) || IsIn(&kMeetPartnerState) || (roamFlags & kPointChosen) == 0 ||
        runner.HasPendingSwitch() || meetCount != 0)
        return;
    const CharacterComponent13* component = CharacterComponent13::Of(character);
    if (component == nullptr || CharacterComponent13::IsBusy(component)) return;
    const PooledRecord* request = ActiveRequestOf(character);
    if (request == nullptr || request->objectId < 0) return;
    const EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(request->objectId));
    if (object == nullptr) return;
    InteractionRecord found;
    InteractionRecord::InitForObject(&found, object, static_cast<uint8_t>(kRoamKind), kUnit);
    if (!InteractionRecord::IsValid(&found)) return;
    const void* user = InteractionPoints::GetUser(found.pointId);
    // A point held by someone else is left alone; one held by this character may still be taken.
    if (user != nullptr && user != character) return;
    const bool near = InteractionRecord::IsValid(&currentPoint) &&
                      DistanceSquared3(PointPosition(currentPoint), PointPosition(found)) < kDivertNearSq;
    // A current point far from the new one becomes the next, so the roamer returns to it after the
    // detour; one close by is dropped as not worth going back to. A nextPoint chosen earlier is
    // lost either way.
    nextPoint = near ? EmptyRecord() : currentPoint;
    currentPoint = found;
    roamFlags = static_cast<uint8_t>(roamFlags & ~kPointChosen);
    // Goes straight to the walk without UpdateZone, so a detour neither changes the zone nor
    // raises a point event.
    SwitchTo(&kWalkToPointState);
}

// Undoes what Activate and Update set on the character: posture, apply flag and override id. The
// two points stay as they are until Activate clears them.
void BehaviourModule13::End(Character* character) {
    ModuleSteps::CancelTask(character);
    SetPostureMode(character, savedPostureMode, -1);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, false);
    ReleaseActiveRequestOf(character);
    ClearOverrideIdOf(character);
    roamFlags = static_cast<uint8_t>(roamFlags & ~kSwitchRequested);
    ResetNavAgentModeOf(character);
}

uint64_t BehaviourModule13::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Just leaves a mark; roaming stops at the next Update, which returns false on seeing it.
    roamFlags |= kSwitchRequested;
    return 0;
}

void BehaviourModule13::OnMessage(Character* /*character*/, NamedMessage* message) {
    // The state comes first. If it answered, the message was a query and there is nothing to
    // count; requests and releases pass through unanswered, even while a meeting runs.
    if (StateBase* state = CurrentState(this)) {
        state->OnMessage(message);
        if (message->result.tag != ValueTag::None) return;
    }
    CountMeeting(message->id);
}

// Filed under its slot, so a character whose type lists slot 13 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule13>(13);
