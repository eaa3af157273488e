/*
 * Reads arrays out of a variant tree into plain memory and writes such arrays from it. The four
 * callback-driven readers share one loop and differ in slot size and in whether the array is given
 * directly or looked up by key. The fixed-size readers fill two or four words and put defaults or
 * zeros where the array is short. The writers announce a length, write that many elements and
 * close the array.
 */
#include "entities/base/variant_arrays.h"

#include <algorithm>

namespace {

bool IsArray(VariantCursor* cursor) {
    // Validity is tested first, so Current is not asked about an invalid cursor such as
    // MemberArray can return.
    return VariantCursor::IsValid(*cursor) && VariantCursor::Current(cursor).tag == kVariantArray;
}

// The count is both the result and the next free slot, so elements are packed: [1, null, 3] fills
// slots 0 and 1, while the reader is told positions 0 and 2.
bool ReadSlots(void* slots, int32_t slotSize, int32_t* count, int32_t maxCount, const VariantCursor& array,
               VariantElementReader reader) {
    *count = 0;
    VariantCursor cursor = array;
    if (!IsArray(&cursor)) return false;
    bool allRead = true;
    // The maximum limits the elements looked at, not the slots filled: [1, null, 3, 4] with a
    // maximum of 3 yields two slots, 1 and 3.
    const int32_t n = std::min(VariantCursor::Count(cursor), maxCount);
    for (int32_t i = 0; i < n; ++i) {
        VariantCursor element = VariantCursor::ElementAt(cursor, i);
        if (!VariantCursor::IsValid(element) || VariantCursor::Current(&element).tag == kVariantNone)
            continue;
        void* slot = static_cast<char*>(slots) + static_cast<size_t>(*count) * slotSize;
        // A failed read still uses up its slot and the loop goes on; the caller learns only that
        // at least one read failed.
        if (!reader(slot, &element, element.index)) allRead = false;
        ++*count;
    }
    return allRead;
}

// The member array under the key, or an invalid cursor.
VariantCursor MemberArray(const VariantCursor& cursor, uint64_t key) {
    VariantCursor object = cursor;
    if (!VariantCursor::IsValid(object) || VariantCursor::Current(&object).tag != kVariantObject)
        return VariantCursor::At(nullptr, -1);
    // The member's type is not checked here, so callers test the result with IsArray.
    return VariantCursor::FindChild(object, key);
}

bool ReadMember(void* slots, int32_t slotSize, int32_t* count, int32_t maxCount, const VariantCursor& cursor,
                uint64_t key, VariantElementReader reader) {
    VariantCursor member = MemberArray(cursor, key);
    // ReadSlots would set the count to 0 before its own check. Testing here first leaves the
    // caller's count alone when the member is missing or no array.
    if (!IsArray(&member)) return false;
    return ReadSlots(slots, slotSize, count, maxCount, member, reader);
}

}  // namespace

bool ReadRecordArray(void* records, int32_t* count, int32_t maxCount, const VariantCursor& array,
                     VariantElementReader reader) {
    return ReadSlots(records, kVariantRecordSize, count, maxCount, array, reader);
}

bool ReadValueArray(void* values, int32_t* count, int32_t maxCount, const VariantCursor& array,
                    VariantElementReader reader) {
    return ReadSlots(values, kVariantValueSize, count, maxCount, array, reader);
}

bool ReadRecordArrayMember(void* records, int32_t* count, int32_t maxCount, const VariantCursor& cursor,
                           uint64_t key, VariantElementReader reader) {
    return ReadMember(records, kVariantRecordSize, count, maxCount, cursor, key, reader);
}

bool ReadValueArrayMember(void* values, int32_t* count, int32_t maxCount, const VariantCursor& cursor,
                          uint64_t key, VariantElementReader reader) {
    return ReadMember(values, kVariantValueSize, count, maxCount, cursor, key, reader);
}

bool ReadFourValues(uint64_t out[4], VariantCursor* element) {
    // On this path the output is left untouched.
    if (!IsArray(element)) return false;
    const int32_t n = std::min(VariantCursor::Count(*element), 4);
    for (int32_t i = 0; i < 4; ++i) {
        VariantCursor item = VariantCursor::ElementAt(*element, i);
        // Current is asked only for elements that exist: [6] gives n = 1 and the output 6, 0, 0,
        // 0.
        out[i] = i < n ? VariantCursor::Current(&item).value : 0;
    }
    return true;
}

bool ReadValue(uint64_t* out, VariantCursor* element) {
    // There is no validity test here, so the caller must pass a cursor that stands on an element.
    if (VariantCursor::Current(element).tag != kVariantInt) return false;
    *out = VariantCursor::Current(element).value;
    return true;
}

void ReadPairMember(uint64_t out[2], const VariantCursor& cursor, uint64_t key, const uint64_t fallback[2]) {
    VariantCursor member = MemberArray(cursor, key);
    const bool array = IsArray(&member);
    // With no array n is 0 and both words come from the fallback. With [6] and a fallback of 40,
    // 41 the result is 6, 41.
    const int32_t n = array ? std::min(VariantCursor::Count(member), 2) : 0;
    for (int32_t i = 0; i < 2; ++i) {
        VariantCursor item = VariantCursor::ElementAt(member, i);
        out[i] = i < n ? VariantCursor::Current(&item).value : fallback[i];
    }
}

void WriteArray4(VariantWriter* writer, const uint64_t values[4]) {
    // The announced length must match the number of values the loop writes.
    VariantWriter::BeginArray(writer, 4, 0);
    // The cast to signed keeps the 64 bits as they are.
    for (int32_t i = 0; i < 4; ++i) VariantWriter::WriteValue(writer, static_cast<int64_t>(values[i]));
    VariantWriter::EndArray(writer);
}

void WriteArray2(VariantWriter* writer, const uint64_t values[2]) {
    VariantWriter::BeginArray(writer, 2, 0);
    for (int32_t i = 0; i < 2; ++i) VariantWriter::WriteValue(writer, static_cast<int64_t>(values[i]));
    VariantWriter::EndArray(writer);
}

void WriteRecordArray(VariantWriter* writer, const void* records, int32_t count,
                      VariantRecordWriter callback) {
    // The length is announced up front, so the callback must write exactly one element per call.
    VariantWriter::BeginArray(writer, static_cast<uint32_t>(count), 0);
    for (int32_t i = 0; i < count; ++i)
        callback(writer, static_cast<const char*>(records) + static_cast<size_t>(i) * kVariantRecordSize);
    VariantWriter::EndArray(writer);
}

// Takes an array of pointers, not the packed values that ReadValueArray fills, so the values may
// lie anywhere in memory.
void WriteValueArray(VariantWriter* writer, const void* const* pointers, int32_t count,
                     VariantValueWriter callback) {
    VariantWriter::BeginArray(writer, static_cast<uint32_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) callback(writer, pointers[i]);
    VariantWriter::EndArray(writer);
}
