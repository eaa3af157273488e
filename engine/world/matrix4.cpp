/*
 * Builds a rotation matrix from an axis and an angle by the axis-angle formula.
 */
#include "engine/world/matrix4.h"

#include <cmath>

void Matrix4::FromAxisAngle(Matrix4* out, const Vec4& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    // Each row is the image of one unit axis.
    out->rows[0] = Vec4{c + t * x * x, t * x * y + s * z, t * x * z - s * y, 0.0f};
    // For a quarter turn about z, c is about 0 and s is 1, so this row is about (-1, 0, 0).
    out->rows[1] = Vec4{t * x * y - s * z, c + t * y * y, t * y * z + s * x, 0.0f};
    out->rows[2] = Vec4{t * x * z + s * y, t * y * z - s * x, c + t * z * z, 0.0f};
    out->rows[3] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
