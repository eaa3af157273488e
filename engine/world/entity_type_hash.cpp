/*
 * Goes from an entity's type record back to the hash its class is registered under by walking the
 * registry, and tests class membership the other way, from hash to record.
 */
#include "engine/world/entity_type_hash.h"

#include "engine/world/entity.h"

namespace {

struct HashSearch {
    const TypeRecord* record;
    uint64_t hash;
};

void MatchRecord(ClassDescriptor* descriptor, void* context) {
    auto* search = static_cast<HashSearch*>(context);
    // A zero hash means nothing found yet, so the first match stands. Records are compared by
    // address, so a base class does not match.
    if (search->hash == 0 && &descriptor->record == search->record) search->hash = descriptor->typeHash;
}

}  // namespace

uint64_t GetEntityTypeHash(const WorldEntity* entity) {
    if (entity == nullptr || entity->typeRecord == nullptr) return 0;
    HashSearch search{entity->typeRecord, 0};
    TypeRegistry::ForEach(&MatchRecord, &search);
    return search.hash;
}

bool IsEntityOfType(const WorldEntity* entity, uint64_t typeHash) {
    return entity != nullptr && IsOfClass(entity->typeRecord, TypeRegistry::Find(typeHash));
}
