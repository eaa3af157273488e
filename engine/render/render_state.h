#pragma once

// The renderer's pipeline states: a description record (render-target formats, a depth format,
// per-target write masks and the renderer's sub-states) that the renderer turns into one
// state object. Headless: the object keeps what it was created from, and the renderer lists
// its objects in creation order. Usable from static initialisers.

#include <cstdint>

// Sub-states as the renderer's constructors build them; their meaning is the renderer's.
// Per render target (32 bits): the channels written.
struct RenderTargetState {
    uint8_t writeMask = 0;
    uint8_t blendMode = 0;
    uint16_t reserved = 0;
};
static_assert(sizeof(RenderTargetState) == 4);

// Sub-state A (32 bits): rasteriser state.
struct RasterState {
    uint8_t cullMode = 1;
    uint8_t fillMode = 0;
    uint16_t depthBias = 0;
};
static_assert(sizeof(RasterState) == 4);

// Sub-state B (16 bytes): depth and stencil tests.
struct DepthStencilState {
    uint32_t depthTest = 1;
    uint32_t depthWrite = 1;
    uint32_t stencilTest = 0;
    uint32_t stencilMask = 0xff;
};
static_assert(sizeof(DepthStencilState) == 16);

// Sub-state C: blending shared by all targets.
struct BlendState {
    uint32_t alphaToCoverage = 0;
    uint32_t independentBlend = 0;
};

// Sub-state D (52 bytes): a sampler.
struct SamplerState {
    uint32_t filter = 0;
    uint32_t addressModes[3] = {1, 1, 1};
    float mipBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    uint32_t comparison = 0;
    float borderColour[4] = {};
    float minLevel = 0.0f;
    float maxLevel = 1000.0f;
};
static_assert(sizeof(SamplerState) == 52);

constexpr int32_t kRenderTargetSlots = 8;

struct RenderStateDesc {
    uint64_t flags = 0;
    int32_t slotPresets[kRenderTargetSlots] = {8, 8, 8, 8, 8, 8, 8, 8};
    int32_t count = 2;
    RenderTargetState targets[kRenderTargetSlots] = {};
    RasterState raster = {};
    DepthStencilState depthStencil = {};
    BlendState blend = {};
    int32_t word = 0;
    int16_t halfWord = 5;
    int32_t depthFormat = 0;
    int32_t targetFormats[kRenderTargetSlots] = {};
    int32_t reserved[17] = {};
};

struct ProgramIdList {
    static constexpr int32_t kCapacity = 8;
    int32_t count;
    int32_t ids[kCapacity];
};

// What the renderer keeps of a created state.
struct RenderStateObject {
    uint64_t id;  // 0 until created
    ProgramIdList programs;
    RenderStateDesc desc;
    uint8_t kind;
};

namespace RenderStates {

// Creates the object from the description (ids beyond the list's capacity are not kept);
// false for a null object or a list of no programs.
bool Create(RenderStateObject* object, const ProgramIdList& programs, const RenderStateDesc& desc,
            int32_t zero, uint8_t kind, int32_t zeroB);
// Objects in creation order (at most kLogCapacity are listed).
constexpr int32_t kLogCapacity = 128;
int32_t CreatedCount();
const RenderStateObject* Created(int32_t index);

}  // namespace RenderStates
