#pragma once

// The world's point sampler: it holds its provider table through a small holder, queues the
// entities whose sample sets are due and counts the entities it has sampled and handed over.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct AnimClip;

struct PointSamplerHolder {
    const void* table;
};

struct NamedPointSampler {
    static constexpr int32_t kHolderTag = 94;
    static constexpr int32_t kQueueCapacity = 20;

    // An empty sampler: no holder, an empty queue, counters at zero.
    static void Construct(NamedPointSampler* member);
    // Allocates the 8-byte holder of the static provider table (heap tag 94) and clears the
    // counters; false when the allocation fails (the sampler then has no holder).
    static bool Init(NamedPointSampler* member);
    // Clears the counters and the queue; the holder stays.
    static void Reset(NamedPointSampler* member);
    // Frees the holder.
    static void Release(NamedPointSampler* member);
    // Queues an entity for sampling; false for an empty handle or a full queue.
    static bool Queue(NamedPointSampler* member, const EntityHandle& handle);
    // One step: the next queued entity that still exists becomes the current one (stale
    // entries are dropped); false, with no current entity, when none is left.
    static bool Step(NamedPointSampler* member);

    // The launch point of a throw from the resource's named point kLaunchPointName at its
    // release moment (the clip's kReleaseTimeName, else kDefaultRelease), with the throw facing
    // from the origin toward the target; a resource without the point gives a fixed offset
    // (the target's when `towardTarget`). Also writes the start transform, the release time
    // and, into *stamp, when the point was sampled. False without a resource.
    static constexpr uint64_t kLaunchPointName = 0xf9c839bb285de044;
    static constexpr uint64_t kReleaseTimeName = 0x94244d2d5ca8b3ec;
    static constexpr float kDefaultRelease = 0.57f;
    static bool SampleLaunchPoint(const WorldEntity* character, const AnimClip* resource, const Vec4& origin,
                                  const Vec4& target, Vec4* outLaunch, Transform* outStart, float* outRelease,
                                  GameTime* stamp, bool towardTarget, const void* unused, uint8_t debug);
    // How many launch points were sampled since start-up.
    static uint64_t LaunchPointsSampled();

    int32_t count;  // queued entities
    EntityHandle queue[kQueueCapacity];
    EntityHandle current;
    PointSamplerHolder* holder;
    int32_t sampledCount;
    int32_t handedOverCount;
};

// The provider table the holder points at.
const void* GetPointSamplerTable();
