/*
 * Creates and destroys resource and view records, and counts what is alive with atomics. Data must
 * start with the tagged header: DescribeResourceData reads from it whether a view is wanted, and
 * CreateResourceView goes by that answer. Resources and views draw ids from one counter that
 * starts at 1, so id 0 marks an empty record.
 */
#include "engine/render/render_resources.h"

#include <atomic>
#include <cstring>

#include "engine/render/display.h"

namespace {

constexpr int32_t kFeatureCount = 8;

std::atomic<uint64_t> g_nextId{1};
std::atomic<int32_t> g_liveResources[kRenderResourceKindCount] = {};
std::atomic<int32_t> g_liveViews{0};
std::atomic<int32_t> g_created{0};
std::atomic<bool> g_featureMissing[kFeatureCount] = {};

bool IsResourceBlock(const void* data, uint32_t size) {
    if (data == nullptr || size < sizeof(ResourceDataHeader)) return false;
    uint32_t tag = 0;
    // The block may sit at any address, so the tag is copied out instead of read through a cast
    // pointer.
    std::memcpy(&tag, data, sizeof(tag));
    return tag == kResourceDataTag;
}

bool ValidKind(int32_t kind) {
    return kind >= 0 && kind < kRenderResourceKindCount;
}

}  // namespace

const void* ComputeResourceKey(const void* data, uint32_t size) {
    // The key is a checksum in pointer form, to be compared and never dereferenced.
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(ChecksumBytes(data, size)));
}

ResourceDataInfo DescribeResourceData(const void* data, uint32_t size) {
    ResourceDataInfo info = {0, nullptr, data, size};
    // A block that fails the check still gets a filled description, with no view wanted.
    if (!IsResourceBlock(data, size)) return info;
    ResourceDataHeader header;
    std::memcpy(&header, data, sizeof(header));
    info.wantsView = (header.flags & kResourceDataWantsView) != 0 ? 1 : 0;
    return info;
}

bool CreateRenderResource(int32_t kind, RenderResource* out, uint32_t creationFlags,
                          const ResourceDescription& desc) {
    // On failure out is not written and no count changes.
    if (!ValidKind(kind) || !IsResourceBlock(desc.data, desc.size)) return false;
    *out = {g_nextId.fetch_add(1), desc.size, creationFlags};
    g_liveResources[kind].fetch_add(1);
    g_created.fetch_add(1);
    return true;
}

uint32_t DestroyRenderResource(int32_t kind, RenderResource* record) {
    // Clearing the record below makes a second destroy stop here and return 0, so the live count
    // drops once. The record does not store its kind, so the caller must pass the one it was
    // created with.
    if (!ValidKind(kind) || record == nullptr || record->id == 0) return 0;
    uint32_t bytes = record->bytes;
    *record = {};
    g_liveResources[kind].fetch_sub(1);
    return bytes;
}

bool CreateResourceView(const void* key, const ResourceDataInfo& info, ResourceView* out) {
    if (info.wantsView == 0) return false;
    *out = {g_nextId.fetch_add(1), static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key))};
    g_liveViews.fetch_add(1);
    return true;
}

void DestroyResourceView(ResourceView* view) {
    if (view == nullptr || view->id == 0) return;
    *view = {};
    g_liveViews.fetch_sub(1);
}

bool EngineFeatureTest(int32_t number) {
    if (number < 0 || number >= kFeatureCount) return false;
    return !g_featureMissing[number].load();
}

namespace RenderResources {

int32_t LiveResourceCount(int32_t kind) {
    return ValidKind(kind) ? g_liveResources[kind].load() : 0;
}

int32_t LiveViewCount() {
    return g_liveViews.load();
}

int32_t CreatedResourceCount() {
    return g_created.load();
}

void SetFeatureForTests(int32_t number, bool available) {
    if (number >= 0 && number < kFeatureCount) g_featureMissing[number].store(!available);
}

// The id counter is left running, so ids handed out after a reset do not repeat earlier ones.
void Reset() {
    for (std::atomic<int32_t>& live : g_liveResources) live.store(0);
    g_liveViews.store(0);
    g_created.store(0);
    for (std::atomic<bool>& missing : g_featureMissing) missing.store(false);
}

}  // namespace RenderResources
