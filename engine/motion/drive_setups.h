#pragma once

// The engine's drive of an entity's motion channel, set up from the entity's spawn description:
// kept per entity until the entity releases it, so a caller can ask whether an entity's drive is
// set up, from whose description and how many times.

#include <cstdint>

class WorldEntity;
struct SpawnParameterSet;

struct DriveSetup {
    int32_t entityId = 0;
    uint64_t descriptionName = 0;  // the identity the description carried (0 without one)
    int32_t setUpCount = 0;
};

namespace DriveSetups {

constexpr int32_t kCapacity = 64;

// False for a null entity or when every record is taken by other entities.
bool SetUp(const WorldEntity* entity, const SpawnParameterSet* description);
// A copy of the entity's drive; a set-up count of 0 when it has none.
DriveSetup Find(const WorldEntity* entity);
void Release(const WorldEntity* entity);
int32_t Count();
void Reset();

}  // namespace DriveSetups
