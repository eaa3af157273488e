#include "engine/world/entity_styles.h"

#include <mutex>

#include "engine/world/entity.h"

namespace {

std::mutex g_mutex;
EntityStyleRecord g_records[EntityStyles::kCapacity] = {};
int32_t g_count = 0;

EntityStyleRecord* FindLocked(uint64_t entityId, uint64_t style) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_records[i].entityId == entityId && g_records[i].style == style) return &g_records[i];
    return nullptr;
}

}  // namespace

namespace EntityStyles {

bool Set(const WorldEntity* entity, uint64_t style, uint8_t variant) {
    if (entity == nullptr) return false;
    std::lock_guard<std::mutex> hold(g_mutex);
    if (EntityStyleRecord* record = FindLocked(entity->scriptId, style)) {
        record->variant = variant;
        return true;
    }
    if (g_count >= kCapacity) return false;
    g_records[g_count++] = {entity->scriptId, style, variant};
    return true;
}

bool FindVariant(const WorldEntity* entity, uint64_t style, uint8_t* out) {
    if (entity == nullptr) return false;
    std::lock_guard<std::mutex> hold(g_mutex);
    const EntityStyleRecord* record = FindLocked(entity->scriptId, style);
    if (record == nullptr) return false;
    *out = record->variant;
    return true;
}

uint8_t ReferenceVariant() {
    return kReferenceVariant;
}

void ResetForTests() {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_count = 0;
}

}  // namespace EntityStyles
