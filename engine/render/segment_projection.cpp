/*
 * Measures apparent size as a ratio of lengths, without a projection matrix, and derives zoom from
 * the cosine of the camera's half angle.
 */
#include "engine/render/segment_projection.h"

#include <cmath>

namespace {

constexpr float kLengthEpsilon = 1.0e-6f;

}  // namespace

float ProjectSegmentSize(const Vec4& p0, const Vec4& p1, const Vec4& eye, const Vec4& lookEnd) {
    Vec4 line = lookEnd - eye;
    const float lineLength = std::sqrt(Dot3(line, line));
    if (lineLength < kLengthEpsilon) return 0.0f;
    line = line * (1.0f / lineLength);
    const Vec4 middle = (p0 + p1) * 0.5f - eye;
    const float depth = Dot3(middle, line);
    if (depth <= kLengthEpsilon) return 0.0f;
    const Vec4 span = p1 - p0;
    // Removes the part along the view line: a span of (2, 0, 0) at depth 10, seen along z, gives
    // 0.2.
    const Vec4 across = span - line * Dot3(span, line);
    return std::sqrt(Dot3(across, across)) / depth;
}

float GetCameraZoom(const Camera* camera) {
    // Cosines outside (0, 1) count as no zoom; at 1 the tangent below would be 0 and the division
    // would fail.
    if (camera == nullptr || camera->cosHalfAngle <= 0.0f || camera->cosHalfAngle >= 1.0f) return 1.0f;
    const float halfAngle = std::acos(camera->cosHalfAngle);
    return 1.0f / std::tan(halfAngle);
}
