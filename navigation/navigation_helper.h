#pragma once

// A character's navigation helper: made at spawn and owned by the character, it answers
// local point queries for its owner, keeps the navigation area it was last updated with and
// a set of point keys it has handed out.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

class NavigationHelper {
public:
    static constexpr int32_t kBucketCount = 8;
    static constexpr int32_t kBucketCapacity = 4;

    explicit NavigationHelper(const void* owner) : owner(owner) {}
    // Forgets the area and the point keys; the owner stays.
    void Reset();
    // The point to head for from `local` (the extra point, when given, pulls it half-way):
    // null before the helper has an area.
    const Vec4* Query(const Vec4& local, const void* movementBody, float a, float b, const Vec4* extra,
                      float c);
    void Update(const void* area) { this->area = area; }
    // Re-bases the pointers into a moved block (the owner, the area) that lie in it.
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
    // The hash set of point keys: false when the key is there already or its bucket is full.
    bool AddKey(uint64_t key);
    bool HasKey(uint64_t key) const;

    const void* owner = nullptr;
    const void* area = nullptr;
    Vec4 lastAnswer{};
    uint64_t keys[kBucketCount][kBucketCapacity] = {};
    int32_t bucketCounts[kBucketCount] = {};
    uint32_t queries = 0;
};
