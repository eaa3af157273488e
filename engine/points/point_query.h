#pragma once

// The engine's point query: a query generates candidate points from the point table into a
// candidate set, each offered point passing the kind mask and the query's own rejection and
// clamped where the query clamps it; the evaluation then runs every configured point test
// once on the whole set and picks the candidate with the best product of scores. Game query
// classes derive from PointQuery and override its operations.

#include <cstdint>

#include "engine/points/candidate_set.h"
#include "engine/points/point_mask.h"
#include "engine/points/point_test_registry.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class AttachedState;

// The engine's game-mode byte, which point queries read.
extern uint8_t GameModeFlag;

struct PointTestConfig {
    uint64_t hash;
    const PointTestHeader* params;
    uint64_t value;
};

struct PointQueryTemplate {
    static constexpr int32_t kMaxTests = 8;

    int32_t typeId;
    uint32_t kindMask;
    uint32_t selectorBits;
    uint32_t options;
    uint8_t bytes[2];
    PointTestConfig tests[kMaxTests];
    int32_t testCount;
};

namespace PointQueryTemplates {
constexpr int32_t kCapacity = 64;
// Files a template under (key, type); false when full.
bool Register(uint64_t key, const PointQueryTemplate* queryTemplate);
// The template of (key, type); null when none.
const PointQueryTemplate* Find(uint64_t key, int32_t type, int32_t flag);
void Reset();
}  // namespace PointQueryTemplates

struct PointFilterArguments {
    uint32_t flags;
};

struct OrientedBox {
    Transform frame;  // the box's centre and rotation
    Vec4 halfExtents;
};

// What GetContextFrame fills: an entity, two points, a base position and four flags (the
// second is the valid flag).
struct PointContextFrame {
    EntityHandle handle;
    Vec4 pointA;
    Vec4 pointB;
    Vec4 base;
    uint8_t flags[4];
};

// A request to mark points: mode 0 asks about one point (the answer in `result`), mode 1 marks
// every point that passes in `out`.
struct PointMarkRequest {
    int32_t mode;
    uint16_t index;
    uint8_t result;
    PointMask* out;
};

class PointQuery {
public:
    virtual ~PointQuery() = default;
    // Stores the five values and clears the engine's pointer and value. Returns 0.
    virtual int32_t Init(uint32_t selectorBits, uint32_t kindMask, uint32_t options, uint8_t a, uint8_t b);
    virtual void Prepare(const PointQueryTemplate* queryTemplate);
    virtual void GenerateCandidates(int32_t type, const PointFilterArguments* arguments, int32_t flag);
    // True rejects the point. The base rejects excluded points.
    virtual bool RejectPoint(const PointFilterArguments* arguments, uint16_t index, uint32_t extra);
    // The base leaves the point where it is.
    virtual Vec4* ClampPointToArea(Vec4* out, const Vec4& point);
    // The base knows no context frame.
    virtual bool GetContextFrame(int32_t type, const AttachedState* snapshot, PointContextFrame* out,
                                 uint64_t value);

    static int32_t InitFromTemplate(PointQuery* query, const PointQueryTemplate* queryTemplate);

    // ---- generators: each offers the live points of its shape, in index order ----
    // The default generator offers every live point; it keeps the type it was asked for.
    void GenerateDefault(int32_t type, const PointFilterArguments* arguments, int32_t flag);
    void GenerateRing(const Vec4& centre, float inner, float outer);
    void GenerateDisc(const Vec4& centre, float radius);
    // The band [a, b] first, then (b, c].
    void GenerateRing3(const Vec4& centre, float a, float b, float c);
    // The points within `radius` of `point`, nearest to `centre` first.
    void GenerateAround(const Vec4& point, const Vec4& centre, float radius);
    void GenerateBox(const OrientedBox& box);
    // Offers every point of the mask.
    void GenerateFromMask(const PointMask& mask);
    // Offers one point: the kind mask, RejectPoint, then ClampPointToArea.
    void Offer(uint16_t index);

    // The evaluation: prepares, generates into `set`, runs the template's tests and returns the
    // best candidate's index (kNoPoint for none) with its score in *best.
    static uint16_t Evaluate(PointQuery* query, const PointQueryTemplate* queryTemplate,
                             const AttachedState* snapshot, CandidateSet* set, float* best);

    uint32_t selectorBits = 0;
    uint32_t kindMask = 0;
    uint32_t options = 0;
    CandidateSet* generating = nullptr;  // the set the generators fill (the engine's pointer)
    uint32_t filterFlags = 0;            // the engine's value: the filter of the generation
    uint8_t bytes[2] = {};
    int32_t defaultType = -1;  // the type the default generator was last asked for
};
