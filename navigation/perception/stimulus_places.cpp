#include "navigation/perception/stimulus_places.h"

#include <cmath>

#include "engine/spatial/point_grid.h"
#include "engine/sync/sync.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/perception/perception.h"

namespace {

// Perception ranges are tens of metres.
constexpr float kCellSize = 16.0f;
static_assert(PointGrid::kCapacity >= StimulusRing::kCapacity);

struct Places {
    RwLock lock;
    uint64_t version = 0;
    PointGrid grid;
};

Places& Shared() {
    static Places* places = new Places;
    return *places;
}

// Types a character may perceive from any distance: a linked variant's calls and the seen
// types its tracked view takes in.
bool PerceivedAtAnyRange(uint64_t type) {
    using namespace Perception;
    return type == kCallType || type == kSignalType || type == kAlarmType || type == kSightTypeA ||
           type == kSightTypeB;
}

// The farthest the stimulus is perceived from its point: its range before dampening (which
// only shortens it, as the visibility classes' scales do), the vertical limit when only the
// horizontal distance counts, and the length of a segment; no number means everywhere.
float ReachOf(const StimulusRecord& record) {
    const StimulusDescriptor* d = record.descriptor;
    if (d == nullptr) return 0.0f;  // irrelevant to every character without its own table
    if (PerceivedAtAnyRange(record.type)) return INFINITY;
    float reach = d->baseRange * record.intensity;
    if (record.hasExtraFactor != 0) reach *= record.extraFactor;
    if (!(reach >= 0.0f)) return INFINITY;
    if (d->distanceMode == 1) reach += std::fabs(d->verticalLimit);
    if (record.isSegment != 0) reach += std::sqrt(DistanceSquared3(record.segmentEnd, record.point));
    return reach;
}

void Build(Places* places, const StimulusSnapshot& snapshot) {
    PointGrid::Clear(&places->grid, kCellSize);
    for (int32_t i = 0; i < snapshot.count; ++i)
        PointGrid::Add(&places->grid, snapshot.records[i].point, ReachOf(snapshot.records[i]));
    places->version = snapshot.version;
}

}  // namespace

namespace StimulusPlaces {

uint32_t QueryNear(const StimulusSnapshot& snapshot, const Vec4& origin, uint32_t* out) {
    if (snapshot.count <= 0) return 0;
    const auto count = static_cast<uint32_t>(snapshot.count);
    // A snapshot no ring took has no version to share a grid by.
    if (snapshot.version == 0) {
        for (uint32_t i = 0; i < count; ++i) out[i] = i;
        return count;
    }
    Places& places = Shared();
    places.lock.LockShared();
    if (places.version == snapshot.version) {
        const uint32_t found = PointGrid::Query(&places.grid, origin, 0.0f, out, count);
        places.lock.UnlockShared();
        return found;
    }
    places.lock.UnlockShared();
    places.lock.LockExclusive();
    if (places.version != snapshot.version) Build(&places, snapshot);
    const uint32_t found = PointGrid::Query(&places.grid, origin, 0.0f, out, count);
    places.lock.UnlockExclusive();
    return found;
}

}  // namespace StimulusPlaces
