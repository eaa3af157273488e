#pragma once

// Definition scopes: response definitions are found in the current scope, then in the added
// scopes in list order, then in the fallback scope. Keys are related through the kind table
// (a group and its members); the indexes over the registry (aliases, kinds, the choice cycle)
// are rebuilt together and every definition reference is re-resolved after a change.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/registry_entries.h"
#include "engine/world/world.h"
#include "events/definition_records.h"

struct RegisteredItem;

// The event posted when the searched scopes changed.
constexpr uint64_t kScopesChangedEvent = HashName64("event scopes changed");
// The changed key the definition-reference list is refreshed with: 0 re-resolves all.
constexpr uint64_t kDefinitionRefreshKey = 0;
// The alias records of a scope and the kind their records are filed as.
constexpr uint64_t kAliasGroupKey = 0xf78609832f493607;
constexpr uint64_t kAliasRecordKind = 0x8db39118fd13e222;

namespace ScopeKeys {

// The current scope key: the alternate one while the content-set flag is set.
uint64_t Current();
RegistryEntry FindDefinition(uint64_t key);
RegistryEntry FindInAddedScopes(uint64_t key);
// Adds an allowed key once; any other key is ignored.
void AddScope(uint64_t key);
void RemoveScope(uint64_t key);

}  // namespace ScopeKeys

// The definition for the key when it is filed as a response definition, else null.
const ResponseDefinition* FindResponseDefinition(uint64_t key);
// The key of the sole detail of the definition's wildcard entry, or 0.
uint64_t* FindSingleDetail(uint64_t* out, uint64_t key, const ResponseDefinition** outDefinition,
                           const DefinitionDetail** outDetail);
bool AreKeysRelated(uint64_t a, uint64_t b);

// Fills the definition, entry and detail of the reference from its keys and index.
void BindDefinitionRef(DefinitionRef* ref);
// Finds the detail again after a change of the key (0: any change).
void ResolveDefinitionRef(DefinitionRef* ref, uint64_t changedKey);

// A kind record for a group (cycling through its members) or a member key; null when none.
const FamilyB::KindRecord* ChooseKindRecord(uint64_t key);
// Once the kind index is ready: one draw from the choice generator goes by, then the key's
// kind record is chosen as ChooseKindRecord does. Null (and no draw) before that; b and c are
// not read.
const FamilyB::KindRecord* AdvanceChoice(uint64_t key, uint64_t b, uint64_t c);

namespace KindIndex {
// 0: not found (or not set up), 1: the first class, 2: the second.
int32_t Classify(uint64_t key);
}  // namespace KindIndex

void RebuildIndexes();
void RebuildIndexesLocked(int32_t flag);
void RebuildKindIndex();

namespace RegisteredItems {
// Appends the item (the caller keeps within the 128 records), then refreshes.
void Add(const RegisteredItem& item);
void Remove(const RegisteredItem& item);
}  // namespace RegisteredItems

void RelocateDefinitionPointers(intptr_t delta, const void* begin, const void* end);
void RefreshDefinitionRefs();
void RefreshDefinitionRefsLocked();

namespace PointerSlots {
void* Get(void** out, uint64_t key);
void Set(uint64_t key, void* pointer);
void Clear();
}  // namespace PointerSlots

namespace StampIndex {
void Clear();
}  // namespace StampIndex

void ShiftReferenceStamps(const int64_t* delta);
void ReseedChoiceGenerator();

// The choice cycle table: per group key the member chosen last (-1: choose at random).
struct ChoiceCycleTable {
    static constexpr int32_t kCapacity = 64;
    struct Entry {
        uint64_t groupKey;
        int32_t lastIndex;
    };
    Entry entries[kCapacity];
    uint32_t count;
};
ChoiceCycleTable* GetChoiceCycleTable();
// A level starts again: every group chooses at random next.
void ResetChoiceCycle();

// The definition-reference list: references kept beside the performers', refreshed with them.
struct DefinitionRefList {
    static constexpr int32_t kCapacity = 16;
    struct Entry {
        GameTime stamp;
        DefinitionRef ref;
    };
    Entry entries[kCapacity];
    int32_t count;

    static void ShiftStamps(DefinitionRefList* list, const int64_t* delta);
    static void RelocateEntries(DefinitionRefList* list, intptr_t delta, const void* begin, const void* end);
    static void ResolveEntries(DefinitionRefList* list, uint64_t changedKey);
};
DefinitionRefList* GetDefinitionRefList();

void ResetDefinitionScopesForTests();
