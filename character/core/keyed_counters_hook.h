#pragma once

// How characters reach the platform's keyed statistics notifications (NotifyKeyedCounters of
// platform/keyed_counters.h), which sit above them: the platform registers its call before
// main; until it does, nothing is sent.

#include <cstdint>

class WorldEntity;
struct StatsService;

using KeyedCountersNotifier = bool (*)(StatsService* service, const WorldEntity* entity,
                                       const WorldEntity* player, uint64_t eventKey, bool flag);

// Returns true so that a static initialiser can register.
bool SetKeyedCountersNotifier(KeyedCountersNotifier notifier);
// The registered call's answer; false while none is registered.
bool SendKeyedCounters(StatsService* service, const WorldEntity* entity, const WorldEntity* player,
                       uint64_t eventKey, bool flag);
