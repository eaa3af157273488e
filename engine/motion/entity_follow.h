#pragma once

// An entity that follows another: whether its own animation runs (a follower mirroring another
// entity's animation switches it off) and its transform taken from the one it follows. Kept by
// entity id; an entity nobody switched keeps its own animation.

#include <cstdint>

#include "engine/world/entity.h"

namespace Entity {

void EnableOwnAnimation(const WorldEntity* entity, int32_t on);
bool IsOwnAnimationEnabled(const WorldEntity* entity);
// The entity takes the transform; the follows made since the last reset are counted.
void FollowTransform(WorldEntity* entity, const Transform& transform);
uint64_t CountFollows();
// The entity another attaches to in this one's place: the entity itself here.
inline WorldEntity* GetAttachTarget(WorldEntity* entity) {
    return entity;
}
void ResetFollowers();

}  // namespace Entity
