#include "app/frame/float_ring.h"

#include <algorithm>

namespace {

// (start + i) mod capacity, made non-negative. Widened so a large start cannot overflow.
int32_t SlotOf(const FloatRing& ring, int64_t i) {
    int64_t slot = (static_cast<int64_t>(ring.start) + i) % ring.capacity;
    if (slot < 0) slot += ring.capacity;
    return static_cast<int32_t>(slot);
}

// Walks the slots of the first n samples in order from the oldest, touching each once.
class SlotCursor {
public:
    explicit SlotCursor(const FloatRing& ring) : ring_(ring), slot_(SlotOf(ring, 0)) {}
    float Next() {
        float sample = ring_.items[slot_];
        if (++slot_ == ring_.capacity) slot_ = 0;
        return sample;
    }

private:
    const FloatRing& ring_;
    int32_t slot_;
};

// Samples that can be read: count, or none when the ring has no storage.
int32_t ReadableCount(const FloatRing& ring) {
    if (ring.capacity <= 0 || ring.items == nullptr) return 0;
    return ring.count;
}

// The running maximum keeps r when r > x, else takes x.
float KeepMax(float r, float x) {
    return r > x ? r : x;
}

}  // namespace

void RingAppend(FloatRing* ring, float sample) {
    if (ring->capacity <= 0 || ring->items == nullptr) return;
    if (ring->count == ring->capacity) {
        ring->count -= 1;
        if (++ring->start == ring->capacity) ring->start = 0;
    }
    ring->items[ring->writeIndex] = sample;
    ring->count += 1;
    if (++ring->writeIndex == ring->capacity) ring->writeIndex = 0;
}

float RingMean(const FloatRing& ring) {
    const int32_t n = ReadableCount(ring);
    if (n <= 0) return 0.0f;
    SlotCursor cursor(ring);
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) sum += cursor.Next();
    return sum / static_cast<float>(n);
}

float RingMax(const FloatRing& ring) {
    const int32_t n = ReadableCount(ring);
    float r = kRingFloor;
    if (n <= 0) return r;
    SlotCursor cursor(ring);
    for (int32_t i = 0; i < n; ++i) r = KeepMax(r, cursor.Next());
    return r;
}

float RingPairMean(const FloatRing& a, const FloatRing& b) {
    const int32_t n = std::min(ReadableCount(a), ReadableCount(b));
    if (n <= 0) return 0.0f;
    SlotCursor ca(a);
    SlotCursor cb(b);
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float pair = ca.Next() + cb.Next();
        sum += pair;
    }
    return sum / static_cast<float>(n);
}

float RingPairMax(const FloatRing& a, const FloatRing& b, float floor) {
    const int32_t n = std::min(ReadableCount(a), ReadableCount(b));
    float r = floor;
    if (n <= 0) return r;
    SlotCursor ca(a);
    SlotCursor cb(b);
    for (int32_t i = 0; i < n; ++i) r = KeepMax(r, ca.Next() + cb.Next());
    return r;
}
