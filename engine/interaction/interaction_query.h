#pragma once

// A query of interaction points for one character and one kind: which of the listed points
// stay candidates, and what reaching each costs. The query completes within Submit. Beside it,
// the layer block a query's layers are run into.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/result_set.h"
#include "engine/world/entity.h"

struct InteractionKindTable;

// The block a kind's query layers run into: the layers asked for, the candidate set they
// thin, and for each layer run its mask, its entry count and its answer.
struct InteractionLayerBlock {
    static constexpr int32_t kLayerCount = 32;
    struct LayerRun {
        uint32_t mask;
        int32_t entryCount;
        uint8_t ran;
        uint8_t wide;  // layers 4 and 5 query the wide way
        uint8_t answer;
    };

    uint32_t layerSet;
    uint64_t* candidates;
    LayerRun runs[kLayerCount];

    static void Init(InteractionLayerBlock* block);
    // Hands the block the layers to run and the candidate set they work on.
    static void Begin(InteractionLayerBlock* block, uint32_t layerSet, uint64_t* candidates);
    // Runs one layer for the coordinator: the layer answers whether any candidate of the set
    // remains for it while the time it may take (`allowance`) is above 0; false without a
    // coordinator.
    static bool RunLayer(InteractionLayerBlock* block, const void* coordinator, int32_t layer, uint32_t mask,
                         int32_t entryCount, GameTime allowance, bool wide);
};

struct InteractionQuery {
    static constexpr int32_t kCostCapacity = 16;
    static constexpr int32_t kRouteCount = 3;

    EntityHandle requester;
    const InteractionKindTable* kinds;
    int32_t kind;
    const uint16_t* ids;
    int32_t count;
    uint64_t* candidates;  // one bit per point; Submit clears the bits of points that fail
    GameTime deadline;
    const void* coordinator;
    InteractionRecord held;
    InteractionResultSet* routes[kRouteCount];
    InteractionLayerBlock* layers;
    float costs[kCostCapacity];
    int32_t submitted;

    static void Construct(InteractionQuery* query, const EntityHandle& requester,
                          const InteractionKindTable* kinds, int32_t kind, const uint16_t* ids, int32_t count,
                          uint64_t* candidates);
    // Keeps of the listed points those that are placed and that no other user holds (the
    // requester's own held point stays), costs each kept one by its distance from the
    // requester, and clears the bits of the others.
    static void Submit(InteractionQuery* query, const void* snapshot, int32_t flag);
    // The cost of the listed point `index`; 0 for a point that was not kept.
    static float GetCost(const InteractionQuery* query, int32_t index);

    // What the last Submit of the process ran with: its kind, its point count and the entry
    // and key of each route object (null and 0 for a route it was not given).
    struct SubmitRecord {
        int32_t kind;
        int32_t count;
        const void* routeEntries[kRouteCount];
        uint64_t routeKeys[kRouteCount];
    };
    static SubmitRecord LastSubmit();

    // The object owning the placed point nearest `around` + `offset` within `radius` (the
    // lower point id on a tie), or null. The world keeps one class of interactive object, so
    // the class mode and the flags choose nothing here.
    static EngineObject* FindNearest(int32_t mode, const Vec4& around, float radius, int32_t flags,
                                     const Vec4& offset);
};
