#pragma once

// Records the world entity manager lends out from fixed pools: shared world entries (engine
// query records, keyed by the entity that asked first and reference-counted), group records
// of 30 member slots and bulk records of 256 entries; the release of the per-frame interaction
// requests, whose result sets keep shared entries; and a small list of unique pointers.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/slot_pool.h"
#include "world/world_entity_manager.h"

// A 64-byte node of an entry's list; the sentinel links to itself while the list is empty.
struct SharedEntryListNode {
    SharedEntryListNode* next;
    SharedEntryListNode* previous;
    uint8_t payload[48];
};

struct SharedWorldEntry {
    static constexpr uint32_t kCellCount = 1024;
    static constexpr uint64_t kGrain = 64;
    static constexpr uint32_t kInnerRecordSize = 64;
    static constexpr size_t kArenaBytes = 74091;
    static constexpr uint32_t kBuiltBit = 0x80000000u;

    void** pointerTable;  // 1,024 cells and an end cell
    SlotPool innerPool;
    SharedEntryListNode* sentinel;
    uint64_t grain;
    uint64_t capacity;
    void** tableBegin;
    void** tableEnd;
    uint64_t word;
    uint32_t cellCount;
    uint32_t stateWord;  // bit 31 once built
    uint8_t arena[kArenaBytes];
    uint32_t entryLock;
};

struct GroupRecordSlot {
    uint64_t word;
    HandleAndTransform member;
};

struct GroupRecord {
    static constexpr uint32_t kSlotCount = 30;

    uint64_t words[2];
    GroupRecordSlot* slots;
    uint32_t slotCount;
    GroupRecordSlot storage[kSlotCount];
};

struct BulkEntry {
    uint64_t word;
    uint16_t mode;
};

struct BulkRecord {
    static constexpr uint32_t kEntryCount = 256;
    static constexpr uint16_t kDefaultMode = 3;

    uint64_t word;
    uint16_t mode;
    uint64_t words[2];
    BulkEntry* entries;
    uint32_t entryCount;
    BulkEntry storage[kEntryCount];
};

// An entry of the same make that belongs to no pool: built in the caller's storage (cleared,
// 128-byte aligned, sizeof(SharedWorldEntry) bytes) with its slot pool, index block and head
// record, its busy word cleared last; it serves one query as the query's own world entry.
// EndPrivateEntry gives its head record back before the caller frees the storage.
SharedWorldEntry* BuildPrivateEntry(void* storage);
void EndPrivateEntry(SharedWorldEntry* entry);

struct InteractionResultSet;
struct NavAgentRecord;

namespace WorldEntry {
// Binds the key (`count` words, at most five) to the entry's head record.
void Bind(SharedWorldEntry* entry, const uint64_t* key, int32_t count);
// Whether the entry's head record holds exactly that key.
bool Matches(const SharedWorldEntry* entry, const uint64_t* key, int32_t count);
// The route object works through the entry for the owner: it holds the entry and the owner's
// id (the route takes no reference; the entry's maker keeps it alive while the route is used).
// The owner's navigation agent is named for the engine's route; a route of this make keeps
// nothing of it.
void Attach(InteractionResultSet* route, const EntityHandle& owner, SharedWorldEntry* entry,
            const NavAgentRecord* agent);
}  // namespace WorldEntry

// A holder of one reference to a shared entry.
struct SharedEntryHolder {
    SharedWorldEntry* entry;
    uint64_t key;
};

// A source record of CollectFlagged: a count of pairs of a pointer and an 8-bit flag.
struct FlaggedPointerList {
    struct Entry {
        const void* pointer;
        uint8_t flag;
    };
    static constexpr uint32_t kCapacity = 128;

    uint32_t count;
    Entry entries[kCapacity];
};

// Up to 48 pointers, none twice.
struct UniquePointerList48 {
    static constexpr uint32_t kCapacity = 48;

    uint32_t count;
    const void* pointers[kCapacity];

    // A full list or a pointer already held: nothing.
    static void Add(UniquePointerList48* list, const void* pointer);
    // Empties the list, then adds every pointer of `source` whose flag is set, stopping at 48.
    static void CollectFlagged(UniquePointerList48* list, const FlaggedPointerList* source);
};
