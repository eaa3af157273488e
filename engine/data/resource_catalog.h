#pragma once

// The catalog of named resources (service 4's): a source record files the resources it names
// by id, and a descriptor names one resource for the object built from it.

#include <cstdint>

namespace ResourceCatalog {
// Files the resource name for the source and id (a name of 0 removes it).
void File(const void* source, uint64_t id, uint64_t resource);
// The resource filed for the source and id, 0 for none.
uint64_t Find(const void* source, uint64_t id);
void Reset();
}  // namespace ResourceCatalog

struct ResourceDescriptor {
    uint64_t resource;
    int32_t capacity;

    static void Init(ResourceDescriptor* descriptor, uint64_t resource, int32_t capacity) {
        *descriptor = ResourceDescriptor{resource, capacity};
    }
    static void Release(ResourceDescriptor* descriptor) { *descriptor = ResourceDescriptor{}; }
};
