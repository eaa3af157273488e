#pragma once

// The view profiles and parameters that candidates keep per view between tests: three fixed
// slot pools shared by every character under one lock.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/slot_pool.h"

class WorldEntity;
struct SightProfile;
struct ViewProfile;
struct ViewVolumeParams;

struct CacheRecord {
    int16_t profileSlot;  // -1: the view's source profile serves unchanged
    int16_t paramsSlot;
};

struct ViewProfileCache {
    static constexpr uint32_t kSlots = 1024;
    static constexpr uint64_t kProfileSlotSize = 1024;
    static constexpr int32_t kMemoryTag = 94;

    Mutex lock;
    SlotPool records;
    SlotPool params;
    SlotPool profiles;

    static void Init(ViewProfileCache* cache);
    static void Reset(ViewProfileCache* cache);
    static void Destroy(ViewProfileCache* cache);
    // The view's profile and parameters for the observer and target: the cached ones when the
    // slot holds a record, else built (into the cache when a record is free, else into frame
    // memory). False for a view other than 0 and 1.
    static bool Acquire(ViewProfileCache* cache, int16_t* slot, WorldEntity* observer, int32_t view,
                        WorldEntity* target, const SightProfile* sightProfile, const ViewProfile** outProfile,
                        ViewVolumeParams** outParams);
    static void Release(ViewProfileCache* cache, int16_t index);
};

// The world entity manager's cache, or null before the world exists.
ViewProfileCache* GetViewProfileCache();
