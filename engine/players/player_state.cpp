/*
 * Tells whether a player character is active and keeps flags per entity in tables beside it. A
 * FlagSet carries only its owner; Test uses that to look up the flags, so a handle obtained before
 * a flag is raised still sees it. One mutex guards both maps.
 */
#include "engine/players/player_state.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/world/entity.h"

namespace {

// Characters tick on the frame's workers, so the sets are shared under one lock.
struct FlagSets {
    std::mutex lock;
    std::unordered_map<const WorldEntity*, std::unordered_set<uint64_t>> flags;
    // One stable FlagSet per entity that ever had a flag, so a pointer handed out stays valid.
    std::unordered_map<const WorldEntity*, FlagSet> handles;
};

FlagSets& Sets() {
    static FlagSets* sets = new FlagSets;
    return *sets;
}

}  // namespace

namespace PlayerCharacter {

bool IsActive(const WorldEntity* player, int32_t /*a*/, int32_t /*b*/) {
    return player != nullptr && !player->IsDormant() && !player->IsOutOfAction();
}

}  // namespace PlayerCharacter

const FlagSet* FlagSet::Of(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    FlagSets& sets = Sets();
    std::lock_guard<std::mutex> hold(sets.lock);
    auto found = sets.handles.find(entity);
    // Addresses of unordered_map elements survive rehashing, so the pointer lasts until Release or
    // ResetAll erases the handle.
    if (found != sets.handles.end()) return &found->second;
    // Adds only the handle; the entity gets a flags entry when Set first raises one.
    return &sets.handles.emplace(entity, FlagSet{entity}).first->second;
}

bool FlagSet::Test(const FlagSet* set, uint64_t flag, int32_t /*c*/) {
    if (set == nullptr) return false;
    FlagSets& sets = Sets();
    std::lock_guard<std::mutex> hold(sets.lock);
    // The owner is read through the handle, so a handle must not be used after Release.
    auto found = sets.flags.find(set->owner);
    return found != sets.flags.end() && found->second.count(flag) != 0;
}

void FlagSet::Set(const WorldEntity* entity, uint64_t flag, bool raised) {
    if (entity == nullptr) return;
    FlagSets& sets = Sets();
    std::lock_guard<std::mutex> hold(sets.lock);
    if (raised) {
        sets.flags[entity].insert(flag);
        return;
    }
    auto found = sets.flags.find(entity);
    // Dropping a flag that was not raised changes nothing and creates no entry.
    if (found != sets.flags.end()) found->second.erase(flag);
}

void FlagSet::Release(const WorldEntity* entity) {
    FlagSets& sets = Sets();
    std::lock_guard<std::mutex> hold(sets.lock);
    sets.flags.erase(entity);
    sets.handles.erase(entity);
}

void FlagSet::ResetAll() {
    FlagSets& sets = Sets();
    std::lock_guard<std::mutex> hold(sets.lock);
    sets.flags.clear();
    sets.handles.clear();
}
