/*
 * Holds two process-wide values in relaxed atomics, so any thread may read or change them. RunsFor
 * loads them one after the other, so a change in between can mix an old value with a new one.
 */
#include "engine/core/debug_switch.h"

#include <atomic>

namespace {

std::atomic<bool> g_on{false};
std::atomic<int32_t> g_selected{0};

}  // namespace

namespace DebugSwitch {

bool IsOn() {
    return g_on.load(std::memory_order_relaxed);
}

void SetOn(bool on) {
    g_on.store(on, std::memory_order_relaxed);
}

int32_t GetSelectedId() {
    return g_selected.load(std::memory_order_relaxed);
}

void SetSelectedId(int32_t id) {
    g_selected.store(id, std::memory_order_relaxed);
}

bool RunsFor(int32_t entityId) {
    if (!IsOn()) return false;
    const int32_t selected = GetSelectedId();
    return selected == 0 || selected == entityId;
}

}  // namespace DebugSwitch
