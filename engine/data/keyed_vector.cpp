/*
 * Keeps records sorted by key in a plain array and layers a reader-writer lock over it. Lookups
 * and inserts start from LowerBound, whose index is either the key's record or the place where it
 * belongs. An insert with room shifts the tail up, and one without room goes to HandleFull, which
 * moves the records to a larger block and notes that block in a process-wide list. That list is
 * what later tells storage made here from storage that belongs to someone else.
 */
#include "engine/data/keyed_vector.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "engine/memory/memory.h"
#include "engine/world/world.h"

// The index is the role number, so the order of the entries matters: GetRoleEntity passes the
// address of an entry as the key to look up.
const uint64_t kEventRoleKeys[kEventRoleCount] = {
    kPrimaryRoleKey,          kSecondaryRoleKey,     kThirdRoleKey,
    HashName64("EventRole3"), kDistinguishedRoleKey, HashName64("EventRole5"),
    HashName64("EventRole6"),
};

namespace {

constexpr uint64_t kFirstCapacity = 8;

// Storage HandleFull made, with the heap it came from: only these blocks are ever freed
// here, so a vector over inline or borrowed storage can grow without losing its owner's.
struct GrownBlock {
    KeyedValue* items;
    Allocator* heap;
    // The capacity in records at allocation, from which FreeBlock works out the same byte size to
    // hand back to the heap.
    uint64_t capacity;
};

struct GrownBlocks {
    std::mutex mutex;
    std::vector<GrownBlock> blocks;
};

GrownBlocks& Grown() {
    // Built on first use and never deleted, so a vector freed during static destruction can still
    // look up its block.
    static GrownBlocks* grown = new GrownBlocks;
    return *grown;
}

void Remember(const GrownBlock& block) {
    GrownBlocks& grown = Grown();
    std::lock_guard hold(grown.mutex);
    grown.blocks.push_back(block);
}

// Forgets the block and says whether HandleFull made it.
bool Forget(const KeyedValue* items, GrownBlock* out) {
    GrownBlocks& grown = Grown();
    std::lock_guard hold(grown.mutex);
    for (auto it = grown.blocks.begin(); it != grown.blocks.end(); ++it) {
        if (it->items != items) continue;
        *out = *it;
        grown.blocks.erase(it);
        return true;
    }
    return false;
}

void FreeBlock(const GrownBlock& block) {
    block.heap->Free(block.items, block.capacity * sizeof(KeyedValue), alignof(KeyedValue));
}

// Opens a hole at `at` (below count) by moving the tail up one place, last record first.
// The slot past the tail may hold raw storage, so the first move constructs there.
void MoveUpFrom(SortedKeyVector* vector, uint64_t at) {
    // Needs at least one record and one spare slot. With keys 10, 20, 30 and `at` 1, 30 is
    // constructed in slot 3, then 20 moves to slot 2, and slot 1 is left moved-from for Place to
    // overwrite. Going from the front instead would overwrite records not yet moved.
    KeyedValue* items = vector->items;
    new (&items[vector->count])
        KeyedValue{items[vector->count - 1].key, std::move(items[vector->count - 1].value)};
    for (uint64_t i = vector->count - 1; i > at; --i) {
        items[i].key = items[i - 1].key;
        items[i].value = std::move(items[i - 1].value);
    }
}

void Place(SortedKeyVector* vector, uint64_t at, const KeyedValue& record) {
    // Appending has no tail to move. This case also takes the empty vector, for which MoveUpFrom
    // would read the slot before the first.
    if (at == vector->count) {
        new (&vector->items[at]) KeyedValue{record.key, record.value};
    } else {
        MoveUpFrom(vector, at);
        // The hole still contains a constructed, moved-from object, so it is assigned to, not
        // constructed again.
        vector->items[at].key = record.key;
        vector->items[at].value = record.value;
    }
    vector->count++;
}

SortedKeyInsertResult* End(SortedKeyVector* vector, SortedKeyInsertResult* out) {
    *out = {vector->items + vector->count, false};
    return out;
}

bool IsPresent(const SortedKeyVector* vector, uint64_t at, uint64_t key) {
    // LowerBound returns count when every key is smaller, so the bound has to be tested before the
    // slot is read.
    return at < vector->count && vector->items[at].key == key;
}

// Puts a record whose key is absent at its place `at` while there is room; a full vector goes
// to HandleFull and the result is (end, false).
SortedKeyInsertResult* PlaceAbsent(SortedKeyVector* vector, SortedKeyInsertResult* out, uint64_t at,
                                   const KeyedValue& record) {
    if (vector->count < vector->capacity) {
        Place(vector, at, record);
        *out = {&vector->items[at], true};
        return out;
    }
    // HandleFull's own result is dropped: even when the record was stored, the caller gets the end
    // position and false. End runs afterwards because growth changes both items and count.
    SortedKeyInsertResult scratch;
    SortedKeyVector::HandleFull(&scratch, vector, vector->capacity, record);
    return End(vector, out);
}

}  // namespace

uint64_t SortedKeyVector::LowerBound(const SortedKeyVector* vector, uint64_t key) {
    // The count is read as a signed 32-bit number, as every caller's vector is far smaller.
    uint64_t lo = 0;
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(vector->count));
    // Keys before lo are below the key, and keys from lo + n onwards are not. For 10, 20, 30, 40
    // and key 25, mid 2 holds 30 and n becomes 2; mid 1 holds 20, so lo becomes 2 and n 0. The
    // result is index 2, where 25 would go.
    while (n > 0) {
        const int32_t half = static_cast<int32_t>(static_cast<uint32_t>(n) >> 1);
        const uint64_t mid = lo + static_cast<uint64_t>(half);
        if (vector->items[mid].key < key) {
            lo = mid + 1;
            n = n - half - 1;
        } else {
            n = half;
        }
    }
    return lo;
}

SortedKeyInsertResult* SortedKeyVector::InsertOrAssign(SortedKeyVector* vector, SortedKeyInsertResult* out,
                                                       const KeyedValue& record) {
    const uint64_t at = LowerBound(vector, record.key);
    if (IsPresent(vector, at, record.key)) {
        // Overwriting needs no free slot, so a full vector still takes a new value for a key it
        // has, without growing.
        vector->items[at].value = record.value;
        *out = {&vector->items[at], true};
        return out;
    }
    return PlaceAbsent(vector, out, at, record);
}

SortedKeyInsertResult* SortedKeyVector::Insert(SortedKeyVector* vector, SortedKeyInsertResult* out,
                                               const KeyedValue& record) {
    const uint64_t at = LowerBound(vector, record.key);
    if (IsPresent(vector, at, record.key)) return End(vector, out);
    return PlaceAbsent(vector, out, at, record);
}

KeyedValue** SortedKeyVector::Find(SortedKeyVector* vector, KeyedValue** out, const uint64_t* key) {
    const uint64_t at = LowerBound(vector, *key);
    *out = IsPresent(vector, at, *key) ? &vector->items[at] : vector->items + vector->count;
    return out;
}

void SortedKeyVector::EraseAt(SortedKeyVector* vector, const KeyedValue* position) {
    const ptrdiff_t index = position - vector->items;
    // The end position that Find gives for a missing key is turned away here, as its index equals
    // count.
    if (index < 0 || static_cast<uint64_t>(index) >= vector->count) return;
    KeyedValue* items = vector->items;
    // Moves the tail down from the front, so each record lands in a slot already vacated. Erasing
    // index 1 of 10, 20, 30 moves 30 to slot 1 and leaves slot 2 to be emptied.
    for (uint64_t i = static_cast<uint64_t>(index) + 1; i < vector->count; ++i) {
        items[i - 1].key = items[i].key;
        items[i - 1].value = std::move(items[i].value);
    }
    // The last slot keeps an empty value, which needs no release.
    items[vector->count - 1].value.Reset();
    vector->count--;
}

void SortedKeyVector::HandleFull(SortedKeyInsertResult* scratch, SortedKeyVector* vector, uint64_t capacity,
                                 const KeyedValue& record) {
    *scratch = {nullptr, false};
    // A vector without storage starts at 8 records, and later growth doubles: 8, 16, 32.
    const uint64_t grownCapacity = capacity > 0 ? capacity * 2 : kFirstCapacity;
    // The heap is remembered with the block, because the current heap may be a different one when
    // the block is freed.
    Allocator* heap = HeapScope::Current();
    auto* items =
        static_cast<KeyedValue*>(heap->Alloc(grownCapacity * sizeof(KeyedValue), alignof(KeyedValue)));
    // Out of memory: the record is dropped and the vector stays as it was.
    if (items == nullptr) return;
    // The place is found while the old array is intact; the search reads the vector's items, which
    // are replaced below.
    const uint64_t at = LowerBound(vector, record.key);
    const uint64_t count = vector->count;
    for (uint64_t i = 0; i < count; ++i) {
        // Leaves a gap for the new record while moving. With two records and `at` 1, index 0 stays
        // at 0 and index 1 goes to 2, so slot 1 is free.
        const uint64_t to = i < at ? i : i + 1;
        new (&items[to]) KeyedValue{vector->items[i].key, std::move(vector->items[i].value)};
    }
    new (&items[at]) KeyedValue{record.key, record.value};
    // The old records are moved-from and empty; storage of another owner keeps its objects.
    GrownBlock old;
    // The entry leaves the list before the block is freed, so an address the heap hands out again
    // cannot match a stale entry.
    if (Forget(vector->items, &old)) {
        for (uint64_t i = 0; i < count; ++i) old.items[i].~KeyedValue();
        FreeBlock(old);
    }
    vector->items = items;
    vector->capacity = grownCapacity;
    vector->count = count + 1;
    Remember({items, heap, grownCapacity});
    *scratch = {&items[at], true};
}

void SortedKeyVector::Free(SortedKeyVector* vector) {
    // Values are released whoever owns the storage; only the array itself is treated differently
    // below.
    for (uint64_t i = 0; i < vector->count; ++i) vector->items[i].value.Reset();
    GrownBlock block;
    if (vector->items != nullptr && Forget(vector->items, &block)) {
        for (uint64_t i = 0; i < vector->count; ++i) vector->items[i].~KeyedValue();
        FreeBlock(block);
        // With no items and zero capacity, a second Free finds nothing to give back, and the next
        // insert grows afresh from 8. Borrowed storage skips this and keeps its pointer and
        // capacity for reuse.
        vector->items = nullptr;
        vector->capacity = 0;
    }
    vector->count = 0;
}

SortedKeyInsertResult* LockedKeyVector::Insert(LockedKeyVector* vector, SortedKeyInsertResult* out,
                                               const uint64_t* key, const TypedValue* value) {
    // The record is built before the lock is taken, so copying the caller's value does not
    // lengthen the exclusive hold.
    const KeyedValue record{*key, *value};
    vector->lock.LockExclusive();
    SortedKeyVector::Insert(&vector->vector, out, record);
    vector->lock.UnlockExclusive();
    return out;
}

SortedKeyInsertResult* LockedKeyVector::InsertOrAssign(LockedKeyVector* vector, SortedKeyInsertResult* out,
                                                       const uint64_t* key, const TypedValue& value) {
    const KeyedValue record{*key, value};
    vector->lock.LockExclusive();
    SortedKeyVector::InsertOrAssign(&vector->vector, out, record);
    vector->lock.UnlockExclusive();
    return out;
}

bool LockedKeyVector::Remove(LockedKeyVector* vector, const uint64_t* key) {
    vector->lock.LockExclusive();
    KeyedValue* found = nullptr;
    // Search and erase share one exclusive hold; otherwise another writer could shift the records
    // and leave `found` pointing at a different key.
    SortedKeyVector::Find(&vector->vector, &found, key);
    const bool present = found != vector->vector.items + vector->vector.count;
    if (present) SortedKeyVector::EraseAt(&vector->vector, found);
    vector->lock.UnlockExclusive();
    return present;
}

uint64_t LockedKeyVector::Size(LockedKeyVector* vector) {
    vector->lock.LockShared();
    const uint64_t count = vector->vector.count;
    vector->lock.UnlockShared();
    return count;
}

bool LockedKeyVector::TryGetValue(LockedKeyVector* vector, const uint64_t* key, TypedValue* out) {
    vector->lock.LockShared();
    const uint64_t at = SortedKeyVector::LowerBound(&vector->vector, *key);
    const bool present = IsPresent(&vector->vector, at, *key);
    if (present) {
        *out = vector->vector.items[at].value;
    } else {
        // A miss clears `out`, so a value the caller had there before cannot be taken for a
        // result.
        out->Reset();
    }
    vector->lock.UnlockShared();
    return present;
}

TypedValue* LockedKeyVector::FindOrDefault(LockedKeyVector* vector, TypedValue* out, uint64_t key,
                                           const TypedValue& fallback) {
    vector->lock.LockShared();
    KeyedValue* found = nullptr;
    SortedKeyVector::Find(&vector->vector, &found, &key);
    const bool present = found != vector->vector.items + vector->vector.count;
    *out = present ? found->value : fallback;
    vector->lock.UnlockShared();
    return out;
}

void LockedKeyVector::CopyFrom(LockedKeyVector* destination, const LockedKeyVector* source) {
    if (destination == source) return;
    destination->lock.LockExclusive();
    SortedKeyVector& to = destination->vector;
    // The destination does not grow. With 10 source records and room for 8, the 8 lowest keys are
    // copied, and as a prefix of a sorted array they stay sorted.
    const uint64_t n = std::min(source->vector.count, to.capacity);
    // Each copy goes through the value's own copy, so an owned record is cloned, never shared.
    for (uint64_t i = 0; i < n; ++i) {
        const KeyedValue& from = source->vector.items[i];
        // Slots below the old count hold live values and are assigned to; later ones may be raw
        // storage, so the record is constructed there.
        if (i < to.count) {
            to.items[i].key = from.key;
            to.items[i].value = from.value;
        } else {
            new (&to.items[i]) KeyedValue{from.key, from.value};
        }
    }
    // Empties the values the shorter copy left behind: with 5 old records and n of 2, slots 2 to 4
    // are reset before the count drops.
    for (uint64_t i = n; i < to.count; ++i) to.items[i].value.Reset();
    to.count = n;
    destination->lock.UnlockExclusive();
}

uint64_t LockedKeyVector::GetCapacity(LockedKeyVector* vector) {
    vector->lock.LockShared();
    const uint64_t capacity = vector->vector.capacity;
    vector->lock.UnlockShared();
    return capacity;
}

WorldEntity* LockedKeyVector::FindEntity(const uint64_t* key, LockedKeyVector* vector) {
    TypedValue value;
    vector->lock.LockShared();
    const uint64_t at = SortedKeyVector::LowerBound(&vector->vector, *key);
    const bool present = IsPresent(&vector->vector, at, *key);
    // The value is copied out under the lock, so the conversion and the world lookup run after the
    // release and hold up no writer.
    if (present) value = vector->vector.items[at].value;
    vector->lock.UnlockShared();
    if (!present) return nullptr;
    uint64_t id = 0;
    EventArg::GetInt(value, &id, 0);
    return id != 0 ? World::FindEntityById(id) : nullptr;
}

WorldEntity* LockedKeyVector::GetRoleEntity(int32_t role, LockedKeyVector* vector) {
    // Rejects any role that would index outside the key table.
    if (role < 0 || role >= kEventRoleCount) return nullptr;
    return FindEntity(&kEventRoleKeys[role], vector);
}

bool KeyedStore::IsSet(LockedKeyVector* store, uint64_t key) {
    if (store == nullptr) return false;
    TypedValue value;
    // The payload is looked at only after a hit.
    return LockedKeyVector::TryGetValue(store, &key, &value) && value.payload[0] != 0;
}
