#pragma once

// The motion record every family-A entity embeds: where steering, the motion states and the
// use operations meet. It holds the heading and speed pairs, the goal, the entity or object
// targeted, the route request followed and the approach state toward an object.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// A route request as the route follower is handed it, copied whole.
struct FamilyARouteRequest {
    int32_t first;  // 1 once a request is built
    int32_t pointCount;
    uint64_t words[4];
    Transform points[4];
    uint32_t trailing[4];
};

class FamilyAEntity;

// Speeds toward a route's intermediate points are scaled down; the last point keeps x.
float FamilyARouteSpeedFactor(const FamilyARouteRequest* route, int32_t index, float x);
// 2 toward an intermediate point, else value.
int32_t FamilyARouteMode(const FamilyARouteRequest* route, int32_t index, int32_t value);

// A second switch of the motion picture beside the registry's drawMotion; nothing sets it.
extern uint8_t FamilyAMotionDebugByte;

class FamilyAMotionRecordBase {
public:
    virtual ~FamilyAMotionRecordBase() = default;
};

class FamilyAMotionRecord : public FamilyAMotionRecordBase {
public:
    static constexpr int32_t kNoObject = -1;

    FamilyAMotionRecord();

    // Every field but the goal mode back to its reset value.
    static void Reset(FamilyAMotionRecord* record);
    // Targets the entity with that script id (the empty handle when none answers it).
    static void SetTargetById(FamilyAMotionRecord* record, uint64_t entityId, int32_t kind, float range,
                              float rangeValue2);
    // The target entity's transform while its handle resolves, else the goal transform.
    static const Transform* GetPlacement(const FamilyAMotionRecord* record);
    // The target entity (marked touched) while its handle resolves, else null.
    static WorldEntity* TouchTargetEntity(const FamilyAMotionRecord* record);
    // The goal the entity moves to when no target entity resolves; a goal moved farther than
    // the goal-change distance makes the entity forget the obstacle it last met.
    static void SetGoal(FamilyAMotionRecord* record, FamilyAEntity* entity, int32_t mode,
                        const Transform& transform);
    static void SetGoalWithRange(FamilyAMotionRecord* record, FamilyAEntity* entity, int32_t mode,
                                 const Transform& transform, int32_t kind, float range, float rangeValue2);
    // The object and its engine record (null when the id names none).
    static void SetObject(FamilyAMotionRecord* record, const int32_t* objectId);
    static void SetObjectLink(FamilyAMotionRecord* record, void* link);
    // A route request copied whole; its points start again from the first.
    static void SetRoute(FamilyAMotionRecord* record, const FamilyARouteRequest& route, int32_t kind);
    static void ClearRoute(FamilyAMotionRecord* record);
    // One tick of the heading and speed toward their targets: the heading turns at most
    // a x the definition's base turn rate x b a second, the speed follows a critically damped
    // spring of the definition's rate (a negative rate snaps it) and never drops below 0.
    static void Integrate(FamilyAMotionRecord* record, const FamilyAEntity* entity, float dt, float a,
                          float b);

    Transform goal;
    FamilyARouteRequest route;
    int32_t routeIndex = 0;
    float currentHeading = 0.0f;
    float currentSpeed = 0.0f;
    float targetHeading = 0.0f;
    float targetSpeed = 0.0f;
    float turnState = 0.0f;
    float speedRate = 0.0f;
    Vec4 forwardDefault = {0.0f, 0.0f, 1.0f, 0.0f};
    uint8_t flags = 0;
    EntityHandle targetEntity;
    void* objectLink = nullptr;
    int32_t object = kNoObject;
    int32_t targetKind = 1;
    float range = -1.0f;
    float rangeValue2 = 0.0f;
    int32_t goalMode = 3;
    uint8_t reached = 0;
    uint8_t arrived = 0;
    uint8_t goalValid = 0;
    int32_t goalResetCountdown = 0;
    uint8_t otherByte = 0;
    int32_t otherValue = 0;
    uint64_t otherWords[2] = {};
};
