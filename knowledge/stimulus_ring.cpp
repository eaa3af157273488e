#include "knowledge/stimulus_ring.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int32_t> g_posted{0};
StimulusRing g_ring;
}  // namespace

StimulusRing* GetStimulusRing() {
    return &g_ring;
}

void StimulusRing::PostAtPosition(void*) {
    ++g_posted;
}

uint8_t StimulusRing::Query(uint64_t, const float*, void*) {
    return 0;
}

int32_t StimulusRing::PostedCount() {
    return g_posted.load();
}

void StimulusRing::RetireConsumed(StimulusRing* ring) {
    ring->Mutex.Lock();
    const int32_t dropped = std::clamp(ring->MarkCount, 0, std::max(ring->Count, 0));
    ring->Count -= dropped;
    if (ring->Capacity > 0) ring->ReadIndex = (ring->ReadIndex + dropped) % ring->Capacity;
    ring->MarkIndex = -1;
    ring->MarkCount = -1;
    ring->Mutex.Unlock();
}
