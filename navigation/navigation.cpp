/*
 * Keeps an atomic count of frame steps, so other threads can read it during a step.
 */
#include "navigation/navigation.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_frameSteps{0};

}  // namespace

namespace Navigation {

void FrameStep() {
    ++g_frameSteps;
}

uint64_t FrameStepCount() {
    return g_frameSteps.load();
}

}  // namespace Navigation
