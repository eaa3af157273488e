/*
 * Keeps a fighting character placed, facing and acting around its tracked subject, one tick at a
 * time. Update gathers what a tick needs into a View and hands it to the glance, watch-group,
 * strafe and facing steps, then to the movement decision and its upkeep, and last to dodges and
 * evades. The order of those steps matters, because later ones read fields of the View and members
 * such as groupStateHash, inRange and closeTime that earlier code has set. Movement, turning, hold
 * actions and item actions run as sub-tasks, while dodges and evades are requests to the
 * character's component 5. Waits are kept as clock stamps, so they carry over from tick to tick.
 */
#include "tasks/taskfbc9.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "character/character_fwd.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/character_component5.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/query_filter.h"
#include "engine/world/entity_state.h"
#include "engine/world/placement_table.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/frame_state.h"
#include "tasks/action_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task8888.h"
#include "world/combat_settings.h"
#include "world/handle_and_transform.h"

// When nonzero, a character that casts to CharacterVariantE walks to its computed approach point
// instead of the order's location, provided the computation succeeds.
uint8_t TaskFBC9::UseApproachPoint = 0;
// When nonzero, a hold order is carried out by a walk with an arrival radius instead of a steering
// task. RunningMovement, DecideMovement and UpdateStrafe all read it and must agree, or a running
// movement would be taken for the wrong kind.
uint8_t TaskFBC9::HoldByMoveTo = 0;

namespace {

TaskTypeDescriptor g_taskFBC9{};
// Registration is a side effect of initialising this constant. The descriptor stands above it
// because objects in one source file are initialised in order of definition.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_taskFBC9, "TaskFBC9", TaskFBC9::kTypeId, TaskFBC9::Create, sizeof(TaskFBC9),
                               sizeof(TaskFBC9Params), kTaskNodeTypeId);
    return true;
}();

constexpr Vec4 kLocalForward{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

ProfileRecord g_updateProfile{"TaskFBC9::Update"};
ProfileRecord g_strafeProfile{"TaskFBC9::UpdateStrafe"};
// Compared with squared lengths, so it stands for a length of 0.001.
constexpr float kShortSq = 1.0e-6f;
constexpr double kClockSecondsFactor = 1.0 / ClockSpanFactor;

Vec4 Flat(Vec4 v) {
    v.y = 0.0f;
    v.w = 0.0f;
    return v;
}

// The vector normalised, or the fallback when it is too short.
Vec4 NormalOr(const Vec4& v, const Vec4& fallback) {
    // A vector 0.0005 long has a squared length of 2.5e-7 and yields the fallback. The negated
    // comparison also sends a NaN length there, so no division by zero or NaN comes out. The
    // fallback is returned as given, without being normalised.
    const float squared = Dot3(v, v);
    if (!(squared > kShortSq)) return fallback;
    Vec4 n = v * (1.0f / std::sqrt(squared));
    n.w = 0.0f;
    return n;
}

GameTime Span(float seconds) {
    return SecondsToClockTicks(seconds);
}

// The product is formed in double and narrowed last, since a large tick count would lose its low
// digits if it were turned into a float first.
float Seconds(GameTime span) {
    return static_cast<float>(static_cast<double>(span) * kClockSecondsFactor);
}

// The facing is flattened to the horizontal plane. A character whose forward axis points straight
// up or down has no flat part left and gets the world's +z axis.
Vec4 FacingOf(const Character* c) {
    return NormalOr(Flat(Transform::Rotate(&c->transform, kLocalForward)), kLocalForward);
}

// Rotation only: the character's position is not taken off, so a caller that wants a local point
// subtracts the position first.
Vec4 ToLocal(const Character* c, const Vec4& worldVector) {
    return Transform::InverseRotate(&c->transform, worldVector);
}

// The local place is only storage for the call; the position is copied out before it goes out of
// scope.
Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform place;
    return record->GetPosition(&place)->transform.position;
}

// With several bits in the mask, one match is enough. A missing item or definition counts as not
// flagged, so callers need no null check of their own.
bool ItemHasFlag(const HeldItem* item, uint64_t bit) {
    return item != nullptr && item->definition != nullptr && (item->definition->flagWord & bit) != 0;
}

bool ItemKindIs20(const HeldItem* item) {
    return item != nullptr && item->definition != nullptr && item->definition->categoryRecord != nullptr &&
           item->definition->categoryRecord->kind == 20;
}

HeldItem* EquippedItem(const Character* c) {
    return static_cast<HeldItem*>(c->GetHeldItem());
}

int32_t TypeKind(const Character* c) {
    return c->typeRef.typeRecord != nullptr ? c->typeRef.typeRecord->typeCode : 0;
}

// A step of the given length from the point along the direction stays on the surface, past
// every obstacle but the character itself.
bool ProbeClear(const Character* c, const Vec4& from, const Vec4& direction, float length) {
    // The direction must be of unit length for the length to be a true distance. The filter drops
    // the character's own handle, since a probe that starts at its feet would otherwise meet the
    // character itself. Any result other than kReached counts as blocked.
    uint64_t filter = 0;
    NavAgent::GetQueryFilter(
        &filter, &c->navAgentSettings,
        [](const EntityHandle& owner, const WorldEntity* obstacle) { return obstacle->GetHandle() != owner; },
        1, c->GetHandle());
    return RunStraightQuery(Character::ResolveLocation(c, from), direction * length, filter, nullptr) ==
           NavRayQueries::kReached;
}

// Whether segment ab crosses segment cd in the horizontal plane.
bool SegmentsCross(const Vec4& a, const Vec4& b, const Vec4& c, const Vec4& d) {
    // The sign tells on which side of line pq the point r lies; the segments cross when each one's
    // ends lie on opposite sides of the other. With x,z pairs a(0,0), b(2,2), c(0,2), d(2,0) the
    // four values are -4, 4, 4, -4, so they cross. A zero means an end lies on the other line, and
    // mere touching is not a crossing.
    auto side = [](const Vec4& p, const Vec4& q, const Vec4& r) {
        return (q.x - p.x) * (r.z - p.z) - (q.z - p.z) * (r.x - p.x);
    };
    const float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0.0f) != (d2 > 0.0f)) && ((d3 > 0.0f) != (d4 > 0.0f)) && d1 != 0.0f && d2 != 0.0f &&
           d3 != 0.0f && d4 != 0.0f;
}

// Up to `capacity` live members of the coordinator in the role, other than the character.
int32_t MembersInRole(const ActorCoordinator* coordinator, const Character* self, uint64_t role,
                      Character** out, int32_t capacity) {
    // The scan stops as soon as the buffer is full, so with more members than capacity the result
    // is the first ones in set order, not the nearest. Entries past the returned count are left
    // unwritten.
    int32_t count = 0;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members) && count < capacity; ++h) {
        Character* member = Character::CastAny(h->Resolve());
        if (member == nullptr || member == self) continue;
        if (!ActorCoordinator::HasRole(coordinator, member, role)) continue;
        out[count++] = member;
    }
    return count;
}

// Asks for a look in controller slot 2. With an entity, its handle goes in at byte 0 of the
// parameters and the glance key at byte 16; without one, the request keeps its default parameter
// state.
bool OfferLook(Character* c, uint64_t type, const EntityHandle* entity, float duration) {
    ControllerRequest request;
    request.type = type;
    if (entity != nullptr) {
        request.hasParams = 1;
        std::memcpy(request.params, entity, sizeof(EntityHandle));
        const uint64_t key = TaskFBC9::kGlanceKey;
        std::memcpy(request.params + 16, &key, sizeof(key));
    }
    return ActivateControllerSlot(c, 2, request, duration);
}

}  // namespace

TaskFBC9Params* TaskFBC9Params::Init(TaskFBC9Params* params, uint64_t type) {
    *params = TaskFBC9Params{};
    // A type of 0 keeps the default id that the fresh record carries.
    if (type != 0) params->type = type;
    return params;
}

TaskFBC9::TaskFBC9(const TaskFBC9Params* record) : Task3BE0(kTypeId) {
    // The defaults stand when no record is given; a given record replaces them whole, its type
    // field included.
    TaskFBC9Params::Init(&params);
    if (record != nullptr) params = *record;
}

TaskNode* TaskFBC9::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskFBC9, TaskFBC9Params>(params, memory);
}

const TaskTypeDescriptor* TaskFBC9::StaticType() {
    return TaskTypeRegistry::Built(&g_taskFBC9);
}

void TaskFBC9::OnStart() {
    Task3BE0::OnStart();
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    const CharacterDefinition* definition = Character::GetDefinitionRecord(c);
    const GameTime now = TaskNode::Now(this);
    const float actionDelay = definition != nullptr ? definition->actionDelay : DefaultDelay;
    const float evadeDelay = definition != nullptr ? definition->evadeDelay : DefaultDelay;
    // A character that reacted within kReactionWindow may act at once; otherwise the definition's
    // action delay has to pass first. The evade delay below gets no such exception.
    nextActionTime = now - c->combat.reactionStamp < kReactionWindow ? now : now + Span(actionDelay);
    nextEvadeTime = now + Span(evadeDelay);
    nextGlanceTime = now + Span(RandomFloat01() + GlanceBase);
    flags &= static_cast<uint8_t>(~kHasUsableItem);
    glanceCount = 0;
    closeTime = 0.0f;
    lastHoldActionTime = NeverStamp;
    Vec4 motion{};
    c->GetMotionVector(&motion);
    referenceDirection = NormalOr(Flat(motion), FacingOf(c));
}

void TaskFBC9::OnEnd() {
    // Puts back style 0, because UpdateWatchGroup may have set another one that would outlast the
    // task.
    if (Character* c = OwnerCharacter()) Locomotion::SetStyle(c, 0, -1);
    Task3BE0::OnEnd();
}

bool TaskFBC9::RequestAction(int32_t index) {
    Character* c = OwnerCharacter();
    // Without a component 5 of the expected class the request counts as refused, so callers simply
    // try their next choice.
    auto* slot5 =
        c != nullptr ? dynamic_cast<CharacterComponent5*>(Character::GetComponentOfOwner(c, 5)) : nullptr;
    return slot5 != nullptr && slot5->RequestAction(0, index);
}

bool TaskFBC9::ForceAction(int32_t index, int32_t value) {
    Character* c = OwnerCharacter();
    auto* slot5 =
        c != nullptr ? dynamic_cast<CharacterComponent5*>(Character::GetComponentOfOwner(c, 5)) : nullptr;
    // The outcome of the forced request is dropped and the answer is false either way, so a caller
    // cannot learn from it whether the action started.
    if (slot5 != nullptr) slot5->RequestAction(1, index, value);
    return false;
}

// Dodges outside the regular update. The View is filled only with what ChooseDodgeDirection reads:
// character, position, target position, distance and aHigh. If that method comes to read another
// field, it must be set here too. A dodge also needs a running walk, since the direction is taken
// from the walk's destination.
bool TaskFBC9::TryDodge() {
    View view;
    Character* c = OwnerCharacter();
    KnowledgeEntryBase* record = c != nullptr ? Character::GetTrackedKnowledgeRecord(c) : nullptr;
    if (record == nullptr) return false;
    view.character = c;
    view.position = c->transform.position;
    view.targetPos = RecordPosition(record);
    view.distance = Length3(view.targetPos - view.position);
    CombatRange a;
    CombatSettings::GetCombatRangeA(CombatSettings::Get(), &a, c);
    view.aHigh = a.high;
    const int32_t direction = ChooseDodgeDirection(view);
    return direction >= 0 && RequestAction(direction);
}

bool TaskFBC9::IsCharacterBusy() const {
    const Character* c = OwnerCharacter();
    // Wider than the busy flag in the View, which leaves out a running item action. Without an
    // owner the answer is false.
    return c != nullptr && (Character::IsItemActionActive(c) || c->IsBusy());
}

void TaskFBC9::Update() {
    TrackTarget();
    // TrackTarget can end the task, and nothing below may run on a finished node.
    if (HasFinished()) return;
    View v;
    v.character = OwnerCharacter();
    Character* c = v.character;
    if (c == nullptr) return;
    v.coordinator = Character::GetCoordinator(c);
    v.indexed = Character::GetIndexedRecord(c);
    v.record = Character::GetTrackedKnowledgeRecord(c);
    if (v.record == nullptr) {
        TaskNode::Finish(this, kNoTrackedRecord);
        return;
    }
    v.subject = v.record->GetSubjectEntity();
    if (v.subject == nullptr) {
        TaskNode::Finish(this, kNoSubjectEntity);
        return;
    }

    // The item action runs while the equipped item asks for it.
    v.item = EquippedItem(c);
    // The item must be held by this very character as well as carry the flag.
    const bool itemAsks =
        v.item != nullptr && HeldItem::GetHolder(v.item) == c && ItemHasFlag(v.item, kItemActionBit);
    Task8888* action = GetSubTaskIfItemAction(this);
    if (itemAsks) {
        // A finished item action is pushed again for as long as the item keeps asking, so the
        // action repeats until the flag goes.
        if (action == nullptr || TaskNode::GetStatus(action) == kTaskFinished) {
            Task8888Params actionParams;
            Task8888Params::Init(&actionParams);
            TaskNode::PushSubTask(this, Task8888::kTypeId, &actionParams);
        }
    } else if (action != nullptr) {
        TaskNode::EndSubTask(this);
    }

    v.busy = c->IsBusy();
    const CharacterTypeRecord* type = c->typeRef.typeRecord;
    // The item action above is kept up even without an active order. Past this point a tick needs
    // one, so closeTime, the looks and the movement settings stay as they are while there is none.
    if ((type != nullptr && type->stopWhenBusy && v.busy) || c->combat.order.active == 0) return;

    const PositioningOrder& order = c->combat.order;
    v.destination = order.location;
    if (UseApproachPoint != 0) {
        Transform approach;
        if (CharacterVariantE* e = CharacterVariantE::CastAny(c);
            e != nullptr && e->ComputeApproachPoint(&approach))
            v.destination = Character::ResolveLocation(c, approach.position);
    }
    v.combatPosition = LocationRef::GetPosition(v.destination);
    moveMode = order.moveMode;
    settingA = order.settingA;
    // The profile scope stays open until the end of the method. A return added in between would
    // leave it open, which is why the early exits all stand above.
    const uint64_t updateProfileStart = ProfileScope::Begin(&g_updateProfile);
    v.now = TaskNode::Now(this);
    v.targetIsActor = Character::Cast(v.subject) != nullptr;

    v.position = c->transform.position;
    v.forward = FacingOf(c);
    v.targetPos = RecordPosition(v.record);
    v.distance = Length3(v.targetPos - v.position);
    // When the character stands on the target there is no direction to it, and the character's own
    // facing is used.
    v.direction = NormalOr(v.targetPos - v.position, v.forward);
    v.aimPoint =
        c->combat.aimOverrideSet != 0 ? LocationRef::GetPosition(c->combat.aimOverride) : v.targetPos;
    const Character* target = Character::Cast(v.subject);
    const bool targetHoldsFlagged = target != nullptr && ItemHasFlag(EquippedItem(target), kTargetItemBit);

    CombatRange selected, a, b;
    CombatSettings::GetSelectedCombatRange(CombatSettings::Get(), &selected, c);
    CombatSettings::GetCombatRangeA(CombatSettings::Get(), &a, c);
    CombatSettings::GetCombatRangeB(CombatSettings::Get(), &b, c);
    v.selectedLow = selected.low;
    v.selectedHigh = selected.high;
    v.aLow = a.low;
    v.aHigh = a.high;
    v.bHigh = b.high;

    // Reads now, position, forward, target position and combat position from the View, so it has
    // to follow them. FillSettings, KeepMovement and ActionStep use the result later in the tick.
    groupStateHash = ChooseGroupStateHash(v);
    const float dt = GetFrameDeltaTime();
    // Time spent close builds up at the rate of the clock and drains twice as fast: with a 0.05 s
    // frame it gains 0.05 or loses 0.1. It stays between 0 and CloseCap. A target that holds an
    // item with kTargetItemBit drains it even at close distance.
    if (a.low + CloseMargin > v.distance && !targetHoldsFlagged)
        closeTime = std::min(CloseCap, closeTime + dt);
    else
        closeTime = std::max(0.0f, closeTime - 2.0f * dt);

    // A negative useRecordKind counts as usable, as does any kind but 17 and 20. The flag makes
    // ActionStep give up at once, so a character with a usable item neither dodges nor evades
    // there.
    const bool usable = v.item != nullptr && (v.item->useRecordKind < 0 ||
                                              (v.item->useRecordKind != 17 && v.item->useRecordKind != 20));
    flags = usable ? (flags | kHasUsableItem) : (flags & static_cast<uint8_t>(~kHasUsableItem));

    // The glance goes by the watchGroup of the previous tick, because UpdateWatchGroup renews it
    // only afterwards.
    UpdateGlance(v);
    UpdateWatchGroup(v);
    UpdateStrafe(v);
    UpdateFacing(v);

    const RangeRecord* range = v.indexed != nullptr ? v.indexed->range : nullptr;
    // With a range record, being nearer to the combat position than holdDistance counts: a
    // holdDistance of 2 and a position 1.5 away give 1. Without one, a recent stamp decides.
    // Pushed movements get a facing point only while this is 1.
    inRange = range != nullptr ? (range->holdDistance > Length3(v.combatPosition - v.position) ? 1 : 0)
                               : (Character::IsWithinTimeOfStamp(c, kRecentStamp) ? 1 : 0);

    TaskNode* hold = GetSubTaskOf(TaskFC99::StaticType());
    const bool holdRunning = hold != nullptr && !TaskNode::HasEnded(hold);
    // The stamp moves along for as long as either condition holds, so the hold-action interval in
    // DecideMovement counts from the last tick on which one did.
    if (Locomotion::IsUnblocked(c) || holdRunning) lastHoldActionTime = v.now;

    v.localTarget = ToLocal(c, v.targetPos - v.position);
    v.leadPoint = v.targetPos;
    // Only motion across the line of sight is led. With direction (0,0,1), velocity (3,0,4) and a
    // leadTime of 0.5, the lateral part is (3,0,0) and the point moves 1.5 along x. The direction
    // is then aimed anew, and the facing tests in DecideMovement and KeepMovement use this led
    // direction. kFaceSubject switches the lead off.
    if (range != nullptr && (c->combat.positioningFlags & CombatInputs::kLeadTarget) != 0 &&
        (c->combat.positioningFlags & CombatInputs::kFaceSubject) == 0) {
        Vec4 velocity{};
        v.subject->GetMotion(&velocity);
        const Vec4 lateral = velocity - v.direction * Dot3(velocity, v.direction);
        v.leadPoint = v.targetPos + lateral * range->leadTime;
        v.direction = NormalOr(v.leadPoint - v.position, v.forward);
    }

    const uint64_t indexedId = v.indexed != nullptr ? v.indexed->id : 0;
    const uint64_t containing = Locomotion::GetContainingKind(c);
    // Being in the container lets DecideMovement run even while a fitting movement is under way.
    const bool inContainer = TypeKind(c) == 7 && indexedId != kNoContainerRecord &&
                             (containing == kContainerKindA || containing == kContainerKindB);
    const CharacterLinkedObject* linked = c->GetLinkedObject();
    // The distance is compared in squared form. The linked object must also carry a stamp more
    // than kLongWait old, so a fresh link does not count yet.
    v.nearObject = linked != nullptr && !Locomotion::IsUnblocked(c) && linked->kind == kNearObjectKind &&
                   v.now - linked->stamp > kLongWait && v.distance * v.distance < NearObjectDistanceSq;

    MovementTask* movement = RunningMovement(order);
    // Looked up again because the item step above may have pushed or ended the item action since
    // the first lookup.
    const bool actionExists = GetSubTaskIfItemAction(this) != nullptr;
    if (!((movement != nullptr && !inContainer) || actionExists || v.busy)) DecideMovement(v, inContainer);
    // The decision may have replaced the movement: the upkeep reads the current one.
    if (movement != nullptr && !v.busy && RunningMovement(order) != nullptr) KeepMovement(v);

    ActionStep(v);
    ProfileScope::End(&g_updateProfile, updateProfileStart);
}

// Looks at the current sub-task only, so a non-null answer is the same node as subTask;
// UpdateFacing relies on that for its cast.
TaskNode* TaskFBC9::GetSubTaskOf(const TaskTypeDescriptor* type) const {
    TaskNode* sub = subTask;
    return sub != nullptr && TaskNode::IsOfType(sub, type) ? sub : nullptr;
}

MovementTask* TaskFBC9::RunningMovement(const PositioningOrder& order) const {
    // A movement of the kind the order does not call for is reported as none. When an order
    // changes from walking to strafing, the MoveToTask still running is not counted, so
    // DecideMovement pushes a steering task in its place.
    MovementTask* movement = GetSubTaskIfMovement(this);
    if (movement == nullptr || TaskNode::HasEnded(movement)) return nullptr;
    // A strafe or a steered hold counts only a steering task; otherwise only a walk.
    const bool steering = order.strafe != 0 || (order.hold != 0 && HoldByMoveTo == 0);
    if (steering && TaskNode::IsOfType(movement, MoveToTask::StaticType())) return nullptr;
    if (!steering && TaskNode::IsOfType(movement, Task78BB::StaticType())) return nullptr;
    return movement;
}

void TaskFBC9::FillSettings(MoveSettings* settings, const View& view, float floatC) const {
    Character* c = view.character;
    *settings = MoveSettings{};
    settings->groupStateHash = groupStateHash;
    // In this mode the subject's handle is copied byte for byte into the engineVector field, which
    // then holds a handle and no vector. The assertion below guards the room for it.
    if (c->combat.modeFlag != 0 && view.targetIsActor) {
        const EntityHandle handle = view.subject->GetHandle();
        static_assert(sizeof(settings->engineVector) >= sizeof(EntityHandle));
        std::memcpy(settings->engineVector, &handle, sizeof(handle));
        settings->floatSetting = c->combat.combatMoveValue;
    }
    settings->moveMode = moveMode;
    settings->intSettingA = settingA;
    settings->intSettingB = inRange;
    settings->groupValue = -1;
    settings->floatSettingB = 0.0f;
    settings->floatSettingC = floatC;
    settings->floatSettingD = StopBlend;
}

// The direction is in the character's own axes and travels in the targetPosition field, so it is a
// heading and not a place. The inRange value must already be set for this tick.
void TaskFBC9::PushSteer(const View& view, const Vec4& localDirection, float floatC) {
    Task78BBParams steer;
    Task78BBParams::Init(&steer, 0);
    steer.targetPosition = localDirection;
    FillSettings(&steer.settings, view, floatC);
    steer.facingPoint = view.localTarget;
    steer.hasFacingPoint = inRange == 1 ? 1 : 0;
    TaskNode::PushSubTask(this, Task78BB::kTypeId, &steer);
}

void TaskFBC9::PushWalk(const View& view, float floatC, bool arrival) {
    MoveToTaskParams walk;
    MoveToTaskParams::Init(&walk, 0);
    walk.destination = view.destination;
    FillSettings(&walk.settings, view, floatC);
    walk.facingPoint = view.localTarget;
    walk.hasFacingPoint = inRange == 1 ? 1 : 0;
    if (arrival) {
        // The order's holdRadius is a true radius here. With a steered hold, UpdateStrafe reads
        // the same field as a turn rate in degrees per second.
        walk.useArrivalRadius = 1;
        walk.arrivalRadius = view.character->combat.order.holdRadius;
    }
    TaskNode::PushSubTask(this, MoveToTask::kTypeId, &walk);
}

void TaskFBC9::DecideMovement(const View& v, bool /*inContainer*/) {
    Character* c = v.character;
    const PositioningOrder& order = c->combat.order;
    // An order without a hold sets the flag again on each decision. A hold done by walking clears
    // it once the walk is pushed, so that walk is not pushed again until an order without a hold
    // comes. While the flag is clear under a hold, the strafe branch is not reached either.
    if ((flags & kMoveWanted) == 0 && order.hold == 0) flags |= kMoveWanted;
    if ((flags & kMoveWanted) == 0) return;
    const float settingAValue = settingA == 1 ? CloseCap : 0.0f;
    TaskNode* hold = GetSubTaskOf(TaskFC99::StaticType());
    const bool holdRunning = hold != nullptr && !TaskNode::HasEnded(hold);
    // While a hold action runs, the distance to the combat position is measured from where the
    // action began, so movement caused by the action itself does not make the character count as
    // out of place.
    const Vec4 base = holdRunning ? holdActionPosition : v.position;

    if (order.strafe != 0) {
        PushSteer(v, ToLocal(c, order.strafeDirection), settingAValue);
        return;
    }
    if (order.hold != 0 && HoldByMoveTo != 0) {
        PushWalk(v, 0.0f, true);
        flags &= static_cast<uint8_t>(~kMoveWanted);
        return;
    }
    if (order.hold != 0) {
        PushSteer(v, referenceDirection, settingAValue);
        return;
    }
    const float targetDistance = c->targetDistance;
    const bool inBand = v.selectedLow <= targetDistance && targetDistance <= v.selectedHigh;
    const Vec4 toCombat = Flat(v.combatPosition - base);
    // The facing requirement is waived during a hold action. Both ends of the distance band count
    // as inside it, and the distance to the combat position ignores height.
    const bool placed = inBand && Dot3(toCombat, toCombat) <= HoldRadiusSq &&
                        (holdRunning || Dot3(v.direction, v.forward) >= HoldFacingCos);
    if (!placed) {
        PushWalk(v, settingAValue, false);
        return;
    }
    const RangeRecord* range = v.indexed != nullptr ? v.indexed->range : nullptr;
    // A character in place gets no movement at all and simply stands. Hold actions need a range
    // record with a positive interval, and a second one is not started over a running one.
    if (range == nullptr || !(range->holdActionInterval > 0.0f) || holdRunning) return;
    // Without an earlier stamp the elapsed time is taken as endless, so the first action is due at
    // once.
    const GameTime since = lastHoldActionTime == NeverStamp ? NeverExpires : v.now - lastHoldActionTime;
    if (since <= Span(range->holdActionInterval)) return;
    TaskFC99Params act;
    TaskFC99Params::Init(&act);
    act.target = v.targetPos;
    act.actionKind = 0x8000;
    act.options = 0x11;
    // Kept for the following ticks, where it serves as the base of the placement test while the
    // action runs.
    holdActionPosition = v.position;
    TaskNode::PushSubTask(this, TaskFC99::kTypeId, &act);
}

void TaskFBC9::KeepMovement(const View& v) {
    Character* c = v.character;
    const PositioningOrder& order = c->combat.order;
    MovementTask* movement = GetSubTaskIfMovement(this);
    if (movement == nullptr) return;
    const float settingAValue = settingA == 1 ? CloseCap : 0.0f;
    auto* steer =
        TaskNode::IsOfType(movement, Task78BB::StaticType()) ? static_cast<Task78BB*>(movement) : nullptr;
    auto* walk =
        TaskNode::IsOfType(movement, MoveToTask::StaticType()) ? static_cast<MoveToTask*>(movement) : nullptr;
    const RangeRecord* range = v.indexed != nullptr ? v.indexed->range : nullptr;

    if (steer != nullptr && order.strafe != 0) {
        const Vec4 wanted = Flat(order.strafeDirection);
        // The stored heading is in the character's axes, so it swings with the character's turning
        // and has to be brought back to world axes for the comparison. Differences up to
        // RetargetAngle are left alone to avoid constant small corrections.
        const Vec4 current = Flat(Transform::Rotate(&c->transform, steer->params.targetPosition));
        const float angle = std::atan2(Cross3(current, wanted).y, Dot3(current, wanted));
        if (std::fabs(angle) > RetargetAngle) steer->SetTargetPosition(ToLocal(c, order.strafeDirection));
    } else if (walk != nullptr) {
        LocationRef current;
        walk->GetDestination(&current);
        const Vec4 currentPoint = LocationRef::GetPosition(current);
        if (range != nullptr && (c->combat.positioningFlags & CombatInputs::kLeadTarget) != 0) {
            const float aimDistance = Length3(v.aimPoint - v.position);
            const bool outOfBand = aimDistance < v.selectedLow || aimDistance > v.selectedHigh;
            const bool facing = Locomotion::IsUnblocked(c) &&
                                Dot3(v.direction, v.forward) > std::cos(range->holdConeDegrees * DegToRad);
            // The walk gets a new destination only when the character is still far from the combat
            // position, that position has left the walk's destination by more than the slack, and
            // the aim distance is wrong or the character already faces its target. With a
            // retargetDistance of 2 and a slack of 1, a position 5 away that shifted by 0.5
            // changes nothing, while a shift of 1.5 may.
            if (Length3(v.combatPosition - v.position) > range->retargetDistance &&
                Length3(v.combatPosition - currentPoint) > range->destinationSlack && (outOfBand || facing)) {
                walk->SetDestination(v.destination, 3);
                walk->SetFacingPoint(ToLocal(c, v.leadPoint - v.position));
                if (c->combat.modeFlag != 0) walk->SetFloatSetting(c->combat.combatMoveValue);
            }
        } else if (!(order.hold != 0 && Locomotion::GetMoveState(c) == Locomotion::kFailed)) {
            if (Length3(Flat(v.combatPosition - currentPoint)) > c->combat.repathDistance)
                walk->SetDestination(v.destination, 3);
        }
    }

    // The setters are called only for values that differ, and the changes of a tick are gathered
    // into a single move request. The branch for floatSettingC sends that request itself, which
    // also covers changes noted before it.
    bool changed = false;
    if (movement->GetMoveMode() != moveMode) movement->SetMoveMode(moveMode), changed = true;
    if (movement->GetIntSettingB() != inRange) movement->SetIntSettingB(inRange), changed = true;
    uint64_t hash = 0;
    if (*movement->GetGroupStateHash(&hash) != groupStateHash)
        movement->SetGroupStateHash(groupStateHash), changed = true;
    if (movement->GetIntSettingA() != settingA) movement->SetIntSettingA(settingA), changed = true;
    if (walk != nullptr && walk->params.settings.floatSettingC != settingAValue) {
        walk->SetFloatSettingC(settingAValue);
        movement->IssueMoveRequest();
    } else if (changed) {
        movement->IssueMoveRequest();
    }
}

void TaskFBC9::ActionStep(const View& v) {
    Character* c = v.character;
    if (IsCharacterBusy() || (flags & kHasUsableItem) != 0) return;
    // Two actions keep at least kShortWait between them, whichever path started the first. Below
    // this, a coordinator is certain, and the code reads its group stamps without further checks.
    if (v.now - c->combat.lastActionStamp < kShortWait || c->combat.modeFlag != 0) return;
    if (v.coordinator == nullptr || !v.targetIsActor) return;
    ActorCoordinator* group = v.coordinator;
    const CharacterDefinition* definition = Character::GetDefinitionRecord(c);
    const bool definitionActs = definition != nullptr && definition->allowsActions != 0;
    const bool indexedActs = v.indexed == nullptr || v.indexed->allowsActions != 0;

    // Close in on a near object first.
    if (v.nearObject) {
        if (v.item != nullptr) return;
        // Action 0 is the step towards the target, in the numbering of ChooseDodgeDirection. Only
        // the definition's permission is asked here, and a refused request falls through to the
        // choices below.
        if (definitionActs && RequestAction(0)) {
            nextActionTime = v.now + kShortWait;
            return;
        }
    }
    if (v.item != nullptr) return;
    auto secondsSince = [&](GameTime t) { return Seconds(v.now - t); };
    // A nonzero group state, such as the engagement hash that ChooseGroupStateHash may return,
    // rules out the steps in this block.
    if (v.now > nextActionTime && groupStateHash == 0 && definitionActs && indexedActs) {
        // Having been close for long enough, the character steps back with action 1. Clearing
        // closeTime makes it build up the full time again before the next such step.
        if (closeTime >= CloseActionTime && RequestAction(1)) {
            nextActionTime = v.now + kLongWait;
            closeTime = 0.0f;
            return;
        }
        if (v.bHigh + DodgeMargin > c->targetDistance) {
            if (v.now - group->lastActionTime > kShortWait && TryStepAsideFromAlly(v)) return;
            // The action time has passed here, so the first term is negative and the wait is what
            // remains of Base seconds since the group's last action.
            const float wait = std::max(Seconds(nextActionTime - v.now),
                                        std::max(0.0f, Base - secondsSince(group->lastActionTime)));
            const float f1 = RemapClamped(Base, DodgeFar, CloseMargin, CloseCap, v.distance);
            const float f2 =
                RemapClamped(CloseMargin, CloseCap, 0.0f, CloseCap, secondsSince(c->combat.reactionStamp));
            // A factor of zero is enough to allow the dodge; once the group has been quiet for
            // Base seconds, wait is 0 and the product is 0 whatever the distance says.
            if (f1 * wait * f2 <= 0.0f) {
                const int32_t direction = ChooseDodgeDirection(v);
                if (direction >= 0 && RequestAction(direction)) {
                    nextActionTime = v.now + Span(definition->actionDelay);
                    return;
                }
            }
        }
    }
    const bool definitionEvades = definition != nullptr && definition->allowsEvades != 0;
    const bool indexedEvades = v.indexed == nullptr || v.indexed->allowsEvades != 0;
    if (v.now > nextEvadeTime && v.now - group->lastEvadeTime > kShortWait && v.selectedHigh > v.distance &&
        definitionEvades && indexedEvades) {
        Vec4 velocity{};
        v.subject->GetMotion(&velocity);
        // The subject must move faster than the reference speed, and its velocity must also differ
        // from the reference vector by more than Base.
        if (Length3(velocity) > Length3(EvadeReference) && Length3(velocity - EvadeReference) > Base) {
            const int32_t d = ChooseEvadeDirection(v);
            // Direction 0 leads towards the target and is dropped when the target is already too
            // near for it.
            if (d == 0 && std::max(EvadeMinDistance, v.aLow) > v.distance) return;
            ForceAction(d, 0);
        }
    }
}

void TaskFBC9::UpdateGlance(const View& v) {
    Character* c = v.character;
    if (c->combat.modeFlag != 0 || v.coordinator == nullptr) {
        OfferLook(c, kPlainLook, nullptr, StopBlend);
        return;
    }
    if (watchGroup == 0) {
        const bool actor = Character::Cast(c) != nullptr;
        OfferLook(c, actor && Locomotion::IsUnblocked(c) ? kActorLook : kPlainLook, nullptr, StopBlend);
        return;
    }
    if (v.now <= nextGlanceTime) return;
    // The list is filled only when used up and lasts over several glances, so each entry gets its
    // turn before one comes round again. The subject takes the first place and counts towards the
    // capacity.
    if (glanceCount == 0) {
        glanceList[glanceCount++] = v.subject != nullptr ? v.subject->GetHandle() : EntityHandle{};
        for (MemberSet::Iterator h = MemberSet::Begin(&v.coordinator->members);
             h != MemberSet::End(&v.coordinator->members) && glanceCount < kGlanceCapacity; ++h) {
            const Character* member = Character::CastAny(h->Resolve());
            if (member != nullptr && member != c) glanceList[glanceCount++] = *h;
        }
    }
    bool offered = false;
    while (glanceCount > 0 && !offered) {
        // A random entry is taken out by moving the last one into its place: of four entries with
        // pick 1, entry 3 moves to place 1 and three remain. Entities that no longer resolve are
        // skipped within the same tick.
        const uint32_t pick = RandomUInt() % glanceCount;
        const EntityHandle entry = glanceList[pick];
        glanceList[pick] = glanceList[glanceCount - 1];
        --glanceCount;
        if (entry.Resolve() == nullptr) continue;
        OfferLook(c, kGlanceLook, &entry, StopBlend);
        offered = true;
    }
    if (!offered) OfferLook(c, kPlainLook, nullptr, StopBlend);
    nextGlanceTime = v.now + Span(RandomFloat01() + GlanceBase);
}

void TaskFBC9::UpdateWatchGroup(const View& v) {
    Character* c = v.character;
    if (c->combat.modeFlag != 0 || v.coordinator == nullptr) {
        watchGroup = 0;
        return;
    }
    if (EngagementRecord::SkipsGroupWatch(&c->engagement, c)) {
        watchGroup = 0;
        watchStampA = v.now;
    } else {
        Character* members[32];
        const int32_t count =
            v.subject != nullptr ? MembersInRole(v.coordinator, c, kWatchRole, members, 32) : 0;
        // Looks for two watchers whose connecting line cuts the line from the character to its
        // target. With 32 watchers that is at most 496 pairs, and the search ends at the first
        // hit.
        bool crossed = false;
        for (int32_t i = 0; i < count && !crossed; ++i)
            for (int32_t j = i + 1; j < count && !crossed; ++j)
                crossed = SegmentsCross(members[i]->transform.position, members[j]->transform.position,
                                        v.position, v.targetPos);
        if (crossed) {
            const float d = c->targetDistance;
            // The margins on both sides of aLow keep the state from flickering: with aLow 5 and a
            // margin of 1 it switches on above 6 and off below 4, and in between it stays.
            // Switching off also waits kLongWait after watchStampA, switching on kLongWait after
            // watchStampB.
            if (watchGroup != 0 && d < v.aLow - WatchMargin && v.now - watchStampA > kLongWait) {
                watchStampA = v.now;
                watchGroup = 0;
            } else if (watchGroup == 0 && d > v.aLow + WatchMargin && v.now - watchStampB > kLongWait) {
                watchGroup = 1;
                watchStampB = v.now;
            }
        } else if (watchGroup != 0) {
            // Losing the crossing ends the watch at any distance, and the new stamp delays the
            // next switch on by kLongWait.
            watchStampB = v.now;
            watchGroup = 0;
        }
    }
    // Reached as well when the engagement skips the group watch, but not after the early return
    // above. The style is set only when the graph's answer differs from the current one.
    AnimationComponent* animation = Entity::GetAnimationComponent(c);
    const AnimGraph* graph = animation != nullptr ? AnimationComponent::GetGraph(animation) : nullptr;
    const uint64_t style = AnimGraph::LookupHash(graph, kStyleKey, kStyleKey);
    if (style != Locomotion::GetStyle(c)) Locomotion::SetStyle(c, style, -1);
}

void TaskFBC9::UpdateStrafe(const View& v) {
    Character* c = v.character;
    const PositioningOrder& order = c->combat.order;
    if (order.active == 0 || order.hold == 0) return;
    if (HoldByMoveTo != 0) {
        if (MoveToTask* walk = GetSubTaskIfMoveTo(this); walk != nullptr && !TaskNode::HasEnded(walk))
            walk->SetArrivalRadius(order.holdRadius);
        return;
    }
    // Here holdRadius is a rate in degrees per second, and a magnitude up to StrafeMinRate leaves
    // the steering target alone.
    Task78BB* steer = GetSubTaskIfSteer(this);
    if (steer == nullptr || TaskNode::HasEnded(steer) || !(std::fabs(order.holdRadius) > StrafeMinRate))
        return;
    const uint64_t strafeProfileStart = ProfileScope::Begin(&g_strafeProfile);
    const float step = GetFrameDeltaTime();
    Vec4 toAnchor = ToLocal(c, LocationRef::GetPosition(order.strafeAnchor) - v.position);
    toAnchor = NormalOr(Flat(toAnchor), referenceDirection);
    Vec4 target = toAnchor;
    // A negative rate means no limit: the heading goes straight to the anchor. Otherwise the angle
    // from referenceDirection is cut to one frame's share, so 90 degrees per second and a 0.02 s
    // frame allow 1.8 degrees.
    if (!(order.holdRadius < 0.0f)) {
        const Vec4 from = Flat(referenceDirection);
        const float angle = std::atan2(Cross3(from, toAnchor).y, Dot3(from, toAnchor));
        const float limit = step * order.holdRadius * DegToRad;
        const float applied = std::clamp(angle, -limit, limit);
        // The sign matches the atan2 above: turning (0,0,1) by +90 degrees gives (1,0,0).
        const float cs = std::cos(applied), sn = std::sin(applied);
        // Turning about the vertical axis by the applied angle.
        target = Vec4{from.x * cs + from.z * sn, 0.0f, -from.x * sn + from.z * cs, 0.0f};
    }
    steer->SetTargetPosition(target);
    ProfileScope::End(&g_strafeProfile, strafeProfileStart);
}

void TaskFBC9::UpdateFacing(const View& v) {
    Character* c = v.character;
    const PositioningOrder& order = c->combat.order;
    // A steered hold leaves its facing to the movement. Characters with a range record, or with an
    // item that is not of kind 20, are left alone as well.
    if (order.active != 0 && order.hold != 0) return;
    if (!(v.item == nullptr || ItemKindIs20(v.item))) return;
    if (v.indexed != nullptr && v.indexed->range != nullptr) return;
    Vec4 origin{};
    c->GetAimOrigin(&origin);
    const Vec4 offset = origin - v.position;
    // An aim origin farther from the character than AimOriginRadius is not used, and the
    // character's position takes its place. The negated comparison also catches a NaN distance.
    if (!(Dot3(offset, offset) <= AimOriginRadius * AimOriginRadius)) origin = v.position;
    const Vec4 faceDir = NormalOr(v.targetPos - origin, Transform::Rotate(&c->transform, kLocalForward));
    Vec4 facePoint = ToLocal(c, origin + faceDir * FacePointDistance - v.position);
    if ((c->combat.positioningFlags & CombatInputs::kFaceSubject) != 0 && v.subject != nullptr)
        facePoint = v.subject->transform.position;
    bool update = true;
    if (const WorldEntity* anchor = Character::GetAnchorRecord(c)) {
        // Kept near its anchor, the character leaves its facing to the movement.
        float anchorDistance = AnchorDistanceLimit;
        if (c->NavTryDistanceTo(anchor->transform.position, &anchorDistance) && anchorDistance <= Base)
            update = false;
    }
    const uint64_t indexedId = v.indexed != nullptr ? v.indexed->id : 0;
    if (TypeKind(c) == 4 && ItemKindIs20(v.item) &&
        (indexedId == kFixedFaceRecordA || indexedId == kFixedFaceRecordB))
        update = false;

    MovementTask* movement = GetSubTaskIfMovement(this);
    if (movement != nullptr && !TaskNode::HasEnded(movement)) {
        Vec4 old{};
        if (movement->GetFacingPoint(&old)) {
            // The point is renewed only after it has moved by more than FaceRetargetDistance, so
            // small shifts of the target cause no new setting. When the facing is to be left
            // alone, an existing point is taken away.
            const Vec4 moved = facePoint - old;
            if (!update)
                movement->ClearFacingPoint();
            else if (Dot3(moved, moved) > FaceRetargetDistance * FaceRetargetDistance)
                movement->SetFacingPoint(facePoint);
        } else if (update) {
            movement->SetFacingPoint(facePoint);
        }
        // The turn is applied straight to the character while its movement runs. The smoother
        // keeps its state in turnState from one tick to the next, so that member must not be reset
        // in between.
        if (Entity::QueryStateLevel(c) == 0 && Character::CanTurnInPlace(c)) {
            Quat target;
            Quat::FromDirection(&target, faceDir, Transform::Rotate(&c->transform, kUp), Quat::kAboutUp);
            Character::ApplyTurn(
                c, TurnSmoother::Step(&turnState, c->transform.rotation, target, GetFrameDeltaTime(), Base));
        }
        return;
    }
    // The cast holds because GetSubTaskOf answers only with the current sub-task.
    auto* turn = GetSubTaskOf(Task5E3E::StaticType()) != nullptr ? static_cast<Task5E3E*>(subTask) : nullptr;
    bool push = false;
    if (turn != nullptr) {
        const Vec4 moved = facePoint - turn->params.point;
        push = Dot3(moved, moved) > FaceRetargetDistance * FaceRetargetDistance;
    } else {
        // With no turn under way, one starts only when the character faces away from the wanted
        // direction by at least the angle of HoldFacingCos.
        push = Dot3(faceDir, v.forward) <= HoldFacingCos;
    }
    if (!push) return;
    Task5E3EParams params5E3E;
    Task5E3EParams::Init(&params5E3E);
    params5E3E.mode = Task5E3EParams::kTurnToPoint;
    params5E3E.point = v.localTarget;
    TaskNode::PushSubTask(this, Task5E3E::kTypeId, &params5E3E);
}

uint64_t TaskFBC9::ChooseGroupStateHash(const View& v) const {
    const Character* c = v.character;
    // An item of kind 20 passes both the recent and the aligned test, so only a nonzero engagement
    // hash is still needed.
    const bool heavy = ItemKindIs20(EquippedItem(c));
    const bool recent = heavy || Character::IsWithinTimeOfStamp(c, kRecentStamp);
    float cosLimit = AlignCos;
    // The entry stamp is in seconds, unlike the tick stamps elsewhere, so the clock is converted
    // before the comparison.
    if (v.indexed != nullptr && v.indexed->entrySet != 0 &&
        Seconds(v.now) - v.indexed->entryStamp < AlignFreshTime)
        cosLimit = AlignCosFresh;
    bool aligned = heavy;
    if (!heavy && c->combat.order.active != 0) {
        const Vec4 toTarget = NormalOr(Flat(v.targetPos - v.position), v.forward);
        const Vec4 toCombat = NormalOr(Flat(v.combatPosition - v.position), v.forward);
        const Vec4 combatToTarget = NormalOr(Flat(v.targetPos - v.combatPosition), toCombat);
        // Target and combat position must both lie ahead, and the target must lie beyond the
        // combat position or close to it. Facing +z from the origin with the combat position at z
        // 5 and the target at z 10, all three products are 1 and the test passes.
        aligned = Dot3(toTarget, v.forward) > cosLimit && Dot3(toCombat, v.forward) > cosLimit &&
                  (Dot3(combatToTarget, toCombat) > cosLimit ||
                   Length3(Flat(v.combatPosition - v.targetPos)) < AlignRadius);
    }
    if (recent && aligned && c->combat.engagementHash != 0) return c->combat.engagementHash;
    return kDefaultGroupState;
}

// Answers 0 for towards the target, 1 for away, 2 and 3 for the two sides, and -1 for no dodge.
// The choice follows where the running walk is heading, so without such a walk there is none.
int32_t TaskFBC9::ChooseDodgeDirection(const View& v) const {
    MoveToTask* walk = GetSubTaskIfMoveTo(this);
    if (walk == nullptr || TaskNode::HasEnded(walk)) return -1;
    LocationRef destination;
    walk->GetDestination(&destination);
    const Vec4 point = LocationRef::GetPosition(destination);
    const Vec4 toward = NormalOr(v.targetPos - v.position, FacingOf(v.character));
    const float along = Dot3(toward, point - v.position);
    const Vec4 side = NormalOr(Cross3(toward * -1.0f, point - v.targetPos), Vec4{});
    // The sign picks the side. From the origin with the target at z 10 and the walk ending at x 2,
    // z 4, along is 4, side.y is -1 and across comes out positive, which chooses 2, the +x side.
    const float across = -std::asin(std::clamp(side.y, -1.0f, 1.0f)) * along;
    if (std::fabs(along) <= DodgeDeadZone && std::fabs(across) <= DodgeDeadZone) return -1;
    int32_t candidates[2];
    float limit = v.aHigh;
    // The stronger axis gives the first candidate and the other axis the second. When the sideways
    // one leads, the target may be farther away by DodgeDeadZone.
    if (std::fabs(along) > std::fabs(across) * DodgeBias) {
        candidates[0] = along <= 0.0f ? 1 : 0;
        candidates[1] = across <= 0.0f ? 3 : 2;
    } else {
        candidates[0] = across <= 0.0f ? 3 : 2;
        candidates[1] = along <= 0.0f ? 1 : 0;
        limit = v.aHigh + DodgeDeadZone;
    }
    // A first choice towards a target nearer than Base gives up the dodge altogether; the second
    // candidate is not tried.
    if (v.distance > limit || (candidates[0] == 0 && v.distance < Base)) return -1;
    const Vec4 perp = Cross3(kUp, toward);
    for (const int32_t candidate : candidates) {
        const Vec4 directions[4] = {toward, toward * -1.0f, perp, perp * -1.0f};
        const Vec4& d = directions[candidate];
        // The step must be clear from the target's position as well as from the character's own.
        if (ProbeClear(v.character, v.position, d, DodgeProbeLength) &&
            ProbeClear(v.character, v.targetPos, d, DodgeProbeLength))
            return candidate;
    }
    return -1;
}

int32_t TaskFBC9::ChooseEvadeDirection(const View& v) const {
    const Character* target = Character::Cast(v.subject);
    if (target == nullptr) return -1;
    Vec4 motion{};
    target->GetMotionVector(&motion);
    if (Length3(motion) < EvadeMinSpeed) return -1;
    const HeldItem* item = EquippedItem(target);
    const uint8_t itemClass =
        item != nullptr && item->definition != nullptr ? item->definition->itemClass : 0;
    // Only a target moving at EvadeMinSpeed or more, with an item of class 16 or 18, gives a
    // direction; otherwise the answer is -1.
    if (itemClass != 16 && itemClass != 18) return -1;
    const Vec4 m = NormalOr(motion, Vec4{});
    // The target's motion is measured against the character's own facing. For a character facing
    // +z, motion along -z gives 1 and motion along +x gives 2. Equal shares go to the sideways
    // branch.
    const float along = Dot3(v.forward, m);
    const float side = Dot3(Cross3(kUp, v.forward), m);
    if (std::fabs(along) > std::fabs(side)) return along > 0.0f ? 0 : 1;
    return side > 0.0f ? 2 : 3;
}

bool TaskFBC9::TryStepAsideFromAlly(const View& v) {
    Character* c = v.character;
    if (c->combat.modeFlag != 0 || v.coordinator == nullptr || IsCharacterBusy()) return false;
    // Up to four watchers free to act are weighed; one held back takes no place among them.
    Character* members[MemberSet::kBucketSize];
    const int32_t count = MembersInRole(v.coordinator, c, kWatchRole, members, MemberSet::kBucketSize);
    const Vec4 toward = NormalOr(v.targetPos - v.position, v.forward);
    const Vec4 perp = Cross3(kUp, toward);
    int32_t weighed = 0;
    for (int32_t i = 0; i < count && weighed < 4; ++i) {
        Character* member = members[i];
        if (member->IsActionBlocked()) continue;
        ++weighed;
        // The angle is seen from the target: small when ally and character stand in nearly the
        // same line to it. The clamp keeps rounding just beyond 1 from turning acos into NaN.
        const Vec4 fromMember = NormalOr(v.targetPos - member->transform.position, toward);
        const float degrees = std::acos(std::clamp(Dot3(fromMember, toward), -1.0f, 1.0f)) / DegToRad;
        if (degrees > AllyConeDegrees) continue;
        const Vec4 offset = member->transform.position - v.position;
        if (!(Dot3(offset, toward) > AllyAheadMin)) continue;
        if (std::fabs(Dot3(offset, perp)) > AllyLateral) continue;
        // The step goes to the side away from the ally. With the target along +z and an ally at x
        // 0.5, z 3, the sideways part is positive, so side 3 moves the character towards -x.
        const int32_t side = Dot3(offset, perp) > 0.0f ? 3 : 2;
        const Vec4 step = side == 3 ? perp * -1.0f : perp;
        // A blocked step or a refused request moves on to the next watcher, who may call for the
        // other side.
        if (ProbeClear(c, v.position, step, DodgeProbeLength) && RequestAction(side)) return true;
    }
    return false;
}

// Gives outside code access to the record that is local to this file. It has static storage, so
// the pointer stays valid while the program runs.
const ProfileRecord* TaskFBC9::GetUpdateProfile() {
    return &g_updateProfile;
}

const ProfileRecord* TaskFBC9::GetStrafeProfile() {
    return &g_strafeProfile;
}
