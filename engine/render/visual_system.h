#pragma once

// Visuals placed in the world from an asset reference: made, refreshed, moved and released by
// handle. A released or never-made handle refers to nothing.

#include <cstdint>

struct VisualHandle {
    const void* visual;
    uint32_t index;
    uint16_t serial;
    uint16_t generation;  // 1 for the empty handle
};
static_assert(sizeof(VisualHandle) == 16);

constexpr VisualHandle kNoVisual = {nullptr, 0, 0, 1};

namespace VisualSystem {

constexpr int32_t kCapacity = 16;

// kNoVisual when every slot is taken or the asset is 0.
VisualHandle Create(uint64_t asset, const float position[3], const float rotation[4]);
bool Exists(const VisualHandle& handle);
void Refresh(const VisualHandle& handle);
void Move(const VisualHandle& handle, const float position[3], const float rotation[4]);
void Release(const VisualHandle& handle);
int32_t LiveCount();
int32_t RefreshCount(const VisualHandle& handle);
// A request to the visual system before anything is placed: how often it came and the last
// mode it asked for (-1 before the first).
void Prepare(int32_t mode);
int32_t PrepareCount();
int32_t LastPrepareMode();
void Reset();

}  // namespace VisualSystem

struct RasterState;
struct DepthStencilState;
struct RenderTargetState;

// Full-screen quads drawn this run, for the display and its tests: how many, and the last one
// with the states it was drawn with.
namespace ScreenQuads {

// A quad: its raster, depth-stencil and render-target states, its 4-byte constant (an
// opacity's float bits) and the callback the draw runs with it (may be null).
struct Quad {
    const RasterState* raster;
    const DepthStencilState* depthStencil;
    const RenderTargetState* target;
    uint32_t constant;
    void (*callback)(void* context);
};
void Draw(const Quad& quad);
int32_t Count();
Quad LastQuad();
// The last quad's constant read as an opacity.
float LastOpacity();

// A screen rectangle of one colour (0xAARRGGBB) at (x, y) with its size, drawn with the
// caller's layer, blend, pass and flag arguments.
struct Rect {
    float x, y, width, height;
    uint32_t colour;
    int32_t layer, blend, pass, flags;
};
void DrawRect(const Rect& rect);
int32_t RectCount();
Rect LastRect();
void Reset();

}  // namespace ScreenQuads
