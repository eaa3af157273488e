/*
 * Counts visits per zone id in a mutex-guarded map. RecordVisit counts every call without
 * consulting VisitThreshold, so comparing the score with it is left to the caller.
 */
#include "engine/spatial/zone_tracker.h"

#include <map>
#include <mutex>

namespace {

struct Visits {
    std::mutex mutex;
    std::map<uint64_t, uint32_t> counts;
};

Visits& Data() {
    static Visits data;
    return data;
}

}  // namespace

namespace ZoneTracker {

float VisitThreshold = 10.0f;

float VisitScore(const ZoneObject* zone, float seconds) {
    return zone != nullptr ? seconds : 0.0f;
}

void RecordVisit(const ZoneRef& zone) {
    Visits& data = Data();
    const std::lock_guard hold(data.mutex);
    ++data.counts[zone.id];
}

uint32_t VisitCount(const ZoneRef& zone) {
    Visits& data = Data();
    const std::lock_guard hold(data.mutex);
    // Looked up with find, since indexing would insert an entry for each zone merely asked about.
    const auto found = data.counts.find(zone.id);
    return found != data.counts.end() ? found->second : 0;
}

void Reset() {
    Visits& data = Data();
    const std::lock_guard hold(data.mutex);
    data.counts.clear();
}

}  // namespace ZoneTracker
