/*
 * Hands out eight address ranges that are reserved lazily: GetFixedRange fills in the default
 * sizes once, SetSizeMb may then change one, and the first Base call reserves it. Each range has
 * its own mutex, so reserving one does not hold up the others.
 */
#include "engine/memory/fixed_range.h"

#include <sys/mman.h>

#include "engine/core/assert.h"
#include "engine/memory/address_space.h"
#include "engine/memory/memory_region.h"

namespace {

FixedRange g_fixedRanges[kFixedRangeCount];

// The default sizes of the fixed ranges in MB, in FixedRangeId order.
constexpr uint32_t kDefaultRangeMb[kFixedRangeCount] = {1024, 256, 1024, 256, 256, 128, 256, 128};
// What each range is for, in FixedRangeId order.
constexpr const char* kRangePurpose[kFixedRangeCount] = {
    "the range of heap 6",  "the range of heap 9",  "the range of heap 5",  "the range of heap 8",
    "the range of heap 10", "the range of heap 12", "the range of heap 11", "the range of heap 13",
};

}  // namespace

FixedRange* GetFixedRange(FixedRangeId id) {
    if (!::Check(id >= 0 && id < kFixedRangeCount, "fixed range id in range", "no such fixed range"))
        return nullptr;
    static std::once_flag sized;
    // Defaults are written before any caller gets a range, so they cannot overwrite a size set
    // later through SetSizeMb.
    std::call_once(sized, [] {
        for (int32_t i = 0; i < kFixedRangeCount; ++i) g_fixedRanges[i].sizeMb_ = kDefaultRangeMb[i];
    });
    return &g_fixedRanges[id];
}

void* FixedRange::Base() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (base_ || sizeMb_ == 0) return base_;
    // The size is widened before the shift because 4096 MB would already overflow 32 bits. The
    // pointer difference is the range's index, which holds only for elements of g_fixedRanges.
    base_ = ReserveAddressSpaceFor(size_t{sizeMb_} << 20, kRangePurpose[this - g_fixedRanges]);
    RegisterReservedRange(base_, size_t{sizeMb_} << 20);
    return base_;
}

uint32_t FixedRange::SizeMb() const {
    return sizeMb_;
}

void FixedRange::SetSizeMb(uint32_t sizeMb) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Release works out the length to unmap from sizeMb_, so the size must not change while a
    // reservation stands. After Release it may change again.
    if (!::Check(base_ == nullptr, "range not yet reserved", "fixed range resized after reservation")) return;
    sizeMb_ = sizeMb;
}

void FixedRange::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (base_) {
        // Unregistered before the unmap, since the system may hand the addresses to another
        // mapping as soon as they are free.
        UnregisterReservedRange(base_, size_t{sizeMb_} << 20);
        munmap(base_, size_t{sizeMb_} << 20);
    }
    base_ = nullptr;
}

void ReleaseFixedRanges() {
    for (int32_t i = 0; i < kFixedRangeCount; ++i) GetFixedRange(static_cast<FixedRangeId>(i))->Release();
}
