#include "families/script/family_a_group_registry.h"

FamilyAGroupRegistry* FamilyAGroupRegistry::Get() {
    static FamilyAGroupRegistry registry;
    return &registry;
}
