/*
 * Leads a character around the points of its linked object and then lets it wander near its
 * group's anchor. The first activation faces the farthest point, goes on to visit the nearest one,
 * and after a set time changes to wandering; later activations start with wandering at once.
 * CanEngage, asked before activation and on each Update, ties all this to the knowledge record's
 * age and to a group that exists, is not holding and has been quiet for a while. The wander state
 * steers by a 64-bit mask of directions blocked by obstacles. Update also plays a cue at random
 * intervals, and stopRequested ends the run.
 */
#include "behaviour/modules/behaviour_module26.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/item_records.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/actors/parameter_set.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/trace_log.h"
#include "engine/spatial/obstacle_points.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/link_tasks.h"
#include "tasks/move_to_task.h"

namespace {

using Module = BehaviourModule26;

constexpr float kPi = std::numbers::pi_v<float>;
// With 64 sectors this is about 10.19 per radian, or 5.625 degrees a sector. The masks with 63 and
// the uint64_t sector sets below fit that count only, so kSectors cannot change alone.
constexpr float kSectorsPerRadian = Module::kSectors / (2.0f * kPi);
// Angles are counted from +x towards +z and lifted by a full turn, so a sector index is never
// negative before its low six bits are taken.
constexpr float kSectorOffset = 2.0f * kPi;
// An x offset within this limit is not divided by.
constexpr float kSmallLimit = 1.0e-4f;
constexpr float kNearAnchor = 0.1f;
constexpr Vec4 kBaseHeading{1.0f, 0.0f, 0.0f, 0.0f};
constexpr Vec4 kDefaultHeading{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kTurnScale = 1.0f;
// A group stamp still at kNeverTime lies below this and so fails the test in CanEngage.
constexpr GameTime kLowestStamp = kNeverTime + 1;

// The five durations the module reads from the relation style record, in seconds.
struct Timings {
    float visitDuration;
    float minKnowledgeAge;
    float cueRecency;
    float cueIntervalMin;
    float cueIntervalMax;
};

Timings TimingsOf(const Character* character) {
    RelationStyleRecord style;
    GetRelationStyleRecord(&style, character);
    return Timings{style.visitDuration, style.minKnowledgeAge, style.cueRecency, style.cueIntervalMin,
                   style.cueIntervalMax};
}

// What the module reads of the character's group of kind 1, under the registry's shared lock.
struct GroupView {
    // The defaults describe a character without a group. The values are copied out, so they can be
    // used after the lock is released but may be out of date by then.
    bool exists = false;
    bool holds = false;
    GameTime stamp = kNeverTime;
    Vec4 anchor{};
};

GroupView ViewGroup(const Character* character) {
    GroupView view;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    if (registry == nullptr) return view;
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    if (!CharacterGroupRegistry::FindGroupOf(registry, character, CharacterGroup::kPairKind, &group))
        return view;
    view.exists = true;
    view.holds = group->holdFlag != 0;
    view.stamp = group->activityStamp;
    // The anchor is resolved to a plain position while the lock is still held, so no reference
    // into the group leaves this function.
    view.anchor = LocationRef::GetPosition(group->anchor);
    return view;
}

// Null when the character is no variant-A character, has no linked entity or that entity is not
// found. The const_cast only serves the cast helper; nothing is written through the pointer here.
const ParameterSet* SocketsOf(const Character* character) {
    const CharacterVariantA* a = CharacterVariantA::CastAny(const_cast<Character*>(character));
    if (a == nullptr || a->linkedEntityId == 0) return nullptr;
    const WorldEntity* linked = World::FindEntityById(a->linkedEntityId);
    return linked != nullptr ? Entity::GetPointParameterSet(linked) : nullptr;
}

// out is written only on success, so a caller's value survives a missing key. GetVector fills two
// vectors, of which the first is the point.
bool SocketPoint(const ParameterSet* sockets, uint64_t key, Vec4* out) {
    uint8_t index = ParameterSet::kNoIndex;
    Vec4 values[2];
    if (!ParameterSet::TryGet(sockets, key, &index) || !ParameterSet::GetVector(sockets, index, values))
        return false;
    *out = values[0];
    return true;
}

// The request is made for kControllerSeconds only, which is why the states repeat it from their
// Tick.
void OfferLookAt(Character* character, const Vec4& point) {
    ControllerRequest request;
    request.type = Module::kLookController;
    request.hasParams = 1;
    std::memcpy(request.params, &point, sizeof point);
    ModuleSteps::ActivateSlotOne(character, request, Module::kControllerSeconds);
}

CharacterComponentD* LookAtOf(const Character* character) {
    return CharacterComponentTable::GetComponentD(
        static_cast<const CharacterComponentTable*>(character->componentTable));
}

// The angle of the horizontal offset, counted from +x towards +z, lifted by the offset.
float LiftedAngle(const Vec4& m) {
    float centre = kPi / 2.0f;
    // The arc tangent covers only the half with positive x, so half a turn is added on the other
    // side: x -1 and z 1 give -45 + 180 = 135 degrees before the lift.
    if (m.x > kSmallLimit)
        centre = std::atan(m.z / m.x);
    else if (m.x < -kSmallLimit)
        centre = std::atan(m.z / m.x) + kPi;
    return centre + kSectorOffset;
}

// The cast cuts towards zero, which rounds down only for positive angles. An angle of 1 radian
// arrives lifted as 7.283, gives 74.19 and then 74, and the low six bits leave sector 10, the same
// as 1 * 10.19 without the lift.
int32_t SectorOf(float liftedAngle) {
    return static_cast<int32_t>(liftedAngle * kSectorsPerRadian) & 63;
}

// Turns the vector about the up axis; a positive angle takes +x towards -z.
Vec4 TurnAboutUp(const Vec4& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Vec4{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w};
}

// The index is wrapped here, so a search may count on past 63 without wrapping it itself.
bool IsOccupied(uint64_t occupied, int32_t sector) {
    return (occupied >> (sector & 63) & 1u) != 0;
}

class StateBase : public ModuleSteps::ModuleState<Module> {
public:
    bool IsIdle() const override { return goOn; }

protected:
    // True means that the state wants to continue, and it is what Update receives through IsIdle.
    // Starting true keeps a fresh state from ending the module before its first Tick.
    bool goOn = true;
};

class VisitStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        Character::ResetControllerSlot(c, 1);
        visitPoint = Module::kNoPoint;
        lookAtHeld = 0;
        const Vec4 point = Module::FindPoint(c, true);
        // Without a usable point no task is pushed; a Tick that then finds no task of the visit's
        // type ends the state.
        if (!Module::IsUsable(point)) return;
        visitPoint = point;
        TaskCB93Params params;
        TaskCB93Params::Init(&params);
        params.objectKind = Module::kVisitObjectKey;
        params.position = point;
        const Vec4 d = point - c->transform.position;
        // Squared lengths are compared, which spares the root; a distance exactly at the limit
        // already counts as far.
        params.useMode = Dot3(d, d) >= Module::kFarVisitSq ? 1 : 0;
        ModuleSteps::PushTask(c, TaskCB93Params::kTypeId, params);
    }
    bool Tick() override {
        Module* m = TheModule();
        Character* c = Owner();
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        if (task == nullptr || !TaskNode::IsOfType(task, TaskCB93::StaticType()) ||
            TaskNode::GetStatus(task) == kTaskFinished)
            return goOn = false;
        const GameTime now = NowOf(c);
        // Each tick moves the stamp to kStatusSeconds from now, so it stays ahead of the clock
        // while the visit lasts.
        if (c->timedStatus != nullptr)
            TimedStatus::Stamp(c->timedStatus, now + SecondsToTime(Module::kStatusSeconds), true);
        LookAtVisitPoint(c);
        // The start is stamped only while it is still kNeverTime, so entering this state again
        // does not restart the count. Update reads the same field to judge how recent the visit
        // is.
        if (m->visitStart == kNeverTime) {
            m->visitStart = now;
        } else {
            const float duration = TimingsOf(c).visitDuration;
            // A duration of zero or less switches the timed change to wandering off, and the visit
            // then lasts as long as its task.
            if (duration > 0.0f && now - m->visitStart > SecondsToTime(duration)) Module::EnterWanderState(m);
        }
        return goOn = true;
    }
    // Only the controller slot is given back here; unlike the other two states, this one does not
    // cancel its task.
    void Exit() override { Character::ResetControllerSlot(Owner(), 1); }

    Vec4 visitPoint = Module::kNoPoint;
    uint8_t lookAtHeld = 0;

private:
    void LookAtVisitPoint(Character* c) {
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        RwSharedHold hold(&registry->lock);
        const CharacterComponentD* look = LookAtOf(c);
        if (look == nullptr) return;
        // The look-at is offered until it has been seen active once, and renewed while it stays
        // so. If it then stops, the slot is cleared and no new offer is made, so an ended look-at
        // is not forced back on; lookAtHeld is cleared only by the next Enter.
        if (look->IsActive()) {
            lookAtHeld = 1;
        } else if (lookAtHeld != 0) {
            Character::ResetControllerSlot(c, 1);
            return;
        }
        OfferLookAt(c, visitPoint);
    }
};

class FaceStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        // False asks for the farthest point, whereas the visit that follows takes the nearest.
        const Vec4 point = Module::FindPoint(c, false);
        if (!Module::IsUsable(point)) return;
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        params.target = point;
        params.actionKind = c->modeCode;
        params.requestValue = 1;
        // Clears two option bits, sets the lowest one and leaves the rest as Init set them.
        params.options = static_cast<uint8_t>((params.options & ~0x0c) | 0x01);
        ModuleSteps::PushTask(c, TaskFC99Params::kTypeId, params);
    }
    bool Tick() override {
        Character* c = Owner();
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        // This also catches an Enter that pushed nothing for lack of a point, so the visit state
        // gets its turn either way.
        if (task == nullptr || TaskNode::HasEnded(task)) {
            Module::EnterVisitState(TheModule());
            return goOn = true;
        }
        Vec4 marked;
        if (const ParameterSet* sockets = SocketsOf(c);
            sockets != nullptr && SocketPoint(sockets, Module::kMarkedPointKey, &marked)) {
            Character::ResetControllerSlot(c, 2);
            OfferLookAt(c, marked);
        }
        return goOn = true;
    }
    void Exit() override {
        Character::ResetControllerSlot(Owner(), 1);
        ModuleSteps::CancelTask(Owner());
    }
};

class WanderStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        failTime = 0.0f;
        const GroupView group = ViewGroup(c);
        // The request only sets stopRequested; Step sees it on the next tick and ends the state,
        // so the anchor left unset here is not used for a move.
        if (!group.exists || group.holds)
            TheModule()->OnSwitchRequest(c, "", "");
        else
            anchor = group.anchor;
        occupiedSectors = Module::ComputeOccupiedSectors(c->transform.position);
    }
    bool Tick() override { return goOn = Step(); }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }

    uint64_t occupiedSectors = 0;
    Vec4 anchor{};
    float failTime = 0.0f;

private:
    bool Step() {
        Character* c = Owner();
        if (TheModule()->stopRequested != 0) return false;
        // A running move is left alone. When it has ended the character stands somewhere else, so
        // the blocked sectors are worked out again before the next point is picked; a retry after
        // a refused point reuses the old mask, as the character has started no new move.
        if (const TaskNode* move = Character::GetCurrentMoveToTask(c)) {
            if (ModuleSteps::IsRunning(move)) return true;
            occupiedSectors = Module::ComputeOccupiedSectors(c->transform.position);
        }
        // Copying the whole transform keeps the present orientation; only the position is
        // replaced.
        Transform wanted = c->transform;
        wanted.position = Module::PickWanderPoint(c->transform.position, anchor, occupiedSectors, failTime);
        Transform destination;
        Character::ComputeMoveDestination(c, &destination, wanted, 0);
        bool linked = false;
        // A destination is taken only if the status can answer for it and reports it as not
        // linked. Without a timed status each try therefore counts as failed.
        if (c->timedStatus != nullptr &&
            TimedStatus::QueryAt(c->timedStatus, destination.position, &linked, nullptr) && !linked) {
            MoveToTaskParams params;
            MoveToTaskParams::Init(&params, Module::kModuleId);
            params.destination = LocationRef::At(destination.position);
            params.controllerRequest = ControllerRequest{};
            params.controllerRequest.type = Module::kMoveController;
            params.limitA = params.limitB = Module::kMoveOption;
            ModuleSteps::PushTask(c, MoveToTaskParams::kTypeId, params);
            failTime = 0.0f;
            return true;
        }
        // Despite its name this grows by a fixed step per refused point, not with the clock. It
        // also turns the next pick further round, so retries spread over other directions, and a
        // successful move sets it back to zero.
        failTime += Module::kFailStep;
        if (failTime > Module::kFailLimit) return false;
        Character::RequestFaceDefault(c, SecondsToTime(Module::kFaceSeconds));
        return true;
    }
};

void PostTrace(const Character* character, const char* message) {
    TraceLog::Post(message, 1, character->GetNameText(), character->transform.position);
}

}  // namespace

const StateDescriptor BehaviourModule26::kVisitState =
    MakeStateDescriptor<VisitStateObject>("BehaviourModule26::VisitState");
const StateDescriptor BehaviourModule26::kFaceState =
    MakeStateDescriptor<FaceStateObject>("BehaviourModule26::FaceState");
const StateDescriptor BehaviourModule26::kWanderState =
    MakeStateDescriptor<WanderStateObject>("BehaviourModule26::WanderState");

// The wander state carries the most data: the sector mask, the anchor and the fail time. If
// another state outgrows it, this has to name that one instead.
size_t BehaviourModule26::GetLargestStateSize() const {
    return kWanderState.size;
}

bool BehaviourModule26::EnterVisitState(BehaviourModule26* module) {
    return StateRunner::SwitchTo(&module->runner, &kVisitState);
}

bool BehaviourModule26::EnterFaceState(BehaviourModule26* module) {
    return StateRunner::SwitchTo(&module->runner, &kFaceState);
}

bool BehaviourModule26::EnterWanderState(BehaviourModule26* module) {
    return StateRunner::SwitchTo(&module->runner, &kWanderState);
}

bool BehaviourModule26::IsUsable(const Vec4& point) {
    // NaN compares false with any bound, so finiteness is tested separately. The w component is
    // not looked at.
    for (const float v : {point.x, point.y, point.z})
        if (!std::isfinite(v) || std::fabs(v) > kCoordinateBound) return false;
    return true;
}

bool BehaviourModule26::CanEngage(const Character* character) {
    // A character without a primary record skips this part and depends on the group alone.
    if (const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character)) {
        if (!record->MayEngage()) return false;
        GameTime age = 0;
        record->TimeSince(&age);
        if (age < SecondsToTime(TimingsOf(character).minKnowledgeAge)) return false;
    }
    const GroupView group = ViewGroup(character);
    // The stamp is checked before the subtraction, so a group without recorded activity is refused
    // instead of yielding a meaningless age.
    return group.exists && !group.holds && group.stamp >= kLowestStamp &&
           NowOf(character) - group.stamp > kGroupSettle;
}

Vec4 BehaviourModule26::FindPoint(const Character* character, bool nearest) {
    const ParameterSet* sockets = SocketsOf(character);
    if (sockets == nullptr) return kNoPoint;
    const Vec4 from = character->transform.position;
    // Both starting values lose against the first point found: no ordinary squared distance
    // reaches 3.0e38, and none is below zero. On a tie the earlier key is kept, because the
    // comparison is strict.
    float best = nearest ? 3.0e38f : -1.0f;
    Vec4 found = kNoPoint;
    for (const uint64_t key : kPointKeys) {
        Vec4 point;
        if (!SocketPoint(sockets, key, &point)) {
            LogWarning("module 26: the linked object of %s has no point 0x%016llx", character->GetNameText(),
                       static_cast<unsigned long long>(key));
            // A missing key costs only its own point; kNoPoint comes back when no key gives one.
            continue;
        }
        const Vec4 d = point - from;
        const float squared = Dot3(d, d);
        if (nearest ? squared < best : squared > best) {
            best = squared;
            found = point;
        }
    }
    return found;
}

uint64_t BehaviourModule26::ComputeOccupiedSectors(const Vec4& position) {
    Vec4 points[ObstaclePoints::kCapacity];
    const int32_t count = ObstaclePoints::Copy(points, ObstaclePoints::kCapacity);
    uint64_t occupied = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Vec4 m = points[i] - position;
        // Height is weighted by kVerticalScale for the band test, while the nearness test and the
        // angles use the horizontal distance alone.
        const float weighed = std::sqrt(m.x * m.x + m.y * kVerticalScale * m.y * kVerticalScale + m.z * m.z);
        const float distance = std::sqrt(m.x * m.x + m.z * m.z);
        if (weighed > kObstacleBand || distance < kObstacleMinDistance) continue;
        // Half the angle the obstacle covers, with w as its radius. Radius and margin of 1
        // together at distance 1 give 45 degrees, so about eight sectors are blocked on each side
        // of its centre.
        const float half = std::atan((points[i].w + kObstacleMargin) / distance);
        const float centre = LiftedAngle(m);
        const int32_t first = SectorOf(centre - half);
        const int32_t last = SectorOf(centre + half);
        // The walk wraps, so first 62 and last 1 mark 62, 63, 0 and 1. Testing after marking
        // blocks the one sector when first equals last.
        for (int32_t s = first;; s = (s + 1) & 63) {
            occupied |= uint64_t{1} << s;
            if (s == last) break;
        }
    }
    return occupied;
}

// Starts from the level direction to the anchor, turns it by a random angle to a random side, and
// moves it to a free sector when some are blocked. The fail time is added after the side is
// chosen, so it turns the same way for both sides.
Vec4 BehaviourModule26::PickWanderPoint(const Vec4& position, const Vec4& anchor, uint64_t occupied,
                                        float failTime) {
    Vec4 d = anchor - position;
    d.y = 0.0f;
    d.w = 0.0f;
    const float length = std::sqrt(Dot3(d, d));
    // Too close to the anchor the direction means little and its length could be zero, so a fixed
    // heading replaces it.
    d = length < kNearAnchor ? kDefaultHeading : d * (1.0f / length);
    const float r = RandomFloat01() * kStepRange + kStepMin;
    const float side = (RandomUInt() & 1u) != 0 ? 1.0f : -1.0f;
    d = TurnAboutUp(d, (side * (RandomFloat01() * kTurnRange + kTurnMin) + failTime) * kTurnScale);
    // An empty mask needs no detour. A full one has no free sector, and the search for one would
    // never end.
    if (occupied != 0 && occupied != ~uint64_t{0}) {
        const int32_t k = SectorOf(LiftedAngle(d));
        // The first free sector above k; past 63 the search goes on from sector 0, which finds
        // the lowest free one.
        int32_t free = k + 1;
        while (IsOccupied(occupied, free)) ++free;
        // Brings the index back into 0 to 63, where the search for the end of the free run expects
        // to start.
        free &= 63;
        int32_t next = free + 1;
        while (next < kSectors && !IsOccupied(occupied, next)) ++next;
        // The free run goes on past sector 63, so its end is the lowest blocked sector one turn
        // later. With 10 to 20 blocked and free at 21, next becomes 74. The mask is not empty
        // here, so the search ends.
        if (next >= kSectors) {
            int32_t lowest = 0;
            while (!IsOccupied(occupied, lowest)) ++lowest;
            next = lowest + kSectors;
        }
        // Picks within the first half of the run and at most seven sectors deep. The run from 21
        // to 74 gives 27, cut to 7, so the pick is 21 to 27; a run of one sector gives 1, which
        // also keeps the modulo from dividing by zero. The pick never leaves the run.
        const int32_t span = (next - free) / 2 + 1;
        const int32_t pick =
            (free + static_cast<int32_t>(RandomUInt() % static_cast<uint32_t>(span < 7 ? span : 7))) & 63;
        // The half aims at the middle of the sector: 16 gives 16.5 / 10.19, about 1.62 radians,
        // less the full turn.
        const float angle = (static_cast<float>(pick) + 0.5f) / kSectorsPerRadian - kSectorOffset;
        // Sector angles run from +x towards +z but TurnAboutUp turns the other way, hence the
        // minus. Sector 16 comes out almost straight along +z.
        d = TurnAboutUp(kBaseHeading, -angle);
    }
    // The heading has no y part, so the point keeps the character's height.
    return position + d * r;
}

bool BehaviourModule26::CanActivate(Character* character, uint64_t* /*outValue*/) {
    if (!CanEngage(character)) return false;
    const Vec4 point = FindPoint(character, false);
    // With no point to face there is nothing to wait for, and passing CanEngage is enough.
    if (!IsUsable(point)) return true;
    Vec4 toPoint = point - character->transform.position;
    const float length = std::sqrt(Dot3(toPoint, toPoint));
    if (length > 0.0f) toPoint = toPoint * (1.0f / length);
    const Vec4 forward = Transform::Rotate(&character->transform, kForwardAxis);
    const float h = Dot3(forward, toPoint);
    // h is 1 for a point straight ahead and 0 or less from the side backwards. Between 0 and
    // kAheadBound the wait changes linearly with h and meets kWaitAhead at the bound without a
    // jump.
    const float wait = h <= 0.0f          ? kWaitBehind
                       : h >= kAheadBound ? kWaitAhead
                                          : kWaitAhead - (h - kAheadBound) * kWaitSlope;
    // The group is read anew, since CanEngage keeps no lock; if it has gone in the meantime the
    // wait no longer applies.
    const GroupView group = ViewGroup(character);
    return !(group.exists && NowOf(character) - group.stamp < SecondsToTime(wait));
}

void BehaviourModule26::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    stopRequested = 0;
    // announced is set by the first activation and not cleared by End, so the start message and
    // the facing happen once for this module object.
    if (announced != 0) {
        EnterWanderState(this);
        return;
    }
    PostTrace(character, kStartMessage);
    announced = 1;
    EnterFaceState(this);
}

bool BehaviourModule26::Update(Character* character) {
    if (!CanEngage(character) || stopRequested != 0) return false;
    const bool idle = IsIdle(this);
    const GameTime now = NowOf(character);
    // A state that has ended returns false here before any cue is planned.
    if (!idle || nextCueTime > now) return idle;
    const Timings timings = TimingsOf(character);
    // The next time is set before the character is checked for a cue, so one without a cue record
    // is also asked only once per interval. Minimum 5 and maximum 15 with a random 0.5 would give
    // 10 seconds.
    nextCueTime = now + SecondsToTime(RandomFloat01() * (timings.cueIntervalMax - timings.cueIntervalMin) +
                                      timings.cueIntervalMin);
    CharacterVariantA* a = CharacterVariantA::CastAny(character);
    if (a == nullptr || a->cueRecord == nullptr) return idle;
    const bool holds = ViewGroup(character).holds;
    const bool recentVisit =
        visitStart != kNeverTime &&
        (timings.cueRecency < 0.0f || now - visitStart < SecondsToTime(timings.cueRecency));
    // The conditional binds more loosely than the or, so either a holding group or a recent visit
    // selects kModuleId.
    CharacterVariantA::PlayCue(a, a->cueRecord->cueId, holds || recentVisit ? kModuleId : kPlainStimulus, 1);
    return idle;
}

void BehaviourModule26::End(Character* character) {
    PostTrace(character, kEndMessage);
    ModuleSteps::CancelTask(character);
}

uint64_t BehaviourModule26::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Only the flag is set; the running state and its task stay until Step or Update sees it.
    stopRequested = 1;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 26 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule26>(26);
