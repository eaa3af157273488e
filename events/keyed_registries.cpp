#include "events/keyed_registries.h"

#include <bit>

#include "events/event_service.h"

int32_t FirstSetBit(const OccupancyBits& bits) {
    for (int32_t i = 0; i < OccupancyBits::kWords; ++i)
        if (bits.words[i] != 0) return i * 64 + std::countr_zero(bits.words[i]);
    if (bits.tail != 0) return OccupancyBits::kWords * 64 + std::countr_zero(bits.tail);
    return -1;
}

namespace ContentSet {

void CurrentKey(uint64_t* out) {
    const EventServiceShared* shared = GetEventServiceShared();
    *out = shared->alternateContentSet != 0 ? shared->alternateScopeKey : shared->primaryScopeKey;
}

}  // namespace ContentSet
