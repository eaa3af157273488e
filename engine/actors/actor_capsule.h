#pragma once

// The capsule an actor's body takes up: a vertical segment from just above its feet to just
// below the top of its height, placed where the actor stands or would stand.

#include "engine/world/entity.h"

namespace Actor {

// How far above the feet and below the top the segment ends.
constexpr float kCapsuleInset = 0.3f;

// The capsule with the actor placed at `local`, a position in the actor's own frame.
void GetCapsuleAt(const WorldEntity* actor, const Vec4& local, Vec4* a, Vec4* b);
// The capsule where the actor stands now.
void GetCapsuleAtStored(const WorldEntity* actor, Vec4* a, Vec4* b);

}  // namespace Actor

namespace Entity {
// The point a character's drops fall from: the middle of its height, with half the height
// (its height extent) in w.
Vec4 GetDropOrigin(const WorldEntity* entity);
// The entity as an acting one (a character or an engine actor), or null; null for null.
WorldEntity* CastToActor(WorldEntity* entity);
}  // namespace Entity
