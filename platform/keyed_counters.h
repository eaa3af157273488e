#pragma once

// The keyed statistics notifications an event of an entity sends the statistics service
// (service 9): one count under the event's key.

#include <cstdint>

class WorldEntity;
struct StatsService;

constexpr int32_t kStatisticsServiceId = 9;

// Adds one to the statistic keyed by the event; the offline service keeps one count per key,
// whichever entity, player character and flag the event names. False without a service, an
// entity or a key, or when the statistics table is full.
bool NotifyKeyedCounters(StatsService* service, const WorldEntity* entity, const WorldEntity* player,
                         uint64_t eventKey, bool flag);
