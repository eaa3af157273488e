/*
 * Turns a view record into six inward-facing planes, or a screen point into a ray from the view's
 * position. Both build the same axes: r is world +y crossed with f, and u is f crossed with r.
 * Both also open them by the tangent of half the vertical field of view, so for one aspect the
 * rays through the screen's edges run along the side planes.
 */
#include "engine/render/view_frustum.h"

#include <cmath>

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float kTinyLengthSquared = 1e-12f;

Vec4 Normalised(const Vec4& v, const Vec4& fallback) {
    const float squared = Dot3(v, v);
    // Too short to divide by: the fallback comes back as given, not scaled to unit length.
    if (squared <= kTinyLengthSquared) return fallback;
    const float inverse = 1.0f / std::sqrt(squared);
    return {v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
}

// The plane through `point` with the inward normal `normal` (normalised here).
Vec4 PlaneThrough(const Vec4& normal, const Vec4& point) {
    const Vec4 n = Normalised(normal, normal);
    return {n.x, n.y, n.z, -Dot3(n, point)};
}

}  // namespace

void ViewFrustum::FromView(ViewFrustum* out, const ViewRecord* view, float aspect) {
    const Vec4 p = view->position;
    const Vec4 f = Normalised(view->forward, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    // Looking straight up or down makes this cross product zero, and r is then +x.
    const Vec4 r = Normalised(Cross3(Vec4{0.0f, 1.0f, 0.0f, 0.0f}, f), Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 u = Cross3(f, r);
    const float tanV = std::tan(view->fieldOfView * 0.5f * kDegreesToRadians);
    const float tanH = tanV * aspect;

    // Adding f * tanH tilts r inward. With f along +z, r along +x and tanH 1, the point p + (-1,
    // 0, 1) gives 0 and so lies on the plane.
    out->planes[0] = PlaneThrough(r + f * tanH, p);
    out->planes[1] = PlaneThrough(r * -1.0f + f * tanH, p);
    out->planes[2] = PlaneThrough(u + f * tanV, p);
    out->planes[3] = PlaneThrough(u * -1.0f + f * tanV, p);
    out->planes[kNear] = {f.x, f.y, f.z, -(Dot3(f, p) + view->nearPlane)};
    out->planes[kFar] = {-f.x, -f.y, -f.z, Dot3(f, p) + view->farPlane};
}

void ViewRayFromScreen(const ViewRecord* view, float x, float y, Vec4* origin, Vec4* direction,
                       float aspect) {
    const Vec4 f = Normalised(view->forward, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const Vec4 r = Normalised(Cross3(Vec4{0.0f, 1.0f, 0.0f, 0.0f}, f), Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 u = Cross3(f, r);
    const float tanV = std::tan(view->fieldOfView * 0.5f * kDegreesToRadians);
    // Maps 0..1 to -1..1 and scales it to the view's edge: x 0.75 with tanV 1 and aspect 16/9
    // gives 0.5 * 1.78 = 0.89. The y term is reversed because y runs down the screen.
    const float sideways = (2.0f * x - 1.0f) * tanV * aspect;
    const float upwards = (1.0f - 2.0f * y) * tanV;
    *origin = {view->position.x, view->position.y, view->position.z, 1.0f};
    *direction = Normalised(f + r * sideways + u * upwards, f);
}

const ViewRecord* GetCurrentView() {
    return GetViewRecord(0);
}
