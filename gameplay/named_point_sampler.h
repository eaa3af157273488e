#pragma once

// The world's point sampler: a queue of entities whose sample sets are filled or handed
// over, one per step, through the sampler's provider.

#include <cstdint>

#include "engine/entity.h"
#include "world/entity_pool.h"

struct NamedPointSampler {
    static constexpr int32_t kQueueCapacity = 20;

    int32_t count;
    EntityHandle queue[kQueueCapacity];
    EntityHandle current;
    EntityPoolIterator cursor;
    void* provider;  // an 8-byte holder of the provider table

    // The start values: empty handles, null cursor words, cursor end -1.
    static void Construct(NamedPointSampler* sampler);
    // Allocates the provider holder (tag 94) and clears the counters.
    static void Init(NamedPointSampler* sampler);
    static void Reset(NamedPointSampler* sampler);
    // Frees the provider holder; the program keeps its sampler, tests release theirs.
    static void Release(NamedPointSampler* sampler);
    // The provider table the holder points to.
    static const void* ProviderTable();
};
