/*
 * Chooses the point and facing from which an entity approaches the object in its motion record,
 * and decides when it has got there. UpdateApproach keeps controller->approach and turns it into
 * the record's goal, while CheckArrival runs a chain of early exits and hands over to BeginUse
 * once the pose test passes. Both ask the object's interaction handler first, through QueryA,
 * QueryB and QueryC, and both work on the same stored approach, so a change in one shows up in the
 * other.
 */
#include <algorithm>
#include <cmath>

#include "engine/interaction/interaction_user.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/navigation/object_nav_area.h"
#include "engine/world/entity_targets.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_math.h"
#include "families/entity/family_a_profile.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/family_a_motion_record.h"

namespace {

// Null without an interaction user, so callers test the handler before each query.
InteractionHandler* HandlerOf(const FamilyAMotionController* controller, const EngineObject* object) {
    return controller->interactionUser != nullptr ? controller->interactionUser->HandlerFor(object->kind)
                                                  : nullptr;
}

const NavRegion* CurrentArea(const FamilyAEntity* entity) {
    return entity->navAgent != nullptr ? entity->navAgent->region : nullptr;
}

// Starts from identity so that whatever the fit does not supply has a defined value.
Transform StagingOf(const TargetParamsPair& approach) {
    Transform staging;
    Transform::InitIdentity(&staging);
    staging.position = approach.fit.position;
    staging.rotation = approach.fit.rotation;
    return staging;
}

// An objectId of UINT32_MAX means that no approach is stored.
bool HasNoPoint(const TargetParamsPair& approach) {
    return approach.objectId == UINT32_MAX;
}

// Compares the entity's pose with a target pose taken from QueryA, else QueryB, else the object
// itself. A successful query replaces the stored approach even when the pose test then fails.
bool Arrived(FamilyAMotionController* controller, EngineObject* object) {
    FamilyAEntity* entity = controller->entity;
    const FamilyAMotionRecord& record = entity->motionRecord;
    InteractionHandler* handler = HandlerOf(controller, object);
    TargetParamsPair fresh{};
    TargetParamsPair::Init(&fresh);
    const TargetParamsPair approach = controller->approach;
    const bool ownApproach =
        !HasNoPoint(approach) && approach.objectId == static_cast<uint32_t>(record.object);
    const Vec4 facing = FamilyAMath::FacingAxis(entity->transform.rotation);
    Vec4 offset;
    float cosine;
    const bool prepared = handler != nullptr && handler->QueryA(entity, object, &fresh);
    // When QueryA fails and the stored approach already belongs to this object, the answer is no;
    // QueryB and the object's own pose serve only when the stored approach is empty or names
    // another object.
    if (!prepared && ownApproach) return false;
    if (prepared || (handler != nullptr && handler->QueryB(entity, object, &fresh))) {
        TargetParamsPair::Assign(&controller->approach, &fresh);
        offset = entity->transform.position - fresh.fit.position;
        cosine = Dot3(FamilyAMath::FacingAxis(fresh.fit.rotation), facing);
    } else {
        offset = entity->transform.position - object->position;
        cosine = Dot3(FamilyAMath::FacingAxis(object->rotation), facing);
    }
    // Rounding can push the cosine just past 1, where acos gives NaN and the comparison would fail
    // for a perfectly aligned entity. Distances are compared squared and strictly: with range 2,
    // an offset of 1.5 passes as 2.25 < 4, and a range of 0 never passes.
    return std::acos(std::clamp(cosine, -1.0f, 1.0f)) < FamilyAMotionController::kArrivalAngleLimit &&
           Dot3(offset, offset) < record.range * record.range;
}

}  // namespace

bool FamilyAMotionController::CheckArrival(FamilyAMotionController* controller) {
    FamilyAProfileScope profile(FamilyAProfileId::kArrival);
    FamilyAEntity* entity = controller->entity;
    if (entity == nullptr) return false;
    const FamilyAMotionRecord& record = entity->motionRecord;
    if (record.object == FamilyAMotionRecord::kNoObject) return false;
    EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(record.object));
    // Only goal mode 0 with no use under way can start one, so a repeated call during a use does
    // nothing.
    if (object == nullptr || record.goalMode != 0 || controller->usePhase != 0) return false;
    if (!EngineObject::Admits(object, entity)) return false;
    if (Distance3(entity->transform.position, FamilyAMotionRecord::GetPlacement(&record)->position) >
        kArrivalDistance)
        return false;
    // Being close is not enough: both must share a region pointer. Without a navAgent the entity's
    // side is null, which matches only a null area.
    if (ObjectNavArea::Get(object) != CurrentArea(entity)) return false;
    if (!Arrived(controller, object)) return false;
    BeginUse(controller, object);
    return true;
}

void FamilyAMotionController::UpdateApproach(FamilyAMotionController* controller, FamilyAEntity* entity,
                                             FamilyAMotionRecord* record, EngineObject* object) {
    const float distance =
        Distance3(entity->transform.position, FamilyAMotionRecord::GetPlacement(record)->position);
    InteractionHandler* handler = HandlerOf(controller, object);
    TargetParamsPair& approach = controller->approach;
    // False once the record is marked arrived, however close the entity is.
    const bool near = distance <= kArrivalDistance && record->arrived == 0;
    if (record->goalMode == 0) {
        // A stored approach is kept while the entity is still far off; it is worked out again only
        // when none exists or the entity is near.
        if (!HasNoPoint(approach) && !near) return;
        TargetParamsPair fresh{};
        TargetParamsPair::Init(&fresh);
        if (handler != nullptr && handler->QueryA(entity, object, &fresh) &&
            IsPointClear(controller, fresh.fit.position)) {
            TargetParamsPair::Assign(&approach, &fresh);
            FamilyAMotionRecord::SetGoal(record, entity, 1, StagingOf(approach));
            return;
        }
        const bool ownApproach =
            !HasNoPoint(approach) && approach.objectId == static_cast<uint32_t>(record->object);
        // QueryC gets a copy, so the stored approach stays as it is here. If it succeeds for this
        // object's own approach, the current goal stands and only goalValid is set.
        TargetParamsPair copy = approach;
        if (!ownApproach || handler == nullptr || !handler->QueryC(entity, object, &copy)) {
            if (handler == nullptr || !handler->QueryB(entity, object, &approach))
                DefaultApproachFor(controller, object);
            FamilyAMotionRecord::SetGoal(record, entity, 0, StagingOf(approach));
        }
        record->goalValid = 1;
        return;
    }
    if (record->goalMode != 1) return;
    TargetParamsPair copy = approach;
    // After arrival the approach follows QueryC's result, but no new goal is set.
    if (record->arrived != 0) {
        if (handler != nullptr && handler->QueryC(entity, object, &copy))
            TargetParamsPair::Assign(&approach, &copy);
        return;
    }
    if (!near) return;
    // The stored point, not the copy, is checked for being clear and sent again as the goal.
    if (handler != nullptr && handler->QueryC(entity, object, &copy) &&
        IsPointClear(controller, approach.fit.position)) {
        FamilyAMotionRecord::SetGoal(record, entity, 1, StagingOf(approach));
        return;
    }
    // QueryB writes straight into the stored approach, and the goal is then set with 0 instead of
    // 1.
    if (handler == nullptr || !handler->QueryB(entity, object, &approach))
        DefaultApproachFor(controller, object);
    FamilyAMotionRecord::SetGoal(record, entity, 0, StagingOf(approach));
}

void FamilyAMotionController::BeginUse(FamilyAMotionController* controller, EngineObject* object) {
    (void)controller, (void)object;
}

void FamilyAMotionController::PushPendingTarget(FamilyAMotionController* controller,
                                                const FamilyAPendingTarget& target) {
    (void)controller, (void)target;
}

void FamilyAMotionController::BuildExitPath(FamilyAMotionController* controller, bool suspend) {
    (void)controller, (void)suspend;
}

void FamilyAMotionController::DefaultApproachFor(FamilyAMotionController* controller, EngineObject* object) {
    (void)controller, (void)object;
}
