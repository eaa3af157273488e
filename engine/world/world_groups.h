#pragma once

// The groups service 19 keeps spawned objects in: a spawn names the group that owns the new
// object (SpawnParams::ConstructWithOwner) and ForEachInWorldList visits one group's live
// members. A member leaves its group when it is gone.

#include <cstdint>

#include "engine/world/entity.h"

enum class WorldGroup : int32_t {
    ServiceObjects,  // the event service entity, delayed event requests, performers
    Entities,        // entities with participants or component listeners
    Characters,
    Presenters,  // spawned presenters searched by name
    DelayedResponses,
    Effects,       // the end spawns of timed effect emitters
    TypedObjects,  // objects the developer overlay draws by their type
    HeldObjects,   // objects a character holds or uses, each with its user and kind
    Followers,     // visual copies that follow a character's pose
};
constexpr int32_t kWorldGroupCount = 9;

// What a held object is to its user: the entity that holds it and the kind of object it is.
struct HeldObjectUse {
    EntityHandle user;
    uint64_t kind = 0;
};

namespace Entity {
// The entity's use as a held object; an empty user and kind 0 while it has none.
HeldObjectUse GetHeldObjectUse(const WorldEntity* entity);
void SetHeldObjectUse(const WorldEntity* entity, const HeldObjectUse& use);
}  // namespace Entity

// The walk's own record; callers pass one built on the stack, or null.
struct WorldGroupIterator {
    int32_t visited;
};

namespace WorldGroups {

// Adds the entity to the group (once); false for a null entity or a group out of range.
bool Join(WorldGroup group, WorldEntity* entity);
void Leave(WorldGroup group, const WorldEntity* entity);
// Live members of the group.
int32_t Count(WorldGroup group);
void ResetForTests();

}  // namespace WorldGroups

// Calls visit for each live member of the group, in joining order, until it returns false.
// Members may join or leave during the walk; the walk sees the members of its start.
void ForEachInWorldList(WorldGroupIterator* iterator, WorldGroup group,
                        bool (*visit)(WorldEntity* entity, void* context), void* context, int32_t zero);
