#pragma once

// Doors are told apart by their class bits: that of the door base class every door derives
// from, and that of the swinging door. Until a door class is registered no entity is a door.

#include <cstdint>

class WorldEntity;

constexpr uint64_t kDoorEntityBaseType = 0xf08dc400a262b118;
constexpr uint64_t kSwingDoorEntityType = 0x357e3049b8b9173d;

// The entity when it is a door, else null; null gives null.
WorldEntity* CastToEntityTypeC(WorldEntity* entity);
// The entity when it is a swinging door, else null; null gives null.
WorldEntity* CastToSwingDoorEntity(WorldEntity* entity);
