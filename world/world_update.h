#pragma once

// The per-frame world update: promotes the entities entered since the last frame, orders
// the distance-managed ones by distance to the player's character and marks them near or
// far, then ticks every entity's knowledge and runs every character's world step.

#include <cstdint>

// Squared distances above this limit squared are far; 0 puts no entity far by distance.
extern float FarLimitDistance;
// How many distance-managed entities, nearest first, may stay near; 0 makes all far.
extern uint32_t FarLimitCount;

namespace WorldUpdate {

constexpr uint64_t kAnimationBindingKey = 0x95b34800dbbf8f27;
constexpr uint64_t kExcludedTypeKey = 0x333dc56ddffd8ea0;
constexpr uint64_t kRetirementTag = 0xd049237343c44e47;
constexpr uint32_t kBindingFlags = 0x420000;
// A state level at which a character keeps its place instead of being retired.
constexpr int32_t kKeepStateLevel = 25;
// The sync record's value must be above this before a character may be retired.
constexpr float kSyncThreshold = 0.5f;

constexpr float kDefaultFarLimitDistance = 120.0f;
constexpr uint32_t kDefaultFarLimitCount = 12;

// Restores the far limits to their start values.
void ResetLimits();

}  // namespace WorldUpdate
