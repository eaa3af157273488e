/*
 * Times a scope as the difference of two tick readings, added to its record without a lock.
 */
#include "engine/memory/profile_scope.h"

#include "engine/core/assert.h"
#include "engine/core/time.h"

namespace ProfileScope {

uint64_t Begin(ProfileRecord* record, std::source_location loc) {
    if (!Check(record != nullptr, "record != nullptr", "profile record missing", loc)) return 0;
    return GetTicks();
}

void End(ProfileRecord* record, uint64_t startTicks) {
    if (!Check(record != nullptr, "record != nullptr", "profile record missing")) return;
    // Relaxed adds lose no update, but a concurrent reader may see these ticks before the matching
    // count.
    record->totalTicks.fetch_add(GetTicks() - startTicks, std::memory_order_relaxed);
    record->count.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace ProfileScope
