#pragma once

// What the engine answers about an entity as a participant of events: its actor interface,
// the definition set it belongs to, the override table of exclusion tests, its status object
// and the members of the distinguished character's group.

#include <cstdint>

#include "engine/world/entity.h"

// The radius within which WorldEntity::GatherNearbyEntities finds entities.
constexpr float kNearbyGatherRadius = 25.0f;

// The engine's status object of an entity: its own answer to whether the entity is
// excluded from events.
class EntityStatus {
public:
    virtual ~EntityStatus() = default;
    virtual bool IsExcluded() const { return excluded != 0; }
    // The status tests modules ask by number; test 0: the entity takes part (is not excluded).
    virtual bool Test(int32_t which) const { return which == 0 ? excluded == 0 : false; }

    uint8_t excluded = 0;
};

// The keys of an entity's definition set.
struct DefinitionSet {
    const uint64_t* keys;
    uint32_t count;

    static bool Contains(const DefinitionSet* set, uint64_t key);
};

namespace Entity {

// The entity's actor interface, or null (null for null).
WorldEntity* AsActor(WorldEntity* entity);
// The actor interface as the targeting code names it: the same object.
WorldEntity* AsTargetActor(WorldEntity* entity);
// The definition set the entity's definition lists; empty (no keys) without one.
DefinitionSet GetDefinitionSet(const WorldEntity* entity);
// True while the entity's controller state holds it in place (carried, scripted).
bool IsInBlockingState(const WorldEntity* entity);

}  // namespace Entity

// The engine's table of exclusion tests that stand in for an actor's own.
using ExclusionTest = bool (*)(const WorldEntity* actor);
namespace ExclusionOverrides {

// Sets (or, with a null test, clears) the override of the actor.
void Set(const WorldEntity* actor, ExclusionTest test);
ExclusionTest Find(const WorldEntity* actor);
void ResetForTests();

}  // namespace ExclusionOverrides

// The distinguished character's group: the characters that go with it.
namespace PlayerGroup {

// Up to `maximum` members of the leader's group into out (stale members are null);
// returns how many entries were written.
int32_t GetMembers(const WorldEntity* leader, WorldEntity** out, int32_t maximum);
// The group of the leader becomes these members (at most 8).
void SetMembers(const WorldEntity* leader, const EntityHandle* members, int32_t count);
void ResetForTests();

}  // namespace PlayerGroup
