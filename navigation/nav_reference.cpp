/*
 * Builds a navigation reference in each of its kinds and changes parts of one already built. The
 * setters all go through Build, which overwrites the whole record, and only then fill in what
 * their kind adds, a target or a handle. Adjust and SetMode have to come after the setter, since a
 * rebuild puts the adjustment and the mode back to 0.
 */
#include "navigation/nav_reference.h"

#include "engine/world/world.h"

namespace {

void Build(NavReference* record, NavReferenceKind kind, const Transform& transform, float value,
           uint32_t value2) {
    record->reference = {kind, transform, value, value2, 0.0f};
    record->target = 0;
    record->handle.Clear();
    record->mode = 0;
}

Transform Identity() {
    Transform identity;
    Transform::InitIdentity(&identity);
    return identity;
}

// The id is read once, when the reference is built; an entity that goes away later leaves its id
// in the target, while the handle can be resolved anew.
uint64_t ScriptIdOf(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr ? entity->scriptId : 0;
}

void BuildForEntity(NavReference* record, NavReferenceKind kind, const EntityHandle& handle, float value,
                    uint32_t value2) {
    Build(record, kind, Identity(), value, value2);
    record->target = ScriptIdOf(handle);
    record->handle = handle;
}

}  // namespace

const void* NavReference::TargetObject(const NavReference* record) {
    // The target holds an address only for this kind; for the others it is 0, an id or a record
    // value, which must not be cast.
    if (record->reference.header != NavReferenceKind::Object) return nullptr;
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(record->target));
}

void NavReference::SetTransform(NavReference* record, const Transform& transform, float radius) {
    Build(record, NavReferenceKind::Transform, transform, radius, 0);
}

void NavReference::SetEntity(NavReference* record, const EntityHandle& handle, float radius) {
    BuildForEntity(record, NavReferenceKind::Entity, handle, radius, 0);
}

void NavReference::SetEntityRange(NavReference* record, const EntityHandle& handle, float range,
                                  uint32_t value) {
    BuildForEntity(record, NavReferenceKind::EntityRange, handle, range, value);
}

void NavReference::SetObject(NavReference* record, const void* object) {
    Build(record, NavReferenceKind::Object, Identity(), 0.0f, 0);
    record->target = reinterpret_cast<uintptr_t>(object);
}

void NavReference::SetFromRecord(NavReference* record, const NavParameterRecord* parameters, float radius) {
    const SpawnParameterSet* table = parameters->table;
    const uint64_t target = table != nullptr ? SpawnParameterSet::GetU64(table, kTargetKey, parameters->value)
                                             : parameters->value;
    const float value = table != nullptr ? SpawnParameterSet::GetFloat(table, kRadiusKey, radius) : radius;
    Build(record, NavReferenceKind::Record, parameters->transform, value, 0);
    record->target = target;
}

void NavReference::Adjust(NavReference* record, float adjustment) {
    record->reference.adjustment = adjustment;
}

void NavReference::SetMode(NavReference* record, int32_t mode) {
    if (record->mode == mode) return;
    record->mode = mode;
    // The header and handle stay, so IsSet answers as before, but an object reference no longer
    // has its object.
    record->target = 0;
}
