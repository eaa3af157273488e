#pragma once

// What a graph state carries attached: entities filed under tags, which a reaction playing
// out of the state may hold on to. The stand-in keeps them beside the state; the engine's
// graph asset would name them.

#include <cstdint>

struct AnimState;
class WorldEntity;

namespace StateAttachments {
// Files the entity under the tag (again: replaces it); false when the state holds as many as
// it can.
bool Attach(const AnimState* state, uint64_t tag, const WorldEntity* entity);
// The live entity filed under the tag, or null (also for a null state).
WorldEntity* Find(const AnimState* state, uint64_t tag);
// Forgets every attachment of every state.
void Reset();
}  // namespace StateAttachments
