#pragma once

// Look profiles: per profile index and variant, how much a character's look and its goal count
// in the world's presentation batches (a weight of 0 leaves it out of that batch) and the two
// values the batches carry. Every profile starts as the default one, both weights 1.

#include <cstdint>

#include "engine/world/transform.h"

struct LookProfile {
    Vec4 values[2];
    float lookWeight;
    float goalWeight;
};

namespace LookProfiles {

constexpr int32_t kCount = 8;
constexpr int32_t kVariants = 2;

// The profile of that index for the variant (0 or 1, by the truth of the flag); an index
// outside the table gives the default profile.
const LookProfile* Get(int32_t index, bool variant);
// Replaces one profile; an index outside the table changes nothing.
void Set(int32_t index, bool variant, const LookProfile& profile);
// Every profile the default again.
void Reset();

}  // namespace LookProfiles
