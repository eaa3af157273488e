#include "platform/keyed_counters.h"

#include "character/core/keyed_counters_hook.h"
#include "engine/platform/stats_service.h"

namespace {

// Characters send their keyed counters through the hook from before main on.
[[maybe_unused]] const bool g_registered = SetKeyedCountersNotifier(&NotifyKeyedCounters);

}  // namespace

bool NotifyKeyedCounters(StatsService* service, const WorldEntity* entity, const WorldEntity* /*player*/,
                         uint64_t eventKey, bool /*flag*/) {
    if (service == nullptr || entity == nullptr || eventKey == 0) return false;
    return StatsService::Notify(service, 1, eventKey, 0);
}
