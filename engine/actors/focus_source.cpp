/*
 * Keeps one process-wide focus source pointer, stored with release and loaded with acquire, so
 * whoever reads the pointer also sees what was written to the object before it was set.
 */
#include "engine/actors/focus_source.h"

#include <atomic>

namespace {

std::atomic<FocusSource*> g_engineSource{nullptr};

}  // namespace

FocusSource* GetEngineFocusSource() {
    return g_engineSource.load(std::memory_order_acquire);
}

void SetEngineFocusSource(FocusSource* source) {
    g_engineSource.store(source, std::memory_order_release);
}

// Leaves scriptId, value and the message fields as they were.
void FocusSource::Reset() {
    key = 0;
    active = 0;
    for (uint8_t& option : options) option = 0;
    character = nullptr;
    characterFlag = 0;
    ++resets;
}

void FocusSource::SetForCharacter(bool on, const WorldEntity* entity, bool flag) {
    active = on ? 1 : 0;
    character = on ? entity : nullptr;
    characterFlag = flag ? 1 : 0;
}
