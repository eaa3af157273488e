#pragma once

// The navigation subsystem's per-frame steps that the frame and the world run.

#include <cstdint>

namespace Navigation {

// Once per phase 2, run by the world.
void FrameStep();
uint64_t FrameStepCount();

}  // namespace Navigation

// The path graph cache; its step has nothing to do yet.
struct GraphCache {
    uint32_t entries;
};

// Phase 3, once per frame.
void GraphCacheStep(GraphCache* cache);
GraphCache* GetGraphCache();
