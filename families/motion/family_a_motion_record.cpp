#include "families/motion/family_a_motion_record.h"

#include <cstring>

#include "engine/world/world.h"

FamilyAMotionRecord::FamilyAMotionRecord() {
    std::memset(static_cast<void*>(&route), 0, sizeof(route));
    Reset(this);
}

void FamilyAMotionRecord::Reset(FamilyAMotionRecord* record) {
    Transform::InitIdentity(&record->goal);
    record->route.first = 0;
    record->route.pointCount = 0;
    record->routeIndex = 0;
    record->currentHeading = 0.0f;
    record->currentSpeed = 0.0f;
    record->targetHeading = 0.0f;
    record->targetSpeed = 0.0f;
    record->turnState = 0.0f;
    record->speedRate = 0.0f;
    record->forwardDefault = {0.0f, 0.0f, 1.0f, 0.0f};
    record->flags = 0;
    record->targetEntity.Clear();
    record->objectLink = nullptr;
    record->object = kNoObject;
    record->targetKind = 1;
    record->range = -1.0f;
    record->rangeValue2 = 0.0f;
    record->reached = 0;
    record->arrived = 0;
    record->goalValid = 0;
    record->goalResetCountdown = 0;
    record->otherByte = 0;
    record->otherValue = 0;
    record->otherWords[0] = 0;
    record->otherWords[1] = 0;
}

void FamilyAMotionRecord::SetTargetById(FamilyAMotionRecord* record, uint64_t entityId, int32_t kind,
                                        float range, float rangeValue2) {
    WorldEntity* entity = entityId != 0 ? World::FindEntityById(entityId) : nullptr;
    record->targetEntity = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    record->targetKind = kind;
    record->range = range;
    record->rangeValue2 = rangeValue2;
    record->goalValid = 1;
}

const Transform* FamilyAMotionRecord::GetPlacement(const FamilyAMotionRecord* record) {
    const WorldEntity* target = record->targetEntity.Resolve();
    return target != nullptr ? &target->transform : &record->goal;
}

WorldEntity* FamilyAMotionRecord::TouchTargetEntity(const FamilyAMotionRecord* record) {
    return record->targetEntity.ResolveAndTouch();
}
