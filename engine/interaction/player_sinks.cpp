/*
 * Marks a result set with the number of the sink that took it and counts the take, with one
 * relaxed atomic counter per sink. The counters are plain tallies and order no other memory
 * between threads.
 */
#include "engine/interaction/player_sinks.h"

#include <atomic>

#include "engine/interaction/result_set.h"

namespace {

std::atomic<uint64_t> g_first{0};
std::atomic<uint64_t> g_second{0};

}  // namespace

namespace PlayerResultSinks {

void TakeFirst(WorldEntity* player, InteractionResultSet* set) {
    // With either pointer null nothing is marked or counted, so the totals cover only sets that
    // were really stamped.
    if (player == nullptr || set == nullptr) return;
    set->key = kFirstSinkKey;
    g_first.fetch_add(1, std::memory_order_relaxed);
}

void TakeSecond(WorldEntity* player, InteractionResultSet* set) {
    if (player == nullptr || set == nullptr) return;
    set->key = kSecondSinkKey;
    g_second.fetch_add(1, std::memory_order_relaxed);
}

uint64_t FirstCount() {
    return g_first.load(std::memory_order_relaxed);
}

uint64_t SecondCount() {
    return g_second.load(std::memory_order_relaxed);
}

void Reset() {
    g_first.store(0, std::memory_order_relaxed);
    g_second.store(0, std::memory_order_relaxed);
}

}  // namespace PlayerResultSinks
