/*
 * Rotates each unit axis by the transform, scales it to the wanted length and records it as a line
 * from the position.
 */
#include "engine/render/debug_axes.h"

#include <initializer_list>

#include "engine/render/debug_draw.h"

namespace DebugDraw {

void DrawAxes(const Transform& transform, uint32_t colour, float size) {
    for (const Vec4& axis :
         {Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}})
        Line(transform.position, transform.position + Transform::Rotate(&transform, axis) * size, colour);
}

}  // namespace DebugDraw
