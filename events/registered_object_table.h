#pragma once

// Entity family B's table of registered objects: hash buckets of entries, each a value and the
// object it was registered for; an object carries its key and a pointer to its data. The owner
// of an entry keeps it alive while it is in the table.

#include <cstdint>

struct FamilyBRegisteredObject {
    uint64_t key;
    void* data;
};

struct RegisteredObjectEntry {
    RegisteredObjectEntry* next;
    uint64_t value;
    FamilyBRegisteredObject* object;
};

namespace RegisteredObjectTable {

constexpr int32_t kBucketCount = 64;

void Add(RegisteredObjectEntry* entry);
void Remove(const RegisteredObjectEntry* entry);
// The entry whose object's key is `key`, or null.
const RegisteredObjectEntry* Find(uint64_t key);
void Reset();

}  // namespace RegisteredObjectTable
