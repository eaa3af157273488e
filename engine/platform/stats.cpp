#include "engine/platform/stats.h"

#include <cstdio>
#include <mutex>

namespace {

struct StatsRing {
    std::mutex mutex;
    StatsSample samples[Stats::kKept];
    int32_t count = 0;
};

StatsRing& Ring() {
    static StatsRing ring;
    return ring;
}

}  // namespace

void Stats::Record(const char* key, int32_t count, const Vec4& position) {
    StatsRing& ring = Ring();
    const std::lock_guard guard(ring.mutex);
    StatsSample& sample = ring.samples[ring.count % kKept];
    std::snprintf(sample.key, sizeof sample.key, "%s", key != nullptr ? key : "");
    sample.count = count;
    sample.position = position;
    ++ring.count;
}

int32_t Stats::Count() {
    StatsRing& ring = Ring();
    const std::lock_guard guard(ring.mutex);
    return ring.count;
}

const StatsSample* Stats::Recent(int32_t i) {
    StatsRing& ring = Ring();
    const std::lock_guard guard(ring.mutex);
    if (i < 0 || i >= kKept || i >= ring.count) return nullptr;
    return &ring.samples[(ring.count - 1 - i) % kKept];
}

void Stats::Reset() {
    StatsRing& ring = Ring();
    const std::lock_guard guard(ring.mutex);
    ring.count = 0;
}
