#pragma once

// The summary of a hit that scripts are handed with an award: what struck, how and how hard.
// Summaries live in a ring of the bindings; each stays as it was made until kRingSize later
// ones have been made.

#include <cstdint>

class EventMessage;

struct HitSummary {
    static constexpr uint32_t kRingSize = 64;

    int32_t kind = 0;
    uint64_t cause = 0;
    float amount = 0.0f;
    uint64_t sourceId = 0;  // the script id of the live source; 0 without one
    uint32_t locationCount = 0;
};

// The summary of the event, taken from the ring; null for no event.
const HitSummary* MakeHitSummary(const EventMessage* event);
