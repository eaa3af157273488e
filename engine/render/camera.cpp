/*
 * Answers visibility questions for a fixed set of views by measuring the offset from view to point
 * against the forward axis. A null or inactive view gives false throughout.
 */
#include "engine/render/camera.h"

#include <cmath>

Camera* Camera::Get(int32_t index) {
    static Camera cameras[kCount] = {};
    return index >= 0 && index < kCount ? &cameras[index] : nullptr;
}

bool Camera::IsPointInView(const Camera* camera, const Vec4& point) {
    if (camera == nullptr || camera->active == 0) return false;
    const Vec4 offset = point - camera->position;
    const float distance = std::sqrt(Dot3(offset, offset));
    if (distance > camera->farDistance) return false;
    if (distance == 0.0f) return true;
    // The dot product is distance times the cosine of the angle off axis, so no division is
    // needed. With cosHalfAngle 0.5, a point 10 away must lie at least 5 ahead.
    return Dot3(offset, camera->forward) >= camera->cosHalfAngle * distance;
}

bool Camera::IsPointInFront(const Camera* camera, const Vec4& point) {
    if (camera == nullptr || camera->active == 0) return false;
    return Dot3(point - camera->position, camera->forward) > 0.0f;
}

bool Camera::ProjectToScreen(const Camera* camera, const Vec4& point, float* sx, float* sy) {
    if (camera == nullptr || camera->active == 0) return false;
    const Vec4 offset = point - camera->position;
    const float depth = Dot3(offset, camera->forward);
    const float cosine = camera->cosHalfAngle;
    if (!(depth > 0.0f) || !(cosine > 0.0f) || cosine >= 1.0f) return false;
    // Tangent from cosine: 0.5 gives 0.866 / 0.5, about 1.73.
    const float tanHalf = std::sqrt(1.0f - cosine * cosine) / cosine;
    // The screen's axes: right is level with the world, up completes the frame.
    const Vec4 worldUp{0.0f, 1.0f, 0.0f, 0.0f};
    Vec4 right = Cross3(worldUp, camera->forward);
    const float rightLength = Length3(right);
    // Looking straight up or down leaves no level right axis, and scaling would divide by about
    // zero.
    if (!(rightLength > 1.0e-6f)) return false;
    right = right * (1.0f / rightLength);
    const Vec4 up = Cross3(camera->forward, right);
    *sx = 0.5f + 0.5f * Dot3(offset, right) / (depth * tanHalf);
    *sy = 0.5f - 0.5f * Dot3(offset, up) / (depth * tanHalf);
    return true;
}
