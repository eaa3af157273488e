/*
 * Counts how often each kind is noted, along with a grand total. Both change under one lock, so
 * the total equals the sum of the counts.
 */
#include "engine/world/kind_notices.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;
std::unordered_map<uint64_t, uint64_t> g_counts;
uint64_t g_total = 0;

}  // namespace

void KindNotices::Note(uint64_t kind) {
    const std::lock_guard<std::mutex> hold(g_lock);
    ++g_counts[kind];
    ++g_total;
}

uint64_t KindNotices::CountOf(uint64_t kind) {
    const std::lock_guard<std::mutex> hold(g_lock);
    // Uses find because indexing would add an entry for a kind that was never noted.
    const auto found = g_counts.find(kind);
    return found != g_counts.end() ? found->second : 0;
}

uint64_t KindNotices::Total() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_total;
}

void KindNotices::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_counts.clear();
    g_total = 0;
}
