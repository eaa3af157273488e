// The event service's questions about family-A entities, answered here: the event service
// sits below the families, so this registers the answers before main.

#include "events/event_entity_hooks.h"
#include "families/entity/family_a_entity.h"

namespace {

bool StateFlags(const WorldEntity* entity, uint8_t* out) {
    const FamilyAEntity* familyA = FamilyAEntity::CastAny(const_cast<WorldEntity*>(entity));
    if (familyA == nullptr) return false;
    *out = familyA->flagsB;
    return true;
}

void* DataComponent(const WorldEntity* entity) {
    const FamilyAEntity* familyA = FamilyAEntity::CastAny(const_cast<WorldEntity*>(entity));
    return familyA != nullptr ? familyA->familyComponent : nullptr;
}

void SetStartName(WorldEntity* entity, uint64_t name, bool flag) {
    if (FamilyAEntity* familyA = FamilyAEntity::CastAny(entity))
        FamilyAEntity::SetStartName(familyA, name, flag);
}

[[maybe_unused]] const bool kLinked = SetEventFamilyAHooks({&StateFlags, &DataComponent, &SetStartName});

static_assert(FamilyAEntity::kEventsBlocked == kFamilyAEventsBlocked);
static_assert(FamilyAEntity::kStateBit == kFamilyAStateBit);

}  // namespace
