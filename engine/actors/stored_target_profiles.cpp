#include "engine/actors/stored_target_profiles.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_lock;
// A map's nodes stay where they are, so a profile found stays readable while others are stored.
std::map<uint64_t, StoredTargetProfile> g_profiles;

}  // namespace

const StoredTargetProfile* StoredTargetProfiles::Find(uint64_t scriptId) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_profiles.find(scriptId);
    return found != g_profiles.end() ? &found->second : nullptr;
}

void StoredTargetProfiles::Store(uint64_t scriptId, const StoredTargetProfile& profile) {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_profiles[scriptId] = profile;
}

void StoredTargetProfiles::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_profiles.clear();
}
