/*
 * Turns items, entities and small enumeration values into the codes and names that callers use.
 * GetEntityHeldItemKind takes an actor's current item and hands it to GetItemKind, which settles
 * the kind by a fixed order of class, key and flag tests. While the two class globals hold 0,
 * their starting value, both class tests fail and only the key list and the flag decide.
 * ClassifyEntity works apart from the item functions, and the name functions are lookups that need
 * no state.
 */
#include "character/class/item_kinds.h"

#include "character/class/character.h"
#include "character/class/character_flags_text.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_records.h"
#include "navigation/inventory.h"

uint64_t FirstItemClassType = 0;
uint64_t SecondItemClassType = 0;

namespace {

struct KeyKind {
    uint64_t key;
    int32_t kind;
};

constexpr KeyKind kListedKeys[] = {
    {0x7a4dd1ff4bae3931, 4}, {0x58d4d0663e25567e, 4}, {0x234ddc95a7561b44, 4}, {0x9e453deafdfdb6c8, 5},
    {0xddf0adb3cb263fdf, 5}, {0x98743ffcfb9b0015, 6}, {0xbe5715ec6b125d17, 6}, {0x4bc6f57a374825d4, 6},
    {0xec37a0eea99159c7, 7}, {0x6c7cedf9c3178203, 7}, {0x31ccc2878109f381, 7}, {0x15d8427eb79bbe1c, 8},
};

constexpr uint64_t kTrackedActorType = 0x9ac5fba6ad7337b9;
constexpr uint64_t kObjectTypeA = 0xf29126e0dd4df837;
constexpr uint64_t kObjectTypeB = 0xc8f04491fb742916;
constexpr uint64_t kObjectTypeC = 0x35e53bc341129217;

constexpr const char* kModeNames[6] = {"mode 0", "mode 1", "mode 2", "mode 3", "mode 4", "mode 5"};
constexpr const char* kSideNames[4] = {"none", "left", "right", "both"};  // 0, 1, 2 and -1
constexpr const char* kStateNames[3] = {"idle", "active", "done"};
constexpr const char* kUnknownName = "?";
constexpr int32_t kFlagCount = 29;
constexpr int32_t kListedNameOffset = 2;

// A type hash the registry has no descriptor for makes the test false, so it reads the same as an
// entity of another type.
bool OfType(const WorldEntity* entity, uint64_t typeHash) {
    ClassDescriptor* descriptor = TypeRegistry::Find(typeHash);
    return descriptor != nullptr && IsOfClass(entity->typeRecord, descriptor);
}

}  // namespace

// The zero check keeps an item whose typeName is 0 from matching a class that has not been set.
bool ItemClassTestA(const InventoryItem* item) {
    return FirstItemClassType != 0 && item->typeName == FirstItemClassType;
}

bool ItemClassTestB(const InventoryItem* item) {
    return SecondItemClassType != 0 && item->typeName == SecondItemClassType;
}

bool TestItemFlag(const InventoryItem* item) {
    return Item::IsReady(item);
}

uint64_t GetItemDefinitionKey(const InventoryItem* item) {
    return item->id;
}

// The first test that matches decides, so their order is part of the result. A first-class item
// gives 2 even when its key is listed. A second-class item with the key 0x9e453deafdfdb6c8 gives 5
// from the list, and 4 only when its key is not listed.
int32_t GetItemKind(const InventoryItem* item) {
    if (item == nullptr) return 0;
    if (ItemClassTestA(item)) return 2;
    const uint64_t key = GetItemDefinitionKey(item);
    for (const KeyKind& listed : kListedKeys)
        if (listed.key == key) return listed.kind;
    if (ItemClassTestB(item)) return 4;
    return TestItemFlag(item) ? 2 : 0;
}

int32_t GetEntityHeldItemKind(const WorldEntity* entity) {
    const Character* actor = Character::CastAny(const_cast<WorldEntity*>(entity));
    if (actor == nullptr) return 1;
    const InventoryItem* item = actor->GetCurrentItem();
    return item == nullptr ? 0 : GetItemKind(item);
}

// Asks neither the key list nor the flag, and gives 2 for null where GetItemKind gives 0.
int32_t GetItemKindFallback(const InventoryItem* item) {
    return item != nullptr && ItemClassTestB(item) ? 4 : 2;
}

int32_t ClassifyEntity(const WorldEntity* entity) {
    if (entity == nullptr) return 1;
    if (const Character* actor = Character::CastAny(const_cast<WorldEntity*>(entity))) {
        // The gate is asked first, so a gated actor gives 12 whatever its type. An actor that may
        // not act but is not of the tracked type still gives 7.
        if (actor->ActionGate()) return 12;
        if (!Character::CanActNow(actor) && OfType(entity, kTrackedActorType)) return 8;
        return 7;
    }
    if (OfType(entity, kObjectTypeA) || OfType(entity, kObjectTypeB)) return 6;
    if (OfType(entity, kObjectTypeC)) return 13;
    return 1;
}

int32_t ClassifyEntityByHandle(const EntityHandle& handle) {
    return ClassifyEntity(handle.Resolve());
}

const char* GetModeName(int32_t mode) {
    return mode >= 0 && mode < 6 ? kModeNames[mode] : kUnknownName;
}

const char* GetSideName(int32_t side) {
    // -1 cannot index the table, so its name sits in slot 3; a side of 3 itself gives "?".
    if (side == -1) return kSideNames[3];
    return side >= 0 && side <= 2 ? kSideNames[side] : kUnknownName;
}

const char* GetStateName(int32_t state) {
    return state >= 0 && state < 3 ? kStateNames[state] : kUnknownName;
}

uint64_t* GetCharacterFlagNameHash(uint64_t* out, int32_t index) {
    *out = HashName64(GetCharacterFlagName(index));
    return out;
}

int32_t FindCharacterFlagIndex(uint64_t hash) {
    for (int32_t i = 0; i < kFlagCount; ++i)
        if (HashName64(GetCharacterFlagName(i)) == hash) return i;
    return 0;
}

void AppendCharacterFlagNames(uint32_t flags, FixedString* text) {
    bool first = true;
    // Flags of 5 (bits 0 and 2) append name 0, the separator and name 2. `first` changes only
    // after a set bit, so clear low bits leave no leading separator.
    for (int32_t bit = 0; bit < kFlagCount; ++bit) {
        if ((flags & (1u << bit)) == 0) continue;
        text->AppendFormat("%s%s", first ? "" : kCharacterFlagSeparator, GetCharacterFlagName(bit));
        first = false;
    }
}

uint64_t* GetListedNameHash(uint64_t* out, int32_t index) {
    *out = 0;
    uint64_t type = 0;
    const auto* list = static_cast<const NamedTextList*>(
        NameRegistry::FindIn(kListedNamesKey, kNamedRecordNamespace, 0, &type));
    // The list may be missing from the data, and a caller's index past it would read beyond
    // it: both are reported, and the answer stays 0.
    if (list == nullptr) {
        AssertReport("list != nullptr", "the listed names are not in the data");
        return out;
    }
    // With a count of 5, indexes 0 to 2 read entries 2 to 4, while index 3 gives entry 5 and is
    // refused.
    const int32_t entry = index + kListedNameOffset;
    if (index < 0 || entry >= list->count) {
        AssertReport("index + 2 < count", "listed name index past the list");
        return out;
    }
    *out = HashName64(list->entries[entry]);
    return out;
}
