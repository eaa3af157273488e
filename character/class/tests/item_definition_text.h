#pragma once

// Tests file item definitions from JSON text as the world build files them from its data.

#include <cstdint>
#include <string>
#include <string_view>

#include "character/class/item_records.h"
#include "engine/data/tests/json_data.h"
#include "engine/world/world_build.h"

inline uint64_t WorldBuildKey(const char* text, size_t length) {
    return WorldBuild::ParseKeyText(std::string(text, length).c_str());
}

// Files the definition under `key`; false when the text does not load (why: "unreadable") or
// the records refuse it (why: their reason).
inline bool FileItemDefinition(uint64_t key, std::string_view json, const char** why) {
    JsonData data(&WorldBuildKey);
    const PropertyTree* root = data.Load(json, "items.json", 256, 8);
    if (root == nullptr) {
        *why = "unreadable";
        return false;
    }
    return ItemRecords::AddDefinitionFromData(key, root, why);
}
