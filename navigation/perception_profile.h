#pragma once

// How fast a character's sight channels rise and fall: curves over the distance between a
// sighting's two points, one pair for direct and one for indirect perception.

#include "engine/data/curve.h"

class TrackedRecordE;

struct PerceptionProfile {
    // What a channel query answers when no time applies.
    static constexpr float kNoTime = -1.0f;

    const Curve* riseCurve;
    const Curve* fallCurve;
    const Curve* directRiseCurve;
    const Curve* directFallCurve;
    // An alerted owner confirms a sighting only where this curve, read at the distance as a
    // fraction of the tier's sight distance, reaches the threshold.
    const Curve* sightCurve = nullptr;
    float sightThreshold = 0.0f;

    // The rise time (direction +1) or fall time (-1) in seconds for the sighting; kNoTime when
    // the sighted subject cannot act or the profile has no curve for it (*out then -1.0).
    static float ChannelTime(const PerceptionProfile* profile, const TrackedRecordE* sight, int32_t direction,
                             bool direct, float* out = nullptr);
};
