#pragma once

// The target points a character's target slots hold under one key for the cone gather: a
// 128-bit occupancy set over the entries, each of which may or may not resolve to a position.

#include <cstdint>

#include "engine/world/transform.h"

constexpr uint64_t kConeTargetKey = 0xe55f2bce9095ebd;

struct ConeTargetSet {
    static constexpr int32_t kCapacity = 128;

    uint64_t occupancy[2] = {};
    uint8_t resolves[kCapacity] = {};
    Vec4 positions[kCapacity] = {};

    // An occupied entry that resolves writes its position.
    static bool ResolvePosition(const ConeTargetSet* set, int32_t index, Vec4* out) {
        if ((set->occupancy[index / 64] >> (index % 64) & 1u) == 0 || set->resolves[index] == 0) return false;
        *out = set->positions[index];
        return true;
    }
    static void Put(ConeTargetSet* set, int32_t index, const Vec4& position) {
        set->occupancy[index / 64] |= uint64_t{1} << (index % 64);
        set->resolves[index] = 1;
        set->positions[index] = position;
    }
};
