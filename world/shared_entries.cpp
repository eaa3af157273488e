/*
 * Hands out reference-counted world entries, group records and bulk records from pools kept by the
 * world entity manager, and retires the interaction requests that hold such entries. A shared
 * entry starts with one reference in AcquireSlotRef, can gain more through AcquireSharedEntry, and
 * returns to its pool when the last is dropped. Its count, key and tag lie in arrays beside the
 * pool, indexed by slot and changed under sharedEntryLock. Private entries are built the same way
 * in the caller's storage but carry no count. WorldEntry keeps a key in an entry's sentinel and
 * compares against it.
 */
#include "world/shared_entries.h"

#include "engine/interaction/interaction_request.h"
#include "engine/interaction/result_set.h"

#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/world/population.h"
#include "knowledge/entries/actor_knowledge.h"

namespace {

constexpr HeapTag kInnerPoolTag{0, 0};
// One pointer more than there are cells: the extra last slot holds the sentinel.
constexpr size_t kPointerTableBytes = (SharedWorldEntry::kCellCount + 1) * sizeof(void*);

// Holds a Mutex for a scope, so a failed check that throws still releases it.
class MutexHold {
public:
    explicit MutexHold(Mutex* mutex, std::source_location loc = std::source_location::current())
        : mutex_(mutex) {
        Mutex::Lock(mutex, mutex, loc);
    }
    ~MutexHold() { Mutex::Unlock(mutex_); }
    // A copy would unlock the same mutex a second time.
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    Mutex* mutex_;
};

// A bump scope over the entry's own arena.
struct ArenaScope {
    uint8_t* begin;
    size_t used;
    size_t size;

    void* Take(size_t bytes, size_t alignment) {
        // Rounds the offset up to the alignment: with 20 bytes used and alignment 16, start is 32,
        // and taking 8 bytes leaves used at 40. Only the offset is aligned, so begin must itself
        // be aligned as strictly. A request that does not fit leaves used unchanged.
        const size_t start = (used + alignment - 1) / alignment * alignment;
        if (start + bytes > size) return nullptr;
        used = start + bytes;
        return begin + start;
    }
};

constexpr size_t kInnerRecordBytes =
    size_t{SharedWorldEntry::kCellCount} * SharedWorldEntry::kInnerRecordSize;
// One occupancy bit per cell. The division rounds down, so the cell count has to be a multiple of
// 64: 128 cells get two words, but 100 would get only one.
constexpr uint32_t kInnerWordCount = SharedWorldEntry::kCellCount / 64;
// The inner pool, its occupancy words and the pointer table all fit the arena, with room to align.
static_assert(kInnerRecordBytes + kInnerWordCount * sizeof(uint64_t) + kPointerTableBytes + 16 <=
              SharedWorldEntry::kArenaBytes);

// The inner pool is set up over the entry's own arena, not over heap memory: building an
// entry then costs no allocation, and closing the arena scope gives the memory back.
void SetUpInnerPool(SlotPool* pool, ArenaScope* arena) {
    // Neither Take is tested for null because the static_assert above proves that the arena has
    // room. Changing a size or adding another Take means updating that sum.
    auto* records = static_cast<uint8_t*>(arena->Take(kInnerRecordBytes, 16));
    auto* words = static_cast<uint64_t*>(arena->Take(kInnerWordCount * sizeof(uint64_t), alignof(uint64_t)));
    std::memset(words, 0, kInnerWordCount * sizeof(uint64_t));
    pool->base = records;
    pool->occupancy = {words, SharedWorldEntry::kCellCount, kInnerWordCount};
    pool->capacity = SharedWorldEntry::kCellCount;
    pool->inUse = 0;
    pool->stride = SharedWorldEntry::kInnerRecordSize;
    pool->tag = kInnerPoolTag;
    pool->alignment = 16;
}

// The list sentinel comes from the engine's general heap, whatever heap scope the caller has.
SharedEntryListNode* MakeSentinel() {
    // Linked to itself, the sentinel forms an empty circular list. A failed allocation gives null,
    // which the code that later reads or frees the sentinel checks for.
    auto* sentinel =
        static_cast<SharedEntryListNode*>(GetDefaultAllocator()->Alloc(sizeof(SharedEntryListNode), 16));
    if (sentinel == nullptr) return nullptr;
    std::memset(sentinel, 0, sizeof(SharedEntryListNode));
    sentinel->next = sentinel;
    sentinel->previous = sentinel;
    return sentinel;
}

// Overwrites the sentinel pointer without freeing an earlier one, so an entry must have been
// released or ended before it is built again in the same memory.
void BuildEntry(SharedWorldEntry* entry) {
    entry->pointerTable = nullptr;
    SlotPool::Construct(&entry->innerPool);
    entry->cellCount = 0;
    ArenaScope arena{entry->arena, 0, SharedWorldEntry::kArenaBytes};
    entry->stateWord &= ~SharedWorldEntry::kBuiltBit;
    SetUpInnerPool(&entry->innerPool, &arena);
    entry->pointerTable = static_cast<void**>(arena.Take(kPointerTableBytes, alignof(void*)));
    entry->grain = SharedWorldEntry::kGrain;
    entry->capacity = SharedWorldEntry::kCellCount;
    entry->tableBegin = entry->pointerTable;
    // One past the last cell, which is also the address of the sentinel's slot, so a walk from
    // tableBegin to tableEnd does not reach the sentinel.
    entry->tableEnd = entry->pointerTable + SharedWorldEntry::kCellCount;
    entry->word = 0;
    // The built bit was cleared above, so this mask leaves the whole word at zero whatever the
    // memory held before. The bit is set again only once the tables are in place.
    entry->stateWord &= SharedWorldEntry::kBuiltBit;
    entry->sentinel = MakeSentinel();
    entry->cellCount = SharedWorldEntry::kCellCount;
    entry->pointerTable[SharedWorldEntry::kCellCount] = entry->sentinel;
    // Clears just the cells; the sentinel stored in the slot after them stays.
    std::memset(entry->pointerTable, 0, SharedWorldEntry::kCellCount * sizeof(void*));
    // Released by forgetting it: its memory is the arena's, which the entry keeps.
    SlotPool::Construct(&entry->innerPool);
    entry->stateWord |= SharedWorldEntry::kBuiltBit;
    entry->entryLock = 0;
}

// True when `entry` is one of the pool's records; its index is then safe to use.
bool IsPoolRecord(const SlotPool* pool, const SharedWorldEntry* entry) {
    const auto* p = reinterpret_cast<const uint8_t*>(entry);
    if (pool->base == nullptr || pool->stride == 0 || p < pool->base) return false;
    const auto offset = static_cast<uint64_t>(p - pool->base);
    // With a stride of 64 and a capacity of 48, offsets 0, 64 and so on up to 3008 pass, while 100
    // falls inside a record and 3072 lies past the end.
    return offset < pool->capacity * pool->stride && offset % pool->stride == 0;
}

// The caller holds sharedEntryLock. The sentinel goes back with the record so that a
// record handed out again does not leak the one it had.
void DropReference(WorldEntityManager* m, SharedWorldEntry* entry, std::source_location loc) {
    // A world reset destroys the pool and every record with it; a character still holding
    // an entry from before then has nothing left to give back.
    if (m->sharedEntryPool.base == nullptr) return;
    Check(IsPoolRecord(&m->sharedEntryPool, entry), "IsPoolRecord(entry)",
          "a released shared world entry is not a record of the pool", loc);
    const uint32_t index = SlotPool::IndexOf(&m->sharedEntryPool, entry);
    Check(m->sharedEntryCounts[index] != 0, "sharedEntryCounts[index] != 0",
          "a shared world entry was released more often than it was acquired", loc);
    // A count of 2 drops to 1 and returns here; a count of 1 drops to 0 and goes on to give the
    // record back.
    if (--m->sharedEntryCounts[index] != 0) return;
    if (entry->sentinel != nullptr)
        GetDefaultAllocator()->Free(entry->sentinel, sizeof(SharedEntryListNode), 16);
    // Cleared before the slot is freed, since the record may be handed out again once the pool has
    // it.
    entry->sentinel = nullptr;
    SlotPool::Free(&m->sharedEntryPool, entry);
    m->sharedEntryKeys[index].Clear();
}

// For callers already holding sharedEntryLock. The holder is emptied even when the pool is gone,
// so releasing it twice drops only one reference.
void ReleaseHolderLocked(WorldEntityManager* m, SharedEntryHolder* holder, std::source_location loc) {
    if (holder->entry != nullptr) DropReference(m, holder->entry, loc);
    holder->entry = nullptr;
    holder->key = 0;
}

template <typename Record>
Record* TakeRecord(SlotPool* pool, Mutex* lock) {
    // The lock covers only the allocation. The acquire functions fill in the record after it is
    // released, when the slot already belongs to the caller alone.
    MutexHold hold(lock);
    if (pool->stride < sizeof(Record)) return nullptr;
    return static_cast<Record*>(SlotPool::Alloc(pool));
}

}  // namespace

SharedWorldEntry* WorldEntityManager::AcquireSlotRef(WorldEntityManager* m, const EntityHandle& owner,
                                                     uint8_t tag, std::source_location loc) {
    Check(m != nullptr, "m != nullptr", "a shared world entry was asked for without a world entity manager",
          loc);
    MutexHold hold(&m->sharedEntryLock, loc);
    Check(m->sharedEntryPool.stride >= sizeof(SharedWorldEntry), "stride >= sizeof(SharedWorldEntry)",
          "the shared-entry pool's records are too small", loc);
    auto* entry = static_cast<SharedWorldEntry*>(SlotPool::Alloc(&m->sharedEntryPool));
    if (entry == nullptr) {
        AssertFail("entry != nullptr", "all 48 shared world entries are held", loc);
    }
    const uint32_t index = SlotPool::IndexOf(&m->sharedEntryPool, entry);
    // The caller owns this first reference and must give it back through one of the release
    // functions.
    m->sharedEntryCounts[index] = 1;
    m->sharedEntryKeys[index] = owner;
    m->sharedEntryTags[index] = tag;
    // Built while the lock is still held, after the count, key and tag are set.
    BuildEntry(entry);
    return entry;
}

void WorldEntityManager::AcquireSharedEntry(WorldEntityManager* m, SharedWorldEntry* entry,
                                            const EntityHandle& /*owner*/) {
    MutexHold hold(&m->sharedEntryLock);
    Check(IsPoolRecord(&m->sharedEntryPool, entry), "IsPoolRecord(entry)",
          "a reference was added to a shared world entry that is not a record of the pool");
    const uint32_t index = SlotPool::IndexOf(&m->sharedEntryPool, entry);
    // A zero count means the slot is free or already given back, so a reference can only be added
    // by someone while another is still held.
    Check(m->sharedEntryCounts[index] != 0, "sharedEntryCounts[index] != 0",
          "a reference was added to a shared world entry that is not held");
    // The count is 16 bits wide; one more reference than that is a caller error.
    Check(m->sharedEntryCounts[index] != UINT16_MAX, "sharedEntryCounts[index] != UINT16_MAX",
          "too many references to one shared world entry");
    ++m->sharedEntryCounts[index];
}

void WorldEntityManager::ReleaseSharedEntry(WorldEntityManager* m, SharedWorldEntry* entry) {
    // Null is accepted and returns before the lock is taken.
    if (entry == nullptr) return;
    MutexHold hold(&m->sharedEntryLock);
    DropReference(m, entry, std::source_location::current());
}

void WorldEntityManager::ReleaseSharedEntryHolder(WorldEntityManager* m, SharedEntryHolder* holder) {
    MutexHold hold(&m->sharedEntryLock);
    ReleaseHolderLocked(m, holder, std::source_location::current());
}

GroupRecord* WorldEntityManager::AcquireGroupRecord(WorldEntityManager* m) {
    auto* record = TakeRecord<GroupRecord>(&m->groupRecordPool, &m->groupRecordLock);
    if (record == nullptr) return nullptr;
    record->words[0] = record->words[1] = 0;
    // Points into the record itself, so a bytewise copy would still refer to the original's slots.
    record->slots = record->storage;
    record->slotCount = GroupRecord::kSlotCount;
    for (GroupRecordSlot& slot : record->storage) {
        slot.word = 0;
        HandleAndTransform::Init(&slot.member);
    }
    return record;
}

// Group and bulk records have no reference count: one release frees the slot at once, so each
// acquire needs exactly one.
void WorldEntityManager::ReleaseGroupRecord(WorldEntityManager* m, GroupRecord* record) {
    MutexHold hold(&m->groupRecordLock);
    SlotPool::Free(&m->groupRecordPool, record);
}

BulkRecord* WorldEntityManager::AcquireBulkRecord(WorldEntityManager* m) {
    auto* record = TakeRecord<BulkRecord>(&m->bulkRecordPool, &m->bulkRecordLock);
    if (record == nullptr) return nullptr;
    record->word = 0;
    record->mode = BulkRecord::kDefaultMode;
    record->words[0] = record->words[1] = 0;
    // As in a group record, this points at the record's own storage and does not survive a
    // bytewise copy.
    record->entries = record->storage;
    record->entryCount = BulkRecord::kEntryCount;
    for (BulkEntry& entry : record->storage) entry = {0, BulkRecord::kDefaultMode};
    return record;
}

void WorldEntityManager::ReleaseBulkRecord(WorldEntityManager* m, BulkRecord* record) {
    MutexHold hold(&m->bulkRecordLock);
    SlotPool::Free(&m->bulkRecordPool, record);
}

namespace {

// A result set holds its shared entry as a holder does.
void ReleaseResultSet(WorldEntityManager* m, InteractionResultSet* set) {
    // The temporary holder takes over the set's reference, and clearing the set afterwards keeps
    // the same reference from being dropped again.
    SharedEntryHolder holder{static_cast<SharedWorldEntry*>(set->entry), set->key};
    WorldEntityManager::ReleaseSharedEntryHolder(m, &holder);
    set->entry = nullptr;
    set->key = 0;
}

}  // namespace

// Waits for the request batch job before touching the list. It takes sharedEntryLock separately
// for each result set, so the lock is not held across the calls into characters and population.
void WorldEntityManager::ReleaseInteractionRequests(WorldEntityManager* m) {
    if (m->jobCounters[WorldJob::RequestBatch] != nullptr) {
        WaitAndReleaseCounter(&m->jobCounters[WorldJob::RequestBatch]);
    }
    const int32_t count = m->interactionRequests.count;
    for (int32_t i = 0; i < count && i < InteractionRequestList::kCapacity; ++i) {
        InteractionRequest* request = m->interactionRequests.records[i];
        if (request == nullptr) continue;
        // The slot is emptied first, so the list no longer points at a request that is about to be
        // destroyed.
        m->interactionRequests.records[i] = nullptr;
        // The requester may no longer resolve to a character. Its result sets are still released
        // and the request destroyed, but nothing is notified or resubmitted.
        Character* character = CastToCharacter(request->requester.Resolve());
        KnowledgeEntryBase* primary = character != nullptr ? PrimaryKnowledgeRecordOf(character) : nullptr;
        ReleaseResultSet(m, &request->results[0]);
        // Comes after the first result set is released and before the other two.
        if (primary != nullptr) primary->OnSubjectReleased();
        ReleaseResultSet(m, &request->results[1]);
        ReleaseResultSet(m, &request->results[2]);
        // By now all three result sets are empty, so the resubmitted request carries no entry
        // references.
        if (character != nullptr && !EntityOf(character)->IsOutOfAction())
            Population::ResubmitInteractionRequest(request);
        // The resubmission copies what the engine keeps; the request and its work block end here.
        InteractionRequest::Destroy(request);
    }
    m->interactionRequests.count = 0;
    Population::EndInteractionRound();
}

// This wait and the sampler's return at once when their counter slot is null.
void WorldEntityManager::WaitInteractionJob(WorldEntityManager* m) {
    if (m->jobCounters[WorldJob::Interaction] != nullptr)
        WaitAndReleaseCounter(&m->jobCounters[WorldJob::Interaction]);
}

void WorldEntityManager::WaitSamplerJob(WorldEntityManager* m) {
    if (m->jobCounters[WorldJob::PointSampler] != nullptr) {
        WaitAndReleaseCounter(&m->jobCounters[WorldJob::PointSampler]);
    }
}

uint64_t* WorldEntityManager::GetListedRecord(const WorldEntityManager* m, uint64_t* out, int32_t index,
                                              std::source_location loc) {
    // The index must pass both the current count and the array's capacity, so a count larger than
    // the array cannot lead to a read past its end.
    const bool inRange =
        index >= 0 && index < m->recordListCount && index < static_cast<int32_t>(kRecordListCapacity);
    if (!inRange) AssertFail("index < recordListCount", "listed record index out of range", loc);
    *out = m->recordList[index];
    return out;
}

// A full list drops the pointer without any report, and a pointer already present is not added
// again. Null is treated like any other value.
void UniquePointerList48::Add(UniquePointerList48* list, const void* pointer) {
    if (list->count >= kCapacity) return;
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->pointers[i] == pointer) return;
    }
    list->pointers[list->count++] = pointer;
}

// Replaces the list's former contents. Flagged entries A, B, A give A, B with a count of 2, in
// source order; the source count is capped at its capacity before any entry is read.
void UniquePointerList48::CollectFlagged(UniquePointerList48* list, const FlaggedPointerList* source) {
    list->count = 0;
    const uint32_t count =
        source->count < FlaggedPointerList::kCapacity ? source->count : FlaggedPointerList::kCapacity;
    for (uint32_t i = 0; i < count && list->count < kCapacity; ++i) {
        if (source->entries[i].flag != 0) Add(list, source->entries[i].pointer);
    }
}

// The storage must be large enough and aligned for a SharedWorldEntry, and it stays the caller's.
// Such an entry is no pool record, so it must end through EndPrivateEntry, not the shared release
// functions.
SharedWorldEntry* BuildPrivateEntry(void* storage) {
    if (storage == nullptr) return nullptr;
    auto* entry = static_cast<SharedWorldEntry*>(storage);
    BuildEntry(entry);
    return entry;
}

void EndPrivateEntry(SharedWorldEntry* entry) {
    if (entry == nullptr || entry->sentinel == nullptr) return;
    GetDefaultAllocator()->Free(entry->sentinel, sizeof(SharedEntryListNode), 16);
    // Makes a second call do nothing. The storage itself is not freed.
    entry->sentinel = nullptr;
}

namespace WorldEntry {

namespace {

// One payload word is set aside for the count.
constexpr int32_t kMostKeyWords = sizeof(SharedEntryListNode::payload) / sizeof(uint64_t) - 1;

}  // namespace

// The head record's payload holds the key's word count, then its words.
void Bind(SharedWorldEntry* entry, const uint64_t* key, int32_t count) {
    if (entry == nullptr || entry->sentinel == nullptr) return;
    const int32_t words = count < 0 ? 0 : count > kMostKeyWords ? kMostKeyWords : count;
    // The remaining words are zeroed, so a two-word key a, b is stored as 2, a, b, then zeros, and
    // nothing of a longer earlier key remains.
    uint64_t payload[kMostKeyWords + 1] = {static_cast<uint64_t>(words)};
    if (words > 0) std::memcpy(&payload[1], key, static_cast<size_t>(words) * sizeof(uint64_t));
    std::memcpy(entry->sentinel->payload, payload, sizeof(payload));
}

// A fresh sentinel is all zeros and therefore matches the empty key. Counts that are negative or
// above the limit are refused here, whereas Bind clamps them.
bool Matches(const SharedWorldEntry* entry, const uint64_t* key, int32_t count) {
    if (entry == nullptr || entry->sentinel == nullptr || count < 0 || count > kMostKeyWords) return false;
    uint64_t payload[kMostKeyWords + 1];
    std::memcpy(payload, entry->sentinel->payload, sizeof(payload));
    if (payload[0] != static_cast<uint64_t>(count)) return false;
    return count == 0 || std::memcmp(&payload[1], key, static_cast<size_t>(count) * sizeof(uint64_t)) == 0;
}

// Adds no reference, while ReleaseResultSet drops one, so the caller passes its own reference to
// the route. An entry already in the route is overwritten, not released, so the route should be
// empty beforehand.
void Attach(InteractionResultSet* route, const EntityHandle& owner, SharedWorldEntry* entry,
            const NavAgentRecord* /*agent*/) {
    if (route == nullptr) return;
    route->entry = entry;
    const WorldEntity* entity = owner.Resolve();
    // Going through 32 unsigned bits prevents sign extension: an id of -1 becomes 4294967295. An
    // owner that does not resolve gives key 0.
    route->key = entity != nullptr ? static_cast<uint64_t>(static_cast<uint32_t>(entity->id)) : 0;
}

}  // namespace WorldEntry
