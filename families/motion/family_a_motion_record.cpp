#include "families/motion/family_a_motion_record.h"

FamilyAMotionRecord::FamilyAMotionRecord() {
    Transform::InitIdentity(&transform);
    for (Target& target : targets) Transform::InitIdentity(&target.transform);
}

const Transform* FamilyAMotionRecord::GetPlacement(const FamilyAMotionRecord* record) {
    const WorldEntity* attached = record->attachTo.Resolve();
    return attached != nullptr ? &attached->transform : &record->transform;
}
