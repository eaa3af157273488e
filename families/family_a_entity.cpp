/*
 * Registers the entity class during static initialisation and stamps each instance with its class
 * record, which the checked casts depend on.
 */
#include "families/family_a_entity.h"

#include "entities/base/class_registry.h"

ClassDescriptor FamilyAEntity::descriptor{};

namespace {

const bool kFamilyAEntityRegistered =
    RegisterClass<FamilyAEntity>(0xddf143a527f8853e, kWorldEntityTypeHash, 0, &ClassFactoryOf<FamilyAEntity>);
static_assert(FamilyAEntity::kTypeHash == 0xddf143a527f8853e);

}  // namespace

FamilyAEntity::FamilyAEntity() {
    typeRecord = ClassRecord<FamilyAEntity>();
}

FamilyAEntity* FamilyAEntity::Cast(WorldEntity* entity) {
    return CheckedCast<FamilyAEntity>(entity);
}

FamilyAEntity* FamilyAEntity::CastAny(void* entity) {
    return CheckedCastAny<FamilyAEntity>(entity);
}

int32_t FamilyAEntity::GetStateBit3(const FamilyAEntity* entity) {
    // Masking ignores the other flags: 0x48 gives 1, 0x40 gives 0.
    return (entity->flagsB & kStateBit) != 0 ? 1 : 0;
}
