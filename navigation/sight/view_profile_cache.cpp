/*
 * Builds the view profile and volume parameters for an observer, target and view, and keeps them
 * in pooled slots so that later tests can reuse them. A candidate holds the index of a small
 * record, which in turn holds the indices of a parameter slot and, for pitched profiles, a profile
 * slot. Acquire returns the stored data or builds it, falling back to frame memory when there is
 * no record; Release gives the slots back. One lock guards the pools, while building runs outside
 * it.
 */
#include "navigation/sight/view_profile_cache.h"

#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "engine/memory/block_alloc_scope.h"
#include "engine/memory/frame_memory.h"
#include "navigation/sight/character_reads.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/sight/variant_selector.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kFrameMemoryTag = 18;
constexpr uint64_t kRecordSize = 16;
constexpr uint64_t kParamsSize = 64;
static_assert(sizeof(ViewVolumeParams) <= kParamsSize);
// A pitched profile with the maximum number of points must fit one slot with 16 bytes to spare;
// raising kViewProfileMaxPoints may call for a larger slot.
static_assert(sizeof(ViewProfile) + sizeof(ViewProfilePointList) + 16 +
                  sizeof(ViewProfilePoint) * kViewProfileMaxPoints <=
              ViewProfileCache::kProfileSlotSize);

// A full pool gives -1 and a null pointer. The index is narrowed to int16_t, so pools must stay
// within 32768 slots. The caller holds the cache lock.
int16_t TakeSlot(SlotPool* pool, void** out) {
    *out = SlotPool::Alloc(pool);
    return *out != nullptr ? static_cast<int16_t>(SlotPool::IndexOf(pool, *out)) : int16_t{-1};
}

CacheRecord* RecordAt(ViewProfileCache* cache, int16_t index) {
    return static_cast<CacheRecord*>(SlotPool::RecordAt(&cache->records, static_cast<uint32_t>(index)));
}

// The profile is built inside the given buffer. Acquire later reads a cached profile from the
// start of its slot, so the ViewProfile has to lie there.
const ViewProfile* BuildInto(void* buffer, const Transform& view, const ViewProfile* source) {
    BlockAllocScope scope;
    BlockAllocScope::Begin(&scope, buffer, ViewProfileCache::kProfileSlotSize);
    const ViewProfile* profile = BuildPitchedProfile(view, source);
    BlockAllocScope::End(&scope);
    return profile;
}

// The last profile this thread built into frame memory for each view. A pitched profile is
// made from the source and the observer's view rotation alone, so an observer that tests
// several targets (each in both views, one after the other) in one world update builds each
// view once; a new frame memory generation ends it.
struct LastFrameProfile {
    const ViewProfile* source = nullptr;
    Quat rotation{};
    uint64_t generation = 0;
    const ViewProfile* built = nullptr;

    // Rotations are compared bit by bit, so the smallest turn causes a rebuild. The generation
    // check keeps a pointer into older frame memory from being reused.
    bool Serves(const ViewProfile* s, const Quat& r, uint64_t g) const {
        return built != nullptr && source == s && generation == g &&
               std::memcmp(&rotation, &r, sizeof r) == 0;
    }
};
thread_local LastFrameProfile t_lastFrameProfile[2];

}  // namespace

void ViewProfileCache::Init(ViewProfileCache* cache) {
    const HeapTag tag{kMemoryTag, 0};
    cache->lock.Lock();
    SlotPool::Construct(&cache->records);
    SlotPool::Construct(&cache->params);
    SlotPool::Construct(&cache->profiles);
    // A record holds at most one parameter slot and one profile slot, so the three pools share one
    // slot count.
    SlotPool::Init(&cache->records, kSlots, kRecordSize, &tag, 16);
    SlotPool::Init(&cache->params, kSlots, kParamsSize, &tag, 16);
    SlotPool::Init(&cache->profiles, kSlots, kProfileSlotSize, &tag, 128);
    cache->lock.Unlock();
}

void ViewProfileCache::Reset(ViewProfileCache* cache) {
    // Candidates keep their records across a world reset; only the lock is passed through.
    cache->lock.Lock();
    cache->lock.Unlock();
}

void ViewProfileCache::Destroy(ViewProfileCache* cache) {
    cache->lock.Lock();
    SlotPool::Destroy(&cache->records);
    SlotPool::Destroy(&cache->params);
    SlotPool::Destroy(&cache->profiles);
    cache->lock.Unlock();
}

// A null slot asks for a result that lasts only as long as frame memory; a slot of -1 asks for a
// kept one and receives its index if the pools have room. False means an invalid view or no memory
// for the parameters.
bool ViewProfileCache::Acquire(ViewProfileCache* cache, int16_t* slot, WorldEntity* observer, int32_t view,
                               WorldEntity* target, const SightProfile* sightProfile,
                               const ViewProfile** outProfile, ViewVolumeParams** outParams) {
    if (view != 0 && view != 1) return false;
    const ViewProfile* source = view == 0 ? &sightProfile->primaryView : &sightProfile->secondaryView;
    // A held slot is returned as it was built, without comparing the target, profile or observer's
    // pose with the stored ones. To get new values the caller must release the slot first.
    if (slot != nullptr && *slot >= 0) {
        cache->lock.Lock();
        const CacheRecord record = *RecordAt(cache, *slot);
        *outProfile = record.profileSlot >= 0
                          ? static_cast<const ViewProfile*>(SlotPool::RecordAt(
                                &cache->profiles, static_cast<uint32_t>(record.profileSlot)))
                          : source;
        *outParams = static_cast<ViewVolumeParams*>(
            SlotPool::RecordAt(&cache->params, static_cast<uint32_t>(record.paramsSlot)));
        cache->lock.Unlock();
        return true;
    }
    CacheRecord* record = nullptr;
    if (slot != nullptr) {
        cache->lock.Lock();
        void* taken = nullptr;
        // With the record pool full, the slot stays -1 and the work goes on in frame memory.
        const int16_t index = TakeSlot(&cache->records, &taken);
        if (index >= 0) {
            *slot = index;
            record = new (taken) CacheRecord{-1, -1};
        }
        cache->lock.Unlock();
    }

    const Character* owner = CastToCharacter(observer);
    const bool pitched = owner != nullptr && VariantSelector::UsesPitchedProfiles(VariantSelectorOf(owner));
    *outProfile = source;
    void* block = nullptr;
    if (record != nullptr) {
        cache->lock.Lock();
        record->paramsSlot = TakeSlot(&cache->params, &block);
        if (block == nullptr) {
            // Without a parameter slot the record could not be found again: give it back.
            SlotPool::Free(&cache->records, record);
            *slot = -1;
            record = nullptr;
        }
        cache->lock.Unlock();
    }
    if (pitched) {
        Transform eye;
        QueryPositionOf(owner, &eye);
        void* buffer = nullptr;
        if (record != nullptr) {
            cache->lock.Lock();
            // Stays -1 when the profile pool is full, which makes later hits return the source
            // profile.
            record->profileSlot = TakeSlot(&cache->profiles, &buffer);
            cache->lock.Unlock();
            if (buffer != nullptr) {
                const ViewProfile* built = BuildInto(buffer, eye, source);
                if (built != nullptr) *outProfile = built;
            }
        } else {
            // A kept record must not point into frame memory: with the profile pool full it
            // keeps the source profile. Without a record the profile lives in frame memory.
            LastFrameProfile& last = t_lastFrameProfile[view];
            const uint64_t generation = FrameMemory::Generation();
            if (last.Serves(source, eye.rotation, generation)) {
                *outProfile = last.built;
            } else if ((buffer = FrameAlloc(kProfileSlotSize, kFrameMemoryTag, 128)) != nullptr) {
                const ViewProfile* built = BuildInto(buffer, eye, source);
                if (built != nullptr) {
                    *outProfile = built;
                    last = {source, eye.rotation, generation, built};
                }
            }
        }
    }
    // Reached with null when there is no record, so the parameters then share the lifetime of
    // frame memory.
    if (block == nullptr) block = FrameAlloc(sizeof(ViewVolumeParams), kFrameMemoryTag, 16);
    // A kept record already has its parameter block here, so this failure leaves no slot to give
    // back.
    if (block == nullptr) return false;
    auto* params = static_cast<ViewVolumeParams*>(block);
    ViewVolumeParams::Init(params, nullptr);
    // Set between Init and Compute, so the parameters carry the pitched profile if one was built
    // and the source otherwise.
    params->profile = *outProfile;
    ViewVolumeParams::Compute(observer, target, sightProfile, params, kSightNoLimit);
    *outParams = params;
    return true;
}

void ViewProfileCache::Release(ViewProfileCache* cache, int16_t index) {
    if (index < 0) return;
    cache->lock.Lock();
    // A candidate that outlives the world's pools has nothing left to give back.
    if (cache->records.base == nullptr) {
        cache->lock.Unlock();
        return;
    }
    CacheRecord* record = RecordAt(cache, index);
    // The profile and parameter slots go first because their indices are stored in the record. One
    // lock spans all three frees, so no other thread can take a slot midway.
    if (record->profileSlot >= 0) {
        SlotPool::Free(&cache->profiles,
                       SlotPool::RecordAt(&cache->profiles, static_cast<uint32_t>(record->profileSlot)));
    }
    if (record->paramsSlot >= 0) {
        SlotPool::Free(&cache->params,
                       SlotPool::RecordAt(&cache->params, static_cast<uint32_t>(record->paramsSlot)));
    }
    SlotPool::Free(&cache->records, record);
    cache->lock.Unlock();
}

// Null without an entity manager; BuildForTarget then fails, and ReleaseSlots just resets its slot
// numbers.
ViewProfileCache* GetViewProfileCache() {
    WorldEntityManager* manager = GetWorldEntityManager();
    return manager != nullptr ? &manager->viewProfileCache : nullptr;
}
