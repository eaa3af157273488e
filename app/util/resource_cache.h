#pragma once

// Shares engine resources made from a block of data among all who ask for the same data.
// Each distinct data block gets one resource, one view beside it and one cache entry, all
// reference-counted; the last release destroys them. Three fixed pools with occupancy
// bitsets and pointer-key maps hold them, so acquiring and releasing never allocate.

#include <cstdint>

#include "app/util/pointer_key_map.h"
#include "engine/render/render_resources.h"
#include "engine/sync/sync.h"

class Allocator;

// What the cache hands out: the resource, the view beside it (either may be null when its
// creation failed or no view is wanted) and the resource kind.
struct CachedResourceRef {
    ResourceView* view;
    RenderResource* resource;
    uint8_t kind;
};

// Index of the first clear bit of `wordCount` occupancy words, or all ones when every bit
// is set.
constexpr uint32_t kNoFreeSlot = 0xffffffffu;
uint32_t FindFirstFreeSlot(const uint64_t* words, uint32_t wordCount = 768);

class ViewSlotPool {
public:
    static constexpr uint32_t kSlotCount = 24576;
    static constexpr uint32_t kWordCount = kSlotCount / 64;

    struct Slot {
        const void* key;
        uint32_t references;
        ResourceView view;
    };
    struct Statistics {
        uint32_t entries;
        uint32_t references;
    };

    ~ViewSlotPool();
    // Takes the slots from the current heap; false when that fails.
    bool Init();
    void Shutdown();

    // Null when the data wants no view or the view cannot be made.
    ResourceView* Acquire(const void* data, uint32_t size);
    // Null is ignored: a resource whose data wants no view has none.
    void AddRef(ResourceView* view);
    // Null is ignored, and so is a view whose references are already 0.
    void Release(ResourceView* view);

    const Statistics& Stats() const { return stats_; }

private:
    uint32_t SlotOf(const ResourceView* view) const;

    PointerKeyMap map_;
    Slot* slots_ = nullptr;
    uint64_t* occupancy_ = nullptr;
    Statistics stats_ = {};
    Allocator* heap_ = nullptr;
};

class ResourceSlotPool {
public:
    static constexpr uint32_t kSlotCount = 49152;
    static constexpr uint32_t kWordCount = kSlotCount / 64;
    static constexpr int32_t kStatisticCount = 81;

    struct Slot {
        const void* key;
        uint32_t references;
        uint32_t size;
        RenderResource record;
        uint8_t kind;
        uint8_t optional;
    };

    // Counters of cached resources per (optional flag, kind), then of uncached objects per kind.
    static int32_t EntriesIndex(int32_t optional, int32_t kind) { return 27 * optional + 3 * kind; }
    static int32_t BytesIndex(int32_t optional, int32_t kind) { return EntriesIndex(optional, kind) + 1; }
    static int32_t ReferencesIndex(int32_t optional, int32_t kind) {
        return EntriesIndex(optional, kind) + 2;
    }
    static int32_t UncachedObjectsIndex(int32_t kind) { return 54 + 3 * kind; }
    static int32_t UncachedBytesIndex(int32_t kind) { return 55 + 3 * kind; }
    static int32_t UncachedLiveIndex(int32_t kind) { return 56 + 3 * kind; }

    ~ResourceSlotPool();
    // Takes the slots from the current heap and counts into `statistics` (kStatisticCount
    // words); uncached objects come from the same heap.
    bool Init(uint32_t* statistics);
    void Shutdown();

    RenderResource* AcquireKind0(const ResourceDescription& desc, bool uncached);
    RenderResource* AcquireKind1(const ResourceDescription& desc, bool uncached);
    // A ref without a resource is ignored.
    void AddRef(const CachedResourceRef& ref);
    void ReleaseKind0(RenderResource* record, bool uncached);
    void ReleaseKind1(RenderResource* record, bool uncached);
    void ReleaseKind2(RenderResource* record, bool uncached);
    void ReleaseKind3(RenderResource* record, bool uncached);
    void ReleaseKind8(RenderResource* record, bool uncached);
    // The release of `kind` (0, 1, 2, 3 or 8); any other kind is a failed check.
    void ReleaseOfKind(uint8_t kind, RenderResource* record, bool uncached);

    uint32_t Statistic(int32_t index) const { return statistics_[index]; }

private:
    RenderResource* Acquire(uint8_t kind, const ResourceDescription& desc, bool uncached);
    RenderResource* AcquireUncached(uint8_t kind, const ResourceDescription& desc);
    void Release(uint8_t kind, RenderResource* record, bool uncached);
    void ReleaseUncached(uint8_t kind, RenderResource* record);
    uint32_t SlotOf(const RenderResource* record) const;

    PointerKeyMap map_;
    Slot* slots_ = nullptr;
    uint64_t* occupancy_ = nullptr;
    uint32_t* statistics_ = nullptr;
    Allocator* heap_ = nullptr;
};

class ResourceCache {
public:
    static constexpr uint32_t kEntryCount = 49152;
    static constexpr uint32_t kWordCount = kEntryCount / 64;

    struct Entry {
        const void* key;
        CachedResourceRef ref;
        uint32_t references;
        uint8_t optional;
    };
    struct Counter {
        uint32_t entries;
        uint32_t references;
    };

    ~ResourceCache();
    // Takes every pool's storage from the current heap; false when that fails.
    bool Init();
    void Shutdown();

    // A shared ref of kind 0 or 1, or null when neither the resource nor its view was made,
    // or the data is optional and feature test 0 fails. With `uncached` each call makes its
    // own resource and its own ref, which the caller frees with FreeUncachedRef after Release.
    const CachedResourceRef* AcquireKind0(const ResourceDescription& desc, bool uncached);
    const CachedResourceRef* AcquireKind1(const ResourceDescription& desc, bool uncached);
    // Drops one reference (with the switch given at acquisition); null is ignored.
    void Release(const CachedResourceRef* ref, bool uncached);
    void FreeUncachedRef(const CachedResourceRef* ref);

    const Counter& Cached(int32_t optional, int32_t kind) const { return cached_[optional][kind]; }
    const Counter& Uncached(int32_t kind) const { return uncached_[kind]; }
    const ResourceSlotPool& Resources() const { return resources_; }
    const ViewSlotPool& Views() const { return views_; }
    uint32_t Size() const { return map_.Size(); }

private:
    const CachedResourceRef* Acquire(uint8_t kind, const ResourceDescription& desc, bool uncached);
    const CachedResourceRef* AcquireUncached(uint8_t kind, const ResourceDescription& desc);
    const CachedResourceRef* AcquireCached(uint8_t kind, const ResourceDescription& desc);
    void ReleaseUncached(const CachedResourceRef* ref);
    uint32_t EntryOf(const CachedResourceRef* ref) const;

    RwLock lock_;
    PointerKeyMap map_;
    Entry* entries_ = nullptr;
    uint64_t* occupancy_ = nullptr;
    Counter cached_[2][kRenderResourceKindCount] = {};
    Counter uncached_[kRenderResourceKindCount] = {};
    ResourceSlotPool resources_;
    ViewSlotPool views_;
    uint32_t poolStatistics_[ResourceSlotPool::kStatisticCount] = {};
    Allocator* heap_ = nullptr;
};

// The process's resource cache, made on first use from the default heap (it outlives every
// thread's own heap); null when its storage cannot be had.
ResourceCache* GetResourceCache();
