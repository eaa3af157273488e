/*
 * Folds a namespace and a name into one key and files records in the name registry under it. A
 * NamedRef carries that key instead of the record's pointer, so its reads go back to the registry.
 */
#include "engine/world/named_ref.h"

#include "engine/core/name_hash.h"
#include "engine/world/world.h"

namespace NameRegistry {

// The namespace goes in first, so swapping the arguments gives another key; registering,
// unregistering and finding must pass them alike.
uint64_t NamedKey(uint64_t nameSpace, uint64_t name) {
    // One FNV-1a step per word keeps names of different namespaces apart.
    return ((kNameHashOffsetBasis ^ nameSpace) * kNameHashPrime ^ name) * kNameHashPrime;
}

void RegisterNamed(uint64_t nameSpace, uint64_t name, void* record) {
    Register(NamedKey(nameSpace, name), record);
}

void UnregisterNamed(uint64_t nameSpace, uint64_t name) {
    Unregister(NamedKey(nameSpace, name));
}

bool FindNamed(uint64_t nameSpace, uint64_t name, NamedEntry* out) {
    const uint64_t key = NamedKey(nameSpace, name);
    void* record = Get(key);
    if (record == nullptr) return false;
    *out = NamedEntry{key, record};
    return true;
}

}  // namespace NameRegistry

// The key is stored as given and is not checked against the name; Get uses the key alone.
void NamedRef::Init(NamedRef* ref, uint64_t name, uint64_t key) {
    ref->name = name;
    ref->key = key;
}

void NamedRef::InitEmpty(NamedRef* ref) {
    Init(ref, 0, 0);
}

void NamedRef::Assign(NamedRef* ref, const NamedRef& from) {
    Init(ref, from.name, from.key);
}

bool NamedRef::IsSet(const NamedRef* ref) {
    return Get(ref) != nullptr;
}

void* NamedRef::Get(const NamedRef* ref) {
    return ref->key == 0 ? nullptr : NameRegistry::Get(ref->key);
}
