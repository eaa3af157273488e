#pragma once

// Render resources made from a block of data in memory (shader programs and the like) and
// the views the engine makes beside them. Headless: a resource is a record with an id and
// the bytes it holds; the stand-in counts what is alive so tests can see each creation and
// destruction. Kinds are numbered 0 to 8.

#include <cstdint>

constexpr int32_t kRenderResourceKindCount = 9;

// A resource data block starts with this header. Data without it is not a resource block
// and every create of it fails.
struct ResourceDataHeader {
    uint32_t tag;
    uint32_t flags;
    char name[24];
};
constexpr uint32_t kResourceDataTag = 0x31435352u;  // "RSC1" in memory order
constexpr uint32_t kResourceDataWantsView = 1u;

// What a caller says about the data it wants a resource of.
struct ResourceDescription {
    const void* data;
    uint32_t size;
    const void* key;  // null: computed from the data
    uint8_t flags;
};
constexpr uint8_t kResourceOptional = 1u;  // made only where feature test 0 passes

// The engine's reading of a data block: whether a view is wanted beside the resource.
struct ResourceDataInfo {
    uint8_t wantsView;
    const void* key;  // null: computed from the data
    const void* data;
    uint32_t size;
};

// The record of a created resource; the same layout for every kind.
struct RenderResource {
    uint64_t id;
    uint32_t bytes;
    uint32_t creationFlags;
};

struct ResourceView {
    uint64_t id;
    uint64_t key;
};
static_assert(sizeof(ResourceView) == 16);

// A 64-bit hash of the data, as a pointer-sized key.
const void* ComputeResourceKey(const void* data, uint32_t size);
ResourceDataInfo DescribeResourceData(const void* data, uint32_t size);

// Fails for a kind outside 0 to 8 or data that is not a resource block.
bool CreateRenderResource(int32_t kind, RenderResource* out, uint32_t creationFlags,
                          const ResourceDescription& desc);
// The bytes released.
uint32_t DestroyRenderResource(int32_t kind, RenderResource* record);
bool CreateResourceView(const void* key, const ResourceDataInfo& info, ResourceView* out);
void DestroyResourceView(ResourceView* view);

// The engine's feature tests by number (all pass unless a test says otherwise).
bool EngineFeatureTest(int32_t number);

namespace RenderResources {
int32_t LiveResourceCount(int32_t kind);
int32_t LiveViewCount();
int32_t CreatedResourceCount();
void SetFeatureForTests(int32_t number, bool available);
// Everything alive forgotten, every feature available, counts at zero.
void Reset();
}  // namespace RenderResources
