#pragma once

// What other code asks a swing door: whether it is open, held or closed to a side, whether a
// user on one side can pass or has it opening towards them, and where its sector, front box,
// handle and approach points lie.

#include <cstdint>

#include "engine/world/transform.h"

class SwingDoorEntity;
class WorldEntity;

namespace DoorQueries {

bool IsOpen(const SwingDoorEntity* door);
bool IsHeld(const SwingDoorEntity* door);
// While the session kind is below 3 or when asked: state bit 1 or bit 2; else false.
bool HasClosedSide(const SwingDoorEntity* door, bool asked);
// False for an automatic door or no entity; else the closed bit of the side the entity is on.
bool IsSideClosedFor(const SwingDoorEntity* door, const WorldEntity* entity);
bool IsClosedEnough(const SwingDoorEntity* door);
bool IsOpenEnough(const SwingDoorEntity* door);
bool CanPass(const SwingDoorEntity* door, bool userPositive);
bool OpensTowardsUser(const SwingDoorEntity* door, bool userPositive);
bool OpensAwayFromUser(const SwingDoorEntity* door, bool userPositive);
bool IsPointInSwingSector(const SwingDoorEntity* door, const Vec4& point, float margin);
bool IsPointInFrontBox(const SwingDoorEntity* door, const Vec4& point);
Vec4 GetHandlePoint(const SwingDoorEntity* door);
// The handle bone's position when the skeleton has it, else the door's position.
Vec4 GetHandleBonePosition(const SwingDoorEntity* door);
// {the door's position, its rest rotation}.
Transform GetPose(const SwingDoorEntity* door);
// The point of the swing arc a mover heads for: towards the target, or by the direction.
Vec4 GetApproachPoint(const SwingDoorEntity* door, bool towards, const Vec4& target, const Vec4& direction);

}  // namespace DoorQueries
