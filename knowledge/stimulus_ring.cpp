#include "knowledge/stimulus_ring.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_posted{0};
}

namespace StimulusRing {

void PostAtPosition(void*) { ++g_posted; }

uint8_t Query(uint64_t, const float*, void*) { return 0; }

int32_t PostedCount() { return g_posted.load(); }

}  // namespace StimulusRing
