#include <cstdint>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component27.h"
#include "components/character_component3.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/engine_component24.h"

namespace {

constexpr int32_t kPairedSlotRange[5] = {27, 27, 32, 28, 32};

struct PairedSlot {
    int32_t slot;
    uint64_t name;
    bool secondary;
    int32_t neededPairs;
};
// The names are those of the layout's paired items.
constexpr PairedSlot kPairedSlots[] = {
    {28, 0x90ecf02e93e65dca, false, 1},
    {29, 0xcfa272c0a6fb2a81, true, 1},
    {30, 0x90ecf12e93e65f7d, false, 2},
    {31, 0xcfa271c0a6fb28ce, true, 2},
};

void SetSlot(Character* character, int32_t slot, LogicComponent* component) {
    ComponentTable::Set(character->componentTable, slot, component);
}

TableComponent* MakeComponent27(Character* character, uint64_t name = 0, bool secondary = false) {
    CharacterComponent27* component = CharacterComponent27::Create(character, name, secondary);
    return component != nullptr ? CharacterComponent27::TableInterface(component) : nullptr;
}

}  // namespace

void Character::RegisterComponents(Character* character) {
    // A failed allocation leaves its slot empty; the others are still made.
    SetSlot(character, 0, CharacterComponent0::Create(character));
    SetSlot(character, 3, CharacterComponent3::Create(character));
    SetSlot(character, 4, CharacterComponent4::Create(character));
    SetSlot(character, 5, CharacterComponent5::Create(character));
    SetSlot(character, 6, CharacterComponent6::Create(character));
    SetSlot(character, 12, CharacterComponent12::Create(character));
    SetSlot(character, 13, CharacterComponent13::Create(character));
    SetSlot(character, 7, CharacterComponent7::Create(character));
    SetSlot(character, 8, CharacterComponent8::Create(character));
    SetSlot(character, 11, CharacterComponent11::Create(character));
    SetSlot(character, 14, CharacterComponent14::Create(character));
    SetSlot(character, 27, MakeComponent27(character));
    SetSlot(character, 20, CharacterComponent20::Create(character));
    SetSlot(character, 24, EngineComponent24::Create(character));
    // The equipment component is the table's by role, not by slot.
    if (CharacterComponentTable* table = character->GetComponentTable();
        table != nullptr && table->equipment == nullptr)
        table->equipment = ComponentBase::Create<EquipmentComponent>(character);
    character->OnComponentsRegistered();
}

void Character::CreatePairedComponents(Character* character) {
    const int32_t pairs = character->bodyRecord != nullptr ? character->bodyRecord->pairCount : 0;
    for (const PairedSlot& paired : kPairedSlots) {
        if (pairs < paired.neededPairs) continue;
        SetSlot(character, paired.slot, MakeComponent27(character, paired.name, paired.secondary));
    }
}

LogicComponent* Character::FindPairedComponent(const Character* owner, uint64_t key) {
    for (int32_t slot = kPairedSlotRange[0]; slot < kPairedSlotRange[2]; ++slot) {
        LogicComponent* component = GetComponentOfOwner(owner, slot);
        if (component == nullptr) continue;
        if (CharacterComponent27::FromTableInterface(component)->GetKey() == key) return component;
    }
    return nullptr;
}

LogicComponent* Character::GetComponentOfOwner(const Character* owner, int32_t slot) {
    return owner == nullptr ? nullptr : ComponentTable::Get(owner->componentTable, slot);
}

const int32_t* Character::GetPairedSlotRange() {
    return kPairedSlotRange;
}

bool Character::QueryComponent19Flag(const Character* character) {
    const auto* component = static_cast<const CharacterComponent19*>(GetComponentOfOwner(character, 19));
    const HandednessObject* object = component != nullptr ? component->GetHandednessObject() : nullptr;
    return object != nullptr && object->IsMirrored();
}
