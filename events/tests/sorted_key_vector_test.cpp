/*
 * Exercises a key-sorted array of records and the locked wrapper around it. The array starts on
 * storage its owner supplies, keeps its keys in ascending unsigned order and moves to storage of
 * its own when an insert finds it full. A look-up that misses gives the position one past the last
 * record, which callers compare with items plus count. The wrapper works on the same array and
 * adds copies, removal and the resolving of stored script ids to entities. Each vector is freed at
 * the end, so that grown blocks and owned values are given back.
 */
#include "events/sorted_key_vector.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/world/world.h"
#include "events/event_context.h"

namespace {

// Copies the keys in stored order up to count, not capacity, so one comparison checks the order
// and the number of records together.
std::vector<uint64_t> Keys(const SortedKeyVector& vector) {
    std::vector<uint64_t> keys;
    for (uint64_t i = 0; i < vector.count; ++i) keys.push_back(vector.items[i].key);
    return keys;
}

// Inline storage of a given capacity, as a context or a record owns it.
template <int N>
struct Inline {
    KeyedValue records[N] = {};
    SortedKeyVector vector{records, N, 0};
    // Runs while records still exists, since members are destroyed after this body. The growth
    // test has already freed its vector by hand, so Free must also accept null items with a count
    // of 0.
    ~Inline() { SortedKeyVector::Free(&vector); }
};

SortedKeyInsertResult Insert(SortedKeyVector* vector, uint64_t key, int32_t value) {
    SortedKeyInsertResult result{};
    SortedKeyVector::Insert(vector, &result, {key, TypedValue::MakeInt(value)});
    return result;
}

// A record a value can own, counting its live copies.
class Counted final : public OwnedRecord {
public:
    // One count for the whole process; it returns to 0 only when each copy made has been released.
    static inline int live = 0;
    Counted() { ++live; }
    ~Counted() override { --live; }
    OwnedRecord* Clone() const override { return new Counted; }
    // Suits only objects made with new, as Clone makes them. A Counted declared as a local is
    // ended by its scope and must not be released.
    void Release() override { delete this; }
};

TEST(SortedKeyVector, InsertKeepsUnsignedOrderAndRefusesPresentKeys) {
    Inline<4> v;
    struct Case {
        uint64_t key;
        bool inserted;
        std::vector<uint64_t> after;
    };
    // The cases build on each other: each runs on the vector the one before left.
    const Case cases[] = {
        {5, true, {5}},
        {1, true, {1, 5}},
        {3, true, {1, 3, 5}},
        {3, false, {1, 3, 5}},                                      // present: unchanged, (end, false)
        {0x8000000000000000, true, {1, 3, 5, 0x8000000000000000}},  // the top bit sorts last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The refused insert of 3 carries 103 instead of 3, so an overwrite would show in the last
        // check. For the key with the top bit the cast keeps the low 32 bits, which gives 0.
        const int32_t value = static_cast<int32_t>(c.key) + (c.inserted ? 0 : 100);
        const SortedKeyInsertResult result = Insert(&v.vector, c.key, value);
        EXPECT_EQ(result.inPlace, c.inserted);
        if (c.inserted) {
            EXPECT_EQ(result.record->key, c.key);
        } else {
            // A refusal gives the end and not the record already present, so the caller has to use
            // Find to reach that one.
            EXPECT_EQ(result.record, v.vector.items + v.vector.count);
        }
        EXPECT_EQ(Keys(v.vector), c.after);
    }
    EXPECT_EQ(v.vector.items[1].value.GetInt(), 3);  // the refused insert left the value
}

TEST(SortedKeyVector, AFullVectorGrowsWithoutTouchingItsOwnersStorage) {
    Inline<2> v;
    Insert(&v.vector, 10, 1);
    Insert(&v.vector, 30, 3);
    // The record is stored, yet the result looks just like a refusal: inPlace is false and the
    // record is the end. After growth a caller must look the key up again, and pointers into the
    // old storage no longer lead to the vector's records.
    const SortedKeyInsertResult result = Insert(&v.vector, 20, 2);
    EXPECT_FALSE(result.inPlace);
    EXPECT_EQ(result.record, v.vector.items + v.vector.count);
    EXPECT_NE(v.vector.items, v.records);  // the record went into grown storage
    EXPECT_EQ(Keys(v.vector), (std::vector<uint64_t>{10, 20, 30}));
    // InsertOrAssign overwrites in the grown storage too.
    SortedKeyInsertResult assigned{};
    // Unlike Insert, a key already present is overwritten here and reported as in place, with its
    // record.
    SortedKeyVector::InsertOrAssign(&v.vector, &assigned, {20, TypedValue::MakeInt(22)});
    EXPECT_TRUE(assigned.inPlace);
    EXPECT_EQ(assigned.record->value.GetInt(), 22);
    // Free gives the grown block back; the inline array stays the owner's.
    SortedKeyVector::Free(&v.vector);
    EXPECT_EQ(v.vector.count, 0u);
    EXPECT_EQ(v.vector.items, nullptr);
}

TEST(SortedKeyVector, FindAndEraseAtStayInsideTheRecords) {
    Inline<4> v;
    for (uint64_t key : {2, 4, 6}) Insert(&v.vector, key, 0);
    KeyedValue* found = nullptr;
    // 5 falls between 4 and 6, so a search that stopped at the first key not below it, without
    // testing for equality, would give the record of 6.
    const uint64_t absent = 5;
    SortedKeyVector::Find(&v.vector, &found, &absent);
    EXPECT_EQ(found, v.vector.items + v.vector.count);
    const uint64_t present = 4;
    SortedKeyVector::Find(&v.vector, &found, &present);
    EXPECT_EQ(found, v.vector.items + 1);

    // A pointer outside the records erases nothing, so the result of a Find that missed can be
    // passed on as it is.
    SortedKeyVector::EraseAt(&v.vector, v.vector.items + v.vector.count);  // the end
    SortedKeyVector::EraseAt(&v.vector, v.vector.items - 1);               // before the records
    EXPECT_EQ(Keys(v.vector), (std::vector<uint64_t>{2, 4, 6}));
    // found is still good, because the two calls above moved nothing. The erase then shifts 6 down
    // into its place.
    SortedKeyVector::EraseAt(&v.vector, found);
    EXPECT_EQ(Keys(v.vector), (std::vector<uint64_t>{2, 6}));
}

TEST(LockedKeyVector, LookUpsRemovalAndCopies) {
    LockedKeyVector source;
    KeyedValue sourceRecords[3] = {};
    source.vector = {sourceRecords, 3, 0};
    const uint64_t keys[3] = {7, 8, 9};
    for (uint64_t key : keys) {
        SortedKeyInsertResult result;
        const TypedValue value = TypedValue::MakeInt(static_cast<int32_t>(key * 10));
        LockedKeyVector::Insert(&source, &result, &key, &value);
    }
    // Starts at 99 to show that a miss does not leave the output alone: it becomes an empty value
    // with a payload of 0.
    TypedValue out = TypedValue::MakeInt(99);
    const uint64_t absent = 1;
    EXPECT_FALSE(LockedKeyVector::TryGetValue(&source, &absent, &out));
    EXPECT_EQ(out.tag, ValueTag::None);
    EXPECT_EQ(out.GetKey(), 0u);
    EXPECT_TRUE(LockedKeyVector::TryGetValue(&source, &keys[1], &out));
    EXPECT_EQ(out.GetInt(), 80);
    EXPECT_FALSE(LockedKeyVector::Remove(&source, &absent));
    EXPECT_EQ(LockedKeyVector::Size(&source), 3u);

    LockedKeyVector small;
    KeyedValue smallRecords[2] = {};
    small.vector = {smallRecords, 2, 0};
    // The copy stops at the target's capacity and does not grow it: of 7, 8 and 9 the first two
    // fit and 9 is dropped.
    LockedKeyVector::CopyFrom(&small, &source);
    EXPECT_EQ(Keys(small.vector), (std::vector<uint64_t>{7, 8}));
    // Copying onto itself must keep the records; clearing the target before reading the source
    // would lose them.
    LockedKeyVector::CopyFrom(&small, &small);
    EXPECT_EQ(Keys(small.vector), (std::vector<uint64_t>{7, 8}));

    EXPECT_TRUE(LockedKeyVector::Remove(&source, &keys[0]));
    EXPECT_EQ(Keys(source.vector), (std::vector<uint64_t>{8, 9}));
    SortedKeyVector::Free(&small.vector);
    SortedKeyVector::Free(&source.vector);
}

TEST(LockedKeyVector, FindOrDefaultGivesTheValueOrTheDefault) {
    LockedKeyVector empty;
    const TypedValue fallback = TypedValue::MakeInt(1);
    TypedValue out = TypedValue::MakeInt(5);
    // Works on a vector that was never given storage, and returns the output's address.
    EXPECT_EQ(LockedKeyVector::FindOrDefault(&empty, &out, 3, fallback), &out);
    EXPECT_EQ(out.GetInt(), 1);

    LockedKeyVector filled;
    KeyedValue records[2] = {};
    filled.vector = {records, 2, 0};
    for (uint64_t key : {4u, 8u}) {
        SortedKeyInsertResult result;
        const TypedValue value = TypedValue::MakeInt(static_cast<int32_t>(key * 10));
        LockedKeyVector::Insert(&filled, &result, &key, &value);
    }
    LockedKeyVector::FindOrDefault(&filled, &out, 8, fallback);
    EXPECT_EQ(out.GetInt(), 80);
    // A key between two present ones is absent, not its neighbour's.
    LockedKeyVector::FindOrDefault(&filled, &out, 6, fallback);
    EXPECT_EQ(out.GetInt(), 1);
    // The lock is given back: a writer gets in afterwards.
    filled.lock.LockExclusive();
    filled.lock.UnlockExclusive();
    SortedKeyVector::Free(&filled.vector);
}

// A byte copy of an owned value would leave two owners of one record; each copy owns its own.
TEST(LockedKeyVector, CopiesOfOwnedValuesOwnTheirOwnRecord) {
    {
        LockedKeyVector source;
        KeyedValue sourceRecords[1] = {};
        source.vector = {sourceRecords, 1, 0};
        const Counted record;
        TypedValue owned;
        TypedValue::Assign(&owned, &record);
        const uint64_t key = 3;
        SortedKeyInsertResult result;
        LockedKeyVector::Insert(&source, &result, &key, &owned);
        LockedKeyVector copy;
        KeyedValue copyRecords[1] = {};
        copy.vector = {copyRecords, 1, 0};
        LockedKeyVector::CopyFrom(&copy, &source);
        EXPECT_NE(copy.vector.items[0].value.GetPointer(), source.vector.items[0].value.GetPointer());
        EXPECT_EQ(Counted::live, 4);  // the record, the value's clone, the source's and the copy's
        // The two calls release the clones in copy and source, 4 down to 2. The closing brace then
        // ends owned and record, 2 down to 0.
        SortedKeyVector::Free(&copy.vector);
        SortedKeyVector::Free(&source.vector);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(LockedKeyVector, FindEntityResolvesTheScriptIdItHolds) {
    WorldEntity entity;
    // Setting the id is all the preparation there is: the look-ups below find the entity through
    // it, with no separate registration.
    entity.scriptId = 0x77;
    LockedKeyVector values;
    KeyedValue records[3] = {};
    values.vector = {records, 3, 0};
    const uint64_t named = 1;
    // The key is present but its stored id is 0, which must give null just as an absent key does.
    const uint64_t zero = 2;
    SortedKeyInsertResult result;
    const TypedValue id = TypedValue::MakeKey(entity.scriptId);
    const TypedValue none = TypedValue::MakeKey(0);
    LockedKeyVector::Insert(&values, &result, &named, &id);
    LockedKeyVector::Insert(&values, &result, &zero, &none);
    // Filed under the key at index 2 of kEventRoleKeys, which is where GetRoleEntity(2) looks.
    LockedKeyVector::Insert(&values, &result, &kEventRoleKeys[2], &id);
    const uint64_t absent = 3;
    EXPECT_EQ(LockedKeyVector::FindEntity(&named, &values), &entity);
    EXPECT_EQ(LockedKeyVector::FindEntity(&zero, &values), nullptr);
    EXPECT_EQ(LockedKeyVector::FindEntity(&absent, &values), nullptr);
    EXPECT_EQ(LockedKeyVector::GetRoleEntity(2, &values), &entity);
    EXPECT_EQ(LockedKeyVector::GetRoleEntity(7, &values), nullptr);  // not a role
    SortedKeyVector::Free(&values.vector);
}

}  // namespace
