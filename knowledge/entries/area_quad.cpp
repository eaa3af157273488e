/*
 * Tests points against a flat area and draws it for debugging. Contains takes the point relative
 * to the corner and asks WithinEdge once per edge; both answers must be true.
 */
#include "knowledge/entries/area_quad.h"

#include <cmath>

#include "engine/render/debug_draw.h"

namespace {

constexpr float kMinEdgeLength = 1.0e-4f;
constexpr Vec4 kLift{0.0f, 0.1f, 0.0f, 0.0f};
constexpr uint32_t kEdgeAColour = 0xffff0000;
constexpr uint32_t kEdgeBColour = 0xff0000ff;

// The projection of `v` on `edge` lies in [0, |edge|].
bool WithinEdge(const Vec4& v, const Vec4& edge) {
    // The offset across an edge is ignored, so a point far above the area still passes.
    const float length = std::sqrt(Dot3(edge, edge));
    Vec4 axis = edge;
    float limit = length;
    // Dividing by a near-zero length would give no usable axis. With the reversed axis, an offset
    // of (3, 0, 4) gives along = -5 and fails, so a short edge accepts just points within
    // kMinEdgeLength of the corner.
    if (length < kMinEdgeLength) {
        axis = Vec4{-v.x, -v.y, -v.z, 0.0f};
        const float back = std::sqrt(Dot3(axis, axis));
        if (back < kMinEdgeLength) return true;  // the point is the origin
        axis = axis * (1.0f / back);
    } else {
        axis = axis * (1.0f / length);
    }
    const float along = Dot3(v, axis);
    return along >= 0.0f && along <= limit;
}

}  // namespace

bool AreaQuad::Contains(const AreaQuad* area, const Vec4& point) {
    const Vec4 v = point - area->origin;
    return WithinEdge(v, area->edgeA) && WithinEdge(v, area->edgeB);
}

void AreaQuad::DebugDraw(const AreaQuad* area) {
    const Vec4 origin = area->origin + kLift;
    DebugDrawStyle params;
    DebugDraw::InitParams(&params);
    params.colour = kEdgeAColour;
    DebugDraw::DrawLine(params, origin, origin + area->edgeA);
    params.colour = kEdgeBColour;
    DebugDraw::DrawLine(params, origin, origin + area->edgeB);
    const Vec4 corner = origin + area->edgeA + area->edgeB;
    params.colour = kEdgeAColour;
    DebugDraw::DrawPoint(params, corner);
    params.colour = kEdgeBColour;
    DebugDraw::DrawPoint(params, corner);
}
