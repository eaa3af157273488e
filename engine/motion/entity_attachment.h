#pragma once

// What an entity is attached by: the transform it is held at on whatever carries it (the
// body part of a seat, or the identity once it is let go), and the part it rides on. An
// occupant hands both over every frame; the engine keeps them for the entity until it goes.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

namespace Entity {

// The entity's attachment-transform operation: takes the transform the entity is held at. A
// transform with a non-finite or non-unit part is refused (false) and the last one stands.
bool SetAttachmentTransform(const WorldEntity* entity, const Transform& transform);
// The transform last taken; false while the entity has taken none.
bool GetAttachmentTransform(const WorldEntity* entity, Transform* out);
// How many transforms the entity took.
uint32_t GetAttachmentCount(const WorldEntity* entity);
// The part the entity rides on, as the value of its part reference (engine/spatial's
// PartRef); 0, the empty reference, lets go of it.
void SetPartReference(const WorldEntity* entity, uint64_t part);
uint64_t GetPartReference(const WorldEntity* entity);
// Forgets what the entity was attached by (Entity::ForgetState calls it).
void ForgetAttachment(const WorldEntity* entity);

}  // namespace Entity
