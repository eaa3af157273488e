/*
 * Finds a name hash's position in the key list and passes that index to the resolver held in an
 * atomic pointer.
 */
#include "entities/base/named_team_sets.h"

#include <atomic>

namespace {

std::atomic<NamedTeamSetResolver> g_resolver{nullptr};

}  // namespace

bool SetNamedTeamSetResolver(NamedTeamSetResolver resolver) {
    g_resolver.store(resolver, std::memory_order_release);
    return true;
}

NamedTeamSetResolver GetNamedTeamSetResolver() {
    return g_resolver.load(std::memory_order_acquire);
}

void* FindNamedTeamSet(uint64_t nameHash) {
    // Loaded once, so the null test and the call use the same pointer.
    const NamedTeamSetResolver resolver = g_resolver.load(std::memory_order_acquire);
    if (resolver == nullptr) return nullptr;
    for (int32_t i = 0; i < kNamedTeamSetCount; ++i) {
        if (kNamedTeamSetKeys[i] == nameHash) return resolver(i);
    }
    return nullptr;
}
