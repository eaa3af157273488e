#pragma once

// Descriptions of GPU resources as the renderer creates them: textures described field by
// field, buffers and textures derived from a parent declaration made by the renderer's own
// makers, each with its option calls, and the renderer settings that size some of them.
// Every call here is plain arithmetic on values, usable from static initialisers.

#include <cstdint>

struct GpuResourceDecl;  // the declaration a derived texture is derived from; only pointed to

struct TextureDesc {
    uint16_t leading;
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint16_t mipLevels;
    uint16_t arraySize;
    uint32_t kind;
    uint32_t format;
    float clearColour[4];
    float clearDepth;
    uint32_t clearStencil;
    uint32_t unitDefault[2];
    uint16_t constants[6];
    uint32_t options;  // 0 as declared; the option calls set bits

    // ORs the option bits in; returns the same descriptor.
    static TextureDesc& SetOption(TextureDesc& desc, uint32_t option);
};

struct BufferDesc {
    uint32_t elementSize;
    uint32_t elementCount;
    uint32_t format;  // 0 for an untyped buffer
    uint8_t options;  // option 2: read back by the CPU

    static BufferDesc Make(uint32_t elementSize, uint32_t elementCount);
    static BufferDesc MakeTyped(uint32_t format, uint32_t elementSize, uint32_t elementCount);
    static BufferDesc& SetOption(BufferDesc& desc, uint8_t option);
};

constexpr uint8_t kBufferOptionReadback = 2;

// Sized and formatted from its parent when the renderer creates it; it carries no size of
// its own.
struct DerivedDesc {
    static constexpr uint8_t kParentTag = 4;

    uint8_t tag;  // kParentTag when it refers to a parent declaration
    uint8_t options;
    uint32_t kind;
    uint32_t value;
    const GpuResourceDecl* parent;

    static DerivedDesc Make(const GpuResourceDecl* parent, uint32_t kind, uint32_t value);
    static DerivedDesc& SetOption(DerivedDesc& desc, uint8_t option);
};

namespace RenderSettings {
uint16_t GetSquareSize();
uint16_t GetVolumeDepth();
uint32_t GetCapacity();
uint32_t GetCapacityA();
uint32_t GetCapacityB();
}  // namespace RenderSettings
