/*
 * Stores a copy of each definition's dependency entries in a locked map and walks them through a
 * callback.
 */
#include "engine/data/dependency_index.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Index {
    std::mutex lock;
    std::unordered_map<uint64_t, std::vector<DependencyEntry>> entries;
};

Index& TheIndex() {
    static Index index;
    return index;
}

}  // namespace

namespace DependencyIndex {

void File(uint64_t definition, const DependencyEntry* entries, int32_t count) {
    // A count of 20 keeps 16, and a negative one keeps none. An empty list still files the
    // definition, so Find returns true for it without a visit.
    const int32_t kept = std::clamp(count, 0, kEntryCapacity);
    Index& index = TheIndex();
    const std::lock_guard hold(index.lock);
    index.entries[definition].assign(entries, entries + kept);
}

bool Find(uint64_t definition, DependencyVisit visit, void* context) {
    std::vector<DependencyEntry> found;
    {
        Index& index = TheIndex();
        const std::lock_guard hold(index.lock);
        const auto at = index.entries.find(definition);
        if (at == index.entries.end()) return false;
        // Copied so that visit runs with the lock released and may itself call File, Find or
        // Reset.
        found = at->second;
    }
    for (const DependencyEntry& entry : found)
        if (!visit(nullptr, &entry, context)) break;
    return true;
}

void Reset() {
    Index& index = TheIndex();
    const std::lock_guard hold(index.lock);
    index.entries.clear();
}

}  // namespace DependencyIndex
