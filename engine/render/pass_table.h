#pragma once

// The engine's table of named render passes, headless: each frame the game binds views to
// passes and configures them by 64-bit key, ends the configuration and submits the frame's
// render request. The table keeps each pass's last set-up and counts the passes set up in each
// frame, so a caller can read back what the frame asked for. Beside it: the pool of view
// records, the split-view and focus-region builders, and the engine values the set-up reads.

#include <cstdint>

#include "engine/render/render_records.h"
#include "engine/render/view.h"

struct RenderPass {
    uint64_t key;
    ViewRecord view;
    FocusRegionRecord region;
    uint32_t mode;
    uint64_t value;
    Vec4 readBack;
    uint8_t hasView;
    uint8_t hasRegion;
    int64_t setUps;
    uint32_t frameMark;  // the configuration the pass was last set up in
};

// The frame's render request, in frame memory.
struct RenderRequest {
    uint64_t word;  // 1
    const void* source;
    ViewRecord* view;  // a copy of the current view, or null when it could not be had
};

struct RenderPassTable {
    static constexpr int32_t kCapacity = 16;

    RenderPass passes[kCapacity];
    int32_t count;
    uint32_t configuration;  // counts the configurations ended
    int32_t setUpThisFrame;
    bool ended;
    int64_t submissions;
    int32_t lastFramePasses;
    int32_t fewestPasses;  // over the frames submitted; -1 before any
    int32_t mostPasses;
    const RenderRequest* lastRequest;
    uint8_t lastCull;
    uint8_t lastNoSkip;
};
RenderPassTable* GetRenderPassTable();

namespace RenderPasses {
// The pass of the key, or null while it was never set up.
RenderPass* Find(RenderPassTable* table, uint64_t key);
// Binds a view to the pass (a copy is kept); the pass counts as set up this frame.
void Bind(RenderPassTable* table, uint64_t key, const ViewRecord* view);
// Configures the pass with a view or a region record, a mode word and a 64-bit value.
void ConfigureView(RenderPassTable* table, uint64_t key, const ViewRecord* view, uint32_t mode,
                   uint64_t value);
void ConfigureRegion(RenderPassTable* table, uint64_t key, const FocusRegionRecord* region, uint32_t mode,
                     uint64_t value);
// The 16-byte value the engine derives for the pass (its region's centre with the value's
// resolution); zero for a pass never set up.
Vec4 ReadBack(RenderPassTable* table, uint64_t key);
void EndConfiguration(RenderPassTable* table);
// Hands the request over; the frame's count of passes is taken here.
void Submit(RenderPassTable* table, const RenderRequest* request, bool cull, bool noSkip);
}  // namespace RenderPasses

// The pool of 64 view records the set-up hands to the engine each frame.
struct RenderViewPool {
    static constexpr int32_t kCapacity = 64;

    struct Entry {
        uint64_t leadingWords[2];
        uint32_t flags;
        Transform transform;
    };
    Entry entries[kCapacity];
    uint32_t lock;
    uint32_t counters[2];
    int64_t steps;
};
RenderViewPool* GetRenderViewPool();
void StepViewPool(RenderViewPool* pool);

// The split views: half 0 or 1 of the current view, with the aspect r, a / r and a field value.
void BuildSplitView(ViewRecord* out, const ViewRecord* view, int32_t half, float aspect, float aOverAspect,
                    float field);
// A focus region round a centre; the finish step seals it.
void BuildFocusRegion(FocusRegionRecord* out, const Vec4& centre, const Vec4& direction, float scale,
                      float inverseExtent, float first, float second);
void FinishFocusRegion(FocusRegionRecord* region, int32_t zero);

// What the render view set-up reads of the engine.
struct RenderViewSetUpSources {
    uint32_t splitCounts[2];  // r = first / second
    uint8_t overrideOn;
    Vec4 overrideCentre;
    float overrideHeight;
    float overrideExtent;
    float heightValue;  // the global height of the second region
    uint8_t cullFlag;
    uint8_t cullSwitches[2];
    uint8_t playerTest;  // the engine's player test of the player character
    uint8_t playerByte;
    uint8_t playerFlagBit;
    uint32_t playerFlagWord;  // the global flag word the set-up ORs the player flag into
};
RenderViewSetUpSources* GetRenderViewSetUpSources();

// Table, pool and sources back to their start values.
void ResetPassTableForTests();
