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

// Records whose type word the engine keeps with them: filed as RegisterNamed does, with the
// record's type NameHash beside it (the word a reader finds before the record).
void RegisterTyped(uint64_t nameSpace, uint64_t name, uint64_t type, void* record);
// The record filed under `name`, or null; *outType := its type word (0 for a record filed
// without one, and for none).
void* FindIn(uint64_t name, uint64_t nameSpace, int32_t zero, uint64_t* outType);

}  // namespace NameRegistry
