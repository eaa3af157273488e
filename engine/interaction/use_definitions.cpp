/*
 * Keeps two fixed tables under one mutex: pointers to use definitions, looked up by key, and
 * handles held out of use. Each table is packed from the front and searched up to its count, so a
 * reset only zeroes that count. Public calls hold the lock for their whole search and change.
 */
#include "engine/interaction/use_definitions.h"

#include <mutex>

namespace {

std::mutex g_lock;
const UseDefinition* g_definitions[UseDefinitions::kCapacity] = {};
int32_t g_definitionCount = 0;
constexpr int32_t kHoldCapacity = 32;
EntityHandle g_held[kHoldCapacity];
int32_t g_heldCount = 0;

// Takes no lock itself: callers already hold g_lock, which is not recursive.
int32_t HeldIndex(const EntityHandle& handle) {
    for (int32_t i = 0; i < g_heldCount; ++i)
        if (g_held[i] == handle) return i;
    return -1;
}

}  // namespace

namespace UseDefinitions {

bool Register(const UseDefinition* definition) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_definitionCount; ++i) {
        // An equal key is replaced in place, which works even when the table is full.
        if (g_definitions[i]->key != definition->key) continue;
        g_definitions[i] = definition;
        return true;
    }
    if (g_definitionCount == kCapacity) return false;
    g_definitions[g_definitionCount++] = definition;
    return true;
}

const UseDefinition* Find(uint64_t key) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_definitionCount; ++i)
        if (g_definitions[i]->key == key) return g_definitions[i];
    return nullptr;
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_definitionCount = 0;
}

}  // namespace UseDefinitions

namespace UseHolds {

void Hold(const EntityHandle& handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    // A repeated handle is not added again, so one Release ends its hold.
    if (g_heldCount < kHoldCapacity && HeldIndex(handle) < 0) g_held[g_heldCount++] = handle;
}

void Release(const EntityHandle& handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    const int32_t index = HeldIndex(handle);
    // The last handle fills the gap: releasing A from A, B, C leaves C, B.
    if (index >= 0) g_held[index] = g_held[--g_heldCount];
}

bool IsHeld(const EntityHandle& handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    return HeldIndex(handle) >= 0;
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_heldCount = 0;
}

}  // namespace UseHolds
