// Entity family A's answers to service 0: its three named records and its entities' kind flag
// (the cached classification flag). Registered before main.

#include "engine/actors/family_a_slot_table.h"
#include "entities/appstate/app_state_links.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_registry.h"
#include "families/script/family_a_group_registry.h"

namespace {

// In the order of the names: the slot table, the registry, the group registry.
void* FamilyARecord(int32_t index) {
    switch (index) {
        case 0:
            return GetFamilyASlotTable();
        case 1:
            return GetFamilyARegistry();
        case 2:
            return FamilyAGroupRegistry::Get();
        default:
            return nullptr;
    }
}

int32_t KindFlag(const WorldEntity* entity) {
    const FamilyAEntity* member = FamilyAEntity::Cast(const_cast<WorldEntity*>(entity));
    return member != nullptr ? FamilyAEntity::GetClassificationFlag(member) : -1;
}

[[maybe_unused]] const bool g_registered = SetFamilyALinks({&FamilyARecord, &KindFlag});

}  // namespace
