#pragma once

// A reference to a named data record: built once from a 64-bit id (and the group it is filed
// in) and resolved through the name registry each time it is read.

#include <cstdint>

struct NamedRef {
    uint64_t id;
    uint64_t group;

    static void Init(NamedRef* ref, uint64_t id, uint64_t group);
    static NamedRef InitFromId(uint64_t id);
    // Names nothing: Get gives null.
    static void InitEmpty(NamedRef* ref) { Init(ref, 0, 0); }
    static void Assign(NamedRef* destination, const NamedRef& source);
    // The record the id names, or null.
    static const void* Get(const NamedRef* ref);
    // Whether the id names a record now.
    static bool IsSet(const NamedRef* ref);
    static const void* Data(const NamedRef* ref) { return Get(ref); }
};
