#include "engine/world/placement_table.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_refused{0};

}  // namespace

bool PlacementTable::Rejects(uint32_t flags) {
    return (flags & g_refused.load(std::memory_order_relaxed)) != 0;
}

void PlacementTable::SetRefusedBits(uint32_t bits) {
    g_refused.store(bits, std::memory_order_relaxed);
}
