#pragma once

// Entity family A's marker set and its per-frame step of phase 7.

#include <atomic>
#include <cstdint>

#include "engine/sync/sync.h"

struct FamilyAMarkers {
    Mutex lock;
    std::atomic<uint64_t> frameSteps{0};
    std::atomic<uint64_t> markerPasses{0};  // FamilyA::MarkerPass runs

    // Under the set's mutex, updates and draws its markers.
    static void FrameStep(FamilyAMarkers* markers);
};

FamilyAMarkers* GetFamilyAMarkers();
