// The character's items at spawn: the item record its type names, the loadout it starts
// with and the stance it takes its first item in.

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/class/item_records.h"
#include "components/table_parts.h"
#include "engine/data/data_loader.h"
#include "navigation/inventory.h"
#include "navigation/tuning_record.h"

namespace {

// A config that sets this keeps the character from its loadout.
constexpr uint64_t kNoLoadoutField = 0xec2f5e28f67d2ff1;
// The item whose holders start in stance 1.
constexpr uint64_t kStanceOneItem = 0x6373f07d73160f61;

bool ConfigSkipsLoadout(const Character* character) {
    const PropertyTree* config = character->GetConfigRecord();
    return config != nullptr && config->GetBool(kNoLoadoutField, false);
}

EquipmentComponent* EquipmentOf(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    return table != nullptr ? table->GetEquipmentComponent() : nullptr;
}

}  // namespace

const ItemRecord* Character::GetItemRecord() const {
    const CharacterTypeRecord* type = typeRef.typeRecord;
    return type != nullptr && type->itemRecordKey != 0 ? ItemRecords::FindItemRecord(type->itemRecordKey)
                                                       : nullptr;
}

// The tuning record's id wins over the type's loadout key, but only when its flag and the id
// itself are both nonzero. With neither source the key is 0, which GetLoadoutDefinition takes as
// no loadout.
uint64_t* Character::GetLoadoutKey(uint64_t* out) const {
    *out = 0;
    if (tuningRecord != nullptr && tuningRecord->dataIdFlag != 0 && tuningRecord->dataId != 0) {
        *out = tuningRecord->dataId;
    } else if (typeRef.typeRecord != nullptr) {
        *out = typeRef.typeRecord->loadoutKey;
    }
    return out;
}

const LoadoutRecord* Character::GetLoadoutDefinition(const Character* character) {
    uint64_t key = 0;
    character->GetLoadoutKey(&key);
    return key != 0 ? static_cast<const LoadoutRecord*>(LookupDataRecord2(key)) : nullptr;
}

// The body record's stance keys that fix the stance; any other key leaves it to the character.
constexpr uint64_t kStanceZeroKey = 0xb799c7e5bf257f9;
constexpr uint64_t kStanceOneKey = 0x399a7948bd17585f;

// A carried item of kind 4 skips the config and loadout checks and goes straight to the body
// record. Otherwise a config that skips the loadout, or a loadout without a first entry, gives 0,
// and the stance-one item gives 1. A different first item falls through to the body record too.
int32_t Character::DecideItemStance(const Character* character) {
    const bool carries =
        character->inventory != nullptr && Inventory::FindIndexOfKind(character->inventory, 4) >= 0;
    if (!carries) {
        if (ConfigSkipsLoadout(character)) return 0;
        const LoadoutRecord* loadout = GetLoadoutDefinition(character);
        if (loadout == nullptr || loadout->entries[0] == nullptr) return 0;
        if (loadout->entries[0]->itemId == kStanceOneItem) return 1;
    }
    // A missing body record reads as key 0, which matches neither fixed key, so the character's
    // own stance value decides.
    const uint64_t stanceKey = character->bodyRecord != nullptr ? character->bodyRecord->stanceKey : 0;
    if (stanceKey == kStanceZeroKey) return 0;
    if (stanceKey == kStanceOneKey) return 1;
    return static_cast<int32_t>(character->GetStanceValue());
}

void Character::GiveStartingItems(Character* character) {
    // The stance is decided before any item is added, because DecideItemStance looks into the
    // inventory. If the first item were added earlier and were of kind 4, the loadout's own rule
    // for the stance would be passed over.
    const int32_t stance = DecideItemStance(character);
    if (ConfigSkipsLoadout(character) || character->inventory == nullptr) return;
    const LoadoutRecord* loadout = GetLoadoutDefinition(character);
    if (loadout == nullptr) return;
    // Only the first entry sets the equipment's state. When it is empty the equipment is left as
    // it was, yet entries 1 and 2 are still given below.
    if (const ItemDefinitionRecord* first = loadout->entries[0]) {
        Inventory::AddNewItem(character->inventory, first->itemId, true);
        if (EquipmentComponent* equipment = EquipmentOf(character))
            equipment->SetState(stance, true, false, 0.0f, 0);
    }
    for (int32_t i = 1; i < 3; ++i) {
        if (loadout->entries[i] != nullptr)
            Inventory::AddNewItem(character->inventory, loadout->entries[i]->itemId, false);
    }
}
