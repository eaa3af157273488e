#pragma once

// Where the stimuli of the ring may be perceived from: a grid of the live records by place,
// each with the farthest its default descriptor lets any character perceive it, built once for
// each version of the ring and shared by every character's passes, so a character tests the
// stimuli near it instead of every one.

#include <cstdint>

#include "engine/world/transform.h"

struct StimulusSnapshot;

namespace StimulusPlaces {

// The positions in the snapshot, ascending, of the stimuli a character at origin (reading the
// records' default descriptors) could perceive: every other one is out of its range whatever
// the probes say. Stimuli that may be perceived from any distance are always among them.
// Returns how many were written (at most the snapshot's count).
uint32_t QueryNear(const StimulusSnapshot& snapshot, const Vec4& origin, uint32_t* out);

}  // namespace StimulusPlaces
