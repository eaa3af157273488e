#pragma once

// A 4 x 4 transform stored as rows: the three axis rows, then the translation row. A point
// takes all four rows (its w read as 1), a direction only the axes (its w read as 0).

#include <cmath>

#include "engine/world/transform.h"

struct Matrix4 {
    Vec4 rows[4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                    {0.0f, 1.0f, 0.0f, 0.0f},
                    {0.0f, 0.0f, 1.0f, 0.0f},
                    {0.0f, 0.0f, 0.0f, 1.0f}};

    static Vec4 TransformPoint(const Matrix4& m, const Vec4& p) {
        return m.rows[0] * p.x + m.rows[1] * p.y + m.rows[2] * p.z + m.rows[3];
    }
    static Vec4 TransformDirection(const Matrix4& m, const Vec4& d) {
        return m.rows[0] * d.x + m.rows[1] * d.y + m.rows[2] * d.z;
    }
    // out := the rotation by `angle` radians about `axis` (its first three components, taken
    // as a unit vector), right-handed; no translation.
    static Matrix4* FromAxisAngle(Matrix4* out, const Vec4& axis, float angle) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const float k = 1.0f - c;
        const float x = axis.x;
        const float y = axis.y;
        const float z = axis.z;
        // Row i is where the rotation takes the i-th unit axis.
        out->rows[0] = {c + k * x * x, k * x * y + s * z, k * x * z - s * y, 0.0f};
        out->rows[1] = {k * x * y - s * z, c + k * y * y, k * y * z + s * x, 0.0f};
        out->rows[2] = {k * x * z + s * y, k * y * z - s * x, c + k * z * z, 0.0f};
        out->rows[3] = {0.0f, 0.0f, 0.0f, 1.0f};
        return out;
    }
};
