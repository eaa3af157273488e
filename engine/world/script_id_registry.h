#pragma once

// Lists of script ids filed by name: an entry has its own key (0 or the name it is filed
// under, for a list of that name's owners; another key for a list kept for someone else) and
// the ids added to it. Characters add themselves from the frame's workers, so the registry
// takes its own lock.

#include <cstdint>

struct ScriptIdList {
    static constexpr int32_t kCapacity = 32;
    uint64_t name = 0;
    uint64_t ownKey = 0;
    int64_t ids[kCapacity] = {};
    int32_t count = 0;
};

namespace ScriptIdRegistry {
constexpr int32_t kCapacity = 16;
// Files an empty list under the name (or gives the one there); null when the registry is full.
ScriptIdList* Add(uint64_t name, uint64_t ownKey);
// The list under the name, or null.
ScriptIdList* Find(uint64_t name);
// Adds the id once; false when the list is full.
bool AddId(ScriptIdList* list, int64_t id);
bool Contains(uint64_t name, int64_t id);
void Reset();
}  // namespace ScriptIdRegistry
