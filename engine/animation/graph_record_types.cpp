/*
 * Keeps pairs of graph and record type in one fixed array shared by all graphs, searched linearly
 * over its first g_count entries.
 */
#include "engine/animation/graph_record_types.h"

#include <cstddef>

namespace {

struct Entry {
    const AnimGraph* graph = nullptr;
    uint64_t type = 0;
};

constexpr size_t kCapacity = 256;
Entry g_entries[kCapacity];
size_t g_count = 0;

}  // namespace

namespace AnimGraphRecordTypes {

bool Add(const AnimGraph* graph, uint64_t type) {
    if (graph == nullptr) return false;
    // Checked before the capacity, so a pair already filed succeeds even in a full table and takes
    // no second entry.
    if (Has(graph, type)) return true;
    if (g_count >= kCapacity) return false;
    g_entries[g_count++] = Entry{graph, type};
    return true;
}

bool Has(const AnimGraph* graph, uint64_t type) {
    if (graph == nullptr) return false;
    for (size_t i = 0; i < g_count; ++i)
        if (g_entries[i].graph == graph && g_entries[i].type == type) return true;
    return false;
}

void Forget(const AnimGraph* graph) {
    size_t kept = 0;
    // Compacts in place, keeping the order; kept never passes i, so no unread entry is
    // overwritten. Forgetting A in A, B, A, C leaves B, C and a count of 2.
    for (size_t i = 0; i < g_count; ++i)
        if (g_entries[i].graph != graph) g_entries[kept++] = g_entries[i];
    g_count = kept;
}

void Reset() {
    g_count = 0;
}

}  // namespace AnimGraphRecordTypes
