#pragma once

// The renderer's built-in pipeline states, created from their descriptions by static
// initialisers before main, seventeen builders in a fixed order; the shared sub-state arrays
// that drawing code picks from; and the set of programs that take the set record.

#include <cstdint>

#include "engine/render/render_state.h"

constexpr int32_t kBuiltInRenderStateCount = 37;
constexpr uint8_t kRenderStateKind = 30;

// The created states, in creation order (builder 1's first).
RenderStateObject* GetBuiltInRenderStates();

// Shared sub-states: the fade overlay draws with the first raster, depth-stencil and
// per-target entries.
struct SharedRenderSubStates {
    SamplerState samplers[12];
    DepthStencilState depthStencils[6];
    RasterState rasters[7];
    RenderTargetState targets[19];
    uint32_t targetCompanions[19];
};
const SharedRenderSubStates& GetSharedRenderSubStates();

struct ProgramIdSet {
    int32_t kind;
    uint64_t bits[2];  // bit n: program n
    bool Contains(int32_t id) const { return id >= 0 && id < 128 && (bits[id / 64] >> (id % 64) & 1) != 0; }
};
const ProgramIdSet& GetProgramIdSet();
