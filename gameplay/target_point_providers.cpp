/*
 * Records in two atomics whether the providers are registered and how many entries are reserved.
 */
#include "gameplay/target_point_providers.h"

#include <atomic>

namespace TargetPointProviders {
namespace {
std::atomic<bool> g_registered{false};
std::atomic<int32_t> g_reserved{0};
}  // namespace

void SetUp() {
    // Stored before the flag, so a reader that sees registration during SetUp also finds the count
    // in place.
    g_reserved.store(kReservedEntries);
    g_registered.store(true);
}

void Shutdown() {
    g_registered.store(false);
    g_reserved.store(0);
}

bool IsRegistered() {
    return g_registered.load();
}

int32_t ReservedEntries() {
    return g_reserved.load();
}

}  // namespace TargetPointProviders
