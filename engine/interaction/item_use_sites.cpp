/*
 * Keeps, per item, the users it serves and its use locations with their occupancy, in one map
 * behind one mutex. The item's address is the key and is never dereferenced here, so Forget must
 * run before that address is reused, or a new item would inherit the old entry. Adding a user or
 * setting locations creates the entry; the lookups and SetOccupancy leave unknown items without
 * one.
 */
#include "engine/interaction/item_use_sites.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Locations and occupancy run in parallel: index i in both means the same place, so they must be
// resized together.
struct Sites {
    std::vector<EntityHandle> users;
    std::vector<ItemUseLocation> locations;
    std::vector<int32_t> occupancy;
};

struct AllSites {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Sites> byItem;
};

AllSites& Registry() {
    static AllSites sites;
    return sites;
}

}  // namespace

namespace ItemUseSites {

void AddUser(const WorldEntity* item, const EntityHandle& user) {
    AllSites& all = Registry();
    const std::lock_guard guard(all.mutex);
    std::vector<EntityHandle>& users = all.byItem[item].users;
    for (const EntityHandle& known : users)
        if (known == user) return;
    users.push_back(user);
}

bool HasUser(const WorldEntity* item, const EntityHandle& user) {
    AllSites& all = Registry();
    const std::lock_guard guard(all.mutex);
    const auto it = all.byItem.find(item);
    if (it == all.byItem.end()) return false;
    for (const EntityHandle& known : it->second.users)
        if (known == user) return true;
    return false;
}

void SetLocations(const WorldEntity* item, const ItemUseLocation* locations, int32_t count) {
    // The count is clamped before the range is copied: 20 becomes 16, and -3 becomes 0, which
    // clears the item's places.
    if (count > kLocationCapacity) count = kLocationCapacity;
    if (count < 0) count = 0;
    AllSites& all = Registry();
    const std::lock_guard guard(all.mutex);
    Sites& sites = all.byItem[item];
    sites.locations.assign(locations, locations + count);
    // New locations start unoccupied, even where an old place had the same index.
    sites.occupancy.assign(static_cast<size_t>(count), 0);
}

int32_t ListLocations(const WorldEntity* item, ItemUseLocation* out, int32_t* occupancy) {
    AllSites& all = Registry();
    const std::lock_guard guard(all.mutex);
    const auto it = all.byItem.find(item);
    if (it == all.byItem.end()) return 0;
    const int32_t count = static_cast<int32_t>(it->second.locations.size());
    // Both output arrays are written without a size check, so they need room for kLocationCapacity
    // entries; the clamp in SetLocations keeps the count within that.
    for (int32_t i = 0; i < count; ++i) {
        out[i] = it->second.locations[static_cast<size_t>(i)];
        occupancy[i] = it->second.occupancy[static_cast<size_t>(i)];
    }
    return count;
}

void SetOccupancy(const WorldEntity* item, int32_t index, int32_t occupancy) {
    AllSites& all = Registry();
    const std::lock_guard guard(all.mutex);
    const auto it = all.byItem.find(item);
    // The index is checked before the cast to size_t, which would turn a negative one into a huge
    // offset.
    if (it == all.byItem.end() || index < 0 || index >= static_cast<int32_t>(it->second.occupancy.size()))
        return;
    it->second.occupancy[static_cast<size_t>(index)] = occupancy;
}

void Forget(const WorldEntity* item) {
    AllSites& all = Registry();
    const std::lock_guard guard(all.mutex);
    all.byItem.erase(item);
}

void Reset() {
    AllSites& all = Registry();
    const std::lock_guard guard(all.mutex);
    all.byItem.clear();
}

}  // namespace ItemUseSites
