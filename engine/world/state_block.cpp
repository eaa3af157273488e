/*
 * Fills a two-word block from an entity and counts fills and applications. Both apply functions
 * only count, leaving entity and block untouched. The counters are relaxed, so they give totals
 * but order nothing between threads.
 */
#include "engine/world/state_block.h"

#include <atomic>

#include "engine/world/entity.h"

namespace {

std::atomic<uint64_t> g_fills{0};
std::atomic<uint64_t> g_own{0};
std::atomic<uint64_t> g_engine{0};

}  // namespace

void StateBlocks::Fill(const WorldEntity* entity, StateBlock* out) {
    *out = StateBlock{};
    // The block is already cleared here, so a null entity yields zeros and is not counted.
    if (entity == nullptr) return;
    g_fills.fetch_add(1, std::memory_order_relaxed);
    // Passing through uint32_t prevents sign extension: an id of -1 becomes 0x00000000FFFFFFFF.
    out->words[0] = static_cast<uint64_t>(static_cast<uint32_t>(entity->id));
    out->words[1] = reinterpret_cast<uintptr_t>(entity);
}

void StateBlocks::ApplyOwn(WorldEntity* /*entity*/, const StateBlock& /*block*/, int32_t /*mode*/) {
    g_own.fetch_add(1, std::memory_order_relaxed);
}

void StateBlocks::ApplyEngine(WorldEntity* /*entity*/, const StateBlock& /*block*/) {
    g_engine.fetch_add(1, std::memory_order_relaxed);
}

uint64_t StateBlocks::Fills() {
    return g_fills.load(std::memory_order_relaxed);
}

uint64_t StateBlocks::OwnApplications() {
    return g_own.load(std::memory_order_relaxed);
}

uint64_t StateBlocks::EngineApplications() {
    return g_engine.load(std::memory_order_relaxed);
}
