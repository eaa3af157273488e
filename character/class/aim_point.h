#pragma once

// Where a shot is aimed at a target. For a target of the controlled-object class the solver
// first builds up to eight candidate points on and around its body, tests them with one ray
// batch from the shot's origin and picks one at random among the near-best; otherwise (or
// when none qualifies) the point comes from the line of fire, led along the target's motion,
// spread vertically and offset sideways by a miss distance.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ActionRecord;
struct ProfileRecord;
// The caller's current action record: its mode (8 asks the short miss of variant-D shooters)
// and the keys of its two vertical-spread curves.
using AimSettings = ActionRecord;

// A body part near the lead point and its distance from it.
struct AimPart {
    const struct BodyPart* part;
    float distance;
};

// The solver's tuning; the constants a caller or a test may want to reason with.
namespace AimTuning {
constexpr float kMaxTargetPointDistance = 2.0f;
constexpr float kBlockedScore = 1000.0f;
constexpr float kSidePenalty = 0.1f;
constexpr float kAcceptanceFactor = 1.5f;
constexpr float kDefaultVerticalSpread = 0.15f;
constexpr float kMissLower = 0.3f;
constexpr float kMissUpper = 1.0f;
constexpr float kMissUpperVariantD = 0.8f;
constexpr float kMissLowerVariantDMode8 = 0.5f;
constexpr float kMissUpperVariantDMode8 = 1.5f;
constexpr float kFacingLeadEnd = 0.5f;
constexpr float kConeAngle = 0.6f;  // radians
constexpr int32_t kShortMissMode = 8;
}  // namespace AimTuning

// The two global tuning values of the miss direction's roll (radians), the ray filter's
// setting and the ray batch's setting.
extern float AimRollMinimum;
extern float AimRollMaximum;
extern uint64_t AimRayFilterSetting;
extern uint16_t AimRayBatchSetting;

// The aim point of a shot; always writes one. `blocked` is set by callers whose last
// line-of-fire rays reported a hit (it allows a miss of 0). Returns out.
Vec4* ComputeAimPoint(Vec4* out, const EntityHandle& shooter, const EntityHandle& target, bool blocked,
                      const Vec4& origin, const Vec4& targetPoint, const Vec4& targetVelocity,
                      const AimSettings* settings);

// True with out set to the chosen candidate; false leaves out untouched. The target must
// resolve to a character.
bool FindReachableAimPoint(const EntityHandle& shooter, const EntityHandle& target, const Vec4& origin,
                           const Vec4& targetPoint, const Vec4& targetVelocity, Vec4* out);

// Whether the candidate lies within the aim cone around the way from origin to reference, by
// its turn about the vertical and by its whole angle. With the debug flag a rejected candidate
// is drawn with both angles.
bool IsWithinAimCone(const Vec4& origin, const Vec4& reference, const Vec4& candidate, bool debug);

// Every aim point computed since the start, and how many of them came from a candidate.
uint64_t AimPointCount();
uint64_t CandidateAimPointCount();
void ResetAimPointCounts();

// The calling thread's profile records of the candidate solver (every call that reaches its
// target test) and of its ray batch runs.
const ProfileRecord* AimSolverProfile();
const ProfileRecord* AimCandidateRaysProfile();

// -1 when a lies nearer, 1 when b does, else 0.
int32_t CompareAimPartDistance(const AimPart& a, const AimPart& b);

// A vector divided by its length (taken by a refined reciprocal square root), or `fallback`
// when it is too short.
Vec4 NormaliseOr(const Vec4& v, const Vec4& fallback);
