#pragma once

// The engine's named groups of start names; some members are the engine's own.

#include <cstddef>
#include <cstdint>

struct GroupMemberNames {
    static constexpr size_t kPoolBytes = 2048;
    static constexpr int32_t kMaxEntries = 128;

    char pool[kPoolBytes];
    const char* entries[kMaxEntries];
    int32_t count;
};
namespace EngineGroups {
void AddMember(uint64_t groupKey, const char* member, bool engineOnly);
bool IsGroup(uint64_t key);
// Lists the members in the order they were added, engine-only ones only when asked; members
// that no longer fit the pool or the entry count are left out.
void ListMembers(uint64_t groupKey, bool includeEngineOnly, GroupMemberNames* out);
void ResetForTests();
}  // namespace EngineGroups
