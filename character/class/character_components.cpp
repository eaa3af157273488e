/*
 * Fills a character's component table and answers questions by looking components up in it.
 * RegisterComponents and RegisterActionNodePairs write the slots through SetSlot, and lookups go
 * back through GetComponentOfOwner, which yields null for a missing owner. Slots 27 to 31 hold
 * action-node components under their table interface, so FindPairedComponent must convert each one
 * back before it reads the key.
 */
#include <cstdint>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component27.h"
#include "components/character_component3.h"
#include "components/character_component4.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/engine_component24.h"

namespace {

// FindPairedComponent takes element 0 as its first slot and element 2 as its exclusive end, so it
// searches 27 to 31.
constexpr int32_t kPairedSlotRange[5] = {27, 27, 32, 28, 32};

void SetSlot(Character* character, int32_t slot, LogicComponent* component) {
    ComponentTable::Set(character->componentTable, slot, component);
}

// Null is tested before the conversion, so a failed creation reaches the slot as null and not as a
// converted pointer.
TableComponent* MakeComponent27(Character* character) {
    CharacterComponent27* component = CharacterComponent27::Create(character);
    return component != nullptr ? ActionNodeComponent::TableInterface(component) : nullptr;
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
    // The equipment and item-action components are the table's by role, not by slot.
    if (CharacterComponentTable* table = character->GetComponentTable(); table != nullptr) {
        // A component already holding the role is kept, whereas the numbered slots above are
        // created anew on each call.
        if (table->equipment == nullptr)
            table->equipment = ComponentBase::Create<EquipmentComponent>(character);
        if (table->itemAction == nullptr)
            table->itemAction = ComponentBase::Create<ItemActionComponent>(character);
    }
    // Runs once the slots and both roles have been attempted, so it must stay last; slots 28 to 31
    // are filled separately by RegisterActionNodePairs.
    character->OnComponentsRegistered();
}

void Character::RegisterActionNodePairs(Character* character) {
    const int32_t pairs = character->bodyRecord != nullptr ? character->bodyRecord->pairCount : 0;
    for (int32_t index = 0; index < 4; ++index) {
        // Each pair covers two indices: with pairCount 1, indices 0 and 1 pass and fill slots 28
        // and 29, while 2 and 3 need at least 2. No body record counts as zero pairs.
        if (pairs < index / 2 + 1) continue;
        CharacterComponent28* component = CharacterComponent28::Create(character, index);
        SetSlot(character, 28 + index,
                component != nullptr ? ActionNodeComponent::TableInterface(component) : nullptr);
    }
}

// Empty slots are skipped, and the lowest slot wins if two components share a key. A null owner
// finds nothing.
LogicComponent* Character::FindPairedComponent(const Character* owner, uint64_t key) {
    for (int32_t slot = kPairedSlotRange[0]; slot < kPairedSlotRange[2]; ++slot) {
        LogicComponent* component = GetComponentOfOwner(owner, slot);
        if (component == nullptr) continue;
        if (ActionNodeComponent::FromTableInterface(component)->GetKey() == key) return component;
    }
    return nullptr;
}

LogicComponent* Character::GetComponentOfOwner(const Character* owner, int32_t slot) {
    return owner == nullptr ? nullptr : ComponentTable::Get(owner->componentTable, slot);
}

// The pointer stays valid for the whole program, but it carries no length: the array has five
// elements.
const int32_t* Character::GetPairedSlotRange() {
    return kPairedSlotRange;
}

// The level an ended level node hands over is the character's from then on; the weight, mode
// and flag it comes with are the node's (1, 0, 0) and change nothing here.
void Character::ApplyStateLevel(float level, int32_t /*weight*/, int32_t /*mode*/, uint8_t /*flag*/) {
    appliedStateLevel = level;
    // Counts every call, even one that repeats the current level.
    ++stateLevelApplications;
}

// False also covers a null character, an empty slot 19 and a component without a handedness
// object.
bool Character::QueryComponent19Flag(const Character* character) {
    const auto* component = static_cast<const CharacterComponent19*>(GetComponentOfOwner(character, 19));
    const HandednessObject* object = component != nullptr ? component->GetHandednessObject() : nullptr;
    return object != nullptr && object->IsMirrored();
}

// Neither argument affects the answer; without a mover component no action can start.
bool Character::CanStartComponentAction(const ComponentActionQuery& /*query*/, int32_t /*mode*/) const {
    const CharacterComponent4* mover = CharacterComponent4::Of(this);
    return mover != nullptr && !CharacterComponent4::IsPlaying(mover);
}
