#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "components/character_component26.h"
#include "components/character_component27.h"

void CharacterVariantE::OnComponentsRegistered() {
    Character::OnComponentsRegistered();
    // A failed allocation leaves the slot empty.
    if (componentTable == nullptr) return;
    ComponentTable::Set(componentTable, 22, CharacterComponent22::Create(this));
    CharacterComponent27* actions = CharacterComponent27::Create(this);
    ComponentTable::Set(componentTable, 27,
                        actions != nullptr ? ActionNodeComponent::TableInterface(actions) : nullptr);
    ComponentTable::Set(componentTable, CharacterComponent26::kSlot, CharacterComponent26::Create(this));
}
