#pragma once

// The level's resource groups as the loading sees them: each group names the resources it
// needs, and each resource names the content items that make it up.

#include <cstdint>

#include "engine/core/name_hash.h"
#include "engine/data/completion_data.h"

struct LevelResource {
    NameHash nameHash;
    CompletionBits items;
};

struct LevelResourceGroup {
    static constexpr int32_t kMaxItems = 8;
    int32_t kind;  // kind 2 groups are streamed on demand, never waited for
    uint8_t enabled;
    int32_t itemCount;
    const char* itemNames[kMaxItems];
};

struct LevelData {
    static constexpr int32_t kMaxGroups = 16;
    static constexpr int32_t kMaxResources = 32;

    LevelResourceGroup groups[kMaxGroups];
    int32_t groupCount;
    LevelResource resources[kMaxResources];
    int32_t resourceCount;

    static void Reset(LevelData* service);
    // Null when the level has no resource of that name.
    static const LevelResource* FindResource(const LevelData* service, NameHash nameHash);
};

// The program's one level record.
LevelData* GetLevelData();
