#pragma once

// Keyed values: records of a 64-bit key and a 16-byte typed value, kept in an array sorted
// by key (compared as unsigned numbers, each key once) and searched by binary search. The
// storage belongs to whoever made the vector. LockedKeyVector adds a reader-writer lock for
// values that other jobs read while an event is built or raised.

#include <cstdint>

#include "engine/core/name_hash.h"
#include "engine/sync/sync.h"
#include "engine/world/messages.h"

class WorldEntity;

// The keys under which an event's roles keep their entities' ids, roles 0 to 6. Role 0 is the
// primary entity, role 1 the second party, roles 1 to 3 are filled by the nearby gathering,
// role 4 takes the distinguished character and roles 5 and 6 the members of its group.
constexpr int32_t kEventRoleCount = 7;
constexpr uint64_t kPrimaryRoleKey = 0xfbf1ac4d96ebd022;
constexpr uint64_t kSecondaryRoleKey = 0x5a2d194b8a8ae591;
constexpr uint64_t kThirdRoleKey = 0xa9faa808256bdf62;
// Role 4's key: the re-centred raise of each participant stops at it.
constexpr uint64_t kDistinguishedRoleKey = 0xe2ade553030cf5cb;
extern const uint64_t kEventRoleKeys[kEventRoleCount];

struct KeyedValue {
    uint64_t key;
    TypedValue value;
};
static_assert(sizeof(KeyedValue) == 24);
// The record under the name the frame code and the engine tables use.
using SortedKeyRecord = KeyedValue;

// {position, flag}: the record an insert wrote or overwrote and true; or the end position
// and false.
struct SortedKeyInsertResult {
    KeyedValue* record;
    bool inPlace;
};

struct SortedKeyVector {
    KeyedValue* items = nullptr;
    uint64_t capacity = 0;
    uint64_t count = 0;

    // Overwrites the value under the key, or inserts the record at its sorted place. A full
    // vector goes to HandleFull; the result then is (end, false).
    static SortedKeyInsertResult* InsertOrAssign(SortedKeyVector* vector, SortedKeyInsertResult* out,
                                                 const KeyedValue& record);
    // Inserts a record whose key is absent; a present key leaves the vector as it is and
    // gives (end, false), and so does a full vector after HandleFull.
    static SortedKeyInsertResult* Insert(SortedKeyVector* vector, SortedKeyInsertResult* out,
                                         const KeyedValue& record);
    // out := the record under the key, or the end position (items + count).
    static KeyedValue** Find(SortedKeyVector* vector, KeyedValue** out, const uint64_t* key);
    // Removes the record at the position; a position outside the records changes nothing.
    static void EraseAt(SortedKeyVector* vector, const KeyedValue* position);
    // The routine a full vector's insert ends in: the storage grows (from the current heap)
    // and takes the record. Storage the vector did not get from here is left to its owner.
    static void HandleFull(SortedKeyInsertResult* scratch, SortedKeyVector* vector, uint64_t capacity,
                           const KeyedValue& record);
    // Destroys the records and gives storage HandleFull made back to its heap; the vector is
    // then empty and without storage. Other storage stays its owner's.
    static void Free(SortedKeyVector* vector);

    // The index of the first record whose key is not below the key.
    static uint64_t LowerBound(const SortedKeyVector* vector, uint64_t key);
};

struct LockedKeyVector {
    SortedKeyVector vector;
    RwLock lock;

    // Under the exclusive lock: Insert of {key, a copy of the value}.
    static SortedKeyInsertResult* Insert(LockedKeyVector* vector, SortedKeyInsertResult* out,
                                         const uint64_t* key, const TypedValue* value);
    // Under the exclusive lock: InsertOrAssign of {key, value}.
    static SortedKeyInsertResult* InsertOrAssign(LockedKeyVector* vector, SortedKeyInsertResult* out,
                                                 const uint64_t* key, const TypedValue& value);
    // True when a record with the key was found and erased.
    static bool Remove(LockedKeyVector* vector, const uint64_t* key);
    static uint64_t Size(LockedKeyVector* vector);
    // The capacity word, read under the lock taken shared.
    static uint64_t GetCapacity(LockedKeyVector* vector);
    // True and out = the value when the key is present; false and out = the empty value.
    static bool TryGetValue(LockedKeyVector* vector, const uint64_t* key, TypedValue* out);
    // out := the key's value, or a copy of the default when the key is absent; both the look-up
    // and the copy run under the lock taken shared, so no writer changes the value mid-copy.
    static TypedValue* FindOrDefault(LockedKeyVector* vector, TypedValue* out, uint64_t key,
                                     const TypedValue& fallback);
    // The first min(source count, destination capacity) records of the source replace the
    // destination's; copying a vector onto itself does nothing.
    static void CopyFrom(LockedKeyVector* destination, const LockedKeyVector* source);
    // The entity whose script id the key's value holds; null for an absent key or id 0.
    static WorldEntity* FindEntity(const uint64_t* key, LockedKeyVector* vector);
    // FindEntity with the key of the role (0..6).
    static WorldEntity* GetRoleEntity(int32_t role, LockedKeyVector* vector);
};

// A keyed store that owns what it grows: the storage comes from the current heap on the first
// insert and goes back to its heap with the store. Characters keep one each, which other jobs
// read and write under the vector's lock.
struct KeyedStore : LockedKeyVector {
    KeyedStore() = default;
    ~KeyedStore() { SortedKeyVector::Free(&vector); }
    KeyedStore(const KeyedStore&) = delete;
    KeyedStore& operator=(const KeyedStore&) = delete;

    // Whether the key's value has its first byte set, read under the lock taken shared; false
    // for a missing key and for null.
    static bool IsSet(LockedKeyVector* store, uint64_t key);
};

// A keyed-value list on the stack with room for `Capacity` records, so setting never grows it.
template <int32_t Capacity>
struct KeyedValueList {
    KeyedValueList() { values.vector = SortedKeyVector{storage, Capacity, 0}; }
    void Set(uint64_t key, const TypedValue& value) {
        SortedKeyInsertResult result;
        LockedKeyVector::InsertOrAssign(&values, &result, &key, value);
    }
    KeyedValue storage[Capacity];
    LockedKeyVector values;
};
