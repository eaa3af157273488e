#pragma once

// What other code asks a swing door: whether it is open, held or closed to a side, whether a
// user on one side can pass or has it opening towards them, and where its sector, front box,
// handle and approach points lie.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class SwingDoorEntity;
struct EngineObject;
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
// The hinge-side point and the far edge of the leaf turned `degrees` about the hinge (wrapped
// into one turn, -180 to 180).
void GetLeafPointsAtAngle(const SwingDoorEntity* door, float degrees, Vec4* hingeSide, Vec4* farEdge);
// Hands the leaf speed `a` beside its own swing speed; returns a.
float ApplySwingSpeed(SwingDoorEntity* door, float a);
// The door's navigation link object, or null.
EngineObject* GetNavigationLinkObject(const SwingDoorEntity* door);
// The point an unusable fallback stands for: no point at all.
constexpr Vec4 kInvalidPoint{3.0e38f, 3.0e38f, 3.0e38f, 1.0f};
// The point of the leaf (hinge bone to contact point) nearest the user; without a user the one
// nearest the fallback, and the invalid point itself for an invalid fallback.
Vec4 GetClosestLeafPoint(const SwingDoorEntity* door, const EntityHandle& user, const Vec4& fallback);

}  // namespace DoorQueries
