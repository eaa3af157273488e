#pragma once

// Records filed in the name registry under a name within a namespace: a registered record is
// found by its name, and NamedRef (engine/data/named_ref.h) resolves it on each read.

#include <cstdint>

// The namespace of the game's named records (definitions, settings, registries).
constexpr uint64_t kNamedRecordNamespace = 0x89c3b07b545891f;

struct NamedEntry {
    uint64_t key;  // the registry key the record is filed under
    void* record;
};

namespace NameRegistry {

// Names are unique across namespaces, so a record is filed under its name alone.
void RegisterNamed(uint64_t nameSpace, uint64_t name, void* record);
void UnregisterNamed(uint64_t nameSpace, uint64_t name);
// True and out filled when the name is registered in the namespace.
bool FindNamed(uint64_t nameSpace, uint64_t name, NamedEntry* out);

}  // namespace NameRegistry
