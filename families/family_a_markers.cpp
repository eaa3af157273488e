/*
 * Keeps two running counts on one global object; the marker pass adds atomically without taking
 * the lock that the frame step holds.
 */
#include "families/family_a_markers.h"

#include "families/family_a.h"

namespace {
FamilyAMarkers g_markers;
}  // namespace

FamilyAMarkers* GetFamilyAMarkers() {
    return &g_markers;
}

void FamilyAMarkers::FrameStep(FamilyAMarkers* markers) {
    markers->lock.Lock();
    markers->frameSteps.fetch_add(1, std::memory_order_relaxed);
    markers->lock.Unlock();
}

void FamilyA::MarkerPass() {
    g_markers.markerPasses.fetch_add(1, std::memory_order_relaxed);
}
