#pragma once

// Launching items: the definitions items are launched by (an item's definition may name another
// as its launch definition, whose speed a launch takes) and the flying object a launch makes,
// set going along its arc once it is given its velocity.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ItemLaunchDefinition {
    uint64_t id = 0;
    uint64_t launchReference = 0;  // 0: launched by its own definition
    float launchSpeed = 0.0f;
};

// Where a launched item binds to once it arrives: the entity (empty: none) and its point name.
struct ItemLaunchPoint {
    uint8_t kind = 0;
    Transform transform{};
    EntityHandle entity;
    uint64_t pointName = 0;
};

struct ItemLaunch {
    uint64_t projectileType = 0;
    EntityHandle thrower;
    Vec4 aim{};
    Vec4 origin{};
    Vec4 motion{};
    uint64_t launchId = 0;
    uint64_t itemId = 0;
    uint8_t keyGiven = 0;
    ItemLaunchPoint point;
    uint8_t value[16] = {};
};

// The flying object of a launch: what it was launched with, and its velocity once set.
class LaunchedItem : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0x113001ce0fb65256;
    LaunchedItem();
    static ClassDescriptor* Descriptor();
    static LaunchedItem* Cast(WorldEntity* entity);
    static void* Create(void* context, void* memory);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;

    ItemLaunch launch;
    Vec4 velocity{};
};

namespace ItemLaunches {
// Files the definition under its id, replacing one filed before; false when the table is full.
bool FileDefinition(const ItemLaunchDefinition& definition);
// The definition filed under id; null for none.
const ItemLaunchDefinition* FindDefinition(uint64_t id);
// The flying object of the launch at its origin; null for a type that cannot be spawned.
WorldEntity* Launch(const ItemLaunch& launch);
// Sets a launched object going with the velocity along its arc toward its aim.
void SetVelocity(WorldEntity* object, const Vec4& velocity);
int64_t LaunchCount();
// Forgets every definition and the count.
void Reset();
}  // namespace ItemLaunches
