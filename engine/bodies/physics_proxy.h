#pragma once

// The engine's physics proxy of an entity: its collision filter flags, which take effect when
// committed, and its collision record: a flag byte and the sets of shapes of other objects its
// collision leaves out while it uses them, each set filed under the key of what it is for.

#include <cstdint>

struct PhysicsProxy {
    uint32_t filterFlags = 0;
    uint32_t committedFlags = 0;
    uint32_t commits = 0;

    // Bit 1: the entity carries an object and ignores the shapes its record leaves out.
    static constexpr uint8_t kIgnoreBit = 0x02;
    uint8_t flagByte = 0;
    static constexpr int32_t kMaxShapeSets = 4;
    struct ShapeSet {
        uint64_t key;
        uint32_t disabledShapes;  // bit i: shape i is left out
    };
    ShapeSet shapeSets[kMaxShapeSets] = {};
    int32_t shapeSetCount = 0;
    uint32_t restores = 0;

    // The filter flags set so far take effect.
    static void CommitCollisionFilter(PhysicsProxy* proxy, int32_t mode, float delay);
    // The index of the set filed under the key, or -1.
    static int32_t IndexOf(const PhysicsProxy* proxy, uint64_t key);
    // Leaves shape `shape` (0..31) out under the key, filing the set first; false when full.
    static bool DisableShape(PhysicsProxy* proxy, uint64_t key, int32_t shape);
    // Takes shape `shape` of set `index` back.
    static void EnableShape(PhysicsProxy* proxy, int32_t index, int32_t shape);
    // Drops set `index`, whose shapes collide again.
    static void Restore(PhysicsProxy* proxy, int32_t index);
};
