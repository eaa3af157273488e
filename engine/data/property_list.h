#pragma once

// Property lists filed by 64-bit id: entries in order, each a set of keyed values (a 64-bit
// integer or name, or a float). Scripts name a list by its id; readers open it and walk it.

#include <cstdint>

struct PropertyListValue {
    static constexpr uint8_t kInteger = 0;
    static constexpr uint8_t kFloat = 1;
    uint64_t key;
    uint8_t kind;
    uint64_t integer;
    float number;
};

struct PropertyListEntry {
    const PropertyListValue* values;
    int32_t count;
};

struct PropertyList {
    const PropertyListEntry* entries;
    int32_t count;

    // Files the list under the id (the caller keeps it alive); null takes it out.
    static void Register(uint64_t id, const PropertyList* list);
    // The list filed under the id, or null when there is none to read.
    static const PropertyList* Open(uint64_t id);
    static void Reset();
};
