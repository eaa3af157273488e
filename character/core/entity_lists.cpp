/*
 * Serves a list's count and items, refreshing its handles when the frame counter has moved.
 * GetItem does not refresh, so GetCount has to run first in a frame.
 */
#include "character/core/entity_list.h"

#include "engine/world/world.h"
#include "options/frame_state.h"
#include "options/team_index.h"
#include "world/world_entity_manager.h"

uint32_t EntityList::GetCount(EntityList* list) {
    const FrameState* frame = GetFrameState();
    // Without a frame state the counter reads 0; a new list still rebuilds once, as its stamp
    // starts at UINT64_MAX.
    const uint64_t now = frame != nullptr ? frame->frameCounter : 0;
    if (now != list->frameStamp) {
        list->frameStamp = now;
        WorldEntityManager::RefreshEntityList(list);
    }
    return list->count;
}

TypedValue* EntityList::GetItem(const EntityList* list, TypedValue* out, uint32_t index) {
    uint64_t id = 0;
    if (index < list->count && index < kCapacity) {
        if (const WorldEntity* entity = list->handles[index].Resolve()) id = entity->scriptId;
    }
    *out = TypedValue::MakeKey(id, kScriptIdTag);
    return out;
}

bool TeamMaskEntityList::Accepts(const WorldEntity* entity) const {
    // Team 33 tests bit 1, as team 1 does.
    return (filterValue >> (entity->team % 32) & 1) != 0;
}

bool RelationEntityList::Accepts(const WorldEntity* entity) const {
    uint8_t team2 = 0;
    GetTeamConst2(&team2);
    const TeamRelationTable* table = TeamRelations::GetTable();
    uint32_t relation = kOther;
    // Tested first, so allied wins where both relations hold.
    if (TeamRelations::AreAllied(table, team2, entity->team)) {
        relation = kAllied;
    } else if (TeamRelations::Test(table, team2, entity->team)) {
        relation = kHostile;
    }
    return relation == filterValue;
}
