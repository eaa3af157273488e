#pragma once

// A list of family-A neighbours gathered around a point: the entries of the first group, then
// those of the second, with room for 48 in all.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct FamilyAGatherEntry {
    Vec4 position;
    Vec4 velocity;
    EntityHandle handle;
    uint64_t key;
    float radius;
};

struct FamilyAGatherList {
    static constexpr int32_t kCapacity = 48;

    FamilyAGatherEntry entries[kCapacity];
    int32_t countA = 0;            // entries 0 .. countA - 1
    int32_t countB = 0;            // the next countB entries
    int32_t capacity = kCapacity;  // entries a gather may fill, at most kCapacity

    static void Clear(FamilyAGatherList* list) {
        list->countA = 0;
        list->countB = 0;
    }
    static const FamilyAGatherEntry* SecondGroup(const FamilyAGatherList* list) {
        return &list->entries[list->countA];
    }
};
