/*
 * Keeps up to 64 point sets in fixed slots under one mutex, where a slot's handle field both names
 * the set and marks the slot as used.
 */
#include "targeting/interaction/interaction_set_cache.h"

#include <cstring>

namespace {

constexpr int32_t kHandleBits = 0xffff;
constexpr int32_t kNoHandle = -1;

// The caller must hold the mutex. Handle 0x10003 gives index 3, and the slot counts only if its
// own handle is 3, which a free slot's -1 never is.
InteractionSetCache::Slot* SlotOf(InteractionSetCache* cache, int32_t handle) {
    const int32_t index = handle & kHandleBits;
    if (handle == kNoHandle || index >= InteractionSetCache::kCapacity) return nullptr;
    InteractionSetCache::Slot* slot = &cache->slots[index];
    return slot->handle == index ? slot : nullptr;
}

}  // namespace

InteractionSetCache::InteractionSetCache() {
    // The slots have no initial values of their own, so they must be marked free before the first
    // Store.
    Reset(this);
}

bool InteractionSetCache::Matches(InteractionSetCache* cache, int32_t handle, const uint64_t* set) {
    const std::lock_guard<std::mutex> hold(cache->mutex);
    const Slot* slot = SlotOf(cache, handle);
    return slot != nullptr && std::memcmp(slot->bits, set, sizeof(slot->bits)) == 0;
}

void InteractionSetCache::Release(InteractionSetCache* cache, int32_t handle) {
    const std::lock_guard<std::mutex> hold(cache->mutex);
    if (Slot* slot = SlotOf(cache, handle)) slot->handle = kNoHandle;
}

const int32_t* InteractionSetCache::Store(InteractionSetCache* cache, const uint32_t* limit,
                                          const uint64_t* set) {
    // Static because its address is returned and must outlive the call.
    static constexpr int32_t kFull = kNoHandle;
    const std::lock_guard<std::mutex> hold(cache->mutex);
    for (int32_t i = 0; i < kCapacity; ++i) {
        Slot& slot = cache->slots[i];
        if (slot.handle != kNoHandle) continue;
        slot.handle = i;
        slot.limit = *limit;
        std::memcpy(slot.bits, set, sizeof(slot.bits));
        // This points at the live field, which turns to -1 once the slot is released.
        return &slot.handle;
    }
    return &kFull;
}

void InteractionSetCache::Reset(InteractionSetCache* cache) {
    const std::lock_guard<std::mutex> hold(cache->mutex);
    for (Slot& slot : cache->slots) slot.handle = kNoHandle;
}

InteractionSetCache* GetInteractionSetCache() {
    static InteractionSetCache cache;
    return &cache;
}
