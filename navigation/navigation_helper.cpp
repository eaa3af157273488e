/*
 * Answers point queries while an area is stored, and keeps point keys in a small fixed-size hash
 * set. Query needs an Update with a non-null area first, and Reset takes that area away again.
 */
#include "navigation/navigation_helper.h"

namespace {

const void* Rebased(const void* pointer, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto* p = static_cast<const char*>(pointer);
    // The end is exclusive; a pointer outside the old block refers to something that did not move
    // with it.
    if (p == nullptr || p < static_cast<const char*>(oldBegin) || p >= static_cast<const char*>(oldEnd))
        return pointer;
    return p + delta;
}

}  // namespace

void NavigationHelper::Reset() {
    area = nullptr;
    for (int32_t i = 0; i < kBucketCount; ++i) bucketCounts[i] = 0;
    queries = 0;
}

const Vec4* NavigationHelper::Query(const Vec4& local, const void* /*movementBody*/, float /*a*/, float /*b*/,
                                    const Vec4* extra, float /*c*/) {
    if (area == nullptr) return nullptr;
    ++queries;
    lastAnswer = local;
    if (extra != nullptr) {
        lastAnswer.x = (local.x + extra->x) * 0.5f;
        lastAnswer.y = (local.y + extra->y) * 0.5f;
        lastAnswer.z = (local.z + extra->z) * 0.5f;
    }
    // The answer lives in the helper, so the next successful query overwrites it.
    return &lastAnswer;
}

void NavigationHelper::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    owner = Rebased(owner, delta, oldBegin, oldEnd);
    area = Rebased(area, delta, oldBegin, oldEnd);
}

bool NavigationHelper::AddKey(uint64_t key) {
    if (HasKey(key)) return false;
    const auto bucket = static_cast<int32_t>(key % kBucketCount);
    // Keys 3, 11, 19 and 27 all fall in bucket 3 and fill it, so 35 is refused even while other
    // buckets have room.
    if (bucketCounts[bucket] >= kBucketCapacity) return false;
    keys[bucket][bucketCounts[bucket]++] = key;
    return true;
}

bool NavigationHelper::HasKey(uint64_t key) const {
    const auto bucket = static_cast<int32_t>(key % kBucketCount);
    for (int32_t i = 0; i < bucketCounts[bucket]; ++i)
        if (keys[bucket][i] == key) return true;
    return false;
}
