#pragma once

// Reading arrays out of variant documents into a caller's fixed arrays, element by element
// through a reader callback, and writing arrays back. Records are 32-byte slots, values 8-byte
// slots; no reader writes past the caller's maximum.

#include <cstdint>

#include "engine/data/variant_cursor.h"
#include "engine/data/variant_writer.h"

// reader(slot, element cursor, element position) -> false when the element could not be read.
using VariantElementReader = bool (*)(void* slot, VariantCursor* element, int32_t position);
using VariantRecordWriter = void (*)(VariantWriter* writer, const void* record);
using VariantValueWriter = void (*)(VariantWriter* writer, const void* value);

constexpr int32_t kVariantRecordSize = 32;
constexpr int32_t kVariantValueSize = 8;

// out count := 0; false unless the cursor is a valid array. Elements that are invalid or tagged 7
// are skipped without a slot; the rest fill slots in order, at most max count of the array's
// first max count elements. True when every reader call succeeded (also for none).
bool ReadRecordArray(void* records, int32_t* count, int32_t maxCount, const VariantCursor& array,
                     VariantElementReader reader);
bool ReadValueArray(void* values, int32_t* count, int32_t maxCount, const VariantCursor& array,
                    VariantElementReader reader);
// The same on the member under the key of the cursor's object element; false (count untouched)
// when there is no such array.
bool ReadRecordArrayMember(void* records, int32_t* count, int32_t maxCount, const VariantCursor& cursor,
                           uint64_t key, VariantElementReader reader);
bool ReadValueArrayMember(void* values, int32_t* count, int32_t maxCount, const VariantCursor& cursor,
                          uint64_t key, VariantElementReader reader);
// The 64-bit values of the first four elements of an array; the slots a shorter array does not
// reach are 0. False (nothing written) for any other element.
bool ReadFourValues(uint64_t out[4], VariantCursor* element);
// The element's 64-bit value when it is one (tag 1).
bool ReadValue(uint64_t* out, VariantCursor* element);
// The first two values of the member array under the key; the default for a missing member or
// one of another kind, and the default's slot for an element a shorter array lacks.
void ReadPairMember(uint64_t out[2], const VariantCursor& cursor, uint64_t key, const uint64_t fallback[2]);

void WriteArray4(VariantWriter* writer, const uint64_t values[4]);
void WriteArray2(VariantWriter* writer, const uint64_t values[2]);
void WriteRecordArray(VariantWriter* writer, const void* records, int32_t count,
                      VariantRecordWriter callback);
void WriteValueArray(VariantWriter* writer, const void* const* pointers, int32_t count,
                     VariantValueWriter callback);
