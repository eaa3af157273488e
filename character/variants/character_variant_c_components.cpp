#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component10.h"
#include "components/character_component18.h"
#include "components/character_component19.h"
#include "components/character_component9.h"
#include "components/slot_components.h"
#include "entities/base/component_base.h"

// Beside the character's own components, variant C makes the object operation component
// (slot 9), the kind-4 object use component (slot 10, made between slots 2 and 15), the
// travel component (slot 18) and the use point component (slot 19).
void CharacterVariantC::OnComponentsRegistered() {
    Character::OnComponentsRegistered();
    componentKey = kComponentKey;
    ComponentTable* table = componentTable;
    if (table == nullptr) return;
    // A failed allocation leaves its slot empty; the others are still made.
    ComponentTable::Set(table, 2, ComponentBase::Create<CharacterComponent2>(this));
    ComponentTable::Set(table, 10, CharacterComponent10::Create(this));
    ComponentTable::Set(table, 15, CharacterComponent15::Create(this));
    ComponentTable::Set(table, 18, CharacterComponent18::Create(this));
    ComponentTable::Set(table, 9, CharacterComponent9::Create(this));
    ComponentTable::Set(table, 19, CharacterComponent19::Create(this));
}
