/*
 * Stores where a family-A entity should go and moves its heading and speed there step by step. The
 * setters only write goal, target entity, object and route into the record; the place to move to
 * is chosen on reading, when GetPlacement prefers a target entity that still resolves over the
 * stored goal. Apart from Reset, nothing here writes the target heading and speed, so callers set
 * them before Integrate eases the current values toward them. With the debug picture on, Integrate
 * ends by drawing the values it has just computed.
 */
#include "families/motion/family_a_motion_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/motion/heading_turn.h"
#include "engine/render/debug_draw.h"
#include "engine/world/developer_selection.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_math.h"
#include "families/entity/family_a_registry.h"
#include "families/motion/family_a_heading.h"

// Reset clears only the route's first and pointCount, so the whole request is zeroed here first;
// otherwise its words, points and trailing values would start out indeterminate. The goal mode
// keeps its member initializer, 3.
FamilyAMotionRecord::FamilyAMotionRecord() {
    std::memset(static_cast<void*>(&route), 0, sizeof(route));
    Reset(this);
}

void FamilyAMotionRecord::Reset(FamilyAMotionRecord* record) {
    Transform::InitIdentity(&record->goal);
    record->route.first = 0;
    record->route.pointCount = 0;
    record->routeIndex = 0;
    record->currentHeading = 0.0f;
    record->currentSpeed = 0.0f;
    record->targetHeading = 0.0f;
    record->targetSpeed = 0.0f;
    record->turnState = 0.0f;
    record->speedRate = 0.0f;
    record->forwardDefault = {0.0f, 0.0f, 1.0f, 0.0f};
    record->flags = 0;
    record->targetEntity.Clear();
    // The link is dropped, not freed: the record does not own what it points to.
    record->objectLink = nullptr;
    record->object = kNoObject;
    record->targetKind = 1;
    record->range = -1.0f;
    record->rangeValue2 = 0.0f;
    record->reached = 0;
    record->arrived = 0;
    record->goalValid = 0;
    record->goalResetCountdown = 0;
    record->otherByte = 0;
    record->otherValue = 0;
    record->otherWords[0] = 0;
    record->otherWords[1] = 0;
}

// An id of 0 skips the lookup. The goal is marked valid even when no entity answers, and
// GetPlacement then falls back to the stored goal transform.
void FamilyAMotionRecord::SetTargetById(FamilyAMotionRecord* record, uint64_t entityId, int32_t kind,
                                        float range, float rangeValue2) {
    WorldEntity* entity = entityId != 0 ? World::FindEntityById(entityId) : nullptr;
    record->targetEntity = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    record->targetKind = kind;
    record->range = range;
    record->rangeValue2 = rangeValue2;
    record->goalValid = 1;
}

// The handle is resolved anew on each call, so the result can switch from the entity to the goal
// between calls. The pointer leads into the live entity or into this record; fetch it again rather
// than keep it.
const Transform* FamilyAMotionRecord::GetPlacement(const FamilyAMotionRecord* record) {
    const WorldEntity* target = record->targetEntity.Resolve();
    return target != nullptr ? &target->transform : &record->goal;
}

WorldEntity* FamilyAMotionRecord::TouchTargetEntity(const FamilyAMotionRecord* record) {
    return record->targetEntity.ResolveAndTouch();
}

namespace {

// The debug picture's lengths and offsets.
constexpr float kDebugTextRise = 2.2f;
constexpr float kDebugAxesRise[2] = {1.0f, 1.6f};
constexpr float kDebugArrowLength = 1.5f;
constexpr float kDebugHeadingLength = 1.2f;
constexpr uint32_t kDebugTextColour = 0xffffffff;
constexpr uint32_t kDebugVelocityColour = 0xffff0000;
constexpr uint32_t kDebugTargetColour = 0xffffff00;
constexpr uint32_t kDebugCurrentColour = 0xff007fff;
constexpr uint32_t kDebugDirectionColour = 0xffff00ff;

bool ShowsMotion(const WorldEntity* entity) {
    if (GetFamilyARegistry()->drawMotion == 0 && FamilyAMotionDebugByte == 0) return false;
    if (entity == nullptr || entity->GetHandle().Resolve() == nullptr) return false;
    return DebugContext::IsSelected(GetDebugContext(), entity->scriptId);
}

void DrawAxesAt(const WorldEntity* entity, float rise) {
    const Vec4 at = entity->transform.position + Vec4{0.0f, rise, 0.0f, 0.0f};
    const Quat& q = entity->transform.rotation;
    DebugDraw::Line(at, at + FamilyAMath::Rotate(q, {1.0f, 0.0f, 0.0f, 0.0f}), 0xffff0000);
    DebugDraw::Line(at, at + FamilyAMath::Rotate(q, {0.0f, 1.0f, 0.0f, 0.0f}), 0xff00ff00);
    DebugDraw::Line(at, at + FamilyAMath::Rotate(q, {0.0f, 0.0f, 1.0f, 0.0f}), 0xff0000ff);
}

void DrawMotion(const FamilyAMotionRecord* record, const WorldEntity* entity) {
    const Vec4 at = entity->transform.position;
    char text[96];
    std::snprintf(text, sizeof(text), "target %.3f current %.3f", static_cast<double>(record->targetHeading),
                  static_cast<double>(record->currentHeading));
    DebugDrawStyle params;
    DebugDraw::InitParams(&params);
    DebugDraw::Text(at + Vec4{0.0f, kDebugTextRise, 0.0f, 0.0f}, text, kDebugTextColour);
    for (float rise : kDebugAxesRise) DrawAxesAt(entity, rise);
    Vec4 velocity;
    entity->GetMotion(&velocity);
    const float length = Length3(velocity);
    // A nearly still entity gets a zero vector instead of a division by a tiny length, and its
    // velocity lines shrink to a point.
    const Vec4 unit = length * length > kFamilyAMinLengthSquared ? velocity * (1.0f / length) : Vec4{};
    DebugDraw::Line(at, at + unit * kDebugArrowLength, kDebugVelocityColour);
    Vec4 direction;
    DebugDraw::Line(at,
                    at + *FamilyADirectionOfHeading(&record->targetHeading, &direction) * kDebugHeadingLength,
                    kDebugTargetColour);
    DebugDraw::Line(
        at, at + *FamilyADirectionOfHeading(&record->currentHeading, &direction) * kDebugHeadingLength,
        kDebugCurrentColour);
    DebugDraw::Line(at, at + unit, kDebugDirectionColour);
}

}  // namespace

uint8_t FamilyAMotionDebugByte = 0;

// Without an entity or definition the turn limit is 0 and the spring rate -1, so the speed jumps
// straight to its target. The limit is a plain product: a 0.5, base rate 4 and b 1 give 2.
void FamilyAMotionRecord::Integrate(FamilyAMotionRecord* record, const FamilyAEntity* entity, float dt,
                                    float a, float b) {
    const FamilyADefinition* definition = entity != nullptr ? entity->Definition() : nullptr;
    const float omega = definition != nullptr ? definition->speedSpringRate : -1.0f;
    const float baseTurnRate = definition != nullptr ? definition->baseTurnRate : 0.0f;
    const float limit = a * baseTurnRate * b;
    record->currentHeading =
        TurnTowards(&record->turnState, record->currentHeading, record->targetHeading, dt, limit);
    if (omega < 0.0f) {
        record->currentSpeed = record->targetSpeed;
    } else {
        // The exact step of a critically damped spring of angular frequency omega.
        const float d = record->currentSpeed - record->targetSpeed;
        // Both old values are read before either field is written, since each result needs both.
        // From speed 0 and rate 0 toward 4, with omega 2 and dt 0.5: d is -4, e about 0.368, f is
        // -4, so the rate becomes about 2.94 and the speed about 1.06. Being exact, the step stays
        // stable for a long dt.
        const float v = record->speedRate;
        const float e = std::exp(-omega * dt);
        const float f = (omega * d + v) * dt;
        record->speedRate = (v - omega * f) * e;
        record->currentSpeed = record->targetSpeed + (d + f) * e;
    }
    // A speed already falling fast can swing past a target of 0: from speed 1 and rate -5, with
    // omega 2 and dt 0.5, the spring gives about -0.18, which becomes 0 here.
    record->currentSpeed = std::max(0.0f, record->currentSpeed);
    if (ShowsMotion(entity)) DrawMotion(record, entity);
}

namespace {

// A new goal this far (squared) from the old one makes the entity forget the obstacle it met.
constexpr float kGoalChangeDistanceSquared = 1.0f;
// Speeds toward a route's intermediate points are scaled by this.
constexpr float kIntermediatePointFactor = 0.75f;

// With three points, indices 0 and 1 are intermediate and 2 is the last. An empty route has none.
bool HasIntermediatePoint(const FamilyARouteRequest* route, int32_t index) {
    return route->pointCount > 0 && index < route->pointCount - 1;
}

}  // namespace

// The distance must be tested before the goal is overwritten. Only position counts, and each call
// compares with the previous goal, so repeated moves of 0.5 never add up to a change. A target
// entity is left in place and still wins in GetPlacement while it resolves.
void FamilyAMotionRecord::SetGoal(FamilyAMotionRecord* record, FamilyAEntity* entity, int32_t mode,
                                  const Transform& transform) {
    if (entity != nullptr &&
        DistanceSquared3(transform.position, record->goal.position) > kGoalChangeDistanceSquared)
        entity->ForgetObstacle();
    record->goalMode = mode;
    record->goal = transform;
    record->goalValid = 1;
}

void FamilyAMotionRecord::SetGoalWithRange(FamilyAMotionRecord* record, FamilyAEntity* entity, int32_t mode,
                                           const Transform& transform, int32_t kind, float range,
                                           float rangeValue2) {
    SetGoal(record, entity, mode, transform);
    record->targetKind = kind;
    record->range = range;
    record->rangeValue2 = rangeValue2;
}

// The id is resolved once, here; the stored link does not follow later changes to the object.
// SetObjectLink replaces the link alone and leaves the id as it was.
void FamilyAMotionRecord::SetObject(FamilyAMotionRecord* record, const int32_t* objectId) {
    record->object = *objectId;
    record->objectLink = ObjectId::Resolve(static_cast<uint32_t>(*objectId));
}

void FamilyAMotionRecord::SetObjectLink(FamilyAMotionRecord* record, void* link) {
    record->objectLink = link;
}

void FamilyAMotionRecord::SetRoute(FamilyAMotionRecord* record, const FamilyARouteRequest& route,
                                   int32_t kind) {
    record->route = route;
    record->routeIndex = 0;
    record->targetKind = kind;
}

// Only the count and index are cleared and the old points stay in memory, so check pointCount
// before reading any.
void FamilyAMotionRecord::ClearRoute(FamilyAMotionRecord* record) {
    record->targetKind = 1;
    record->route.pointCount = 0;
    record->routeIndex = 0;
}

// For a three-point route and x of 4, the result is 3 at indices 0 and 1, and 4 at index 2.
float FamilyARouteSpeedFactor(const FamilyARouteRequest* route, int32_t index, float x) {
    return HasIntermediatePoint(route, index) ? x * kIntermediatePointFactor : x;
}

int32_t FamilyARouteMode(const FamilyARouteRequest* route, int32_t index, int32_t value) {
    return HasIntermediatePoint(route, index) ? 2 : value;
}
