/*
 * Gives the base answers of a use point by resolving its owner handle anew wherever the entity
 * matters, so they change once it is gone.
 */
#include "engine/interaction/use_point.h"

int32_t UsePoint::CanUseNow(WorldEntity* /*user*/) {
    return owner.Resolve() != nullptr ? 1 : -1;
}

void UsePoint::Begin(WorldEntity* user, uint64_t /*a*/) {
    currentUser = EntityHandle::FromEntity(user);
    ++beginCount;
}

bool UsePoint::CanUse(WorldEntity* /*user*/, uint64_t /*a*/, uint64_t /*b*/) {
    return owner.Resolve() != nullptr;
}

void UsePoint::Evaluate(UseEvaluation* out, WorldEntity* user, uint64_t /*a*/) {
    const WorldEntity* entity = owner.Resolve();
    out->code = entity != nullptr ? 1 : 0;
    // A score of 0 can also mean a null user or no entity.
    out->score = entity != nullptr && user != nullptr
                     ? Distance3(user->transform.position, entity->transform.position)
                     : 0.0f;
}

Transform* UsePoint::GetUseTransform(Transform* out, WorldEntity* /*user*/) {
    // Without a live owner, out keeps what the caller put in it.
    if (const WorldEntity* entity = owner.Resolve()) *out = entity->transform;
    return out;
}

Vec4* UsePoint::GetUsePosition(Vec4* out, const Vec4& fallback) {
    const WorldEntity* entity = owner.Resolve();
    *out = entity != nullptr ? entity->transform.position : fallback;
    return out;
}

Transform* UsePoint::GetUsePose(Transform* out, uint64_t /*a*/, uint64_t /*b*/) {
    // This call is virtual: an override of GetUseTransform also shapes the pose, and receives a
    // null user here.
    return GetUseTransform(out, nullptr);
}
