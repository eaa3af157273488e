/*
 * Builds declaration values from a unit's start-up constants, a name and one of three descriptor
 * forms. Each Construct overload packs its form into the common byte area and picks the class,
 * flags and depth; Fill then sets the remaining fields the same way for all three. MakeEmpty goes
 * round Fill, so its result keeps zeros where Fill would put 255 or 1.
 */
#include "tables/gpu_resource_decl.h"

namespace {

constexpr uint8_t kEngineByte = 255;
constexpr uint8_t kStateBitsClearedAtConstruction = 0x03;

GpuResourceDecl Fill(const GpuDeclarationUnit& unit, const char* name, const GpuResourceDesc& descriptor,
                     uint8_t resourceClass, uint8_t flags, uint8_t depth, uint32_t category) {
    GpuResourceDecl decl = {};
    decl.nameHash = HashName64(name);
    // Only the pointer is kept, so the string must outlive the declaration and its copies, as a
    // literal does.
    decl.name = name;
    decl.descriptor = descriptor;
    decl.resourceClass = resourceClass;
    decl.declarationFlags = flags;
    decl.engineByte = kEngineByte;
    decl.engineIndex = unit.indexK;
    decl.engineIndexTag = 0;
    decl.engineCount = 1;
    decl.engineValueA = 0;
    decl.category = category;
    decl.accessBits = 0;
    decl.depth = depth;
    decl.stateBits &= static_cast<uint8_t>(~kStateBitsClearedAtConstruction);
    decl.handle = 0;
    decl.frameImageFlag = 0;
    decl.engineWordC = 1;
    decl.engineWordD = 0;
    return decl;
}

}  // namespace

GpuResourceDecl GpuResourceDecl::Construct(const GpuDeclarationUnit& unit, const char* name,
                                           const TextureDesc& desc, const uint32_t& category) {
    return Fill(unit, name, GpuResourceDesc::From(desc), kGpuResourceTexture, kGpuDeclarationFlags, 0,
                category);
}

GpuResourceDecl GpuResourceDecl::Construct(const GpuDeclarationUnit& unit, const char* name,
                                           const BufferDesc& desc, const uint32_t& category) {
    return Fill(unit, name, GpuResourceDesc::From(desc), kGpuResourceBuffer, kGpuDeclarationFlags, 0,
                category);
}

GpuResourceDecl GpuResourceDecl::Construct(const GpuDeclarationUnit& unit, const char* name,
                                           const DerivedDesc& desc, const uint32_t& category) {
    // Another tag or a null pointer gives depth 1, the same as a child of a root at depth 0.
    const bool hasParent = desc.tag == DerivedDesc::kParentTag && desc.parent != nullptr;
    // The parent's depth is read now, not later: a static parent whose initialiser has not run
    // still reads 0, so a grandchild would get 1 instead of 2.
    const uint8_t depth = hasParent ? static_cast<uint8_t>(desc.parent->depth + 1) : 1;
    return Fill(unit, name, GpuResourceDesc::From(desc), kGpuResourceTexture,
                kGpuDeclarationFlags | kGpuDerivedFlag, depth, category);
}

// A memberwise copy: the name pointer, the handle and the parent address inside the descriptor are
// the same in both afterwards.
void GpuResourceDecl::Assign(GpuResourceDecl* destination, const GpuResourceDecl& source) {
    *destination = source;
}

GpuResourceDecl GpuResourceDecl::MakeEmpty(const GpuDeclarationUnit& unit) {
    struct EmptyForm {
        uint64_t zero;
        uint32_t ones[3];
    };
    GpuResourceDecl decl = {};
    // The ones land at bytes 8, 12 and 16, after the 64-bit zero.
    decl.descriptor = GpuResourceDesc::From(EmptyForm{0, {1, 1, 1}});
    decl.engineIndex = unit.indexK;
    decl.stateBits &= static_cast<uint8_t>(~kStateBitsClearedAtConstruction);
    return decl;
}

// format and kind share a type, so swapped arguments still compile; format comes first.
TextureDesc MakeTextureDesc(const GpuDeclarationUnit& unit, uint16_t width, uint16_t height, uint16_t depth,
                            uint32_t format, uint32_t kind) {
    TextureDesc desc = {};
    desc.leading = 0;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.kind = kind;
    desc.format = format;
    desc.clearColour[3] = 1.0f;
    desc.clearDepth = 1.0f;
    desc.clearStencil = 0;
    desc.unitDefault[0] = unit.defaultPair[0];
    desc.unitDefault[1] = unit.defaultPair[1];
    for (uint16_t& constant : desc.constants) constant = 1;
    desc.options = 0;
    return desc;
}
