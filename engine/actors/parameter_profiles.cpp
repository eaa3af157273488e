/*
 * Keeps two tables under one lock, profile key to profile and entity kind to profile key, and
 * copies a profile's entries into a parameter set. Going from a kind to its values takes
 * KindProfileKey, then Find, then Apply. Apply uses neither the tables nor the lock.
 */
#include "engine/actors/parameter_profiles.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Tables {
    std::mutex lock;
    std::unordered_map<uint64_t, const ParameterProfile*> profiles;
    // Holds keys rather than pointers, so a kind may be filed before its profile and follows the
    // key when another profile is filed there.
    std::unordered_map<uint64_t, uint64_t> kinds;
};

Tables& All() {
    static Tables tables;
    return tables;
}

}  // namespace

void ParameterProfiles::File(uint64_t key, const ParameterProfile* profile) {
    Tables& t = All();
    std::lock_guard<std::mutex> hold(t.lock);
    if (profile == nullptr)
        t.profiles.erase(key);
    else
        t.profiles[key] = profile;
}

const ParameterProfile* ParameterProfiles::Find(uint64_t key) {
    Tables& t = All();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto found = t.profiles.find(key);
    return found != t.profiles.end() ? found->second : nullptr;
}

void ParameterProfiles::FileKind(uint64_t kindId, uint64_t profileKey) {
    Tables& t = All();
    std::lock_guard<std::mutex> hold(t.lock);
    t.kinds[kindId] = profileKey;
}

uint64_t ParameterProfiles::KindProfileKey(uint64_t kindId) {
    Tables& t = All();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto found = t.kinds.find(kindId);
    return found != t.kinds.end() ? found->second : 0;
}

void ParameterProfiles::Reset() {
    Tables& t = All();
    std::lock_guard<std::mutex> hold(t.lock);
    t.profiles.clear();
    t.kinds.clear();
}

int32_t ParameterProfiles::Apply(const ParameterProfile* profile, ParameterSet* set) {
    if (profile == nullptr || set == nullptr) return 0;
    int32_t filed = 0;
    // Goes on after a refusal, since a later entry may replace a key the set already has. With 15
    // of 16 places used and entries new, new, existing, the first is added, the second refused and
    // the third replaced, so 2 is returned.
    for (int32_t i = 0; i < profile->count; ++i)
        if (ParameterSet::Set(set, profile->entries[i].key, profile->entries[i].values[0],
                              profile->entries[i].values[1]))
            ++filed;
    return filed;
}
