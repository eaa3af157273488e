/*
 * Derives an actor's body capsule and drop origin from its position and agent height. Both capsule
 * queries settle where the feet are and leave the segment to CapsuleOver.
 */
#include "engine/actors/actor_capsule.h"

#include <algorithm>

namespace {

void CapsuleOver(const WorldEntity* actor, const Vec4& feet, Vec4* a, Vec4* b) {
    const float height = actor->pace.agentHeight;
    const float low = std::min(Actor::kCapsuleInset, height * 0.5f);
    // Height 1.8 gives ends at 0.3 and 1.5; height 0.4 gives 0.2 for both, so a short actor's
    // segment shrinks to a point and never turns upside down.
    const float high = std::max(low, height - Actor::kCapsuleInset);
    *a = Vec4{feet.x, feet.y + low, feet.z, 1.0f};
    *b = Vec4{feet.x, feet.y + high, feet.z, 1.0f};
}

}  // namespace

namespace Actor {

void GetCapsuleAt(const WorldEntity* actor, const Vec4& local, Vec4* a, Vec4* b) {
    const Vec4 feet = actor->transform.position + Transform::Rotate(&actor->transform, local);
    CapsuleOver(actor, feet, a, b);
}

void GetCapsuleAtStored(const WorldEntity* actor, Vec4* a, Vec4* b) {
    CapsuleOver(actor, actor->transform.position, a, b);
}

}  // namespace Actor

namespace Entity {

Vec4 GetDropOrigin(const WorldEntity* entity) {
    const float extent = entity->pace.agentHeight * 0.5f;
    const Vec4& p = entity->transform.position;
    // w carries the half height, not 1: height 1.8 lifts the point by 0.9 and stores 0.9.
    return Vec4{p.x, p.y + extent, p.z, extent};
}

WorldEntity* CastToActor(WorldEntity* entity) {
    return entity != nullptr ? entity->GetActor() : nullptr;
}

}  // namespace Entity
