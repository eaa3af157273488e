#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component18.h"
#include "components/character_component19.h"
#include "components/slot_components.h"
#include "entities/base/component_base.h"

// Slots 9 and 10 have no component class in this build, so they stay empty; the travel
// component of slot 18 and the use point component of slot 19 are made in their places.
void CharacterVariantC::OnComponentsRegistered() {
    Character::OnComponentsRegistered();
    componentKey = kComponentKey;
    ComponentTable* table = componentTable;
    if (table == nullptr) return;
    // A failed allocation leaves its slot empty; the others are still made.
    ComponentTable::Set(table, 2, ComponentBase::Create<CharacterComponent2>(this));
    ComponentTable::Set(table, 15, CharacterComponent15::Create(this));
    ComponentTable::Set(table, 18, CharacterComponent18::Create(this));
    ComponentTable::Set(table, 19, CharacterComponent19::Create(this));
}

void CharacterVariantC::ReactToDisturbance(const Vec4& point) {
    lastDisturbance = point;
    ++disturbances;
}
