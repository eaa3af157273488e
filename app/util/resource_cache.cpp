/*
 * Acquiring turns a description into a key, looks that key up in a map, and either raises
 * reference counts or creates the object in the lowest free slot. ResourceCache sits on top: a
 * shared entry holds a ref whose resource lives in ResourceSlotPool and whose view lives in
 * ViewSlotPool, and a release goes from the ref's address back to its entry, then into both pools.
 * The maps store slot indices, so their entries may shift while pointers already handed out stay
 * put. ResourceCache takes the lock; the two pools have none and rely on its exclusive hold.
 */
#include "app/util/resource_cache.h"

#include <bit>
#include <cstring>
#include <new>

#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/sync/sync.h"

namespace {

// Alloc and Free are both told the alignment, so each pair of calls here has to use this same
// constant.
constexpr size_t kStorageAlignment = 16;
// Maps larger than their pools, so an insert never finds a full map.
constexpr uint32_t kResourceMapCapacity = 65536;
// At most 24576 of 32768 places are used here, and 49152 of 65536 in the resource map: three
// quarters full at worst. Raising a pool's slot count means raising its map capacity too.
constexpr uint32_t kViewMapCapacity = 32768;
// Combined with the optional bit for resources that go into a slot; uncached objects are created
// with flags 0 instead.
constexpr uint32_t kCachedCreationFlags = 0x24;

// The zero fill is what makes a new pool empty: no occupancy bit is set and each reference count
// starts at 0. No constructors run, so T has to be usable as plain zero bytes.
template <typename T>
T* TakeArray(Allocator* heap, size_t count) {
    void* block = heap->Alloc(sizeof(T) * count, kStorageAlignment);
    if (block != nullptr) std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

// Takes the pointer by reference to null it, so a repeated call does nothing. A null array is
// skipped, which lets a half-finished Init be undone. The count must equal the one given to
// TakeArray, because Free is told the size.
template <typename T>
void GiveArray(Allocator* heap, T*& array, size_t count) {
    if (array != nullptr) heap->Free(array, sizeof(T) * count, kStorageAlignment);
    array = nullptr;
}

// The index of the element whose member at `offset` starts at `address`, or `count` when
// the address is not such a member of the array.
uint32_t IndexOfMember(const void* base, size_t stride, size_t offset, uint32_t count, const void* address) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(base) + offset;
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    // Tested before the subtraction, which is unsigned and would wrap to a huge distance for an
    // address below the array.
    if (base == nullptr || at < first) return count;
    const uintptr_t distance = at - first;
    // With base 1000, stride 40 and offset 16, address 1096 is 80 past the first member and gives
    // index 2. Address 1100 leaves a remainder of 4, so it points inside an element and gives
    // `count`.
    if (distance % stride != 0 || distance / stride >= count) return count;
    return static_cast<uint32_t>(distance / stride);
}

// Index 70 is bit 6 of word 1.
void SetBit(uint64_t* words, uint32_t index) {
    words[index / 64] |= uint64_t{1} << (index % 64);
}

void ClearBit(uint64_t* words, uint32_t index) {
    words[index / 64] &= ~(uint64_t{1} << (index % 64));
}

// A key supplied by the caller wins over one computed from the data. Equal keys count as the same
// resource; the data itself is never compared afterwards.
const void* KeyOf(const ResourceDescription& desc) {
    return desc.key != nullptr ? desc.key : ComputeResourceKey(desc.data, desc.size);
}

bool IsReleasableKind(uint8_t kind) {
    return kind <= 3 || kind == 8;
}

}  // namespace

uint32_t FindFirstFreeSlot(const uint64_t* words, uint32_t wordCount) {
    for (uint32_t i = 0; i < wordCount; ++i) {
        // Full words are skipped, so the count of trailing ones is at most 63. If word 0 is full
        // and word 1 ends in 0111, the result is 64 + 3 = 67. The bit is not claimed here; the
        // caller sets it.
        if (words[i] != ~uint64_t{0}) return i * 64 + static_cast<uint32_t>(std::countr_one(words[i]));
    }
    return kNoFreeSlot;
}

// ---- views ----

ViewSlotPool::~ViewSlotPool() {
    Shutdown();
}

bool ViewSlotPool::Init() {
    Shutdown();
    // Set before anything is taken, because Shutdown returns early on a null heap_ and could not
    // give back a partial Init.
    heap_ = HeapScope::Current();
    slots_ = TakeArray<Slot>(heap_, kSlotCount);
    occupancy_ = TakeArray<uint64_t>(heap_, kWordCount);
    if (slots_ != nullptr && occupancy_ != nullptr && map_.Init(kViewMapCapacity)) return true;
    Shutdown();
    return false;
}

// A null heap_ means there is nothing to give back, so calling this twice, or before Init, is
// harmless. It is cleared last because GiveArray still needs it.
void ViewSlotPool::Shutdown() {
    if (heap_ == nullptr) return;
    map_.Release();
    GiveArray(heap_, slots_, kSlotCount);
    GiveArray(heap_, occupancy_, kWordCount);
    stats_ = {};
    heap_ = nullptr;
}

uint32_t ViewSlotPool::SlotOf(const ResourceView* view) const {
    return IndexOfMember(slots_, sizeof(Slot), offsetof(Slot, view), kSlotCount, view);
}

// Returns a pointer into the slot array, not to a separate object; AddRef and Release recover the
// slot from that address.
ResourceView* ViewSlotPool::Acquire(const void* data, uint32_t size) {
    const ResourceDataInfo info = DescribeResourceData(data, size);
    if (info.wantsView == 0) return nullptr;
    const void* key = info.key != nullptr ? info.key : ComputeResourceKey(data, size);
    if (PointerKeyMap::Iterator found = map_.Find(key); !found.IsEnd()) {
        Slot& slot = slots_[found->value];
        ++slot.references;
        ++stats_.references;
        return &slot.view;
    }
    // Built in a local first, so a failed creation leaves the bitset, the map and the counters
    // untouched.
    ResourceView view = {};
    if (!CreateResourceView(key, info, &view)) return nullptr;
    const uint32_t index = FindFirstFreeSlot(occupancy_, kWordCount);
    if (index == kNoFreeSlot) {
        // No slot will own this view, so it is destroyed before the failure is raised.
        DestroyResourceView(&view);
        AssertFail("index != kNoFreeSlot", "view pool full");
    }
    SetBit(occupancy_, index);
    // The count starts at 1 for the caller. The key is kept in the slot because Release starts
    // from an address and needs the key to find the map entry.
    slots_[index] = {key, 1, view};
    map_.Insert(key, index);
    ++stats_.entries;
    ++stats_.references;
    return &slots_[index].view;
}

void ViewSlotPool::AddRef(ResourceView* view) {
    if (view == nullptr) return;
    const uint32_t index = SlotOf(view);
    if (!Check(index != kSlotCount, "index != kSlotCount", "view outside the view pool")) return;
    ++slots_[index].references;
    ++stats_.references;
}

void ViewSlotPool::Release(ResourceView* view) {
    if (view == nullptr) return;
    const uint32_t index = SlotOf(view);
    if (!Check(index != kSlotCount, "index != kSlotCount", "view outside the view pool")) return;
    Slot& slot = slots_[index];
    // A view released once too often is quiet; its key has already left the map.
    if (slot.references == 0) return;
    PointerKeyMap::Iterator found = map_.Find(slot.key);
    // These two checks confirm that map and slot still name each other before any count changes.
    if (!Check(!found.IsEnd(), "!found.IsEnd()", "view key missing from its map")) return;
    if (!Check(found->value == index, "found->value == index", "view map names another slot")) return;
    --slot.references;
    --stats_.references;
    if (slot.references > 0) return;
    // Only the last reference gets here. The slot's count stays at 0 and its bit is cleared last,
    // after which Acquire may overwrite it.
    DestroyResourceView(&slot.view);
    map_.Erase(found);
    ClearBit(occupancy_, index);
    --stats_.entries;
}

// ---- resources ----

ResourceSlotPool::~ResourceSlotPool() {
    Shutdown();
}

// The counters belong to the caller and must outlive the pool's use of them. They are cleared here
// and not in Shutdown, so the final numbers stay readable until the next Init.
bool ResourceSlotPool::Init(uint32_t* statistics) {
    Shutdown();
    heap_ = HeapScope::Current();
    statistics_ = statistics;
    std::memset(statistics_, 0, sizeof(uint32_t) * kStatisticCount);
    slots_ = TakeArray<Slot>(heap_, kSlotCount);
    occupancy_ = TakeArray<uint64_t>(heap_, kWordCount);
    if (slots_ != nullptr && occupancy_ != nullptr && map_.Init(kResourceMapCapacity)) return true;
    Shutdown();
    return false;
}

void ResourceSlotPool::Shutdown() {
    if (heap_ == nullptr) return;
    map_.Release();
    GiveArray(heap_, slots_, kSlotCount);
    GiveArray(heap_, occupancy_, kWordCount);
    heap_ = nullptr;
}

uint32_t ResourceSlotPool::SlotOf(const RenderResource* record) const {
    return IndexOfMember(slots_, sizeof(Slot), offsetof(Slot, record), kSlotCount, record);
}

RenderResource* ResourceSlotPool::AcquireKind0(const ResourceDescription& desc, bool uncached) {
    return Acquire(0, desc, uncached);
}

RenderResource* ResourceSlotPool::AcquireKind1(const ResourceDescription& desc, bool uncached) {
    return Acquire(1, desc, uncached);
}

// Bypasses key, map and slots: each call makes a separate heap object that is never shared and has
// no reference count.
RenderResource* ResourceSlotPool::AcquireUncached(uint8_t kind, const ResourceDescription& desc) {
    void* block = heap_->Alloc(sizeof(RenderResource), kStorageAlignment);
    if (block == nullptr) return nullptr;
    auto* record = new (block) RenderResource{};
    if (!CreateRenderResource(kind, record, 0, desc)) {
        heap_->Free(block, sizeof(RenderResource), kStorageAlignment);
        return nullptr;
    }
    // Uncached counters start at 54, three per kind: kind 1 uses 57 for objects, 58 for bytes and
    // 59 for live objects.
    ++statistics_[UncachedObjectsIndex(kind)];
    ++statistics_[UncachedLiveIndex(kind)];
    statistics_[UncachedBytesIndex(kind)] += desc.size;
    return record;
}

RenderResource* ResourceSlotPool::Acquire(uint8_t kind, const ResourceDescription& desc, bool uncached) {
    if (uncached) return AcquireUncached(kind, desc);
    const void* key = KeyOf(desc);
    if (PointerKeyMap::Iterator found = map_.Find(key); !found.IsEnd()) {
        Slot& slot = slots_[found->value];
        ++slot.references;
        ++statistics_[ReferencesIndex(slot.optional, kind)];
        return &slot.record;
    }
    // The masked flag is used as an index into the counters, so it must come out as 0 or 1.
    const uint8_t optional = desc.flags & kResourceOptional;
    RenderResource record = {};
    if (!CreateRenderResource(kind, &record, kCachedCreationFlags | optional, desc)) return nullptr;
    const uint32_t index = FindFirstFreeSlot(occupancy_, kWordCount);
    if (index == kNoFreeSlot) {
        DestroyRenderResource(kind, &record);
        AssertFail("index != kNoFreeSlot", "resource pool full");
    }
    SetBit(occupancy_, index);
    slots_[index] = {key, 1, desc.size, record, kind, optional};
    // For optional 1 and kind 1, entries are counted at 27 + 3 = 30, bytes at 31 and references at
    // 32.
    statistics_[BytesIndex(optional, kind)] += desc.size;
    ++statistics_[EntriesIndex(optional, kind)];
    ++statistics_[ReferencesIndex(optional, kind)];
    // Find has just missed this key under the same lock, so the insert cannot meet a duplicate.
    map_.Insert(key, index);
    return &slots_[index].record;
}

void ResourceSlotPool::AddRef(const CachedResourceRef& ref) {
    if (ref.resource == nullptr) return;
    const uint32_t index = SlotOf(ref.resource);
    if (!Check(index != kSlotCount, "index != kSlotCount", "resource outside the resource pool")) return;
    Slot& slot = slots_[index];
    // Stops a ref whose kind disagrees with the slot from raising the count of some other
    // resource.
    if (!Check(slot.kind == ref.kind, "slot.kind == ref.kind", "resource of another kind")) return;
    ++slot.references;
    ++statistics_[ReferencesIndex(slot.optional, slot.kind)];
}

void ResourceSlotPool::ReleaseKind0(RenderResource* record, bool uncached) {
    Release(0, record, uncached);
}

void ResourceSlotPool::ReleaseKind1(RenderResource* record, bool uncached) {
    Release(1, record, uncached);
}

void ResourceSlotPool::ReleaseKind2(RenderResource* record, bool uncached) {
    Release(2, record, uncached);
}

void ResourceSlotPool::ReleaseKind3(RenderResource* record, bool uncached) {
    Release(3, record, uncached);
}

void ResourceSlotPool::ReleaseKind8(RenderResource* record, bool uncached) {
    Release(8, record, uncached);
}

// The kind is checked before the record, so an unsupported kind such as 5 fails even with a null
// record. For a supported kind, null passes through and is ignored.
void ResourceSlotPool::ReleaseOfKind(uint8_t kind, RenderResource* record, bool uncached) {
    if (!Check(IsReleasableKind(kind), "IsReleasableKind(kind)", "no release for this resource kind")) return;
    Release(kind, record, uncached);
}

// The record must come from AcquireUncached on this pool, since it is freed as a block of its own.
// The engine's side is torn down first, while the record is still alive.
void ResourceSlotPool::ReleaseUncached(uint8_t kind, RenderResource* record) {
    const uint32_t bytes = DestroyRenderResource(kind, record);
    --statistics_[UncachedObjectsIndex(kind)];
    --statistics_[UncachedLiveIndex(kind)];
    statistics_[UncachedBytesIndex(kind)] -= bytes;
    record->~RenderResource();
    heap_->Free(record, sizeof(RenderResource), kStorageAlignment);
}

// `uncached` must match the acquisition: a shared record lies inside the slot array and cannot be
// freed alone, while an uncached one has no slot to find.
void ResourceSlotPool::Release(uint8_t kind, RenderResource* record, bool uncached) {
    if (record == nullptr) return;
    if (uncached) {
        ReleaseUncached(kind, record);
        return;
    }
    const uint32_t index = SlotOf(record);
    if (!Check(index != kSlotCount, "index != kSlotCount", "resource outside the resource pool")) return;
    Slot& slot = slots_[index];
    PointerKeyMap::Iterator found = map_.Find(slot.key);
    if (!Check(!found.IsEnd(), "!found.IsEnd()", "resource key missing from its map")) return;
    if (!Check(found->value == index, "found->value == index", "resource map names another slot")) return;
    if (!Check(slot.references > 0, "slot.references > 0", "resource released once too often")) return;
    --slot.references;
    --statistics_[ReferencesIndex(slot.optional, slot.kind)];
    if (slot.references > 0) return;
    // Uses the size, kind and optional flag stored at creation, so the same counters go down that
    // went up.
    --statistics_[EntriesIndex(slot.optional, slot.kind)];
    statistics_[BytesIndex(slot.optional, slot.kind)] -= slot.size;
    DestroyRenderResource(kind, &slot.record);
    map_.Erase(found);
    ClearBit(occupancy_, index);
}

// ---- the cache ----

ResourceCache::~ResourceCache() {
    Shutdown();
}

bool ResourceCache::Init() {
    Shutdown();
    heap_ = HeapScope::Current();
    entries_ = TakeArray<Entry>(heap_, kEntryCount);
    occupancy_ = TakeArray<uint64_t>(heap_, kWordCount);
    // The chain stops at the first failure, and Shutdown then undoes whatever was taken. Both
    // pools read the same current heap, and the resource pool counts into this object's own
    // poolStatistics_.
    if (entries_ != nullptr && occupancy_ != nullptr && map_.Init(kResourceMapCapacity) &&
        resources_.Init(poolStatistics_) && views_.Init()) {
        return true;
    }
    Shutdown();
    return false;
}

// Takes no lock, so no other thread may be using the cache. Every shared ref handed out earlier
// points into entries_ and is dead after this.
void ResourceCache::Shutdown() {
    if (heap_ == nullptr) return;
    views_.Shutdown();
    resources_.Shutdown();
    map_.Release();
    GiveArray(heap_, entries_, kEntryCount);
    GiveArray(heap_, occupancy_, kWordCount);
    std::memset(cached_, 0, sizeof(cached_));
    std::memset(uncached_, 0, sizeof(uncached_));
    heap_ = nullptr;
}

uint32_t ResourceCache::EntryOf(const CachedResourceRef* ref) const {
    return IndexOfMember(entries_, sizeof(Entry), offsetof(Entry, ref), kEntryCount, ref);
}

const CachedResourceRef* ResourceCache::AcquireKind0(const ResourceDescription& desc, bool uncached) {
    return Acquire(0, desc, uncached);
}

const CachedResourceRef* ResourceCache::AcquireKind1(const ResourceDescription& desc, bool uncached) {
    return Acquire(1, desc, uncached);
}

const CachedResourceRef* ResourceCache::Acquire(uint8_t kind, const ResourceDescription& desc,
                                                bool uncached) {
    // Checked before the lock is taken and before any key is computed, so a refused optional
    // resource costs almost nothing.
    if ((desc.flags & kResourceOptional) != 0 && !EngineFeatureTest(0)) return nullptr;
    // Held across lookup and creation, so two threads asking for the same data cannot both miss
    // and create it twice.
    RwExclusiveHold hold(&lock_);
    return uncached ? AcquireUncached(kind, desc) : AcquireCached(kind, desc);
}

const CachedResourceRef* ResourceCache::AcquireUncached(uint8_t kind, const ResourceDescription& desc) {
    RenderResource* resource =
        kind == 0 ? resources_.AcquireKind0(desc, true) : resources_.AcquireKind1(desc, true);
    // Even an uncached ref shares its view through the view pool; only the resource and the ref
    // are its own.
    ResourceView* view = views_.Acquire(desc.data, desc.size);
    void* block = nullptr;
    if (resource != nullptr || view != nullptr)
        block = heap_->Alloc(sizeof(CachedResourceRef), kStorageAlignment);
    if (block == nullptr) {
        // Without a ref to hand out nothing may stay made.
        views_.Release(view);
        resources_.ReleaseOfKind(kind, resource, true);
        return nullptr;
    }
    ++uncached_[kind].entries;
    ++uncached_[kind].references;
    return new (block) CachedResourceRef{view, resource, kind};
}

const CachedResourceRef* ResourceCache::AcquireCached(uint8_t kind, const ResourceDescription& desc) {
    const void* key = KeyOf(desc);
    if (PointerKeyMap::Iterator found = map_.Find(key); !found.IsEnd()) {
        Entry& entry = entries_[found->value];
        ++entry.references;
        // Counted under the entry's own kind, which its release takes away again.
        ++cached_[entry.optional][entry.ref.kind].references;
        // Each hit also takes one reference on the resource and one on the view, matching what
        // each Release drops. Both calls ignore null, so a part that failed at creation stays null
        // and is not retried.
        resources_.AddRef(entry.ref);
        views_.AddRef(entry.ref.view);
        return &entry.ref;
    }
    RenderResource* resource =
        kind == 0 ? resources_.AcquireKind0(desc, false) : resources_.AcquireKind1(desc, false);
    ResourceView* view = views_.Acquire(desc.data, desc.size);
    // One of the two is enough to make an entry.
    if (resource == nullptr && view == nullptr) return nullptr;
    const uint32_t index = FindFirstFreeSlot(occupancy_, kWordCount);
    if (!Check(index != kNoFreeSlot, "index != kNoFreeSlot", "resource cache full")) return nullptr;
    const uint8_t optional = desc.flags & kResourceOptional;
    SetBit(occupancy_, index);
    entries_[index] = {key, {view, resource, kind}, 1, optional};
    ++cached_[optional][kind].entries;
    ++cached_[optional][kind].references;
    map_.Insert(key, index);
    return &entries_[index].ref;
}

// The ref's own memory stays allocated, so its kind can still be read below and the caller can
// pass it to FreeUncachedRef afterwards.
void ResourceCache::ReleaseUncached(const CachedResourceRef* ref) {
    resources_.ReleaseOfKind(ref->kind, ref->resource, true);
    views_.Release(ref->view);
    --uncached_[ref->kind].entries;
    --uncached_[ref->kind].references;
}

void ResourceCache::Release(const CachedResourceRef* ref, bool uncached) {
    if (ref == nullptr) return;
    if (uncached) {
        RwExclusiveHold hold(&lock_);
        ReleaseUncached(ref);
        return;
    }
    // Plain address arithmetic on an array that stays fixed between Init and Shutdown, so it needs
    // no lock.
    const uint32_t index = EntryOf(ref);
    if (!Check(index != kEntryCount, "index != kEntryCount", "ref outside the resource cache")) return;
    RwExclusiveHold hold(&lock_);
    Entry& entry = entries_[index];
    PointerKeyMap::Iterator found = map_.Find(entry.key);
    if (!Check(!found.IsEnd(), "!found.IsEnd()", "cache key missing from its map")) return;
    if (!Check(found->value == index, "found->value == index", "cache map names another entry")) return;
    if (!Check(entry.references > 0, "entry.references > 0", "cache entry released once too often")) return;
    // View and resource lose a reference on every release, not just the last. `found` stays usable
    // because the pools change their own maps, not this one.
    views_.Release(entry.ref.view);
    resources_.ReleaseOfKind(entry.ref.kind, entry.ref.resource, false);
    --entry.references;
    --cached_[entry.optional][entry.ref.kind].references;
    if (entry.references > 0) return;
    map_.Erase(found);
    ClearBit(occupancy_, index);
    --cached_[entry.optional][entry.ref.kind].entries;
}

// Meant for uncached refs alone, after Release and before Shutdown, because it needs heap_. A
// shared ref lies inside entries_ and must not come here.
void ResourceCache::FreeUncachedRef(const CachedResourceRef* ref) {
    if (ref == nullptr) return;
    heap_->Free(const_cast<CachedResourceRef*>(ref), sizeof(CachedResourceRef), kStorageAlignment);
}

ResourceCache* GetResourceCache() {
    static ResourceCache cache;
    // The language runs this initializer once, even when several threads arrive together. A failed
    // Init is remembered, so later calls return null without retrying.
    static const bool ready = [] {
        // Init takes its storage from HeapScope::Current, so the default allocator is made current
        // just for that call.
        HeapScope::Push(GetDefaultAllocator());
        bool made = cache.Init();
        HeapScope::Pop();
        return made;
    }();
    return ready ? &cache : nullptr;
}
