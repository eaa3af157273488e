#pragma once

// Writes values into a property tree in order, the way game code saves its state: objects of
// keyed members and arrays of items, each opened with the number of values it will hold. The
// document's root is a list of the values written at the top, so a cursor at (root, 0) reads
// the first of them back.

#include <cstdint>
#include <vector>

#include "engine/data/data_loader.h"

struct VariantWriter {
    PropertyTree root;
    // What a misuse ended the writing with (an end without a begin, a member without a key, a
    // key outside an object, a repeated key, a count not kept), or null. After a misuse every
    // call is ignored: the document keeps what was written before it.
    const char* error = nullptr;

    VariantWriter();
    VariantWriter(const VariantWriter&) = delete;
    VariantWriter& operator=(const VariantWriter&) = delete;

    static void BeginObject(VariantWriter* writer, uint32_t memberCount);
    // The flags word is kept for the callers that pass it; no flag changes the array.
    static void BeginArray(VariantWriter* writer, uint32_t elementCount, uint32_t flags);
    static void WriteKey(VariantWriter* writer, uint64_t key);
    static void WriteValue(VariantWriter* writer, int64_t value);
    static void WriteBool(VariantWriter* writer, uint8_t value);
    static void WriteFloat(VariantWriter* writer, float value);
    // Copies the text; a length of -1 takes it up to its terminating zero, a null text is "".
    static void WriteText(VariantWriter* writer, const char* text, int64_t length);
    static void EndObject(VariantWriter* writer);
    static void EndArray(VariantWriter* writer);
    // Every container closed and nothing misused.
    static bool IsComplete(const VariantWriter* writer);

private:
    struct Open {
        PropertyTree* tree;
        uint32_t declared;
        uint32_t written;
        bool hasKey;
        uint64_t key;
    };
    static PropertyValue* Place(VariantWriter* writer, PropertyKind kind);
    static void Begin(VariantWriter* writer, bool list, uint32_t count);
    static void End(VariantWriter* writer, bool object);
    static void Fail(VariantWriter* writer, const char* error);

    std::vector<Open> open_;
};
