/*
 * Answers which class an entity belongs to: Y and P through casts that give null for other
 * entities, S by testing its type record against the descriptor that SetEntityClassS stored.
 */
#include "knowledge/entries/entity_classes.h"

#include <atomic>

#include "character/character_fwd.h"
#include "engine/script/script_lookups.h"

namespace KnowledgeClasses {

bool IsKindOf(const TypeRecord* record, uint64_t typeHash) {
    return IsOfClass(record, TypeRegistry::Find(typeHash));
}

}  // namespace KnowledgeClasses

bool IsEntityClassY(const WorldEntity* entity) {
    return CastToCharacter(entity) != nullptr;
}

bool IsEntityClassP(const WorldEntity* entity) {
    return EntityCastP(const_cast<WorldEntity*>(entity)) != nullptr;
}

namespace {

std::atomic<const ClassDescriptor*> g_classS{nullptr};

}  // namespace

void SetEntityClassS(const ClassDescriptor* descriptor) {
    // Relaxed order makes just the pointer atomic, so the descriptor must be complete before other
    // threads can read it.
    g_classS.store(descriptor, std::memory_order_relaxed);
}

bool IsEntityClassS(const WorldEntity* entity) {
    const ClassDescriptor* descriptor = g_classS.load(std::memory_order_relaxed);
    return entity != nullptr && descriptor != nullptr && IsOfClass(entity->typeRecord, descriptor);
}
