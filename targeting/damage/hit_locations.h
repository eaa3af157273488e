#pragma once

// The places a hit touched, turned into at most 16 hit locations: explicit hit keys first,
// place keys as body-relative regions, impact points by their bones' regions (for a kind-0
// hit only the one nearest the aim line), never an upper limb beside the segment below it.

#include <cstdint>

#include "targeting/damage/body_zone_table.h"

class HitEventMessage;
class WorldEntity;
struct DebugText;

constexpr int32_t kMaxHitLocations = 16;
// The score of a location an explicit hit key names.
constexpr float kExplicitKeyScore = 1000.0f;

// Fills `out` (16 reset candidates) with the hit's locations; their count. 0 without a hit or
// a target.
int32_t GatherHitLocations(DamageCandidate out[kMaxHitLocations], uint32_t damageTypes,
                           const HitEventMessage* hit, WorldEntity* target, DebugText* cursor);
