#pragma once

// The collision shape of a rigid plate: a grid of rows x columns points spanned by its four
// corners (in the plate's own frame), placed in the world by the plate's transform on each
// update so that queries meet the plate where it hangs now.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

class PlateShape {
public:
    static constexpr int32_t kMaxPoints = 16;

    virtual ~PlateShape() = default;

    // A grid of rows x columns points (each 2 to 4); the corners are not set yet.
    static void Init(PlateShape* shape, int32_t rows, int32_t columns);
    // The four corners in the world at the plate's transform `frame`, in the order 0, 1, 2, 3
    // around the plate; kept in the plate's own frame. Mode 1 marks the shape ready.
    static void SetCorners(PlateShape* shape, const Vec4 (&corners)[4], const Transform& frame, int32_t mode);
    // Places the grid in the world at the plate's transform; nothing before the corners are set.
    static void Update(PlateShape* shape, const Transform& frame, int32_t zero);
    // The point of row r, column c in the world after the last update.
    static Vec4 GetPoint(const PlateShape* shape, int32_t row, int32_t column);
    // The shape was moved with its entity: nothing points into it from outside.
    static void Relocate(PlateShape* shape, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    int32_t rows = 0;
    int32_t columns = 0;
    uint8_t ready = 0;
    uint32_t updates = 0;
    Vec4 localCorners[4]{};
    Vec4 points[kMaxPoints]{};
};
