/*
 * Keeps a fixed table of render passes found by key, with the last set-up of each, and counts the
 * distinct passes touched between submits. Binding and configuring go through Take, which creates
 * a pass on first use and counts it once per configuration. Submit records the totals and moves to
 * the next configuration, but leaves the passes in place. The view pool and the set-up sources are
 * separate globals beside the table.
 */
#include "engine/render/pass_table.h"

#include <cmath>

namespace {

RenderPassTable g_table = {};
RenderViewSetUpSources g_sources = {};

RenderViewPool MakeViewPool() {
    RenderViewPool pool{};
    for (RenderViewPool::Entry& entry : pool.entries) {
        // Zeroed memory would not give a usable transform, so each entry gets an identity one.
        entry.flags = 1;
        Transform::InitIdentity(&entry.transform);
    }
    return pool;
}
RenderViewPool g_pool = MakeViewPool();

RenderViewSetUpSources MakeSources() {
    RenderViewSetUpSources sources{};
    sources.splitCounts[0] = 1920;
    sources.splitCounts[1] = 1080;
    return sources;
}

void Start() {
    g_table = {};
    // Marks that no frame was submitted, since 0 is a valid count of passes.
    g_table.fewestPasses = -1;
    g_sources = MakeSources();
}

// Runs Start during static initialisation, because the zeroed globals above are not yet the start
// values.
[[maybe_unused]] const bool g_started = (Start(), true);

// The pass of the key, made when it is new; null when the table is full.
RenderPass* Take(RenderPassTable* table, uint64_t key) {
    RenderPass* pass = RenderPasses::Find(table, key);
    if (pass == nullptr) {
        // Passes are not removed by Submit, so the 16 places are shared by all keys used since the
        // last reset.
        if (table->count == RenderPassTable::kCapacity) return nullptr;
        pass = &table->passes[table->count++];
        *pass = RenderPass{};
        pass->key = key;
        // Gives a new pass a mark unlike the current one, so the test below counts it. At
        // configuration 0 the unsigned value wraps, which still differs.
        pass->frameMark = table->configuration - 1;
    }
    // Counts a pass once however often it is set up in a frame: a Bind followed by ConfigureView
    // on one key adds 1 here but 2 to its setUps.
    if (pass->frameMark != table->configuration) {
        pass->frameMark = table->configuration;
        table->setUpThisFrame++;
    }
    pass->setUps++;
    return pass;
}

}  // namespace

RenderPassTable* GetRenderPassTable() {
    return &g_table;
}

namespace RenderPasses {

RenderPass* Find(RenderPassTable* table, uint64_t key) {
    // A linear search over the used entries only, which stays cheap at 16 passes.
    for (int32_t i = 0; i < table->count; ++i) {
        if (table->passes[i].key == key) return &table->passes[i];
    }
    return nullptr;
}

void Bind(RenderPassTable* table, uint64_t key, const ViewRecord* view) {
    RenderPass* pass = Take(table, key);
    // Take has already run, so a null view still counts the pass as set up and leaves its earlier
    // view in place.
    if (pass == nullptr || view == nullptr) return;
    pass->view = *view;
    pass->hasView = 1;
}

void ConfigureView(RenderPassTable* table, uint64_t key, const ViewRecord* view, uint32_t mode,
                   uint64_t value) {
    Bind(table, key, view);
    // Looked up again because Bind returns nothing. Null here means the table was full; with a
    // null view the mode and value are still stored.
    if (RenderPass* pass = Find(table, key)) {
        pass->mode = mode;
        pass->value = value;
    }
}

void ConfigureRegion(RenderPassTable* table, uint64_t key, const FocusRegionRecord* region, uint32_t mode,
                     uint64_t value) {
    RenderPass* pass = Take(table, key);
    // Unlike ConfigureView, a null region leaves the mode and value as they were, though the pass
    // is counted.
    if (pass == nullptr || region == nullptr) return;
    pass->region = *region;
    pass->hasRegion = 1;
    pass->mode = mode;
    pass->value = value;
    // Takes the low 32 bits of the value as a number, not as float bits: 0x400 there reads back as
    // 1024.0.
    pass->readBack = {region->centre.x, region->centre.z, static_cast<float>(value & 0xffffffffu),
                      region->scale};
}

Vec4 ReadBack(RenderPassTable* table, uint64_t key) {
    const RenderPass* pass = Find(table, key);
    return pass != nullptr ? pass->readBack : Vec4{};
}

void EndConfiguration(RenderPassTable* table) {
    table->ended = true;
}

void Submit(RenderPassTable* table, const RenderRequest* request, bool cull, bool noSkip) {
    table->submissions++;
    // The count must be read before it is cleared below.
    table->lastFramePasses = table->setUpThisFrame;
    // The -1 start value is replaced by the first frame's count. Frames of 3, 5 and 2 passes leave
    // fewest at 2 and most at 5.
    if (table->fewestPasses < 0 || table->setUpThisFrame < table->fewestPasses)
        table->fewestPasses = table->setUpThisFrame;
    if (table->setUpThisFrame > table->mostPasses) table->mostPasses = table->setUpThisFrame;
    // Only the pointer is kept, so it is valid no longer than the request's own memory.
    table->lastRequest = request;
    table->lastCull = cull ? 1 : 0;
    table->lastNoSkip = noSkip ? 1 : 0;
    table->setUpThisFrame = 0;
    // Makes the marks of this frame's passes out of date, so the next set-up of each counts again.
    table->configuration++;
    table->ended = false;
}

}  // namespace RenderPasses

RenderViewPool* GetRenderViewPool() {
    return &g_pool;
}

void StepViewPool(RenderViewPool* pool) {
    pool->steps++;
}

void BuildSplitView(ViewRecord* out, const ViewRecord* view, int32_t half, float aspect, float aOverAspect,
                    float field) {
    ViewRecord::Assign(out, view);
    out->split = 1;
    out->viewIndex = half;
    out->fieldOfView = field;
    out->nearPlane = aOverAspect;
    out->farPlane = view->farPlane * aspect;
}

void BuildFocusRegion(FocusRegionRecord* out, const Vec4& centre, const Vec4& direction, float scale,
                      float inverseExtent, float first, float second) {
    *out = FocusRegionRecord{};
    // The record was cleared first, so fields not given here, the finished mark among them, start
    // at zero.
    out->centre = centre;
    out->direction = direction;
    out->scale = scale;
    out->inverseExtent = inverseExtent;
    out->constants[0] = first;
    out->constants[1] = second;
}

void FinishFocusRegion(FocusRegionRecord* region, int32_t) {
    region->finished = 1;
}

RenderViewSetUpSources* GetRenderViewSetUpSources() {
    return &g_sources;
}

// Also empties the passes, so pass pointers taken earlier then refer to cleared entries.
void ResetPassTableForTests() {
    Start();
    g_pool = MakeViewPool();
}
