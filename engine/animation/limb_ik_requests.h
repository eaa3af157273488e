#pragma once

// The engine's limb IK as it stands here: a request names a three-bone limb of a character's
// pose, the point the limb's end should reach and a blend; applying the pose moves the end
// bone of each of its pending limbs that share of the way to the target. Requests and change
// marks are counted so a caller can read what was asked.

#include <cstdint>

#include "engine/world/transform.h"

struct CharacterPose;

struct LimbIkRequest {
    CharacterPose* pose = nullptr;
    int32_t limb = 0;
    int32_t bones[3] = {-1, -1, -1};  // root, middle, end
    Vec4 target{};
    float blend = 0.0f;
};

namespace LimbIkRequests {

constexpr int32_t kCapacity = 64;

// False, and nothing kept, when kCapacity requests are pending.
bool Submit(const LimbIkRequest& request);
void MarkChanged(const CharacterPose* pose);
// Applies and drops the pose's pending requests; answers how many it applied.
int32_t Apply(CharacterPose* pose);
// The pose's pending requests, oldest first, into out (up to capacity); answers their count.
int32_t Pending(const CharacterPose* pose, LimbIkRequest* out, int32_t capacity);
struct Totals {
    uint64_t submitted = 0;
    uint64_t applied = 0;
    uint64_t changeMarks = 0;
};
Totals GetTotals();
void Reset();

}  // namespace LimbIkRequests
