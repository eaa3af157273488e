/*
 * Maps kind ids to word counts in one fixed-size locked table, which all three functions share.
 */
#include "engine/world/kind_counts.h"

#include "engine/sync/locked_table.h"

namespace {

struct KindCount {
    uint64_t kindId;
    uint32_t count;
};

LockedTable<KindCount, EntityKindCounts::kCapacity> g_counts;

auto Of(uint64_t kindId) {
    // Captures the id by value, so the matcher stays usable after this function returns.
    return [kindId](const KindCount& entry) { return entry.kindId == kindId; };
}

}  // namespace

namespace EntityKindCounts {

bool Find(uint64_t kindId, uint32_t* out) {
    return g_counts.With(Of(kindId), [&](const KindCount& entry) { *out = entry.count; });
}

bool Set(uint64_t kindId, uint32_t count) {
    return g_counts.Put(Of(kindId), KindCount{kindId, count});
}

void Reset() {
    g_counts.Clear();
}

}  // namespace EntityKindCounts
