#pragma once

// The visits characters make to the level's zones (engine/spatial/zone.h): a visit counts once
// its score, the seconds spent in the zone, passes the global threshold.

#include <cstdint>

#include "engine/spatial/zone.h"

namespace ZoneTracker {

float VisitScore(const ZoneObject* zone, float seconds);
void RecordVisit(const ZoneRef& zone);
uint32_t VisitCount(const ZoneRef& zone);
void Reset();
// Seconds a visit must score to count.
extern float VisitThreshold;

}  // namespace ZoneTracker
