#pragma once

// Look points a character's look can take from what it is doing.

#include "targeting/look/target_request.h"

class Character;

// A point ahead on the character's current path; the empty output until paths give points
// to look along.
TargetOutput* LookAlongPath(TargetOutput* out, const Character* character);
// Gathers the points of interest of the character's target slots; none yet.
int32_t GatherInterestPoints(void* items, int32_t capacity, void* context);
