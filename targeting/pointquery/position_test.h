#pragma once

// The position test: one score per candidate of a set for one querying character, the product
// of the factors that weigh the point against the querier's surroundings, references, the
// points' navigation data and the routes to them. Two forms share the set-up and the
// candidate loop: the one run along the querier's two paths for an evaluation request, and
// the registered one the point query calls for a whole candidate set.

#include <cstdint>

#include "engine/points/point_test_registry.h"
#include "engine/world/transform.h"
#include "targeting/pointquery/knot_curve.h"

class CandidateSet;
class CharacterSnapshot;
class NavPath;
struct CandidateIterator;
struct PositionWalk;
struct SearchTree;

struct PositionTestParams {
    PointTestHeader header;
    uint8_t closeRange;
    float nearSurroundingsValue;
    float lineOneStart;
    float lineTwoStart;
    float nearPointValue;
    float sphereValue;
    float levelValue;
    float exposureOne[3];     // start, end, value
    float exposureZero[3];    // start, end, value
    float exposureThreeA[3];  // start, end, value: the querier's registry flag clear
    float flagCValue;
    float exposureThreeB[3];  // the same with the flag set
    float walkLinkValue;
    float routeLinkValue;
    float pathNearValue;
    float headingRamp[3];   // start, end, value
    float surroundings[4];  // value, start, end, floor
    float groundValue;
    float facingValue;
    KnotCurve c1;
    KnotCurve c2;
    KnotCurve c3;
    KnotCurve c4;
    float coverageStart;
    float coverageEnd;
    float coverageKindSix;
    float coverageOtherKinds;
    float alignRadiusWithObject;
    float alignRadiusWithoutObject;
    KnotCurve c5;
    KnotCurve c6;
    float flagAValue;
    uint8_t registryOptionOne;
    float flagBValue;
    uint8_t registryOptionThree;
    float kindSixValue;
    float kindZeroFlagClear;
    float kindZeroFlagSet;
    float kindZeroLowGrade;
    float otherKindsValue;
    uint8_t levelCurveKindSixOnly;
    uint8_t useLevelThreshold;
    KnotCurve c7;
    KnotCurve c8;
    KnotCurve c9;
    KnotCurve c10;
    float gapBlendBase;
};

// What the set-up of one run works out once, for every candidate of the run.
struct PositionTestRun {
    PositionTestParams params;  // copied once, so the walk reads no caller memory
    int32_t type;
    bool directional;
    bool trackedKind;
    bool routeCurve;
    bool ownCurves;
    bool ownCurvesAlternate;
    float modeDistance;
    float lineOneStart;
    KnotCurve walkedCurve;
    float walkedPeak;
    KnotCurve routeCurveWithObject;
    KnotCurve routeCurveWithoutObject;
    float routePeak;
    Vec4 own;  // T
    Vec4 p0;
    Vec4 p1;
    Vec4 v1;
    Vec4 v2;
    Vec4 v3;
    Vec4 directionR;
    Vec4 x1;
    Vec4 x2;
    Vec4 aim;
    Vec4 facing;
    bool x1Set;
    bool x2Set;
    bool aimSet;
    Vec4 toward;  // H: horizontal, from T toward P1
    float d0;
    int32_t levelThreshold;          // Lm: the lowest level the coverage's near level counts
    int32_t snapshotLevelThreshold;  // the querier's own, which the surroundings direction uses
    uint16_t currentPoint;           // the point the querier occupies or uses; 0xffff none
    bool farFlag;                    // Q
    bool registryFlag;               // B
    float exposureThree[3];
    float layerTwoEnd;
    float layerTwoValue;
    float alignRadiusWithObjectSquared;
    float alignRadiusWithoutObjectSquared;
    // The reference lines in the ground plane as (x, z) pairs: line 1 in lanes 0-1, line 2 in 2-3.
    float lineOrigins[4];
    float lineDirections[4];
    // The exposure ramps of layers 0..3 (start, end, value) with the ends as this form uses
    // them, and each layer's cap (kBig: the layer never ends a candidate).
    float exposureRamps[4][3];
    float exposureCaps[4];
    const SearchTree* searchTree;
    const NavPath* pathA;
    const NavPath* pathB;
};

// The set-up of a run. Stops the program on a rounding mode other than round-to-nearest and on
// a set whose type is not a position-test type.
void PreparePositionTest(const CharacterSnapshot* snapshot, const CandidateSet* set,
                         const PositionTestParams* params, PositionTestRun* run);

// One candidate's score: 0 for unusable point data, the exclusion score for an excluded
// point, else the product of the factors.
float ScorePositionCandidate(const PositionTestRun* run, const CharacterSnapshot* snapshot,
                             const CandidateIterator* it, const PositionWalk* walk);

void ScorePositionCandidatesAlongPaths(const CharacterSnapshot* snapshot, CandidateSet* set,
                                       const PositionTestParams* params, const NavPath* pathA,
                                       const NavPath* pathB);
void ScorePositionCandidates(const CharacterSnapshot* snapshot, CandidateSet* set,
                             const PositionTestParams* params);

// The registered form's entry, as the point query calls it.
void PointTestE222(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
