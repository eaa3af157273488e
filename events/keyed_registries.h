#pragma once

// The event service's keyed registries: the object index and the response-table index the
// engine feeds through named callbacks, the operations on the pointer slots, the stamp index
// and the kind index, the response choice from a table, the kind table of the content set,
// the registered items related to a key, and the allowed-scope list.

#include <cstdint>

#include "engine/core/named_callback.h"
#include "engine/data/keyed_slots.h"
#include "events/definition_records.h"
#include "events/pooled_hash_map.h"

struct LockedKeyVector;
struct RegisteredItem;

// Registrations an index took, holds now, held at most, and refused.
struct IndexStatistics {
    int32_t current;
    int32_t peak;
    int32_t rejected;
};

// What the engine passes when it feeds an index: an object added, a key removed, or the
// memory of the objects moved.
struct RegistryFeedCall {
    enum Kind : int32_t { kAdd, kRemove, kRelocate };

    Kind kind;
    void* object;
    const uint64_t* key;
    const void* newBase;
    const void* oldBegin;
    const void* oldEnd;
};

// An object of the object index: its key, a second word, and the engine object it carries.
struct IndexedObject {
    uint64_t key;
    uint64_t second;
    void* third;
};

namespace ObjectIndex {

constexpr uint64_t kCapacity = 640;
constexpr uint64_t kCallbackKey = 0x59d7fb45c3118779;
// The engine's registrations of an object's engine part.
constexpr uint64_t kEngineGroupA = 0x7f5f002d3284b6c3;
constexpr uint64_t kEngineGroupB = 0x9f62f99f95e1caae;
// The event posted when the engine removes an object.
constexpr uint64_t kRemovalEvent = 0x3c1df5b0a8e2d9b4;

// Bytes the index of capacity n takes: occupancy words, buckets, nodes and the fixed part.
constexpr uint64_t MemoryEstimate(uint64_t n = kCapacity) {
    const uint64_t buckets = (n + 15) / 16 * 16;
    return ((n + 63) / 64 + buckets + 4 * n) * 8 + 147;
}

// Builds the index in the current heap and registers its callback, only while region 65
// exists.
void Init();
bool IsReady();
void OnAdd(void* object);
void OnRemove(const uint64_t* key);
void OnRelocate(const void* newBase, const void* oldBegin, const void* oldEnd);
void* Find(uint64_t key);
void Shutdown();
const IndexStatistics& Statistics();
const PooledHashMap* Map();

}  // namespace ObjectIndex

namespace ResponseTableIndex {

constexpr uint64_t kCapacity = 16;
constexpr uint64_t kCallbackKey = 0xf040a54483df2224;

void Init();
bool IsReady();
void OnAdd(void* object);
void OnRemove(const uint64_t* key);
void OnRelocate(const void* newBase, const void* oldBegin, const void* oldEnd);
const ResponseChoiceTable* Find(uint64_t key);
void Shutdown();
const IndexStatistics& Statistics();

// The table a registered item related to the group holds for the key, else the index's.
const ResponseChoiceTable* FindForGroup(uint64_t groupKey, uint64_t tableKey);
const ResponseChoiceTable* FindForGroupLocked(uint64_t groupKey, uint64_t tableKey);
// The best candidate's key of the table for the values; the table key itself when there is
// no table, 0 when no candidate qualifies.
uint64_t* ChooseFromTable(uint64_t* out, uint64_t value, uint64_t groupKey, uint64_t tableKey,
                          LockedKeyVector* values, const ResponseChoiceTable** outTable);
uint64_t* ChooseFromTableLocked(uint64_t* out, uint64_t value, uint64_t groupKey, uint64_t tableKey,
                                LockedKeyVector* values, const ResponseChoiceTable** outTable);

// The size the set-up reports for this unit's allocations.
constexpr int32_t CountCapacity() {
    return 795;
}

}  // namespace ResponseTableIndex

// A group of stamped entries: a count and entries whose second word is a stamp key.
struct StampGroup {
    struct Entry {
        uint64_t first;
        uint64_t key;
    };
    int32_t count;
    const Entry* entries;
};

namespace StampIndex {

// Two stamps within this of each other count as one moment.
constexpr int64_t kRecencyTolerance = int64_t{1} << 31;

// Kind 5 (a level's end) empties the index; always true.
bool OnLevelEvent(int32_t kind);
// Keeps the keys of the most recent and the next distinct stamp of the group (only the
// first with three entries, none with fewer) and removes the rest from the index.
void PruneGroup(void* unused, const StampGroup* group);
void Set(uint64_t key, int64_t stamp);
// True and *out the stamp when the key is present.
bool Get(uint64_t key, int64_t* out);

}  // namespace StampIndex

namespace KindIndex {

const FamilyB::KindRecord* Find(uint64_t key);
// The first record, in bucket order, that refers to the definition: *out its member key and
// *outValue its value; 0 and null when none does.
const FamilyB::KindRecord* FindByDefinition(uint64_t* out, const void* definition, float* outValue);

}  // namespace KindIndex

namespace KindTable {

constexpr uint64_t kTableName = 0xc86f91a3fccb022d;

// The kind table of the content set in use; an empty table when the set has none.
KindTableVector Get();
bool Lists(uint64_t key, bool asMember, bool asGroup);
// Forgets the cached reference (a level or a test starts again).
void ResetCache();

}  // namespace KindTable

namespace RegisteredItems {

// The next item after `previous` (the first for null), in registration order, whose key is
// related to the key; null when none is.
const RegisteredItem* NextRelated(uint64_t key, const RegisteredItem* previous);

}  // namespace RegisteredItems

// The entry of the definition for the key: its own related entry when it has entries, else
// the first a related registered item contributes.
const DefinitionEntry* FindDefinitionEntry(const ResponseDefinition* definition, uint64_t key);

// The lowest set slot, or -1 when none is set.
int32_t FirstSetBit(const OccupancyBits& bits);

namespace AllowedScopes {

bool Load();
bool Contains(const uint64_t* key);
int32_t Count();
uint64_t* Get(uint64_t* out, int32_t index);

}  // namespace AllowedScopes

namespace ContentSet {

constexpr uint64_t kFirstSideKey = 0x340347360ff15989;
constexpr uint64_t kOtherSideKey = 0x5ae79fb60f945824;
constexpr uint64_t kPrimaryPackKey = 0x52d2a521a7023319;
constexpr uint64_t kAlternativePackKey = 0x19a3be5e708696fe;
enum Side : int32_t { kFirstSide = 0, kSecondSide = 1 };

// The alternative content-set key while the content-set flag is set, else the primary one.
void CurrentKey(uint64_t* out);
void CurrentPackKey(uint64_t* out);
void SideKey(uint64_t* out, int32_t side);

}  // namespace ContentSet

// Both callback-fed indexes unregistered and forgotten (their memory is the set-up block's),
// the kind table's reference forgotten.
void ReleaseFedIndexes();
