/*
 * Forwards keyed counters to one replaceable notifier, returning false while none is set.
 */
#include "character/core/keyed_counters_hook.h"

#include <atomic>

namespace {

std::atomic<KeyedCountersNotifier> g_notifier{nullptr};

}  // namespace

bool SetKeyedCountersNotifier(KeyedCountersNotifier notifier) {
    g_notifier.store(notifier);
    return true;
}

bool SendKeyedCounters(StatsService* service, const WorldEntity* entity, const WorldEntity* player,
                       uint64_t eventKey, bool flag) {
    // Loaded once, so the null test and the call use the same pointer.
    const KeyedCountersNotifier notifier = g_notifier.load();
    return notifier != nullptr && notifier(service, entity, player, eventKey, flag);
}
