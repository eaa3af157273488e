#pragma once

// The snapshot the tracker's batch steering takes of a tracked character each frame: where it
// stands, where its goal lies, what it tracks and which placement rules apply, with the result
// fields that the evaluation steps and the move position solver fill. Also those steps: the
// recent hold point, the hurry flag and the speed class.

#include <cfloat>
#include <cstdint>

#include "engine/interaction/interaction.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"
#include "world/tracker/move_request.h"

class Character;
class CharacterTracker;
struct HeldItem;
struct NavPolygon;
struct NavRegion;
struct PlacementRecord;
struct PlacementState;
struct SteeringObject;

// The tuning of the steps: how near the hold point a current request's target snaps to it and
// how high the hold search reaches; how far the character must be from its result, how fast
// its target must move and how far outside its band it must be before it hurries; the pace
// assumed without a placement; the distances of the near and middle approach styles; how near
// the result a hurrying character stops; and the obstacle ray's length.
constexpr float HoldSnapRadius = 1.0f;
constexpr float HoldSearchHeight = 2.0f;
constexpr float HurryMinDistanceSq = 1.0f;
constexpr float HurryValueThreshold = 0.5f;
constexpr float HurrySpeedSq = 4.0f;
constexpr float HurryDistanceMargin = 2.0f;
constexpr float DefaultPreferredDistance = 4.0f;
constexpr float DefaultDistanceTolerance = 1.0f;
constexpr float NearStyleDistance = 3.0f;
constexpr float MidStyleDistance = 10.0f;
constexpr float HurryStopMargin = 1.0f;
constexpr float ObstacleProbeLength = 2.0f;
// A hold point is kept this long (32.32).
constexpr GameTime kHoldPointWindow = GameTime{150} << 32;
// The task value index the hurry test reads.
constexpr int32_t kHurryValueIndex = 53;
// The key a tracked actor's guard asks the character's coordinator to allow.
constexpr uint64_t kHurryPermissionKey = 0x3452d12a5fdb629e;
constexpr Vec4 kMoveForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kMoveUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
// Where a result point starts.
constexpr Vec4 kOriginPoint{0.0f, 0.0f, 0.0f, 1.0f};

struct CharacterMoveContext {
    Character* character;
    NavLocation probeLocation;
    Vec4 position;
    Quat rotation;
    Vec4 facing;
    Vec4 up;
    Transform worldTransform;
    const NavPolygon* probeNode;
    const NavRegion* probeRegion;
    NavLocation goalLocation;
    Vec4 goalPoint;
    const NavPolygon* goalNode;
    const NavRegion* goalRegion;
    Vec4 toGoal;
    Vec4 toGoalUnit;
    uint64_t queryFilter;
    uint16_t areaMask;
    const PlacementRecord* placement;
    PlacementState* placementState;
    MoveRequest currentRequest;
    MoveRequest trackRequest;
    WorldEntity* tracked;
    WorldEntity* trackedRoot;
    WorldEntity* trackedActor;
    NavLocation trackedOwnLocation;
    NavLocation trackedLocation;
    Vec4 trackedPoint;
    const NavPolygon* trackedNode;
    const NavRegion* trackedRegion;
    Vec4 toTracked;
    Vec4 toTrackedUnit;
    float trackedDistance;
    SteeringObject* steeringObject;
    const HeldItem* trackedItem;
    uint8_t hasInteraction;
    InteractionRecord interaction;
    NavLocation interactionLocation;
    uint8_t inBand;
    uint8_t goalClear;
    uint8_t resultClear;
    uint8_t offsetValid;
    Vec4 resultPoint;
    Vec4 resultOffset;
    Vec4 resultDirection;
    Vec4 resultSide;
    float resultDistance;
    int32_t speedClass;
    int32_t hurry;
    NavLocation resultLocation;

    // Fills every field from the character, in field order; returns out.
    static CharacterMoveContext* Build(CharacterMoveContext* out, Character* character);
};

// Whether the character's type carries the class bit the move steps set apart (variant E).
bool IsMoveExcludedClass(const WorldEntity* character);
// The unit vector of v, or zero when its squared length is at most DirectionEpsilonSq.
Vec4 UnitOrZero(const Vec4& v);
// The result offset, direction, side and distance from resultPoint.
void FinishResult(CharacterMoveContext* context);
// A request with everything cleared and value -1, tagged with the line.
MoveRequest MakeMoveRequest(uint32_t sourceLine);

// The character's recent hold point as its result; false when the type is excluded, it has no
// pursuit result, or the point is 150 seconds old or more.
bool TryHoldPoint(CharacterTracker* tracker, CharacterMoveContext* context);
// hurry := 1 only when every hurry condition holds, else 0.
void UpdateHurry(CharacterTracker* tracker, CharacterMoveContext* context);
// speedClass := the class (0, 1 or 2) the placement and the result call for.
void ChooseSpeedClass(CharacterTracker* tracker, CharacterMoveContext* context);
