/*
 * Writes a byte as a one-member object and reads it back through the same key, so both sides must
 * keep that shape.
 */
#include "entities/types/door/door_saved_byte.h"

#include "engine/data/variant_cursor.h"
#include "engine/data/variant_writer.h"

void SaveDoorByte(const uint8_t* value, VariantWriter* writer) {
    VariantWriter::BeginObject(writer, 1);
    VariantWriter::WriteKey(writer, kDoorSavedByteKey);
    VariantWriter::WriteValue(writer, *value);
    VariantWriter::EndObject(writer);
}

void LoadDoorByte(uint8_t* out, const VariantCursor& cursor) {
    VariantCursor at = cursor;
    // Validity is tested first, so Current runs on a valid cursor.
    if (!VariantCursor::IsValid(at) || VariantCursor::Current(&at).tag != kVariantObject) return;
    *out = static_cast<uint8_t>(VariantCursor::GetInt64Or(at, kDoorSavedByteKey, 0));
}
