#include "events/name_references.h"

#include <cstring>

#include "engine/core/name_hash.h"
#include "events/event_requests.h"
#include "events/event_service.h"

namespace {

uint64_t NameKey(const char* name) {
    return HashName64(name, std::strlen(name));
}

}  // namespace

namespace NameReferenceTable {

void Acquire(const char* name, bool extraOnly) {
    if (name == nullptr || name[0] == '\0' || extraOnly) return;
    PooledHashMap* table = &GetEventServiceShared()->nameReferences;
    const uint64_t key = NameKey(name);
    PooledHashNode* found = PooledHashMap::Find(table, key);
    if (found != table->sentinel) {
        static_cast<NameReferenceNode*>(found)->referenceCount++;
        return;
    }
    const NameReferenceNode fresh{{nullptr, nullptr, key}, 0, 0, 0, 1};
    PooledHashMap::InsertOrAssign(table, key, &fresh.variantA);
}

void AcquireByKey(uint64_t key, bool extraOnly) {
    PooledHashMap* aliases = &GetEventServiceShared()->aliasIndex;
    const PooledHashNode* found = PooledHashMap::Find(aliases, key);
    if (found == aliases->sentinel) return;
    const auto* record = reinterpret_cast<const AliasRecord*>(static_cast<const PooledWordNode*>(found)->value);
    if (record == nullptr) return;
    if (NameRequestDeferral == 0) {
        Acquire(record->name, extraOnly);
        return;
    }
    DeferNameRequest(key, nullptr, extraOnly);
}

int32_t ReferenceCount(const char* name) {
    PooledHashMap* table = &GetEventServiceShared()->nameReferences;
    const PooledHashNode* found = PooledHashMap::Find(table, NameKey(name));
    return found != table->sentinel ? static_cast<const NameReferenceNode*>(found)->referenceCount : 0;
}

}  // namespace NameReferenceTable
