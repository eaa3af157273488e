#pragma once

// A static declaration of one named GPU resource: a texture, a buffer, a CPU-readback buffer
// or a texture derived from a parent declaration. Each is a global of the unit that declares
// it, built during static initialisation and registered nowhere: code that needs the
// resource refers to the global itself. The renderer owns the engine fields after start-up
// and stores the created object's handle (0 until created).
//
// A derived declaration reads its parent's depth while it is built, and static objects are
// built in order only within one unit: a parent is defined before its derived declarations,
// in the same unit.

#include <cstdint>
#include <cstring>

#include "engine/core/name_hash.h"
#include "engine/render/resource_desc.h"

// Holds exactly one of the three descriptor forms; the rest of the area is zero.
struct GpuResourceDesc {
    alignas(8) uint8_t bytes[72];

    template <typename Form>
    static GpuResourceDesc From(const Form& form) {
        static_assert(sizeof(Form) <= sizeof(bytes));
        GpuResourceDesc desc = {};
        std::memcpy(desc.bytes, &form, sizeof(Form));
        return desc;
    }
    template <typename Form>
    Form As() const {
        static_assert(sizeof(Form) <= sizeof(bytes));
        Form form;
        std::memcpy(&form, bytes, sizeof(Form));
        return form;
    }
};

constexpr uint8_t kGpuResourceTexture = 0;
constexpr uint8_t kGpuResourceBuffer = 1;
constexpr uint8_t kGpuDeclarationFlags = 0x10;
constexpr uint8_t kGpuDerivedFlag = 0x08;
constexpr uint8_t kGpuAccessTexture = 0x1d;
constexpr uint8_t kGpuAccessBuffer = 0x1c;
constexpr uint32_t kBuiltInGpuCategory = 21;

// A declaring unit's start-up values: its 16-bit constants K and K2 and the descriptor
// default pair that every texture of the unit copies.
struct GpuDeclarationUnit {
    uint16_t indexK;
    uint16_t indexK2;
    uint32_t defaultPair[2];
};

struct GpuResourceDecl {
    NameHash nameHash;
    const char* name;
    GpuResourceDesc descriptor;
    uint8_t resourceClass;
    uint8_t declarationFlags;
    uint8_t engineByte;
    uint16_t engineIndex;
    uint16_t engineIndexTag;
    uint64_t engineCount;
    uint64_t engineValueA;
    uint32_t category;
    uint8_t accessBits;
    uint8_t depth;
    uint8_t stateBits;
    uint64_t engineValueB;
    uint64_t handle;
    uint16_t frameImageFlag;
    uint16_t engineWordC;
    uint16_t engineWordD;
    uint16_t engineWordE;

    // One form per descriptor kind; the category is 21 for every built-in declaration.
    static GpuResourceDecl Construct(const GpuDeclarationUnit& unit, const char* name,
                                     const TextureDesc& desc, const uint32_t& category);
    static GpuResourceDecl Construct(const GpuDeclarationUnit& unit, const char* name, const BufferDesc& desc,
                                     const uint32_t& category);
    // Depth: the parent's plus 1 when the descriptor refers to a parent, else 1.
    static GpuResourceDecl Construct(const GpuDeclarationUnit& unit, const char* name,
                                     const DerivedDesc& desc, const uint32_t& category);
    static void Assign(GpuResourceDecl* destination, const GpuResourceDecl& source);
    // The unit's empty declaration: no name, the fixed empty descriptor, engine index K.
    static GpuResourceDecl MakeEmpty(const GpuDeclarationUnit& unit);
};

// A texture descriptor as the declaring code builds it: its own size, format and kind, the
// clear values and constants every declaration carries, and the unit's default pair.
TextureDesc MakeTextureDesc(const GpuDeclarationUnit& unit, uint16_t width, uint16_t height, uint16_t depth,
                            uint32_t format, uint32_t kind);
