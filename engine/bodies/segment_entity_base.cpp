/*
 * Sets up and answers for an entity hanging from a fixed top point. InitFromParameters must
 * succeed before the top point, base length and activity byte mean anything.
 */
#include "engine/bodies/segment_entity_base.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

ClassDescriptor* SegmentEntityBase::Descriptor() {
    return FiledDescriptor<SegmentEntityBase, WorldEntity>({kTypeHash, kWorldEntityTypeHash, nullptr, 0});
}

SegmentEntityBase::SegmentEntityBase() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

SegmentEntityBase::~SegmentEntityBase() = default;

void SegmentEntityBase::InitFromParameters(SegmentEntityBase* entity, SpawnResult* out,
                                           const SpawnParameterSet* params) {
    // The qualified call runs the base step itself, not an override in a derived class.
    entity->WorldEntity::SpawnInit(out, params);
    if (out->code >= 1) return;
    entity->topPoint = entity->transform.position;
    entity->baseLength = SpawnParameterSet::GetFloat(params, kBaseLengthKey, kDefaultBaseLength);
    // Written as a negation so that NaN is refused along with zero and negative lengths.
    if (!(entity->baseLength > 0.0f)) {
        *out = SpawnResult{1, nullptr};
        return;
    }
    entity->activity = 1;
}

void SegmentEntityBase::Activate(SegmentEntityBase* entity, SpawnResult* out) {
    entity->WorldEntity::Activate(out, nullptr);
}

Vec4 SegmentEntityBase::GetReferencePoint(const SegmentEntityBase* entity, const Vec4& /*queryPoint*/) {
    return entity->topPoint;
}
