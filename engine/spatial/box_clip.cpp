/*
 * Cuts a line by the box's three slabs in turn, keeping the latest entry and the earliest exit.
 * ClipLine does not compare the two; SegmentMeets and SegmentEnters do, each with its own limits
 * on the fraction.
 */
#include "engine/spatial/box_clip.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace BoxClip {

bool ClipLine(const Vec4& low, const Vec4& high, const Vec4& start, const Vec4& delta, Clip* clip) {
    *clip = Clip{-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), -1, 0.0f};
    for (int32_t axis = 0; axis < 3; ++axis) {
        const float origin = AxisOf(start, axis);
        const float step = AxisOf(delta, axis);
        const float lo = AxisOf(low, axis);
        const float hi = AxisOf(high, axis);
        // A parallel line has no crossing to divide for: it misses the box, or lies between the
        // faces and leaves the interval as it was.
        if (step == 0.0f) {
            if (origin < lo || origin > hi) return false;
            continue;
        }
        float t0 = (lo - origin) / step;
        float t1 = (hi - origin) / step;
        float sign = -1.0f;
        // Travel towards the low side enters by the high face. For a slab 0 to 1, origin 3 and
        // step -4, t0 is 0.75 and t1 0.5; swapped, the entry is 0.5 with sign 1.
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        // On equal entries the earlier axis keeps the face.
        if (clip->enterAxis < 0 || t0 > clip->enter) {
            clip->enter = t0;
            clip->enterAxis = axis;
            clip->enterSign = sign;
        }
        clip->leave = std::min(clip->leave, t1);
    }
    return true;
}

bool SegmentMeets(const Vec4& low, const Vec4& high, const Vec4& start, const Vec4& delta) {
    Clip clip{};
    if (!ClipLine(low, high, start, delta, &clip)) return false;
    return std::max(clip.enter, 0.0f) <= std::min(clip.leave, 1.0f);
}

bool SegmentEnters(const Vec4& low, const Vec4& high, const Vec4& start, const Vec4& delta, bool touchCounts,
                   float* fraction, Vec4* normal) {
    Clip clip{};
    if (!ClipLine(low, high, start, delta, &clip) || clip.enterAxis < 0) return false;
    const bool ahead = touchCounts ? clip.enter >= 0.0f : clip.enter > 0.0f;
    if (!ahead || clip.enter > 1.0f || clip.enter > clip.leave) return false;
    *fraction = clip.enter;
    Vec4 n{};
    (clip.enterAxis == 0 ? n.x : clip.enterAxis == 1 ? n.y : n.z) = clip.enterSign;
    *normal = n;
    return true;
}

}  // namespace BoxClip
