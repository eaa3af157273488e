/*
 * Answers where a user should stand near an owner held by handle. The handle is resolved on each
 * query, so an owner that is gone by then leaves an identity rotation. QueryPoint prefers the
 * adjust callback and otherwise joins the owner's rotation to the fallback point.
 */
#include "engine/points/point_provider.h"

#include <cmath>

void PointProvider::Initialise(SpawnResult* out, const WorldEntity* ownerEntity, int32_t argumentValue,
                               const PointProviderKey& keyRecord) {
    owner = ownerEntity != nullptr ? ownerEntity->GetHandle() : EntityHandle{};
    key = keyRecord;
    argument = argumentValue;
    // Without an entity the result still carries this provider, so valid is what tells the two
    // cases apart.
    valid = ownerEntity != nullptr ? 1 : 0;
    *out = SpawnResult{0, this};
}

void PointProvider::Restart(SpawnResult* out, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    ++restarts;
    *out = SpawnResult{};
}

Transform PointProvider::ComputeBaseTransform(const Vec4& direction, const Vec4& position) const {
    Transform out;
    Transform::InitIdentity(&out);
    const WorldEntity* entity = owner.Resolve();
    if (entity != nullptr) out = entity->transform;
    Vec4 facing{direction.x, 0.0f, direction.z, 0.0f};
    const float length = std::sqrt(facing.x * facing.x + facing.z * facing.z);
    // A vertical direction flattens to length 0; the guard avoids that division and keeps the
    // rotation set above.
    if (length > 1.0e-5f) out.rotation = Quat::FromForward(facing * (1.0f / length));
    out.position = Vec4{position.x, position.y, position.z, 1.0f};
    return out;
}

Transform* PointProvider::QueryPoint(Transform* out, PointProvider* provider, const EntityHandle& target,
                                     const Vec4& fallback) {
    if (provider->adjust != nullptr) return provider->adjust(out, provider, target, fallback);
    Transform::InitIdentity(out);
    if (const WorldEntity* entity = provider->owner.Resolve()) *out = entity->transform;
    out->position = Vec4{fallback.x, fallback.y, fallback.z, 1.0f};
    return out;
}
