#pragma once

// A 4 x 4 transform stored as rows: the three axis rows, then the translation row. A point
// takes all four rows (its w read as 1), a direction only the axes (its w read as 0).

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
    // The rotation by `angle` radians about `axis` (its x, y and z, taken as a unit vector),
    // right-handed, with no translation.
    static void FromAxisAngle(Matrix4* out, const Vec4& axis, float angle);
};
