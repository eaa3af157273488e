#pragma once

// Totals the world's frame work adds to from any thread and the end-of-run lines read: each
// stands alone, so relaxed order is enough.

#include <atomic>
#include <cstdint>

inline void AddToTotal(std::atomic<uint64_t>& total, uint64_t amount = 1) {
    total.fetch_add(amount, std::memory_order_relaxed);
}

inline uint64_t ReadTotal(const std::atomic<uint64_t>& total) {
    return total.load(std::memory_order_relaxed);
}
