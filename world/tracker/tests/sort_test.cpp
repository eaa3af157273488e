/*
 * Checks the tracker's sorts, each for one record size and a qsort-style comparator, mostly by
 * running them beside std::sort on small, tied, ordered and large inputs. Other tests look inside
 * the algorithm through comparators that record what they are given, and through guard words
 * placed after the scratch memory. Those comparators keep their records in static members that
 * outlive a test, so the log of compared keys has to be emptied before another test relies on it.
 * Tests that sort hold a ScopedAssertThrow from their first line.
 */
#include "world/tracker/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/memory/zone_scope.h"
#include "world/tracker/tracker_records.h"

namespace {

int CompareU64(const void* a, const void* b) {
    const uint64_t x = *static_cast<const uint64_t*>(a);
    const uint64_t y = *static_cast<const uint64_t*>(b);
    // Compares instead of subtracting, because the difference of two 64-bit keys need not fit in
    // an int.
    return x < y ? -1 : (y < x ? 1 : 0);
}

int CompareRecordFirstByte(const void* a, const void* b) {
    // The bytes widen to int first, so the difference stays within -255 to 255 and cannot
    // overflow.
    return static_cast<const CandidateSortRecord*>(a)->bytes[0] -
           static_cast<const CandidateSortRecord*>(b)->bytes[0];
}

// Sizes around the insertion-sort limit and the partition step, plus larger arrays.
const uint32_t kSizes[] = {0, 1, 2, 3, 7, 8, 9, 16, 100, 1000};

TEST(SortValues, MatchesReferenceSortForSizesAndDuplicates) {
    ScopedAssertThrow guard;
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (const uint32_t n : kSizes) {
        // A range of 3 makes nearly all keys duplicates in the larger arrays, while 2^40 makes
        // duplicates very rare. With n = 0 the data pointer may be null, which the sort has to
        // accept.
        for (const uint64_t range : {uint64_t{3}, uint64_t{1} << 40}) {
            std::vector<uint64_t> values(n);
            for (auto& v : values) v = random() % range;
            std::vector<uint64_t> expected = values;
            std::sort(expected.begin(), expected.end());
            SortValues(values.data(), n, CompareU64);
            EXPECT_EQ(values, expected) << "n=" << n << " range=" << range;
        }
    }
}

TEST(SortValues, AlreadySortedReversedAndConstantInputs) {
    ScopedAssertThrow guard;
    for (const uint32_t n : {8u, 9u, 64u, 513u}) {
        std::vector<uint64_t> ascending(n), descending(n), constant(n, 5);
        // Descending runs from n down to 1, not to 0, which is why its sorted copy is the expected
        // result rather than the ascending array.
        for (uint32_t i = 0; i < n; ++i) ascending[i] = i, descending[i] = n - i;
        std::vector<uint64_t> expected = descending;
        std::sort(expected.begin(), expected.end());
        SortValues(ascending.data(), n, CompareU64);
        SortValues(descending.data(), n, CompareU64);
        // With all keys equal no comparison ever says less or greater, so the partition scans must
        // stop and make progress on ties alone.
        SortValues(constant.data(), n, CompareU64);
        EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
        EXPECT_EQ(descending, expected);
        EXPECT_EQ(constant, std::vector<uint64_t>(n, 5));
    }
}

TEST(SortValues, UnsignedKeyOrdersPairsByTheirSecondHalf) {
    ScopedAssertThrow guard;
    // (index, distance) pairs: the distance is compared unsigned, the index plays no part.
    std::vector<uint64_t> pairs = {uint64_t{0} | uint64_t{0x80000000u} << 32, uint64_t{1} | uint64_t{3} << 32,
                                   uint64_t{2} | uint64_t{1} << 32, uint64_t{3} | uint64_t{0} << 32};
    // Compared as signed, 0x80000000 would be the smallest distance and put index 0 first.
    // Unsigned it is the largest, so distances 0, 1, 3 and 0x80000000 give the indexes 3, 2, 1, 0.
    SortValues(pairs.data(), static_cast<uint32_t>(pairs.size()), CompareUnsignedKey);
    std::vector<uint32_t> indexes;
    // The cast drops the upper half, the distance, and leaves the index.
    for (const uint64_t p : pairs) indexes.push_back(static_cast<uint32_t>(p));
    EXPECT_EQ(indexes, (std::vector<uint32_t>{3, 2, 1, 0}));
}

TEST(SortRecords24, OrdersWholeRecordsByComparator) {
    ScopedAssertThrow guard;
    std::mt19937 random(3);
    std::vector<CandidateSortRecord> records(50);
    for (auto& r : records) {
        std::memset(r.bytes, 0, sizeof r.bytes);
        // Fifty records share ten possible keys, so ties are certain.
        r.bytes[0] = static_cast<uint8_t>(random() % 10);
        // Byte 23 is the last of the record, so a swap that moved fewer than 24 bytes would part
        // it from byte 0. At most 9 * 3 = 27, it fits in a byte.
        r.bytes[23] = static_cast<uint8_t>(r.bytes[0] * 3);  // travels with its record
    }
    SortRecords24(records.data(), static_cast<uint32_t>(records.size()), CompareRecordFirstByte);
    for (size_t i = 0; i < records.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(records[i - 1].bytes[0], records[i].bytes[0]);
        }
        EXPECT_EQ(records[i].bytes[23], records[i].bytes[0] * 3);
    }
}

TEST(SortByFloatKey, SmallestKeyFirstWithTiesAndNegatives) {
    ScopedAssertThrow guard;
    // Sized once and never grown, so the addresses stored in the records stay valid. Only the
    // addresses matter, not the values.
    std::vector<int> items(40);
    std::vector<FloatKeyRecord> records;
    std::mt19937 random(11);
    for (auto& item : items)
        records.push_back({&item, static_cast<float>(static_cast<int>(random() % 9) - 4)});
    SortByFloatKey(records.data(), static_cast<uint32_t>(records.size()));
    for (size_t i = 1; i < records.size(); ++i) EXPECT_LE(records[i - 1].key, records[i].key);
    // Every item is still there exactly once.
    std::vector<void*> seen;
    for (const auto& r : records) seen.push_back(r.item);
    std::sort(seen.begin(), seen.end());
    // Sorting the pointers brings a doubled one next to its twin. No twin and an unchanged count
    // together mean that none was lost.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.size(), items.size());
}

TEST(SortCompare, FloatAndUnsignedComparators) {
    const float f[] = {1.0f, 2.0f, -0.0f, 0.0f};
    EXPECT_EQ(CompareFloat(&f[0], &f[1]), -1);
    EXPECT_EQ(CompareFloat(&f[1], &f[0]), 1);
    // Negative and positive zero compare equal, so their order in a sorted array is open.
    EXPECT_EQ(CompareFloat(&f[2], &f[3]), 0);
    // The key is the second word. As a signed number 0xffffffff would be -1 and fall below 1; the
    // expected 1 holds only for an unsigned comparison.
    const uint32_t a[] = {9, 0xffffffffu};
    const uint32_t b[] = {0, 1};
    EXPECT_EQ(CompareUnsignedKey(a, b), 1);
    EXPECT_EQ(CompareUnsignedKey(b, a), -1);
    EXPECT_EQ(CompareUnsignedKey(a, a), 0);
}

}  // namespace

namespace {

int CompareSlotAngle(const void* a, const void* b) {
    const float x = static_cast<const GroupMemberSlot*>(a)->angle;
    const float y = static_cast<const GroupMemberSlot*>(b)->angle;
    // A float difference turned into an int would make angles less than 1 apart look equal, hence
    // the two comparisons.
    return x < y ? -1 : (y < x ? 1 : 0);
}

int ComparePointedFloat(const void* a, const void* b) {
    // The array holds pointers, and the sort passes the address of an element, so the float is two
    // steps away.
    const float x = **static_cast<const float* const*>(a);
    const float y = **static_cast<const float* const*>(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

// Keys with many ties, so that a partition meets equal keys on both sides.
std::vector<float> RandomKeys(uint32_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<float> keys(n);
    // Whole numbers from -8 to 8, 17 values in all: from 18 keys on, ties are certain, and three
    // times a key is exact.
    for (auto& k : keys) k = static_cast<float>(static_cast<int>(random() % 17) - 8);
    return keys;
}

// 7 and 8 lie on either side of the switch from insertion sort to partitioning.
const uint32_t kTrackerSizes[] = {0, 1, 2, 6, 7, 8, 9, 33, 128, 4096};

TEST(TrackerSorts, EveryElementKindMatchesTheStandardSort) {
    ScopedAssertThrow guard;
    for (const uint32_t n : kTrackerSizes) {
        const std::vector<float> keys = RandomKeys(n, n + 1);
        std::vector<float> expected = keys;
        std::sort(expected.begin(), expected.end());

        std::vector<FloatKeyRecord> entries;
        std::vector<GroupMemberSlot> slots(n);
        std::vector<void*> pointers;
        // A separate copy that no sort reorders: entries and pointers refer into it, so each
        // address keeps its value while the records around it move.
        std::vector<float> pointed = keys;
        for (uint32_t i = 0; i < n; ++i) {
            entries.push_back({&pointed[i], keys[i]});
            slots[i].angle = keys[i];
            slots[i].sector = static_cast<int32_t>(keys[i] * 3.0f);  // travels with its slot
            pointers.push_back(&pointed[i]);
        }
        SortKeyedEntries(entries.data(), n, CompareSortKey);
        SortMemberSlots(slots.data(), n, CompareSlotAngle);
        SortPointers(pointers.data(), n, ComparePointedFloat);

        std::vector<void*> items;
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(entries[i].key, expected[i]) << "n=" << n << " i=" << i;
            // The item must still lead to the value stored beside it, which shows that key and
            // pointer moved together.
            EXPECT_EQ(*static_cast<float*>(entries[i].item), entries[i].key);
            EXPECT_EQ(slots[i].angle, expected[i]);
            EXPECT_EQ(slots[i].sector, static_cast<int32_t>(slots[i].angle * 3.0f));
            EXPECT_EQ(*static_cast<float*>(pointers[i]), expected[i]);
            items.push_back(entries[i].item);
        }
        // Tied keys have different addresses, so a record copied over its equal is found here,
        // though the key checks above would pass it.
        std::sort(items.begin(), items.end());
        EXPECT_EQ(std::adjacent_find(items.begin(), items.end()), items.end())
            << "an entry was lost or doubled";
    }
}

// Which two values the sort compares first: insertion sort starts with the first pair, a
// partition with the ends of the range.
struct FirstComparison {
    // Static because the sort takes a bare comparator with no context argument. calls must be set
    // back to 0 before each sort, or the first pair is not recorded anew.
    static inline int calls = 0;
    static inline float first[2] = {};
    static int Compare(const void* a, const void* b) {
        const float x = static_cast<const FloatKeyRecord*>(a)->key;
        const float y = static_cast<const FloatKeyRecord*>(b)->key;
        if (calls++ == 0) first[0] = x, first[1] = y;
        return x < y ? -1 : (y < x ? 1 : 0);
    }
};

TEST(TrackerSorts, SevenElementsAreInsertionSortedAndEightArePartitioned) {
    ScopedAssertThrow guard;
    // Keys are 0 to n - 1 in order. Seven start with neighbours 0 and 1 and need 6 comparisons;
    // eight start with the ends 0 and 7. A count of -1 means that the number of comparisons is not
    // checked.
    for (const auto& [n, firstA, firstB, calls] :
         std::vector<std::tuple<uint32_t, float, float, int>>{{7, 0.0f, 1.0f, 6}, {8, 0.0f, 7.0f, -1}}) {
        std::vector<FloatKeyRecord> entries;
        for (uint32_t i = 0; i < n; ++i) entries.push_back({nullptr, static_cast<float>(i)});
        FirstComparison::calls = 0;
        SortKeyedEntries(entries.data(), n, FirstComparison::Compare);
        EXPECT_EQ(FirstComparison::first[0], firstA) << "n=" << n;
        EXPECT_EQ(FirstComparison::first[1], firstB) << "n=" << n;
        if (calls >= 0) {
            EXPECT_EQ(FirstComparison::calls, calls) << "sorted input: one look per neighbour";
        }
        for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(entries[i].key, static_cast<float>(i));
    }
}

TEST(TrackerSorts, CharactersSortByTrackedDistance) {
    ScopedAssertThrow guard;
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<void*> pointers;
    for (const float distance : {9.0f, FLT_MAX, 1.0f, 4.0f, 1.0f}) {
        // The characters live on the heap, so the raw pointers stay valid when the vector of
        // owners grows.
        characters.push_back(std::make_unique<Character>());
        characters.back()->trackedDistance = distance;
        pointers.push_back(characters.back().get());
    }
    // FLT_MAX is an ordinary key here and sorts behind the real distances.
    SortPointers(pointers.data(), static_cast<uint32_t>(pointers.size()), CompareTrackedDistance);
    std::vector<float> order;
    for (void* p : pointers) order.push_back(static_cast<Character*>(p)->trackedDistance);
    EXPECT_EQ(order, (std::vector<float>{1.0f, 1.0f, 4.0f, 9.0f, FLT_MAX}));
    // The comparator itself answers -1, 1 or 0, as the other comparators do.
    const void* nearer = characters[2].get();
    const void* farther = characters[3].get();
    const void* tied = characters[4].get();
    EXPECT_EQ(CompareTrackedDistance(&nearer, &farther), -1);
    EXPECT_EQ(CompareTrackedDistance(&farther, &nearer), 1);
    EXPECT_EQ(CompareTrackedDistance(&nearer, &tied), 0);
}

}  // namespace

namespace {

// A 12-byte record: its 64-bit key and a 32-bit tag that travels with it.
Record12 MakeRecord12(uint64_t key, uint32_t tag) {
    Record12 record;
    std::memcpy(record.bytes, &key, sizeof key);
    std::memcpy(record.bytes + 8, &tag, sizeof tag);
    return record;
}
uint64_t KeyOf(const Record12& record) {
    uint64_t key;
    // Copied out rather than read through a cast: in an array the second record starts at byte 12,
    // which is not a multiple of 8.
    std::memcpy(&key, record.bytes, sizeof key);
    return key;
}
uint32_t TagOf(const Record12& record) {
    uint32_t tag;
    std::memcpy(&tag, record.bytes + 8, sizeof tag);
    return tag;
}

// Orders by key and logs each pair it is asked about, in argument order. The log is shared by the
// tests below and grows with each sort, so they empty it when done.
struct Record12Calls {
    static inline std::vector<std::pair<uint64_t, uint64_t>> seen;
    static int Compare(const void* a, const void* b) {
        const uint64_t x = KeyOf(*static_cast<const Record12*>(a));
        const uint64_t y = KeyOf(*static_cast<const Record12*>(b));
        seen.emplace_back(x, y);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
};

TEST(SortRecords12, MatchesTheStandardSortOnRandomSortedReversedAndEqualInputs) {
    ScopedAssertThrow guard;
    std::mt19937_64 random(12);
    for (const uint32_t n : {2u, 7u, 8u, 100u, 5000u}) {
        // Shape 0 draws from 50 keys, 1 ascends, 2 descends and 3 makes all keys equal.
        for (const int shape : {0, 1, 2, 3}) {
            std::vector<uint64_t> keys(n);
            for (uint32_t i = 0; i < n; ++i)
                keys[i] = shape == 0 ? random() % 50 : shape == 1 ? i : shape == 2 ? n - i : 4;
            std::vector<Record12> records;
            for (uint32_t i = 0; i < n; ++i)
                records.push_back(MakeRecord12(keys[i], static_cast<uint32_t>(keys[i] * 7)));
            std::sort(keys.begin(), keys.end());
            SortRecords12(records.data(), n, Record12Calls::Compare);
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(KeyOf(records[i]), keys[i]) << "n=" << n << " shape=" << shape << " i=" << i;
                // Tag and key are tied by a factor of 7, so a swap that left the last four bytes
                // behind is noticed. The largest key, 5000, gives 35000, well within 32 bits.
                ASSERT_EQ(TagOf(records[i]), keys[i] * 7) << "a record was torn apart";
            }
        }
    }
    Record12Calls::seen.clear();
}

TEST(QuickSortRecords12, StaysWithinTheCallersStackAndTouchesNoneForFewerThanTwo) {
    ScopedAssertThrow guard;
    Record12 one = MakeRecord12(3, 1);
    // The null stack shows that fewer than two records need none, and the empty log that they are
    // not even compared. That holds only if earlier tests emptied the log.
    QuickSortRecords12(&one, 1, Record12Calls::Compare, nullptr);
    QuickSortRecords12(&one, 0, Record12Calls::Compare, nullptr);
    EXPECT_TRUE(Record12Calls::seen.empty());
    // Sorted and reversed inputs of thousands of records, with a guard past the stack's end.
    for (const bool reversed : {false, true}) {
        const uint32_t n = 4000;
        std::vector<Record12> records;
        for (uint32_t i = 0; i < n; ++i) records.push_back(MakeRecord12(reversed ? n - i : i, i));
        // Four words beyond the sort's share keep a fixed pattern; if one changes, the sort wrote
        // past the stack it was given.
        std::vector<uint32_t> stack(n * kRecords12StackPerRecord + 4, 0xdeadbeef);
        QuickSortRecords12(records.data(), n, Record12Calls::Compare, stack.data());
        // Strictly less, because the keys are all different: a repeated key would mean that a
        // record was overwritten.
        for (uint32_t i = 1; i < n; ++i) ASSERT_LT(KeyOf(records[i - 1]), KeyOf(records[i]));
        for (uint32_t i = n * kRecords12StackPerRecord; i < stack.size(); ++i)
            EXPECT_EQ(stack[i], 0xdeadbeef);
    }
    Record12Calls::seen.clear();
}

TEST(SortRecords12, TakesNoScratchBelowTwoRecordsAndThreeIndicesARecordAbove) {
    ScopedAssertThrow guard;
    Record12 one = MakeRecord12(3, 1);
    SetTempAllocLimitForTests(1);  // every temporary block is refused
    SortRecords12(&one, 0, Record12Calls::Compare);
    SortRecords12(&one, 1, Record12Calls::Compare);
    EXPECT_TRUE(Record12Calls::seen.empty());
    // A reversed input of thousands of records sorts within three indices a record.
    const uint32_t n = 3000;
    std::vector<Record12> records;
    for (uint32_t i = 0; i < n; ++i) records.push_back(MakeRecord12(n - i, i));
    // The limit is exactly the stack's size: three 4-byte indices for each of 3000 records make
    // 36000 bytes, so a larger request would be refused.
    SetTempAllocLimitForTests(sizeof(uint32_t) * kRecords12StackPerRecord * n);
    SortRecords12(records.data(), n, Record12Calls::Compare);
    // The limit is set back before the probe below, so that its null answer speaks for the closed
    // scope and not for a refused size.
    SetTempAllocLimitForTests(0);
    EXPECT_EQ(TempAlloc(8), nullptr) << "the sort's temporary scope is closed";
    for (uint32_t i = 1; i < n; ++i) ASSERT_LT(KeyOf(records[i - 1]), KeyOf(records[i]));
    Record12Calls::seen.clear();
}

TEST(QuickSortRecords12, InsertionKeepsEqualRecordsInOrderBelowEightRecords) {
    ScopedAssertThrow guard;
    // Seven is the largest count left to insertion sort. Key 0 has tags 3 and 6, key 1 has 1 and
    // 4, key 2 has 0, 2 and 5; each group must come out in that order. For eight records or more
    // this test promises nothing.
    const uint64_t keys[] = {2, 1, 2, 0, 1, 2, 0};
    std::vector<Record12> records;
    for (uint32_t i = 0; i < 7; ++i) records.push_back(MakeRecord12(keys[i], i));
    std::vector<uint32_t> stack(7 * kRecords12StackPerRecord);
    QuickSortRecords12(records.data(), 7, Record12Calls::Compare, stack.data());
    std::vector<uint32_t> tags;
    for (const Record12& r : records) tags.push_back(TagOf(r));
    EXPECT_EQ(tags, (std::vector<uint32_t>{3, 6, 1, 4, 0, 2, 5}));
    Record12Calls::seen.clear();
}

TEST(QuickSortRecords12, OnEqualPartsTheRightIsPushedAndTheLeftSortedFirst) {
    ScopedAssertThrow guard;
    // 15 sorted records: the pivot 7 splits them into two parts of seven.
    std::vector<Record12> records;
    for (uint32_t i = 0; i < 15; ++i) records.push_back(MakeRecord12(i, i));
    std::vector<uint32_t> stack(15 * kRecords12StackPerRecord);
    // The search below skips exactly the first three entries, so the log must begin with this
    // sort.
    Record12Calls::seen.clear();
    QuickSortRecords12(records.data(), 15, Record12Calls::Compare, stack.data());
    // After the three median comparisons every partition comparison meets the pivot; the
    // first one without it belongs to the part sorted first.
    const auto first = std::find_if(Record12Calls::seen.begin() + 3, Record12Calls::seen.end(),
                                    [](const auto& pair) { return pair.first != 7 && pair.second != 7; });
    // Parts of seven are insertion sorted, which compares neighbours without the pivot, so such a
    // pair has to exist.
    ASSERT_NE(first, Record12Calls::seen.end());
    // The left part holds keys 0 to 6 and the right 8 to 14, so both values below 7 show that the
    // left was sorted first.
    EXPECT_LT(first->first, 7u);
    EXPECT_LT(first->second, 7u);
    Record12Calls::seen.clear();
}

}  // namespace

namespace {

// The first 64 bits are the key; the second half tells equal keys apart.
Record16 MakeRecord16(uint64_t key, uint64_t tag) {
    Record16 record{};
    std::memcpy(record.bytes, &key, 8);
    // Key and tag fill the 16 bytes, eight each; the comparator reads only the key, so the order
    // of tied tags is not fixed.
    std::memcpy(record.bytes + 8, &tag, 8);
    return record;
}

uint64_t Key16(const Record16& record) {
    uint64_t key = 0;
    std::memcpy(&key, record.bytes, 8);
    return key;
}

int CompareKey16(const void* a, const void* b) {
    const uint64_t x = Key16(*static_cast<const Record16*>(a));
    const uint64_t y = Key16(*static_cast<const Record16*>(b));
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

TEST(QuickSortRecords, MatchesTheStandardSortAndLeavesFewerThanTwoAlone) {
    ScopedAssertThrow guard;
    Record16 one = MakeRecord16(5, 1);
    QuickSortRecords(&one, 1, &CompareKey16);
    // A null array is accepted along with a count of 0.
    QuickSortRecords(nullptr, 0, &CompareKey16);
    EXPECT_EQ(Key16(one), 5u);
    std::mt19937 random(11);
    for (const uint32_t n : {2u, 7u, 8u, 9u, 100u, 3000u}) {
        std::vector<Record16> records;
        std::vector<uint64_t> keys;
        for (uint32_t i = 0; i < n; ++i) {
            // Only n / 2 + 1 different keys are possible: 51 for 100 records, so many must repeat.
            const uint64_t key = random() % (n / 2 + 1);  // many equal keys
            records.push_back(MakeRecord16(key, i));
            keys.push_back(key);
        }
        QuickSortRecords(records.data(), n, &CompareKey16);
        std::sort(keys.begin(), keys.end());
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(Key16(records[i]), keys[i]) << n << " at " << i;
    }
    // The core stays within the caller's block of one 16-byte slot per record.
    const uint32_t n = 2000;
    std::vector<Record16> reversed;
    for (uint32_t i = 0; i < n; ++i) reversed.push_back(MakeRecord16(n - i, i));
    // One 16-byte slot is four words, so 2000 records get 8000; the four words after them are the
    // guard.
    std::vector<uint32_t> block(n * kRecords16BlockPerRecord + 4, 0xdeadbeef);
    // The core is called directly because it takes the scratch block from its caller, which lets
    // the test watch the block's end.
    QuickSortRecordsCore(reversed.data(), n, &CompareKey16, block.data());
    // The keys run from 2000 down to 1 without repeats, so each must be strictly above the one
    // before.
    for (uint32_t i = 1; i < n; ++i) ASSERT_LT(Key16(reversed[i - 1]), Key16(reversed[i]));
    for (uint32_t i = n * kRecords16BlockPerRecord; i < block.size(); ++i) EXPECT_EQ(block[i], 0xdeadbeef);
}
