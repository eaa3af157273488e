/*
 * Keeps up to 16 keyed values in the order they were first set, found by a linear scan, and hashes
 * three words into a 32-bit value.
 */
#include "engine/data/named_value_object.h"

#include "engine/core/name_hash.h"

bool NamedValueObject::Set(NamedValueObject* object, uint64_t key, uint32_t value, uint32_t flags) {
    for (int32_t i = 0; i < object->count; ++i) {
        if (object->entries[i].key != key) continue;
        object->entries[i].value = value;
        object->entries[i].flags = flags;
        return true;
    }
    if (object->count == kCapacity) return false;
    object->entries[object->count++] = {key, value, flags};
    return true;
}

const NamedValueObject::Entry* NamedValueObject::Find(const NamedValueObject* object, uint64_t key) {
    for (int32_t i = 0; i < object->count; ++i) {
        if (object->entries[i].key == key) return &object->entries[i];
    }
    return nullptr;
}

uint32_t ComputeNamedValue(const NamedValueObject* /*object*/, uint64_t a, uint64_t b, uint64_t c) {
    char bytes[24];
    const uint64_t words[3] = {a, b, c};
    // Writes each word low byte first by shifting, so the hashed bytes don't depend on the
    // machine's byte order. Byte 10, for example, is bits 16 to 23 of b.
    for (int32_t i = 0; i < 24; ++i) bytes[i] = static_cast<char>(words[i / 8] >> (8 * (i % 8)) & 0xff);
    return HashName32(bytes, sizeof(bytes));
}
