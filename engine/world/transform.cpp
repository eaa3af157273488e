#include "engine/world/transform.h"

void Transform::InitIdentity(Transform* transform) {
    transform->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    transform->rotation = Quat{};
}

void Transform::GetWorld(const Transform* transform, Transform* out) {
    *out = *transform;
}

void Transform::Assign(Transform* destination, const Transform* source) {
    *destination = *source;
}

void Transform::CopyConstruct(Transform* destination, const Transform* source) {
    *destination = *source;
}

void Transform::SetPosition(Transform* transform, const Vec4& position) {
    transform->position = Vec4{position.x, position.y, position.z, 1.0f};
}

Vec4 Transform::Rotate(const Transform* transform, const Vec4& v) {
    // v' = v + 2w(q x v) + 2(q x (q x v)), the usual unit-quaternion rotation.
    const Quat& q = transform->rotation;
    const float tx = 2.0f * (q.y * v.z - q.z * v.y);
    const float ty = 2.0f * (q.z * v.x - q.x * v.z);
    const float tz = 2.0f * (q.x * v.y - q.y * v.x);
    return Vec4{v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
                v.z + q.w * tz + (q.x * ty - q.y * tx), v.w};
}

Vec4 Transform::TransformPoint(const Transform* transform, const Vec4& point) {
    const Vec4 r = Rotate(transform, point);
    return Vec4{r.x + transform->position.x, r.y + transform->position.y, r.z + transform->position.z, 1.0f};
}

Vec4 Transform::Forward(const Transform* transform) {
    return Rotate(transform, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
}
