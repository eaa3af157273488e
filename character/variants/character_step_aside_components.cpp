// Which variants get the step-aside component of slot 17: every variant D, and a variant A
// whose type asks for it.

#include "character/variants/character_variants.h"
#include "components/character_component17.h"
#include "components/slot_components.h"
#include "entities/base/component_base.h"

void CharacterVariantA::OnComponentsRegistered() {
    Character::OnComponentsRegistered();
    const CharacterTypeRecord* type = typeRef.typeRecord;
    if (componentTable == nullptr || type == nullptr || !type->stepAside) return;
    ComponentTable::Set(componentTable, CharacterComponent17::kSlot, CharacterComponent17::Create());
}

void CharacterVariantD::OnComponentsRegistered() {
    CharacterVariantC::OnComponentsRegistered();
    if (componentTable == nullptr) return;
    // A failed allocation leaves its slot empty; the other is still made.
    ComponentTable::Set(componentTable, CharacterComponent17::kSlot, CharacterComponent17::Create());
    ComponentTable::Set(componentTable, 21, ComponentBase::Create<CharacterComponent21>(this));
}
