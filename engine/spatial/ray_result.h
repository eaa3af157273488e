#pragma once

// How one traced ray of a probe queue ended for a caller that probes a subject: clear, or
// stopped by the subject itself, counts as reaching it; anything else names what stopped it.

#include <cstdint>

#include "engine/spatial/probe_queue.h"
#include "engine/world/entity.h"

// True when the ray of that id is clear or was stopped by the subject; else out := the handle
// of the entity that stopped it (empty for the static scene) and false.
bool CheckRayResult(const ProbeQueue* results, uint16_t id, const EntityHandle& subject,
                    EntityHandle* outHit);
