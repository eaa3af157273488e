#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component2.h"
#include "components/character_component22.h"
#include "components/character_component26.h"
#include "components/character_component27.h"
#include "entities/base/component_base.h"

namespace {
constexpr int32_t kLinkingTypeCode = 6;
constexpr int32_t kNoComponentSlot = 20;
}  // namespace

void CharacterVariantE::OnComponentsRegistered() {
    Character::OnComponentsRegistered();
    // A failed allocation leaves the slot empty.
    if (componentTable == nullptr) return;
    ComponentTable::Set(componentTable, 22, CharacterComponent22::Create(this));
    // Only characters of type code 6 link to placed objects.
    if (typeRef.typeRecord != nullptr && typeRef.typeRecord->typeCode == kLinkingTypeCode)
        ComponentTable::Set(componentTable, 2, ComponentBase::Create<CharacterComponent2>(this));
    CharacterComponent27* actions = CharacterComponent27::Create(this);
    ComponentTable::Set(componentTable, 27,
                        actions != nullptr ? ActionNodeComponent::TableInterface(actions) : nullptr);
    ComponentTable::Set(componentTable, CharacterComponent26::kSlot, CharacterComponent26::Create(this));
    // The class's own list has no slot-20 component.
    ComponentTable::Set(componentTable, kNoComponentSlot, nullptr);
}
