/*
 * Builds buffer and derived descriptors by value and answers the fixed sizes of the settings
 * getters. The makers start with no options set; the SetOption calls then add bits to the caller's
 * own descriptor and return that same reference, so calls can be nested.
 */
#include "engine/render/resource_desc.h"

namespace {

constexpr uint16_t kSquareSize = 1024;
constexpr uint16_t kVolumeDepth = 64;
constexpr uint32_t kCapacity = 4096;
constexpr uint32_t kCapacityA = 8192;
constexpr uint32_t kCapacityB = 16384;

}  // namespace

TextureDesc& TextureDesc::SetOption(TextureDesc& desc, uint32_t option) {
    // Bits only accumulate: option 1 after option 2 leaves 3, and no call clears one.
    desc.options |= option;
    return desc;
}

BufferDesc BufferDesc::Make(uint32_t elementSize, uint32_t elementCount) {
    return BufferDesc{elementSize, elementCount, 0, 0};
}

BufferDesc BufferDesc::MakeTyped(uint32_t format, uint32_t elementSize, uint32_t elementCount) {
    return BufferDesc{elementSize, elementCount, format, 0};
}

BufferDesc& BufferDesc::SetOption(BufferDesc& desc, uint8_t option) {
    desc.options |= option;
    return desc;
}

DerivedDesc DerivedDesc::Make(const GpuResourceDecl* parent, uint32_t kind, uint32_t value) {
    // A null parent gives tag 0, so the tag alone tells whether there is a parent pointer to
    // follow.
    return DerivedDesc{static_cast<uint8_t>(parent != nullptr ? kParentTag : 0), 0, kind, value, parent};
}

DerivedDesc& DerivedDesc::SetOption(DerivedDesc& desc, uint8_t option) {
    desc.options |= option;
    return desc;
}

namespace RenderSettings {

uint16_t GetSquareSize() {
    return kSquareSize;
}
uint16_t GetVolumeDepth() {
    return kVolumeDepth;
}
uint32_t GetCapacity() {
    return kCapacity;
}
uint32_t GetCapacityA() {
    return kCapacityA;
}
uint32_t GetCapacityB() {
    return kCapacityB;
}

}  // namespace RenderSettings
