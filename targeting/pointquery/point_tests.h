#pragma once

// The registered point tests that score a query's candidates for the querying character, the
// parameter records the query data gives them, and the routines single tests share. Each test
// checks its gate once; a failed gate gives every candidate the test's fallback score without
// reading any candidate, otherwise every candidate gets exactly one score.

#include <cstdint>

#include "engine/points/curve.h"
#include "engine/points/point_test_registry.h"

class CandidateSet;
class CharacterSnapshot;

namespace PointTestParams {

struct TwoCurves {
    PointTestHeader header;
    CurveParameter curveA;
    CurveParameter curveB;
};

struct OneCurve {
    PointTestHeader header;
    CurveParameter curve;
};

struct Column {
    PointTestHeader header;
    uint64_t columnKey;
    float endScore;
    float x0;
    float x1;
};

struct BoundaryAngle {
    PointTestHeader header;
    float radius;
    float radiusCap;
    CurveParameter curve;
};

struct DataTest {
    PointTestHeader header;
    uint64_t testId;
    float passScore;
    float failScore;
};

struct Age {
    PointTestHeader header;
    CurveParameter curveA;
    CurveParameter curveB;
    float radius;
};

struct Threshold {
    PointTestHeader header;
    float threshold;
    float floorScore;
};

struct PassFloor {
    PointTestHeader header;
    float passScore;
    float floorScore;
};

struct Fail {
    PointTestHeader header;
    float failScore;
};

struct CurveRadius {
    PointTestHeader header;
    CurveParameter curve;
    float radius;
};

struct Proximity {
    PointTestHeader header;
    float score;
    uint8_t selector;
    int32_t radiusChoice;
};

struct Floor {
    PointTestHeader header;
    float floorScore;
};

struct ThreeCurves {
    PointTestHeader header;
    CurveParameter curveA;
    CurveParameter curveB;
    CurveParameter curveC;
};

struct UseValue {
    PointTestHeader header;
    CurveParameter curve;
    uint8_t flagF1;
    uint8_t flagF2;
};

struct Cover {
    PointTestHeader header;
    float levelWeights[4];
    float layerWeights[3];
    float noCoverScore;
    int32_t mode;
    CurveParameter curve;
};

}  // namespace PointTestParams

namespace CoverWeights {
// N = max(floor, w0..w3) x (l0 + l1 + l2); the weights go to the out arrays.
float Normaliser(const PointTestParams::Cover* record, float levelWeights[4], float layerWeights[3]);
}  // namespace CoverWeights

// True when the candidate has no origin record, or when the path from its origin to the
// point comes within a registered zone.
bool CandidatePathNearZone(const CandidateSet* set, uint16_t index);

// The cover test's debug drawing: for each candidate an orange arrow from its raised position
// along the direction the cover test's mode looks (mode 0: toward the target point, mode 1:
// the area's boundary direction); a candidate without that direction, or another mode,
// draws nothing.
void DrawCoverDirections(CandidateSet* set, const PointTestHeader* params, const AttachedState* snapshot);

// The tests, by the names they are registered under.
namespace PointTests {
void PointTestBA5E(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest720D(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest6CEB(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest2496(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest0834(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTestEB5B(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest715B(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest058C(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest0998(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTestCB8B(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTestD867(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest40A6(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest26B4(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest41D7(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest4129(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTestE20B(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest75B4(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest7F92(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTestDDDD(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTestFE0F(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest8FF5(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest63AD(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest0D6D(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest7381(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTestCA29(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest7397(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest35FE(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest168C(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTest1671(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
void PointTestC1B3(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                   uint64_t value);
}  // namespace PointTests
