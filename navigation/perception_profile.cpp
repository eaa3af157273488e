/*
 * Turns a sighting into a channel time by choosing one of the profile's four curves and reading it
 * at the distance between the sighting's two points.
 */
#include "navigation/perception_profile.h"

#include <cmath>

#include "knowledge/entries/tracked_record.h"

float PerceptionProfile::ChannelTime(const PerceptionProfile* profile, const TrackedRecordE* sight,
                                     int32_t direction, bool direct, float* out) {
    const WorldEntity* subject = sight->firstHandle.Resolve();
    const Curve* curve = nullptr;
    // A handle that resolves to nothing still gets a curve; only a resolved subject that is out of
    // action is refused.
    if (profile != nullptr && (subject == nullptr || !subject->IsOutOfAction())) {
        // A direction of zero counts as falling.
        if (direction > 0) {
            curve = direct ? profile->directRiseCurve : profile->riseCurve;
        } else {
            curve = direct ? profile->directFallCurve : profile->fallCurve;
        }
    }
    if (curve == nullptr) {
        if (out != nullptr) *out = -1.0f;
        return kNoTime;
    }
    const float distance = std::sqrt(
        DistanceSquared3(sight->position.transform.position, sight->secondPosition.transform.position));
    const float time = Curve::Evaluate(distance, curve);
    if (out != nullptr) *out = time;
    return time;
}
