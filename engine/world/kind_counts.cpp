#include "engine/world/kind_counts.h"

#include <mutex>

namespace {

struct KindCount {
    uint64_t kindId;
    uint32_t count;
};

std::mutex g_mutex;
KindCount g_entries[EntityKindCounts::kCapacity];
int32_t g_count = 0;

KindCount* FindLocked(uint64_t kindId) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].kindId == kindId) return &g_entries[i];
    return nullptr;
}

}  // namespace

namespace EntityKindCounts {

bool Find(uint64_t kindId, uint32_t* out) {
    const std::lock_guard hold(g_mutex);
    const KindCount* entry = FindLocked(kindId);
    if (entry == nullptr) return false;
    *out = entry->count;
    return true;
}

bool Set(uint64_t kindId, uint32_t count) {
    const std::lock_guard hold(g_mutex);
    if (KindCount* entry = FindLocked(kindId)) {
        entry->count = count;
        return true;
    }
    if (g_count == kCapacity) return false;
    g_entries[g_count++] = KindCount{kindId, count};
    return true;
}

void Reset() {
    const std::lock_guard hold(g_mutex);
    g_count = 0;
}

}  // namespace EntityKindCounts
