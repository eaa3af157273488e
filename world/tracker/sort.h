#pragma once

// In-place sorts used by the world passes and the character tracker: one non-recursive
// quicksort over every element shape. Ranges of up to 7 elements are finished by insertion
// sort and the smaller part of a partition is taken first. The sorts are not stable; their
// bound stack comes from a temporary scope.

#include <cstdint>

struct GroupMemberSlot;
struct ThreatRecord;

// Answers negative, zero or positive for two element pointers.
using ElementCompare = int (*)(const void* a, const void* b);

// The 16-byte record of SortByFloatKey: whatever is ordered, and its key.
struct FloatKeyRecord {
    void* item;
    float key;
};

// The 24-byte candidate record SortRecords24 orders; the sort moves it as plain bytes.
struct CandidateSortRecord {
    uint8_t bytes[24];
};

// A 64-bit value followed by a 32-bit one, packed; the sort moves it as plain bytes.
struct Record12 {
    uint8_t bytes[12];
};
// The bound stack QuickSortRecords12 takes: this many 32-bit indices per record.
constexpr uint32_t kRecords12StackPerRecord = 3;

// A 16-byte record of the developer-menu builders; the sort moves it as plain bytes.
struct Record16 {
    uint8_t bytes[16];
};
// The bound block QuickSortRecordsCore takes: one 16-byte slot per record, that is pairs of
// 32-bit bounds.
constexpr uint32_t kRecords16BlockPerRecord = 4;

// Sorts into ascending order by the caller's comparison (> 0: a goes after b), with the bound
// block from a zone scope of its own; fewer than 2 records are left alone.
void QuickSortRecords(Record16* records, uint32_t count, ElementCompare compare);
// The same with the caller's block of count * 16 bytes.
void QuickSortRecordsCore(Record16* records, uint32_t count, ElementCompare compare, uint32_t* block);
void SortValues(uint64_t* values, uint32_t count, ElementCompare compare);
void SortRecords24(CandidateSortRecord* records, uint32_t count, ElementCompare compare);
// Fewer than 2 records take no temporary room; else the bound stack comes from a temporary scope.
void SortRecords12(Record12* records, uint32_t count, ElementCompare compare);
// Sorts with the caller's stack of kRecords12StackPerRecord indices per record.
void QuickSortRecords12(Record12* records, uint32_t count, ElementCompare compare, uint32_t* stack);
// Orders by key, smallest first.
void SortByFloatKey(FloatKeyRecord* records, uint32_t count);
void SortPointers(void** pointers, uint32_t count, ElementCompare compare);
void SortMemberSlots(GroupMemberSlot* slots, uint32_t count, ElementCompare compare);
// The keyed entries are FloatKeyRecord: {what is ordered, its float}.
void SortKeyedEntries(FloatKeyRecord* entries, uint32_t count, ElementCompare compare);

// Orders by distance, smallest first; fewer than 2 records are left alone.
void SortThreatRecords(ThreatRecord* records, int32_t count);

// -1, 0 or 1 by the unsigned 32-bit value after the first 32 bits of each element.
int CompareUnsignedKey(const void* a, const void* b);
// -1, 0 or 1 by the first 32-bit float of each element.
int CompareFloat(const void* a, const void* b);
// -1, 0 or 1 by the float of two keyed entries (FloatKeyRecord), ascending.
int CompareSortKey(const void* a, const void* b);
// -1, 0 or 1 by the trackedDistance of two characters, ascending; the elements are
// Character pointers, as SortPointers hands them.
int CompareTrackedDistance(const void* a, const void* b);
