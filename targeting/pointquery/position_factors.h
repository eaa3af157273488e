#pragma once

// The factors of one position-test candidate: what its point, its surroundings and the
// querier's references make of it (factors 1-13), then the exposure, the route and the late
// factors (14-27), multiplied in one fixed order. Three factors and the exposure caps end a
// candidate early with a fixed score.

#include <cstdint>

#include "engine/world/transform.h"

struct CandidateIterator;
struct PointData;
struct PointNavLocation;
struct PointObject;
struct PointRecord;
struct PositionTestRun;
class CharacterSnapshot;

// What several factors read of one candidate.
struct PositionCandidate {
    uint16_t index;
    Vec4 g;
    uint8_t kind;
    bool kindSix;
    const PointObject* object;  // kind 0 only, may be null
    const PointRecord* record;
    const PointData* data;
    const PointNavLocation* location;
    bool locationFlag;       // bit 1 of the location's flags
    bool weighSurroundings;  // whether the surroundings direction is computed at all
    bool atCurrentPoint;     // the querier occupies or uses this point
    Vec4 fromP1;             // dP1 = G - P1
    float fromP1Squared;     // d2
    float segmentSquared;    // s2: from P1 to the segment T-G
};

// The factors by name; each is 1.0 when it does not apply.
struct PositionFactors {
    float surroundings = 1.0f;  // 1
    float flagA = 1.0f;         // 2a
    float flagB = 1.0f;         // 2b
    float flagC = 1.0f;         // 2c
    float coverage = 1.0f;      // 3
    float ground = 1.0f;        // 4
    float nearSurroundings = 1.0f;
    float level = 1.0f;
    float facing = 1.0f;
    float referenceX1 = 1.0f;
    float referenceX2 = 1.0f;
    float nearPoints = 1.0f;  // 10
    float spheres = 1.0f;
    float kind = 1.0f;
    float levelCurve = 1.0f;  // 13
    float lineOne = 1.0f;     // 14
    float pathNear = 1.0f;
    float lineTwo = 1.0f;
    float route = 1.0f;  // 17
    float gapBlend = 1.0f;
    float walked = 1.0f;
    float layers[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // 21, 20, 22, 23 by layer 0..3
    float routeLink = 1.0f;                      // 24
    float heading = 1.0f;
    float gate = 1.0f;
    float alignment = 1.0f;  // 27
    float walkLink = 1.0f;   // the registered form's
};

// What a walk along paths or a route measured: the walked length, the exposure, the reference
// lines' nearest crossings, the first direction and the nearest squared distance to P1.
struct PositionWalk {
    float walked;          // L
    float exposure[4];     // X
    float crossing[2];     // M of lines 1 and 2
    Vec4 firstDirection;   // D
    float nearestSquared;  // N
};

// The candidate's fields; false when it has no usable point data (it then scores 0).
bool ReadPositionCandidate(const PositionTestRun* run, const CharacterSnapshot* snapshot,
                           const CandidateIterator* it, PositionCandidate* out);

// Factors 1-13 in order; false when one of them ends the candidate, its score in *ended.
bool ComputeNearFactors(const PositionTestRun* run, const CharacterSnapshot* snapshot,
                        const PositionCandidate* candidate, PositionFactors* factors, float* ended);

// The walk along the querier's two paths (no walk unless path A is ready).
void WalkQuerierPaths(const PositionTestRun* run, PositionWalk* walk);
// The layer value of the first exposure lane above its cap (layers 2, 3, 1, 0), else false.
bool ExposureEndsCandidate(const PositionTestRun* run, const float exposure[4], float* ended);
// The route length E from P0 through the search corridor to the candidate; the route-link
// flag says whether the corridor held a link record.
float MeasureRouteLength(const PositionTestRun* run, const PositionCandidate* candidate, bool* routeLink);
// Factors 14-27.
void ComputeLateFactors(const PositionTestRun* run, const PositionCandidate* candidate,
                        const PositionWalk* walk, float route, bool routeLink, PositionFactors* factors);

// The product of the factors, left to right in the test's fixed order.
float MultiplyPositionFactors(const PositionFactors* factors);
