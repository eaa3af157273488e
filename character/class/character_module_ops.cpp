/*
 * Gives callers a character's simple state changes, lookups of its current task and answers about
 * its place, carrier and heading. The setters store into the character's own fields, and some
 * getters here work from them: a face request is written with an end time, which the turn measure
 * compares with the current time. The typed task lookups share one helper, and the move goal
 * builds on one of them. Carrier and navigation lookups return pointers to the character's own
 * fields, or null when their conditions fail.
 */
#include "character/class/character.h"

#include <algorithm>
#include <cmath>

#include "engine/spatial/restricted_areas.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "knowledge/actor_coordinator.h"
#include "tasks/action_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"
#include "tasks/taskf4a6.h"

namespace {

// Looks only at the controller's current task, so a task of the wanted type that is not current
// gives null. The type test is what lets callers cast the result to that type.
TaskNode* CurrentTaskOfClass(const Character* character, const TaskTypeDescriptor* type) {
    if (character->taskController == nullptr || type == nullptr) return nullptr;
    TaskNode* task = TaskControllerBase::GetCurrentState(character->taskController);
    return task != nullptr && TaskNode::IsOfType(task, type) ? task : nullptr;
}

}  // namespace

void Character::SetModeCode(Character* character, int32_t code, int32_t /*blend*/) {
    character->modeCode = code;
}

void Character::SetActivityMode(Character* character, int32_t mode, int32_t /*blend*/) {
    character->activityMode = mode;
}

void Character::RequestFaceDefault(Character* character, GameTime duration, std::source_location /*loc*/) {
    // The end time is absolute, and a new request replaces the earlier one whatever time it had
    // left.
    character->faceRequest = FaceRequest{FaceRequest::kDefault, Vec4{}, NowOf(character) + duration};
}

void Character::RequestFaceDirection(Character* character, const Vec4& direction, GameTime duration,
                                     std::source_location /*loc*/) {
    character->faceRequest = FaceRequest{FaceRequest::kDirection, direction, NowOf(character) + duration};
}

void Character::SetArmedState(Character* character, int32_t state, bool /*flag*/, const void* /*unused*/) {
    // Only arming can be refused; state 0 goes through even while equipping is blocked. Any other
    // nonzero state is stored as 1.
    if (state != 0 && IsEquipBlocked(character)) return;
    character->armedState = state != 0 ? 1 : 0;
}

Transform* Character::ComputeMoveDestination(const Character* character, Transform* out,
                                             const Transform& wanted, int32_t /*mode*/) {
    (void)character;
    *out = wanted;
    return out;
}

NavAgentRecord* Character::GetNavigationAgent(Character* character) {
    return IsNavAgentRegistered(character) ? &character->navAgent : nullptr;
}

// Falls back to the character's own position when no move task is current or its destination is
// not valid, so the output is filled on every path.
Vec4* Character::GetMoveGoal(const Character* character, Vec4* out) {
    if (const auto* move = static_cast<const MoveToTask*>(GetCurrentMoveToTask(character)); move != nullptr) {
        LocationRef destination;
        move->GetDestination(&destination);
        if (LocationRef::IsValid(destination)) {
            *out = LocationRef::GetPosition(destination);
            return out;
        }
    }
    *out = character->transform.position;
    return out;
}

// Modes 1 and 2 return the record without asking whether the carrier is live; mode 0 needs a seat
// index of at least 0 and a live carrier. Any other mode gives null.
Character::CarrierRecord* Character::GetCarrierRecord(Character* character) {
    CarrierRecord* record = &character->carrierRecord;
    if (record->mode == 1 || record->mode == 2) return record;
    const bool seated = record->mode == 0 && record->seatIndex >= 0 && record->carrier.IsLive();
    return seated ? record : nullptr;
}

// Stricter than the record lookup: modes 1 and 2 also need a live carrier here, and a joint index
// of -1 means no attachment. Mode 0 never has one, even when seated.
const Character::CarrierAttachment* Character::GetCarrierAttachment(const Character* character) {
    const CarrierRecord& record = character->carrierRecord;
    const bool attached = (record.mode == 1 || record.mode == 2) && record.carrier.IsLive();
    return attached && character->carrierAttachment.jointIndex != -1 ? &character->carrierAttachment
                                                                     : nullptr;
}

Character* Character::GetLinkedDriver(const Character* character) {
    return Character::CastAny(character->carrierRecord.carrier.Resolve());
}

Vec4* Character::GetApproachPoint(Vec4* out) const {
    *out = transform.position + Transform::Forward(&transform) * bodyRadius;
    return out;
}

Vec4* Character::GetAimPointForCompanion(Vec4* out) const {
    return GetApproachPoint(out);
}

void Character::SetLookPoint(Character* character, const Vec4& point) {
    // The point and its flag are set together, so a reader that tests the flag finds the new
    // point.
    character->combat.lookPoint = point;
    character->combat.hasLookPoint = 1;
}

// Returns the unsigned angle in radians, from 0 to pi, between the requested direction and the
// current heading. Facing (0, 0, 1) with (1, 0, 0) requested gives a dot product of 0, so about
// 1.57. A result of 0 can also mean there is no directional request or it has run out, which
// happens at the end time itself.
float Character::GetTurnMeasure(const Character* character, int32_t /*zero*/) {
    const FaceRequest& request = character->faceRequest;
    if (request.kind != FaceRequest::kDirection || NowOf(character) >= request.until) return 0.0f;
    // Height is dropped from both vectors, so a slope or a raised target does not add to the turn.
    const Vec4 want{request.direction.x, 0.0f, request.direction.z, 0.0f};
    const Vec4 forward = Transform::Forward(&character->transform);
    const Vec4 have{forward.x, 0.0f, forward.z, 0.0f};
    const float lengths = Length3(want) * Length3(have);
    // A vector pointing straight up or down has no length left once flattened; this avoids
    // dividing by zero.
    if (lengths <= 0.0f) return 0.0f;
    // Rounding can push the ratio slightly past 1, where acos would return NaN, hence the clamp.
    return std::acos(std::clamp(Dot3(want, have) / lengths, -1.0f, 1.0f));
}

int32_t Character::IsDestinationBlocked(const Character* /*character*/, const Vec4& point) {
    RestrictedAreaSet* areas = GetRestrictedAreaSet();
    Transform at;
    at.position = point;
    // The lock covers just the query; its answer is kept in a local so the set can be released
    // before returning.
    RestrictedAreaSet::Lock(areas);
    const bool inside = areas->Contains(at);
    RestrictedAreaSet::Unlock(areas);
    return inside ? 1 : 0;
}

void Character::RememberPosition(Character* character, const Vec4& point, float radius, GameTime duration) {
    character->rememberedPosition = RememberedPosition{point, radius, NowOf(character) + duration};
}

TaskNode* Character::GetCurrentTaskOfTypeD(const Character* character) {
    return CurrentTaskOfClass(character, Task12C1::StaticType());
}

TaskNode* Character::GetCurrentMoveToTask(const Character* character) {
    return CurrentTaskOfClass(character, MoveToTask::StaticType());
}

TaskNode* Character::GetCurrentTaskF4A6(const Character* character) {
    return CurrentTaskOfClass(character, TaskF4A6::StaticType());
}

TaskNode* Character::GetCurrentTaskFC99(const Character* character) {
    return CurrentTaskOfClass(character, TaskFC99::StaticType());
}

TaskNode* Character::GetCurrentTaskOfType78BB(const Character* character) {
    return CurrentTaskOfClass(character, Task78BB::StaticType());
}

bool Character::IsInBlockingState(const Character* character) {
    return Entity::IsInBlockingState(character);
}

ActorCoordinator* Character::GetCoordinator(const Character* character) {
    const int32_t index = character->coordinatorIndex;
    const CoordinatorRegistry* registry = GetCoordinatorRegistry();
    // The range test must come before the shift below, since a negative or too large shift count
    // is undefined.
    if (registry == nullptr || index < 0 || index >= CoordinatorRegistry::kCapacity) return nullptr;
    // A slot is read only if its occupancy bit is set: index 3 needs the bit with value 8.
    if ((registry->occupancy & (uint64_t{1} << index)) == 0) return nullptr;
    return registry->slots[index];
}
