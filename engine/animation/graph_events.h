#pragma once

// Events a graph reports: the named events of the clip its player plays, each from its time in
// the clip until the clip starts over.

#include <cstdint>

#include "engine/animation/anim_request.h"

namespace AnimGraphEvents {
// True while the graph's playing clip (its player's state, else its active state's clip) carries
// the event and the play has reached the event's time. The flag is the engine's and is not read.
bool QueryEvent(const AnimGraph* graph, uint64_t event, int32_t flag);
}  // namespace AnimGraphEvents
