/*
 * Clears and searches level records, and hands out the address of one static record that starts
 * zeroed.
 */
#include "engine/data/level_data.h"

#include <cstring>

void LevelData::Reset(LevelData* service) {
    std::memset(service, 0, sizeof(*service));
}

const LevelResource* LevelData::FindResource(const LevelData* service, NameHash nameHash) {
    // The second bound ends the scan at the array's end, whatever the count says.
    for (int32_t i = 0; i < service->resourceCount && i < kMaxResources; ++i)
        if (service->resources[i].nameHash == nameHash) return &service->resources[i];
    return nullptr;
}

LevelData* GetLevelData() {
    static LevelData data = {};
    return &data;
}
