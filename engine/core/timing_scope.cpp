#include "engine/core/timing_scope.h"

#include <cstring>
#include <mutex>

namespace {

constexpr int32_t kCapacity = 64;

struct NamedTotals {
    const char* name = nullptr;
    TimingTotals totals;
};

std::mutex g_lock;
NamedTotals g_table[kCapacity];

// The slot of the name, taking a free one for a new name; null once the table is full, and
// the time of such a scope is then not kept.
NamedTotals* Find(const char* name, bool take) {
    for (NamedTotals& slot : g_table) {
        if (slot.name != nullptr && std::strcmp(slot.name, name) == 0) return &slot;
        if (slot.name == nullptr) {
            if (!take) return nullptr;
            slot.name = name;
            return &slot;
        }
    }
    return nullptr;
}

}  // namespace

TimingScope::TimingScope(const char* name) : name_(name), start_(std::chrono::steady_clock::now()) {}

TimingScope::~TimingScope() {
    const auto spent = std::chrono::steady_clock::now() - start_;
    const std::lock_guard<std::mutex> hold(g_lock);
    NamedTotals* slot = Find(name_, true);
    if (slot == nullptr) return;
    ++slot->totals.runs;
    slot->totals.nanoseconds +=
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
}

TimingTotals TimingScope::Get(const char* name) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const NamedTotals* slot = Find(name, false);
    return slot != nullptr ? slot->totals : TimingTotals{};
}

void TimingScope::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (NamedTotals& slot : g_table) slot = NamedTotals{};
}
