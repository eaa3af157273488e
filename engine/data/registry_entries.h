#pragma once

// Registry records filed in a group with their type tag: the tag travels with the entry, so a
// finder checks the kind before it reads the record and never takes a record of another kind
// for its own.

#include <cstdint>

struct RegistryEntry {
    void* record = nullptr;
    uint64_t typeTag = 0;  // 0 for a record filed without a tag
};

// A group's list of records, each with its tag.
struct RegistryEntryList {
    int32_t count;
    const RegistryEntry* records;
};

namespace RegistryRecord {
// True when the entry holds a record filed with the type tag.
inline bool CheckKind(const RegistryEntry& entry, uint64_t typeTag) {
    return entry.record != nullptr && entry.typeTag == typeTag;
}
// The entry's record as a T when it was filed with the type tag; null otherwise.
template <typename T>
const T* As(const RegistryEntry& entry, uint64_t typeTag) {
    return CheckKind(entry, typeTag) ? static_cast<const T*>(entry.record) : nullptr;
}
}  // namespace RegistryRecord

namespace NameRegistry {

// Files the record under (group, key) with its tag; a null record removes the entry.
void RegisterTagged(uint64_t group, uint64_t key, void* record, uint64_t typeTag);
// The record under (group, key) with the tag it was filed with; an empty entry when none.
RegistryEntry FindIn(uint64_t key, uint64_t group, int32_t zero);

}  // namespace NameRegistry
