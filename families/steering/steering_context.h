#pragma once

// What every steering mode of family A reads and writes: the context the entity update fills
// each frame and the output record each behaviour answers with.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"
#include "families/entity/family_a_gather_list.h"

class FamilyAEntity;
struct FamilyADefinition;
struct NavRegion;

// One lane probe of the entity's fan.
struct ProbeResult {
    Vec4 point;
    Vec4 normal;
    float distance = -1.0f;
    uint8_t hit = 0;
};

struct SteeringContext {
    static constexpr int32_t kLaneEdges = 8;

    FamilyAEntity* owner = nullptr;
    const FamilyADefinition* tuning = nullptr;
    const NavRegion* region = nullptr;
    FamilyAGatherList neighbours;
    GameTime now = 0;
    Vec4 position;
    Vec4 facing;
    Vec4 facingRight;
    Vec4 heading;
    Vec4 headingRight;
    Vec4 reach;
    Vec4 reachScale = {1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 corridorPoint;
    Vec4 corridorDirection;
    Vec4 goalPoint;
    Vec4 desiredDirection;
    Vec4 corridorTarget;
    Vec4 widthFactor;
    float routeProgress = 0.0f;
    float baseSpeed = 0.0f;
    float speed = 0.0f;
    float obstacleScale = 0.0f;
    ProbeResult laneEdges[kLaneEdges];
    uint8_t avoidanceEnabled = 0;
    uint8_t skipLaneObstacles = 0;
    uint8_t debugSelected = 0;
    uint8_t debugSeekDetail = 0;
    int32_t movementMode = 0;  // the entity's motionMode when the context was filled
};

struct SteeringOutput {
    Vec4 force;
    Vec4 speedChange;
    Vec4 turnRate;
    Vec4 strength;
    Vec4 innerStrength;

    // force 0, speedChange 0, turnRate 1 in all lanes, both strengths 0.
    static SteeringOutput* Init(SteeringOutput* output);
};
