#pragma once

// The kind codes of items and of the item an entity holds, a class code for any entity, and
// the name tables of a few small enumerations and of the 29 character flags: the vocabulary
// that callers switch on.

#include <cstdint>

#include "engine/core/fixed_string.h"
#include "engine/world/entity.h"

class InventoryItem;

// The two item classes items are told apart by, named by item type names (0: none), and the
// flag test of items of neither class: an item ready for use.
extern uint64_t FirstItemClassType;
extern uint64_t SecondItemClassType;
bool ItemClassTestA(const InventoryItem* item);
bool ItemClassTestB(const InventoryItem* item);
bool TestItemFlag(const InventoryItem* item);
// The key of the item's definition.
uint64_t GetItemDefinitionKey(const InventoryItem* item);

// 0 none or unknown, 2 the first class or a flagged item, 4 to 8 by the definition key, 4 also
// for the second class.
int32_t GetItemKind(const InventoryItem* item);
// 1 for an entity that is not an actor, 0 for an actor holding nothing, else its item's kind.
int32_t GetEntityHeldItemKind(const WorldEntity* entity);
int32_t GetItemKindFallback(const InventoryItem* item);

// 12 a gated actor, 8 an actor of the tracked type that may not act, 7 another actor, 6 and
// 13 two kinds of non-actors, 1 null or anything else.
int32_t ClassifyEntity(const WorldEntity* entity);
int32_t ClassifyEntityByHandle(const EntityHandle& handle);

const char* GetModeName(int32_t mode);
const char* GetSideName(int32_t side);
const char* GetStateName(int32_t state);
uint64_t* GetCharacterFlagNameHash(uint64_t* out, int32_t index);
// The index 0..28 whose name hashes to the hash; 0 also when none does.
int32_t FindCharacterFlagIndex(uint64_t hash);
// Appends the name of each set flag among the 29 low bits, lowest first, the separator
// between two.
void AppendCharacterFlagNames(uint32_t flags, FixedString* text);

// The named text list the listed name hashes come from, in the data-record namespace.
constexpr uint64_t kListedNamesKey = 0xb4bee7dd366b603a;
struct NamedTextList {
    const char* const* entries;
    int32_t count;
};
// The hash of entry index + 2 of the list; 0 with a report of the assertion chain when there
// is no list or the index lies past it. Returns out.
uint64_t* GetListedNameHash(uint64_t* out, int32_t index);
