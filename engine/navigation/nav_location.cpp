/*
 * Hands out locations from a fixed pool and tells live ones from destroyed ones by slot
 * generation. Create raises the generation and a handle packs it with the slot, so a handle from
 * before a reuse no longer matches. The slots' memory stays in place throughout, which means an
 * old pointer may lead to a newer location, while an old handle resolves to null.
 */
#include "engine/navigation/nav_location.h"

#include <mutex>

namespace {

struct Slot {
    // Has to stay the first member: SlotOf turns a location's address into its slot's by a cast.
    NavLocationObject location;
    uint32_t generation = 0;
    bool live = false;
};

struct Pool {
    std::mutex lock;
    Slot slots[NavLocationService::kCapacity];
    int32_t live = 0;
    int32_t searchStart = 0;
};

Pool& GetPool() {
    static Pool pool;
    return pool;
}

// Handles carry the slot (plus one, so 0 stays empty) and the slot's generation.
uint64_t HandleValue(int32_t slot, uint32_t generation) {
    // Slot 4 in generation 2 gives 0x0000000200000005.
    return (uint64_t{generation} << 32) | static_cast<uint32_t>(slot + 1);
}

int32_t SlotOf(const NavLocationObject* location) {
    Pool& pool = GetPool();
    // Meaningful only for a location inside the pool; the subtraction has no defined result for
    // another pointer.
    const auto* slot = reinterpret_cast<const Slot*>(location);
    return static_cast<int32_t>(slot - pool.slots);
}

}  // namespace

NavLocationObject* NavLocationObject::GetReplacement(const NavLocationObject* location) {
    if (location == nullptr || (location->flags & kReplaced) == 0) return nullptr;
    return location->replacement;
}

NavLocationHandle NavLocationHandle::Make(const NavLocationObject* location) {
    if (location == nullptr) return NavLocationHandle{};
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    const int32_t slot = SlotOf(location);
    return NavLocationHandle{HandleValue(slot, pool.slots[slot].generation)};
}

NavLocationObject* NavLocationHandle::Resolve(NavLocationHandle handle) {
    // Widened to 64 bits before the subtraction, so the empty handle gives -1 and a huge low half
    // stays positive; the range check rejects both.
    const auto slot = static_cast<int64_t>(handle.value & 0xffffffffu) - 1;
    if (slot < 0 || slot >= NavLocationService::kCapacity) return nullptr;
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    Slot& entry = pool.slots[slot];
    if (!entry.live || entry.generation != static_cast<uint32_t>(handle.value >> 32)) return nullptr;
    return &entry.location;
}

namespace NavLocationService {

NavLocationObject* Create(const NavLocationRequest& request) {
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    for (int32_t n = 0; n < kCapacity; ++n) {
        // Goes on from the slot after the last one given out and wraps round: with searchStart
        // 8190 it tries 8190, 8191, then 0.
        const int32_t slot = (pool.searchStart + n) % kCapacity;
        Slot& entry = pool.slots[slot];
        if (entry.live) continue;
        entry.live = true;
        // Raised on creation, not on destruction: until the slot is reused an old handle fails on
        // the live flag, afterwards on the generation.
        ++entry.generation;
        // Clears the replaced bit and the successor left by the slot's previous location.
        entry.location = NavLocationObject{};
        entry.location.id = HandleValue(slot, entry.generation);
        entry.location.position = request.position;
        ++pool.live;
        pool.searchStart = (slot + 1) % kCapacity;
        return &entry.location;
    }
    return nullptr;
}

void Destroy(NavLocationObject* location) {
    if (location == nullptr) return;
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    Slot& entry = pool.slots[SlotOf(location)];
    if (!entry.live) return;
    entry.live = false;
    --pool.live;
}

void Replace(NavLocationObject* location, NavLocationObject* successor) {
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    location->flags |= NavLocationObject::kReplaced;
    location->replacement = successor;
}

int32_t LiveCount() {
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.live;
}

void Reset() {
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    // The generations are kept, so handles from before the reset stay stale once their slots are
    // reused.
    for (Slot& entry : pool.slots) entry.live = false;
    pool.live = 0;
    pool.searchStart = 0;
}

}  // namespace NavLocationService
