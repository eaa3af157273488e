/*
 * Counts notices in one process-wide atomic; relaxed order keeps the number exact but publishes no
 * other data to its reader.
 */
#include "engine/actors/slot_registry_notice.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_notices{0};

}  // namespace

void NotifySlotRegistryChanged() {
    g_notices.fetch_add(1, std::memory_order_relaxed);
}

uint64_t SlotRegistryChangeNotices() {
    return g_notices.load(std::memory_order_relaxed);
}

void ResetSlotRegistryNotices() {
    g_notices.store(0, std::memory_order_relaxed);
}
