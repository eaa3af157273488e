#pragma once

// The engine's dependency index: for an entity definition, the parts it depends on. A flagged
// entry is a part the entity must carry; unflagged entries are informational.

#include <cstdint>

struct DependencyEntry {
    uint64_t partKey;
    uint8_t flagged;
};

// Called for each entry of a definition in order; false stops the walk.
using DependencyVisit = bool (*)(void* ignored, const DependencyEntry* entry, void* context);

namespace DependencyIndex {

constexpr int32_t kEntryCapacity = 16;

// Files the definition's entries (at most kEntryCapacity; the rest are dropped), replacing
// what was filed for it.
void File(uint64_t definition, const DependencyEntry* entries, int32_t count);
// Whether the definition is filed; walks its entries when it is.
bool Find(uint64_t definition, DependencyVisit visit, void* context);
void Reset();

}  // namespace DependencyIndex
