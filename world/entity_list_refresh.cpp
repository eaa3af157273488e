/*
 * Rebuilds a caller's entity list from the world pool, applying the list's own filters in turn. A
 * class table shared by all lists gives the low flag bits their meaning, so SetListKindClass has
 * to fill an entry before its bit can select anything.
 */
#include "character/character_fwd.h"
#include "character/core/entity_list.h"
#include "world/character_reads.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

const ClassDescriptor* g_listKindClasses[WorldEntityManager::kListKindClassCount] = {};

// Whether one of the classes the flag bits select (bits 0 to 3) holds for the entity; a bit
// without a class selects nothing.
bool PassesKindFlags(const WorldEntity* entity, uint8_t kindFlags) {
    // Flags 0x5 pass an entity of the class at bit 0 or of the class at bit 2; one match is
    // enough.
    for (int32_t bit = 0; bit < WorldEntityManager::kListKindClassCount; ++bit) {
        const ClassDescriptor* kind = g_listKindClasses[bit];
        if ((kindFlags >> bit & 1) != 0 && kind != nullptr && IsOfClass(entity->typeRecord, kind))
            return true;
    }
    return false;
}

bool MayNotAct(const WorldEntity* entity) {
    const Character* character = CastToCharacter(entity);
    return character != nullptr && IsCharacterActionBlocked(character);
}

}  // namespace

void WorldEntityManager::SetListKindClass(int32_t bit, const ClassDescriptor* kind) {
    if (bit >= 0 && bit < kListKindClassCount) g_listKindClasses[bit] = kind;
}

// The count is cleared before the manager is looked up, so without a manager the list ends up
// empty, not stale. In the visitor, true skips to the next entity and false stops at capacity.
void WorldEntityManager::RefreshEntityList(EntityList* list) {
    list->count = 0;
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
        if (list->count >= EntityList::kCapacity) return false;
        if (!list->IncludesBlocked() && MayNotAct(entity)) return true;
        if (!list->Accepts(entity)) return true;
        // Flags of 0 mean no class filter at all, not a filter that nothing passes.
        if (list->kindFlags != 0 && !PassesKindFlags(entity, list->kindFlags)) return true;
        list->handles[list->count++] = entity->GetHandle();
        return true;
    });
}
