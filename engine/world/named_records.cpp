/*
 * Files records in the name registry under their name alone; the namespace argument is ignored, so
 * one name used in two namespaces reaches the same entry.
 */
#include "engine/world/named_records.h"

#include "engine/world/world.h"

namespace NameRegistry {

void RegisterNamed(uint64_t /*nameSpace*/, uint64_t name, void* record) {
    Register(name, record);
}

void UnregisterNamed(uint64_t /*nameSpace*/, uint64_t name) {
    Unregister(name);
}

bool FindNamed(uint64_t /*nameSpace*/, uint64_t name, NamedEntry* out) {
    // Name 0 means no name and is not looked up.
    void* record = name != 0 ? Get(name) : nullptr;
    if (record == nullptr) return false;
    *out = NamedEntry{name, record};
    return true;
}

}  // namespace NameRegistry
