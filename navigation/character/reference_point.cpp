/*
 * Fills a character's reference-point record from different kinds of source. Each setter that
 * builds a point has the engine builder work on a local EngineReferencePoint, copies the shared
 * fields over with CopyBuilt, and then notes where the point came from. The meaning of `source`
 * depends on `sourceKind`, so the two have to be changed together.
 */
#include "navigation/character/reference_point.h"

namespace {

// The record's `stretch` is left alone, as are the source fields, which the setters write
// themselves.
void CopyBuilt(ReferencePointRecord* record, const EngineReferencePoint& built) {
    record->location = built.location;
    Transform::Assign(&record->transform, &built.transform);
    record->counter = built.counter;
    record->value = built.value;
}

Transform Identity() {
    Transform transform;
    Transform::InitIdentity(&transform);
    return transform;
}

void SetSourceEntity(ReferencePointRecord* record, const EntityHandle& entity) {
    // Zero means no source, so that is what the record gets unless the call writes an id.
    uint64_t id = 0;
    EntityHandle::GetEntityId(entity, &id);
    record->source = id;
    record->sourceHandle = entity;
    record->sourceKind = ReferencePointRecord::kEntitySource;
}

}  // namespace

void ReferencePoint::SetDefault(ReferencePointRecord* record) {
    EngineReferencePoint built;
    CopyBuilt(record, *MakeDefault(&built));
    record->source = 0;
}

void ReferencePoint::SetFromTransform(ReferencePointRecord* record, const Transform& transform,
                                      float radius) {
    EngineReferencePoint built;
    CopyBuilt(record, *FromTransform(&built, transform, radius));
    record->sourceKind = ReferencePointRecord::kPlainSource;
}

void ReferencePoint::SetFromEntity(ReferencePointRecord* record, const EntityHandle& entity, float radius) {
    EngineReferencePoint built;
    // The entity's own transform is not read here: the point is built at identity, and the entity
    // is noted by id and handle.
    CopyBuilt(record, *FromTransform(&built, Identity(), radius));
    SetSourceEntity(record, entity);
}

void ReferencePoint::SetFromEntity2(ReferencePointRecord* record, const EntityHandle& entity, float radius,
                                    float second) {
    EngineReferencePoint built;
    CopyBuilt(record, *FromTransformPair(&built, Identity(), radius, second));
    SetSourceEntity(record, entity);
}

void ReferencePoint::SetFromObject(ReferencePointRecord* record, const void* object) {
    EngineReferencePoint built;
    CopyBuilt(record, *FromObject(&built, object));
    // The pointer is kept as a number, which does not keep the object alive.
    record->source = reinterpret_cast<uintptr_t>(object);
    record->sourceKind = ReferencePointRecord::kPlainSource;
}

void ReferencePoint::SetFromWorldObject(ReferencePointRecord* record, const WorldObject* object,
                                        float radius) {
    uint64_t configured = 0;
    // A radius configured on the object wins over the caller's. The stored integer is converted by
    // value, so 3 becomes 3.0f.
    if (WorldObject::GetValue(object, ReferencePoint::kRadiusValueKey, &configured)) {
        radius = static_cast<float>(configured);
    }
    EngineReferencePoint built;
    CopyBuilt(record, *FromTransform(&built, *WorldObject::GetTransform(object), radius));
    // `configured` may still hold the radius from the first lookup; it is used here only when this
    // second lookup succeeds, otherwise the object's default source is taken.
    record->source = WorldObject::GetValue(object, ReferencePoint::kSourceValueKey, &configured)
                         ? configured
                         : object->defaultSource;
    record->sourceKind = ReferencePointRecord::kPlainSource;
}

void ReferencePoint::UpdateRecord(ReferencePointRecord* record, float radius, uint64_t value) {
    Update(record, radius, 0, value);
}

void ReferencePoint::SetKind(ReferencePointRecord* record, int32_t kind) {
    // Returning early keeps the source when the kind is unchanged. Going from kind 4 to 0 drops
    // it, so an entity id is not later read as an object pointer or a configured value.
    if (kind == record->sourceKind) return;
    record->sourceKind = kind;
    record->source = 0;
}
