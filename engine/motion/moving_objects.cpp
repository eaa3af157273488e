/*
 * Holds the latest position, velocity and time of each moving object in a packed array under one
 * lock, in the order the objects were first set. Set adds or overwrites, and Query copies out
 * entries by position alone. Nothing ages out by its time: an object stays until Remove or Clear.
 */
#include "engine/motion/moving_objects.h"

#include <mutex>

namespace {

// Written by the flights' step and read by characters on the frame's workers.
std::mutex g_lock;
MovingObjectEntry g_entries[MovingObjects::kCapacity];
int32_t g_count = 0;

// Call with g_lock held; it does not lock by itself, since its callers already hold the mutex and
// locking it twice is not allowed.
int32_t IndexOf(const EntityHandle& object) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].object == object) return i;
    return -1;
}

}  // namespace

namespace MovingObjects {

bool Set(const EntityHandle& object, const Vec4& position, const Vec4& velocity, GameTime time) {
    const std::lock_guard hold(g_lock);
    int32_t index = IndexOf(object);
    if (index < 0) {
        // Only a new object can be refused; one already listed is updated in place even when the
        // array is full.
        if (g_count == kCapacity) return false;
        index = g_count++;
    }
    g_entries[index] = MovingObjectEntry{position, velocity, object, time};
    return true;
}

void Remove(const EntityHandle& object) {
    const std::lock_guard hold(g_lock);
    const int32_t index = IndexOf(object);
    if (index < 0) return;
    // Shifting keeps the list in the order objects came.
    for (int32_t i = index + 1; i < g_count; ++i) g_entries[i - 1] = g_entries[i];
    --g_count;
}

int32_t Query(const Vec4& centre, float radius, MovingObjectEntry* out, int32_t capacity) {
    const std::lock_guard hold(g_lock);
    const float r2 = radius * radius;
    int32_t copied = 0;
    // Stops once the output is full, so a small capacity yields the earliest listed matches, not
    // the nearest.
    for (int32_t i = 0; i < g_count && copied < capacity; ++i) {
        const Vec4 d = g_entries[i].position - centre;
        // Compares squares to spare a root, and the edge counts as inside: an offset of 3, 0, 4
        // gives 25, which a radius of 5 accepts.
        if (d.x * d.x + d.y * d.y + d.z * d.z <= r2) out[copied++] = g_entries[i];
    }
    return copied;
}

int32_t Count() {
    const std::lock_guard hold(g_lock);
    return g_count;
}

void Clear() {
    const std::lock_guard hold(g_lock);
    // Old entries stay in the array but are out of reach, since every loop stops at the count and
    // Set overwrites a slot whole.
    g_count = 0;
}

}  // namespace MovingObjects
