// Which variants get the step-aside component of slot 17 (every variant D, and a variant A
// whose type asks for it), and a variant A's paired interaction component of slot 23.

#include "character/variants/character_variants.h"
#include "components/character_component17.h"
#include "components/character_component23.h"
#include "components/slot_components.h"
#include "entities/base/component_base.h"

void CharacterVariantA::OnComponentsRegistered() {
    Character::OnComponentsRegistered();
    if (componentTable == nullptr) return;
    ComponentTable::Set(componentTable, 23, CharacterComponent23::Create(this));
    const CharacterTypeRecord* type = typeRef.typeRecord;
    if (type == nullptr || !type->stepAside) return;
    ComponentTable::Set(componentTable, CharacterComponent17::kSlot, CharacterComponent17::Create());
}

void CharacterVariantD::OnComponentsRegistered() {
    CharacterVariantC::OnComponentsRegistered();
    if (componentTable == nullptr) return;
    // A failed allocation leaves its slot empty; the other is still made.
    ComponentTable::Set(componentTable, CharacterComponent17::kSlot, CharacterComponent17::Create());
    ComponentTable::Set(componentTable, 21, ComponentBase::Create<CharacterComponent21>(this));
}
