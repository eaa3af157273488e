#pragma once

// In-place sorts used by the world passes: one non-recursive quicksort over three element
// shapes. The sorts are not stable; their bound stack comes from a temporary scope.

#include <cstdint>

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

void SortValues(uint64_t* values, uint32_t count, ElementCompare compare);
void SortRecords24(CandidateSortRecord* records, uint32_t count, ElementCompare compare);
// Orders by key, smallest first.
void SortByFloatKey(FloatKeyRecord* records, uint32_t count);

// -1, 0 or 1 by the unsigned 32-bit value after the first 32 bits of each element.
int CompareUnsignedKey(const void* a, const void* b);
// -1, 0 or 1 by the first 32-bit float of each element.
int CompareFloat(const void* a, const void* b);
