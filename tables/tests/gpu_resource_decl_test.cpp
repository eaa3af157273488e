/*
 * Checks declarations built as globals before main, in an order that puts parents first. Small
 * helpers construct each variant and, where wanted, add access bits that construction leaves at 0.
 * The first test compares seven globals with a table of expected values, the second reads
 * descriptors back by form and copies a declaration, and the third looks at the empty declaration.
 */
#include "tables/gpu_resource_decl.h"

#include <gtest/gtest.h>

namespace {

// The two indices differ, and so do the halves of the pair, so a mixed-up copy shows: engineIndex
// must be 0x2a and unitDefault[1] 0x77.
constexpr GpuDeclarationUnit kUnit = {0x2a, 0x2b, {0, 0x77}};
const uint32_t kCategory = kBuiltInGpuCategory;

GpuResourceDecl Texture(const char* name, uint8_t access) {
    GpuResourceDecl decl =
        GpuResourceDecl::Construct(kUnit, name, MakeTextureDesc(kUnit, 256, 128, 1, 28, 0), kCategory);
    // Construction sets accessBits to 0, so the access bits can only be added afterwards.
    decl.accessBits |= access;
    return decl;
}

GpuResourceDecl Derived(const char* name, const GpuResourceDecl* parent) {
    GpuResourceDecl decl =
        GpuResourceDecl::Construct(kUnit, name, DerivedDesc::Make(parent, 0, 0), kCategory);
    decl.accessBits |= kGpuAccessTexture;
    return decl;
}

// No access bits are added here, so the table expects 0 for this declaration.
GpuResourceDecl Readback() {
    BufferDesc desc = BufferDesc::Make(4, 64);
    return GpuResourceDecl::Construct(kUnit, "TestReadback",
                                      BufferDesc::SetOption(desc, kBufferOptionReadback), kCategory);
}

GpuResourceDecl UntaggedChild(const GpuResourceDecl* parent) {
    DerivedDesc desc = DerivedDesc::Make(parent, 0, 0);
    // Only the tag is cleared and the parent pointer stays. As g_child has depth 1, a result of 2
    // would show that the tag was ignored.
    desc.tag = 0;
    return GpuResourceDecl::Construct(kUnit, "TestUntagged", desc, kCategory);
}

// Built by static initialisation in this unit, parents before the declarations derived from
// them, as the renderer's own declarations are.
GpuResourceDecl g_root = Texture("TestRoot", kGpuAccessTexture);
GpuResourceDecl g_child = Derived("TestChild", &g_root);
GpuResourceDecl g_grandchild = Derived("TestGrandchild", &g_child);
// With no parent to read, the depth is 1, yet the derived flag stays: 0x10 | 0x08 = 0x18.
GpuResourceDecl g_orphan = Derived("TestOrphan", nullptr);
GpuResourceDecl g_untagged = UntaggedChild(&g_child);
// The lambda runs at once, so the access bits are in place before a test sees the global;
// GetCapacityB() is therefore called during static initialisation.
GpuResourceDecl g_buffer = [] {
    GpuResourceDecl decl = GpuResourceDecl::Construct(
        kUnit, "TestBuffer", BufferDesc::Make(16, RenderSettings::GetCapacityB()), kCategory);
    decl.accessBits |= kGpuAccessBuffer;
    return decl;
}();
GpuResourceDecl g_readback = Readback();

struct DeclCase {
    const GpuResourceDecl* decl;
    uint8_t resourceClass;
    uint8_t flags;
    uint8_t access;
    uint8_t depth;
};

TEST(GpuResourceDecl, EveryDeclarationHoldsItsConstructionValues) {
    // Depths run 0, 1, 2 down the chain from g_root to g_grandchild.
    const DeclCase cases[] = {
        {&g_root, kGpuResourceTexture, 0x10, 0x1d, 0},       {&g_child, kGpuResourceTexture, 0x18, 0x1d, 1},
        {&g_grandchild, kGpuResourceTexture, 0x18, 0x1d, 2}, {&g_orphan, kGpuResourceTexture, 0x18, 0x1d, 1},
        {&g_untagged, kGpuResourceTexture, 0x18, 0, 1},      {&g_buffer, kGpuResourceBuffer, 0x10, 0x1c, 0},
        {&g_readback, kGpuResourceBuffer, 0x10, 0, 0},
    };
    for (const DeclCase& c : cases) {
        SCOPED_TRACE(c.decl->name);
        EXPECT_EQ(c.decl->nameHash, HashName64(c.decl->name));
        EXPECT_EQ(c.decl->resourceClass, c.resourceClass);
        EXPECT_EQ(c.decl->declarationFlags, c.flags);
        EXPECT_EQ(c.decl->accessBits, c.access);
        EXPECT_EQ(c.decl->depth, c.depth);
        EXPECT_EQ(c.decl->category, 21u);
        EXPECT_EQ(c.decl->engineByte, 255);
        EXPECT_EQ(c.decl->engineIndex, kUnit.indexK);
        EXPECT_EQ(c.decl->engineCount, 1u);
        EXPECT_EQ(c.decl->handle, 0u);
        EXPECT_EQ(c.decl->engineWordC, 1);
        EXPECT_EQ(c.decl->frameImageFlag, 0);
        EXPECT_EQ(c.decl->stateBits & 0x3, 0);
    }
}

TEST(GpuResourceDecl, DescriptorsKeepTheirFormAndTheRestOfTheAreaIsZero) {
    const TextureDesc texture = g_root.descriptor.As<TextureDesc>();
    EXPECT_EQ(texture.width, 256);
    EXPECT_EQ(texture.format, 28u);
    EXPECT_EQ(texture.mipLevels, 1);
    EXPECT_EQ(texture.arraySize, 1) << "one slice, one level";
    EXPECT_FLOAT_EQ(texture.clearColour[3], 1.0f);
    EXPECT_FLOAT_EQ(texture.clearDepth, 1.0f);
    EXPECT_EQ(texture.unitDefault[1], 0x77u);
    EXPECT_EQ(texture.constants[5], 1);
    // From clears all 72 bytes before copying the form to the front, so everything after the form
    // must read 0.
    for (size_t i = sizeof(TextureDesc); i < sizeof(GpuResourceDesc); ++i)
        EXPECT_EQ(g_root.descriptor.bytes[i], 0);

    EXPECT_EQ(g_readback.descriptor.As<BufferDesc>().options, kBufferOptionReadback);
    EXPECT_EQ(g_buffer.descriptor.As<BufferDesc>().elementCount, RenderSettings::GetCapacityB());
    EXPECT_EQ(g_buffer.descriptor.As<BufferDesc>().format, 0u) << "an untyped buffer";
    // Compares addresses, not contents: the descriptor refers to the global itself, which must
    // therefore stay where it is.
    EXPECT_EQ(g_grandchild.descriptor.As<DerivedDesc>().parent, &g_child);

    GpuResourceDecl copy = {};
    GpuResourceDecl::Assign(&copy, g_grandchild);
    EXPECT_EQ(copy.nameHash, g_grandchild.nameHash);
    EXPECT_EQ(copy.depth, 2);
}

TEST(GpuResourceDecl, TheEmptyDeclarationHasNoNameAndTheFixedDescriptor) {
    const GpuResourceDecl empty = GpuResourceDecl::MakeEmpty(kUnit);
    EXPECT_EQ(empty.nameHash, 0u);
    EXPECT_EQ(empty.name, nullptr);
    EXPECT_EQ(empty.engineIndex, kUnit.indexK);
    uint32_t ones[3];
    // Offset 8 skips the leading 64-bit zero.
    std::memcpy(ones, empty.descriptor.bytes + 8, sizeof(ones));
    EXPECT_EQ(ones[0], 1u);
    EXPECT_EQ(ones[2], 1u);
}

}  // namespace
