#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"

void CharacterVariantE::OnComponentsRegistered() {
    Character::OnComponentsRegistered();
    // A failed allocation leaves the slot empty.
    if (componentTable != nullptr)
        ComponentTable::Set(componentTable, 22, CharacterComponent22::Create(this));
}
