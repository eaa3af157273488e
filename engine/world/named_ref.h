#pragma once

// Records registered under a name in a namespace, and NamedRef, a reference that names such
// a record and resolves it on each read.

#include <cstdint>

// The namespace of the game's named records (definitions, settings, registries).
constexpr uint64_t kNamedRecordNamespace = 0x89c3b07b545891f;

struct NamedEntry {
    uint64_t key;  // the registry key of (namespace, name)
    void* record;
};

namespace NameRegistry {

uint64_t NamedKey(uint64_t nameSpace, uint64_t name);
void RegisterNamed(uint64_t nameSpace, uint64_t name, void* record);
void UnregisterNamed(uint64_t nameSpace, uint64_t name);
// True and out filled when the name is registered in the namespace.
bool FindNamed(uint64_t nameSpace, uint64_t name, NamedEntry* out);

}  // namespace NameRegistry

// {name, registry key}: empty when both are 0. The record is looked up on each Get, so a
// record unregistered later reads as none.
struct NamedRef {
    uint64_t name;
    uint64_t key;

    static void Init(NamedRef* ref, uint64_t name, uint64_t key);
    static void InitEmpty(NamedRef* ref);
    static void Assign(NamedRef* ref, const NamedRef& from);
    // True when the reference names a record the registry holds.
    static bool IsSet(const NamedRef* ref);
    static void* Get(const NamedRef* ref);
};
