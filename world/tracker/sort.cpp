/*
 * Sorts arrays in place with one quicksort template, and supplies comparisons for common keys.
 * Each public sort wraps its comparison in a lambda that turns element references into pointers,
 * then runs QuickSortWithStack, either on the caller's index stack or on one taken inside a zone
 * scope. That loop splits ranges with Partition, keeps the postponed parts on the stack and leaves
 * short ranges to InsertionSort. Comparisons must order the elements consistently, because the
 * partition scans rely on them to stop inside the range.
 */
#include "world/tracker/sort.h"

#include <cstring>
#include <utility>

#include "character/character_fwd.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "world/character_reads.h"
#include "world/threat_record.h"
#include "world/tracker/tracker_records.h"

namespace {

// Ranges this small are finished by insertion sort.
constexpr uint32_t kInsertionLimit = 7;

// Both bounds are inclusive. The predicate answers whether its first argument belongs after its
// second; equal elements are not swapped. j > lo is tested first, so nothing before the range is
// read.
template <typename T, typename Less>
void InsertionSort(T* items, uint32_t lo, uint32_t hi, Less greater) {
    for (uint32_t i = lo + 1; i <= hi; ++i) {
        for (uint32_t j = i; j > lo && greater(items[j - 1], items[j]); --j)
            std::swap(items[j - 1], items[j]);
    }
}

// Usually i is j + 1. When both scans meet on an element equal to the pivot, i is j + 2, and the
// element between them is already in place and belongs to neither part.
struct Split {
    uint32_t i;  // the right part starts here
    uint32_t j;  // the pivot's final index; the left part ends before it
};

// Partitions [lo, hi] around a median-of-three pivot.
template <typename T, typename Compare>
Split Partition(T* items, uint32_t lo, uint32_t hi, Compare compare) {
    // The middle element moves next to lo, and three comparisons then order lo, lo + 1 and hi,
    // leaving the median at lo + 1. For 5 2 8 1 9 3 7 4 this gives 1 4 8 2 9 3 7 5 with pivot 4.
    std::swap(items[(lo + hi) / 2], items[lo + 1]);
    if (compare(items[lo], items[hi]) > 0) std::swap(items[lo], items[hi]);
    if (compare(items[lo + 1], items[hi]) > 0) std::swap(items[lo + 1], items[hi]);
    if (compare(items[lo], items[lo + 1]) > 0) std::swap(items[lo], items[lo + 1]);
    // A copy, since slot lo + 1 is overwritten before the pivot is put in its final place.
    const T pivot = items[lo + 1];
    // Element lo is not greater and element hi not less than the pivot: they stop the scans.
    uint32_t i = lo + 1;
    uint32_t j = hi;
    for (;;) {
        do ++i;
        while (compare(items[i], pivot) < 0);
        do --j;
        while (compare(items[j], pivot) > 0);
        // In the example, 8 and 3 are swapped, then i stops at index 4 and j at 3, so the scans
        // have crossed.
        if (j < i) break;
        std::swap(items[i], items[j]);
    }
    // Slot j holds an element not greater than the pivot, so it can go to the left end. The
    // example ends as 1 2 3 4 9 8 7 5, with parts 0 to 2 and 4 to 7.
    items[lo + 1] = items[j];
    items[j] = pivot;
    return {i, j};
}

// Sorts with the caller's bound stack, two indices a pushed range; taking the smaller part
// first keeps it within count entries of two.
template <typename T, typename Compare>
void QuickSortWithStack(T* items, uint32_t count, Compare compare, uint32_t* stack) {
    // Returns before touching the stack, and before count - 1 could wrap for an empty array.
    if (count < 2) return;
    uint32_t depth = 0;
    uint32_t lo = 0;
    uint32_t hi = count - 1;
    auto greater = [&](const T& a, const T& b) { return compare(a, b) > 0; };
    for (;;) {
        // hi is inclusive, so 8 elements are still partitioned and 7 are not. Both parts of a
        // split hold at least one element, which keeps these unsigned bounds from wrapping.
        while (hi - lo >= kInsertionLimit) {
            const Split split = Partition(items, lo, hi, compare);
            // Push the larger part, the right one on a tie, and go on with the smaller.
            if (hi + 1 - split.i >= split.j - lo) {
                // Going on with the smaller part at least halves the range for each pushed one, so
                // 1000 elements leave fewer than ten ranges waiting.
                stack[depth++] = hi;
                stack[depth++] = split.i;
                hi = split.j - 1;
            } else {
                stack[depth++] = split.j - 1;
                stack[depth++] = lo;
                lo = split.i;
            }
        }
        if (lo < hi) InsertionSort(items, lo, hi, greater);
        if (depth == 0) break;
        // The upper bound was pushed first, so the lower one comes off first.
        lo = stack[--depth];
        hi = stack[--depth];
    }
}

template <typename T, typename Compare>
void QuickSort(T* items, uint32_t count, Compare compare) {
    if (count < 2) return;
    // As a static in a template, each element and comparison type gets its own record, all under
    // the same name.
    static ZoneRecord zone{"sort", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    // Two indices per element, so 100 elements take 800 bytes. The room is taken after the scope
    // begins and must not be used once it ends.
    auto* stack = static_cast<uint32_t*>(TempAlloc(sizeof(uint32_t) * 2 * size_t{count}));
    Check(stack != nullptr, "stack != nullptr", "no temporary room for the sort's bounds");
    QuickSortWithStack(items, count, compare, stack);
    ZoneScope::End(&scope);
}

}  // namespace

// With fewer than 2 records the stack is never read or written.
void QuickSortRecords12(Record12* records, uint32_t count, ElementCompare compare, uint32_t* stack) {
    QuickSortWithStack(
        records, count, [compare](const Record12& a, const Record12& b) { return compare(&a, &b); }, stack);
}

void SortRecords12(Record12* records, uint32_t count, ElementCompare compare) {
    if (count < 2) return;
    static ZoneRecord zone{"sort records", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    // Three indices per record make 12 bytes, the size of a record, though the loop pushes only
    // two for a postponed range.
    auto* stack =
        static_cast<uint32_t*>(TempAlloc(sizeof(uint32_t) * kRecords12StackPerRecord * size_t{count}));
    Check(stack != nullptr, "stack != nullptr", "no temporary room for the sort's bounds");
    QuickSortRecords12(records, count, compare, stack);
    ZoneScope::End(&scope);
}

void QuickSortRecordsCore(Record16* records, uint32_t count, ElementCompare compare, uint32_t* block) {
    QuickSortWithStack(
        records, count, [compare](const Record16& a, const Record16& b) { return compare(&a, &b); }, block);
}

void QuickSortRecords(Record16* records, uint32_t count, ElementCompare compare) {
    if (count < 2) return;
    static ZoneRecord zone{"sort menu records", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    // Sized as one record per element, which gives room for four indices each.
    auto* block = static_cast<uint32_t*>(TempAlloc(sizeof(Record16) * size_t{count}));
    Check(block != nullptr, "block != nullptr", "no temporary room for the sort's bounds");
    QuickSortRecordsCore(records, count, compare, block);
    ZoneScope::End(&scope);
}

// The comparison receives the addresses of two values, not the values themselves.
void SortValues(uint64_t* values, uint32_t count, ElementCompare compare) {
    QuickSort(values, count, [compare](const uint64_t& a, const uint64_t& b) { return compare(&a, &b); });
}

void SortRecords24(CandidateSortRecord* records, uint32_t count, ElementCompare compare) {
    QuickSort(records, count, [compare](const CandidateSortRecord& a, const CandidateSortRecord& b) {
        return compare(&a, &b);
    });
}

// CompareFloat reads the first bytes it is given, and a record begins with its item, so the key's
// address is passed instead of the record's.
void SortByFloatKey(FloatKeyRecord* records, uint32_t count) {
    QuickSort(records, count,
              [](const FloatKeyRecord& a, const FloatKeyRecord& b) { return CompareFloat(&a.key, &b.key); });
}

// The comparison gets pointers to the array's pointers and has to dereference twice to reach an
// object, as CompareTrackedDistance does.
void SortPointers(void** pointers, uint32_t count, ElementCompare compare) {
    QuickSort(pointers, count, [compare](void* const& a, void* const& b) { return compare(&a, &b); });
}

void SortMemberSlots(GroupMemberSlot* slots, uint32_t count, ElementCompare compare) {
    QuickSort(slots, count,
              [compare](const GroupMemberSlot& a, const GroupMemberSlot& b) { return compare(&a, &b); });
}

void SortKeyedEntries(FloatKeyRecord* entries, uint32_t count, ElementCompare compare) {
    QuickSort(entries, count,
              [compare](const FloatKeyRecord& a, const FloatKeyRecord& b) { return compare(&a, &b); });
}

void SortThreatRecords(ThreatRecord* records, int32_t count) {
    // Also stops negative counts, which the cast below would turn into huge unsigned ones: -1
    // would become 4294967295.
    if (count < 2) return;
    QuickSort(records, static_cast<uint32_t>(count), [](const ThreatRecord& a, const ThreatRecord& b) {
        if (a.distance < b.distance) return -1;
        return b.distance < a.distance ? 1 : 0;
    });
}

int CompareSortKey(const void* a, const void* b) {
    const float ka = static_cast<const FloatKeyRecord*>(a)->key;
    const float kb = static_cast<const FloatKeyRecord*>(b)->key;
    if (ka < kb) return -1;
    return kb < ka ? 1 : 0;
}

int CompareTrackedDistance(const void* a, const void* b) {
    const float da = TrackedDistanceOf(*static_cast<const Character* const*>(a));
    const float db = TrackedDistanceOf(*static_cast<const Character* const*>(b));
    if (da < db) return -1;
    return db < da ? 1 : 0;
}

int CompareUnsignedKey(const void* a, const void* b) {
    uint32_t ka;
    uint32_t kb;
    // Copying the bytes lets the key be read at any alignment, such as inside packed records.
    std::memcpy(&ka, static_cast<const uint8_t*>(a) + 4, sizeof ka);
    std::memcpy(&kb, static_cast<const uint8_t*>(b) + 4, sizeof kb);
    // Compared rather than subtracted, since an unsigned difference wraps: 1 - 3 would be
    // 4294967294.
    if (ka < kb) return -1;
    return kb < ka ? 1 : 0;
}

int CompareFloat(const void* a, const void* b) {
    float fa;
    float fb;
    std::memcpy(&fa, a, sizeof fa);
    std::memcpy(&fb, b, sizeof fb);
    // A NaN is neither less nor greater, so it compares equal to everything and its place in a
    // sorted array is not defined.
    if (fa < fb) return -1;
    return fb < fa ? 1 : 0;
}
