/*
 * Stores group membership as one flat list of (group, name) rows, so a group exists exactly while
 * a row carries its key. Listing copies the names into the caller's buffer.
 */
#include "engine/data/start_groups.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
struct GroupMember {
    uint64_t group;
    std::string name;
    bool engineOnly;
};
std::vector<GroupMember> g_groupMembers;
}  // namespace

namespace EngineGroups {

void AddMember(uint64_t groupKey, const char* member, bool engineOnly) {
    g_groupMembers.push_back(GroupMember{groupKey, member != nullptr ? member : "", engineOnly});
}

bool IsGroup(uint64_t key) {
    for (const GroupMember& member : g_groupMembers) {
        if (member.group == key) return true;
    }
    return false;
}

void ListMembers(uint64_t groupKey, bool includeEngineOnly, GroupMemberNames* out) {
    out->count = 0;
    size_t used = 0;
    for (const GroupMember& member : g_groupMembers) {
        if (member.group != groupKey || (member.engineOnly && !includeEngineOnly)) continue;
        const size_t bytes = member.name.size() + 1;
        // The first name that does not fit ends the listing, even if a later one is shorter. With
        // 2040 bytes used, 7 characters and the terminator just fit; 8 do not.
        if (out->count == GroupMemberNames::kMaxEntries || used + bytes > GroupMemberNames::kPoolBytes)
            return;
        std::memcpy(out->pool + used, member.name.c_str(), bytes);
        // Points into this object's own pool, so a copied GroupMemberNames would still refer to
        // the original.
        out->entries[out->count++] = out->pool + used;
        used += bytes;
    }
}

void ResetForTests() {
    g_groupMembers.clear();
}

}  // namespace EngineGroups
