/*
 * Sorts event types into hearing classes and works out how long an event takes to raise awareness
 * at a point. Curves are filed by event name in one mutex-guarded table, which holds pointers it
 * does not own. EventRiseTimeAt picks one by name and awareness and evaluates it at distance over
 * range.
 */
#include "navigation/event_hearing.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "knowledge/entries/tracked_record.h"

namespace {

struct EventCurves {
    const Curve* unaware;
    const Curve* aware;
};

struct CurveTable {
    std::mutex mutex;
    std::unordered_map<uint64_t, EventCurves> curves;
};

CurveTable& Table() {
    // Never deleted, so the table stays usable while other statics are destroyed at exit.
    static CurveTable* table = new CurveTable();
    return *table;
}

// The class factor of a source that is not of the special entity class: the full level.
constexpr float kPlainClassFactor = 1.0f;

}  // namespace

int32_t EventTypeClass(int32_t eventType) {
    switch (eventType) {
        case 0:
        case 8:
        case 10:
            return 1;
        case 1:
        case 13:
            return 5;
        case 2:
        case 4:
            return 2;
        case 3:
            return 3;
        case 5:
        case 6:
        case 7:
        case 9:
        case 14:
            return 4;
        // Types 11 and 12 land here, as does anything outside 0..14.
        default:
            return 0;
    }
}

void RegisterEventCurves(uint64_t eventName, const Curve* unaware, const Curve* aware) {
    std::lock_guard<std::mutex> guard(Table().mutex);
    // Filing a name again replaces both curves, so a null passed here removes an earlier one.
    Table().curves[eventName] = EventCurves{unaware, aware};
}

void ResetEventCurves() {
    std::lock_guard<std::mutex> guard(Table().mutex);
    Table().curves.clear();
}

float EventRiseTimeAt(const Vec4& point, const TrackedRecordA* event, bool aware) {
    const WorldEntity* source = event->eventEntity.Resolve();
    // Tested before the curve lookup, so a vanished source gives -1 even for an event without
    // curves.
    if (source == nullptr) return kEventNoTime;
    const Curve* curve = nullptr;
    {
        std::lock_guard<std::mutex> guard(Table().mutex);
        auto found = Table().curves.find(event->eventName);
        if (found != Table().curves.end()) curve = aware ? found->second.aware : found->second.unaware;
    }
    if (curve == nullptr) return 0.0f;
    const float distance = std::sqrt(DistanceSquared3(point, source->transform.position));
    // A range of 0 or less would divide by zero: such an event is heard as from its source.
    const float ratio = event->firstFloat > 0.0f ? distance / event->firstFloat : 0.0f;
    return std::fmax(Curve::Evaluate(ratio, curve), 0.0f) * kPlainClassFactor;
}
