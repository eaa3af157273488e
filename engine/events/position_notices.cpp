/*
 * Keeps the latest notices in a ring indexed by a running count, which is both the total given and
 * the next write position. Each call takes the ring's lock.
 */
#include "engine/events/position_notices.h"

#include <mutex>

namespace {

// Characters end on the frame's workers, so the ring is locked.
struct NoticeRing {
    std::mutex mutex;
    PositionNotice notices[PositionNotices::kKept];
    int32_t count = 0;
};

NoticeRing& Ring() {
    static NoticeRing ring;
    return ring;
}

}  // namespace

void PositionNotices::Post(const Vec4& position, float value, GameTime duration) {
    NoticeRing& ring = Ring();
    const std::lock_guard guard(ring.mutex);
    ring.notices[ring.count % kKept] = PositionNotice{position, value, duration};
    ++ring.count;
}

int32_t PositionNotices::Count() {
    NoticeRing& ring = Ring();
    const std::lock_guard guard(ring.mutex);
    return ring.count;
}

bool PositionNotices::Recent(int32_t i, PositionNotice* out) {
    NoticeRing& ring = Ring();
    const std::lock_guard guard(ring.mutex);
    // With 33 posts, i = 0 reads slot (33 - 1 - 0) % 32 = 0, where the 33rd overwrote the first.
    if (i < 0 || i >= kKept || i >= ring.count) return false;
    *out = ring.notices[(ring.count - 1 - i) % kKept];
    return true;
}

void PositionNotices::Reset() {
    NoticeRing& ring = Ring();
    const std::lock_guard guard(ring.mutex);
    // Old notices stay in the array, but Recent refuses every index while the count is 0.
    ring.count = 0;
}
