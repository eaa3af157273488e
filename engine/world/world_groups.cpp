/*
 * Keeps two process-wide tables, each behind its own mutex: the members of the world groups and
 * the held-object uses of entities. Groups store handles, so an entity may end while still listed;
 * Join and Count drop dead handles, and the walk skips them. The use table is keyed by the
 * entity's address instead, and an entry stays until an empty use is set for that address.
 */
#include "engine/world/world_groups.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Groups {
    std::mutex mutex;
    std::vector<EntityHandle> members[kWorldGroupCount];
};

// Allocated on first use and never freed, so the groups stay usable while other statics are
// destroyed at exit.
Groups& GetGroups() {
    static Groups* groups = new Groups;
    return *groups;
}

bool InRange(WorldGroup group) {
    const auto index = static_cast<int32_t>(group);
    return index >= 0 && index < kWorldGroupCount;
}

// Drops members that are gone, so a group never grows past its live members for long.
void Prune(std::vector<EntityHandle>& members) {
    std::erase_if(members, [](const EntityHandle& handle) { return !handle.IsLive(); });
}

}  // namespace

namespace WorldGroups {

bool Join(WorldGroup group, WorldEntity* entity) {
    if (entity == nullptr || !InRange(group)) return false;
    Groups& groups = GetGroups();
    std::lock_guard hold(groups.mutex);
    std::vector<EntityHandle>& members = groups.members[static_cast<int32_t>(group)];
    Prune(members);
    const EntityHandle handle = EntityHandle::FromEntity(entity);
    // An entity that joins again keeps its first place in the order, and the call still returns
    // true.
    if (std::find(members.begin(), members.end(), handle) == members.end()) members.push_back(handle);
    return true;
}

void Leave(WorldGroup group, const WorldEntity* entity) {
    if (!InRange(group)) return;
    Groups& groups = GetGroups();
    std::lock_guard hold(groups.mutex);
    std::erase(groups.members[static_cast<int32_t>(group)], EntityHandle::FromEntity(entity));
}

int32_t Count(WorldGroup group) {
    if (!InRange(group)) return 0;
    Groups& groups = GetGroups();
    std::lock_guard hold(groups.mutex);
    std::vector<EntityHandle>& members = groups.members[static_cast<int32_t>(group)];
    Prune(members);
    return static_cast<int32_t>(members.size());
}

void ResetForTests() {
    Groups& groups = GetGroups();
    std::lock_guard hold(groups.mutex);
    for (std::vector<EntityHandle>& members : groups.members) members.clear();
}

}  // namespace WorldGroups

void ForEachInWorldList(WorldGroupIterator* iterator, WorldGroup group,
                        bool (*visit)(WorldEntity* entity, void* context), void* context, int32_t /*zero*/) {
    if (!InRange(group)) return;
    // The members are copied under the lock and visited after its release, because visit may call
    // Join or Leave, which take the same non-recursive mutex.
    std::vector<EntityHandle> members;
    {
        Groups& groups = GetGroups();
        std::lock_guard hold(groups.mutex);
        members = groups.members[static_cast<int32_t>(group)];
    }
    if (iterator != nullptr) iterator->visited = 0;
    for (const EntityHandle& handle : members) {
        // Resolved at its turn rather than when copied, so a member that ended during the walk is
        // skipped, while one that merely left the group is still visited.
        WorldEntity* entity = handle.Resolve();
        if (entity == nullptr) continue;
        // Counted before the visit, so the member that stops the walk is included: if the second
        // live one returns false, visited is 2.
        if (iterator != nullptr) ++iterator->visited;
        if (!visit(entity, context)) return;
    }
}

namespace {

struct HeldUseTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, HeldObjectUse> uses;
};
// Never destroyed: entities that end during the program's exit still forget theirs.
HeldUseTable& HeldUses() {
    static HeldUseTable* const table = new HeldUseTable;
    return *table;
}

}  // namespace

namespace Entity {

HeldObjectUse GetHeldObjectUse(const WorldEntity* entity) {
    const std::lock_guard guard(HeldUses().mutex);
    const auto found = HeldUses().uses.find(entity);
    return found != HeldUses().uses.end() ? found->second : HeldObjectUse{};
}

void SetHeldObjectUse(const WorldEntity* entity, const HeldObjectUse& use) {
    const std::lock_guard guard(HeldUses().mutex);
    // An unset user with kind 0 reads the same as a missing entry, so erasing it loses nothing. A
    // set user with kind 0, or a kind without a user, is stored.
    if (!use.user.IsSet() && use.kind == 0) {
        HeldUses().uses.erase(entity);
        return;
    }
    HeldUses().uses[entity] = use;
}

}  // namespace Entity
