/*
 * Files records through Register, Unregister and Get, and keeps the type words of typed records in
 * a separate map under its own lock. The namespace argument is ignored throughout, so one name
 * used in two namespaces means one record. The lock covers the map only, not the registry calls
 * made before it is taken.
 */
#include "engine/data/named_records.h"

#include <mutex>
#include <unordered_map>

#include "engine/world/world.h"

namespace {

// The type words of the records filed with one, by name.
std::mutex g_typeLock;
std::unordered_map<uint64_t, uint64_t>& TypeWords() {
    static std::unordered_map<uint64_t, uint64_t> words;
    return words;
}

}  // namespace

namespace NameRegistry {

void RegisterNamed(uint64_t /*nameSpace*/, uint64_t name, void* record) {
    Register(name, record);
}

void UnregisterNamed(uint64_t /*nameSpace*/, uint64_t name) {
    Unregister(name);
    const std::lock_guard<std::mutex> hold(g_typeLock);
    TypeWords().erase(name);
}

void RegisterTyped(uint64_t nameSpace, uint64_t name, uint64_t type, void* record) {
    RegisterNamed(nameSpace, name, record);
    const std::lock_guard<std::mutex> hold(g_typeLock);
    TypeWords()[name] = type;
}

void* FindIn(uint64_t name, uint64_t /*nameSpace*/, int32_t /*zero*/, uint64_t* outType) {
    *outType = 0;
    // Name 0 means no name and is answered without asking the registry.
    void* record = name != 0 ? Get(name) : nullptr;
    if (record == nullptr) return nullptr;
    const std::lock_guard<std::mutex> hold(g_typeLock);
    const auto found = TypeWords().find(name);
    // A record without a type word is still returned, with the 0 set above left standing.
    if (found != TypeWords().end()) *outType = found->second;
    return record;
}

bool FindNamed(uint64_t /*nameSpace*/, uint64_t name, NamedEntry* out) {
    void* record = name != 0 ? Get(name) : nullptr;
    if (record == nullptr) return false;
    *out = NamedEntry{name, record};
    return true;
}

}  // namespace NameRegistry
