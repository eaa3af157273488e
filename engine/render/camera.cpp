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
    return Dot3(offset, camera->forward) >= camera->cosHalfAngle * distance;
}
