/*
 * Spreads a grid of points over a plate by blending its four corners. Init comes first, then
 * SetCorners, then Update at each new transform; GetPoint reads what the last Update left.
 */
#include "engine/spatial/plate_shape.h"

#include <algorithm>

namespace {

Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
    return a + (b - a) * t;
}

}  // namespace

void PlateShape::Init(PlateShape* shape, int32_t rows, int32_t columns) {
    // The lower bound keeps Update's division by rows - 1 or columns - 1 away from zero; the upper
    // one keeps the grid within its 16 points.
    shape->rows = std::clamp(rows, 2, 4);
    shape->columns = std::clamp(columns, 2, 4);
    shape->ready = 0;
    shape->updates = 0;
}

void PlateShape::SetCorners(PlateShape* shape, const Vec4 (&corners)[4], const Transform& frame,
                            int32_t mode) {
    for (int32_t i = 0; i < 4; ++i) {
        const Vec4 offset = corners[i] - frame.position;
        shape->localCorners[i] = Transform::InverseRotate(&frame, offset);
    }
    // With a mode other than 1 the corners are stored, but Update does nothing.
    shape->ready = mode == 1 ? 1 : 0;
}

void PlateShape::Update(PlateShape* shape, const Transform& frame, int32_t /*zero*/) {
    if (shape->ready == 0) return;
    for (int32_t r = 0; r < shape->rows; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(shape->rows - 1);
        // The corners run around the plate, so 0 to 3 is one edge and 1 to 2 the opposite one.
        // With 3 rows, row 1 has v = 0.5, halfway along both.
        const Vec4 left = Lerp(shape->localCorners[0], shape->localCorners[3], v);
        const Vec4 right = Lerp(shape->localCorners[1], shape->localCorners[2], v);
        for (int32_t c = 0; c < shape->columns; ++c) {
            const float u = static_cast<float>(c) / static_cast<float>(shape->columns - 1);
            // Rows are packed by the actual column count: with 4 columns, row 1, column 2 is point
            // 6.
            shape->points[r * shape->columns + c] = Transform::TransformPoint(&frame, Lerp(left, right, u));
        }
    }
    ++shape->updates;
}

Vec4 PlateShape::GetPoint(const PlateShape* shape, int32_t row, int32_t column) {
    if (row < 0 || row >= shape->rows || column < 0 || column >= shape->columns) return Vec4{};
    return shape->points[row * shape->columns + column];
}

void PlateShape::Relocate(PlateShape* /*shape*/, ptrdiff_t /*delta*/, const void* /*oldBegin*/,
                          const void* /*oldEnd*/) {}
