/*
 * Keeps a proxy's pending and committed filter flags and a small packed array of disabled-shape
 * masks, searched by key.
 */
#include "engine/bodies/physics_proxy.h"

void PhysicsProxy::CommitCollisionFilter(PhysicsProxy* proxy, int32_t /*mode*/, float /*delay*/) {
    proxy->committedFlags = proxy->filterFlags;
    ++proxy->commits;
}

int32_t PhysicsProxy::IndexOf(const PhysicsProxy* proxy, uint64_t key) {
    for (int32_t i = 0; i < proxy->shapeSetCount; ++i)
        if (proxy->shapeSets[i].key == key) return i;
    return -1;
}

bool PhysicsProxy::DisableShape(PhysicsProxy* proxy, uint64_t key, int32_t shape) {
    // The mask has 32 bits, and shifting by a negative count or by 32 would be undefined.
    if (shape < 0 || shape >= 32) return false;
    int32_t index = IndexOf(proxy, key);
    if (index < 0) {
        // Only a new key needs room; a key already filed still takes shapes when all four sets are
        // used.
        if (proxy->shapeSetCount >= kMaxShapeSets) return false;
        index = proxy->shapeSetCount++;
        proxy->shapeSets[index] = ShapeSet{key, 0};
    }
    proxy->shapeSets[index].disabledShapes |= 1u << shape;
    return true;
}

void PhysicsProxy::EnableShape(PhysicsProxy* proxy, int32_t index, int32_t shape) {
    if (index < 0 || index >= proxy->shapeSetCount || shape < 0 || shape >= 32) return;
    proxy->shapeSets[index].disabledShapes &= ~(1u << shape);
}

void PhysicsProxy::Restore(PhysicsProxy* proxy, int32_t index) {
    if (index < 0 || index >= proxy->shapeSetCount) return;
    // Later sets move down one to keep the array packed, so indices above the dropped one change.
    for (int32_t i = index + 1; i < proxy->shapeSetCount; ++i) proxy->shapeSets[i - 1] = proxy->shapeSets[i];
    --proxy->shapeSetCount;
    ++proxy->restores;
}
