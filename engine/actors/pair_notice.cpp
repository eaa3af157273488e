/*
 * Keeps the number of pair-apart notices and the latest one, both changed together under one
 * mutex.
 */
#include "engine/actors/pair_notice.h"

#include <mutex>

namespace {

std::mutex g_lock;
uint64_t g_count = 0;
PairApartNotice g_last;

}  // namespace

void NotifyPairApart(const Vec4& position, uint64_t name) {
    const std::lock_guard<std::mutex> hold(g_lock);
    ++g_count;
    g_last = PairApartNotice{position, name};
}

// Locks separately from LastPairApartNotice, so a notice arriving between the two calls shows in
// the second answer only.
uint64_t PairApartNotices() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_count;
}

PairApartNotice LastPairApartNotice() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_last;
}

void ResetPairApartNotices() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
    g_last = PairApartNotice{};
}
