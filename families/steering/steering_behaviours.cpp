/*
 * Computes the separate steering forces and speed changes, and fills the table through which the
 * modes reach them. The Steer functions do the arithmetic on a context and plain numbers; the
 * small wrappers below them fetch weights and radii from the arguments or the tuning and fit them
 * to the table's signatures. A mode initialises an output, calls an entry, then reads force,
 * speedChange, turnRate and strength from it. The table is one mutable object shared by all
 * entities, so a replaced entry stays in effect until Reset.
 */
#include "families/steering/steering_behaviours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"
#include "engine/world/entity_targets.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_registry.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/family_a_motion_record.h"
#include "families/steering/family_a_awareness.h"
#include "families/steering/steering_constants.h"

using namespace FamilyASteering;

namespace {

// The separation's cone: a neighbour within this angle of the heading counts as ahead or
// behind.
const float kSeparationConeCos = std::cos(Radians(45.0f));
// The speed step the follow behaviour adds to close the route distance.
constexpr float kFollowSpeedStep = 1.0f;
constexpr float kGoalPointRise = 0.5f;
constexpr float kDetailTextRise = 0.8f;
constexpr float kCorridorTargetSize = 0.2f;
constexpr float kFollowPointRise = 2.0f;

// The bytes run alpha, blue, green, red from the highest down, which is why red is 0xff0000ff and
// cyan 0xffffff00. The translucent colours use alpha 0x54, about a third.
constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kYellow = 0xff00ffff;
constexpr uint32_t kCyan = 0xffffff00;
constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kGrey = 0xff7f7f7f;
constexpr uint32_t kMagenta = 0xffff00ff;
constexpr uint32_t kGreen = 0xff00ff00;
constexpr uint32_t kRed = 0xff0000ff;
constexpr uint32_t kOrange = 0xff007fff;
constexpr uint32_t kTranslucentRed = 0x540000ff;
constexpr uint32_t kTranslucentGreen = 0x5400ff00;
constexpr uint32_t kTranslucentYellow = 0x5400ffff;

const FamilyASteeringSwitches& Switches() {
    return GetFamilyARegistry()->steering;
}

bool Draws(const SteeringContext* context, uint8_t drawSwitch) {
    return context->debugSelected != 0 && drawSwitch != 0;
}

Vec4 Raised(const Vec4& at) {
    return at + Vec4{0.0f, kDebugRise, 0.0f, 0.0f};
}

void DrawAlong(const Vec4& from, const Vec4& direction, uint32_t colour) {
    DebugDraw::Line(from, from + direction * kDebugLength, colour);
}

void DrawArrow(const Vec4& from, const Vec4& vector, uint32_t colour) {
    DebugDraw::Line(from, from + vector * kDebugLength, colour);
}

void DrawSeek(const SteeringContext* context, const FamilyAMotionRecord* record, const Vec4& goal,
              const Vec4& toward, const Vec4& force) {
    const uint8_t drawSeek = Switches().drawSeek;
    // The goal marker needs only the seek switch and the detail flag; the heading, goal direction
    // and force lines further down also need the entity to be selected.
    if (drawSeek != 0 && context->debugSeekDetail != 0) {
        const Vec4 point = goal + Vec4{0.0f, kGoalPointRise, 0.0f, 0.0f};
        DebugDraw::Sphere(point, 0.0f, kYellow);
        if (record != nullptr && record->objectLink != nullptr) {
            char text[32];
            std::snprintf(text, sizeof(text), "object %u",
                          static_cast<const EngineObject*>(record->objectLink)->id);
            DebugDraw::Text(point + Vec4{0.0f, kDetailTextRise, 0.0f, 0.0f}, text, kYellow);
        }
    }
    if (!Draws(context, drawSeek)) return;
    const Vec4 from = Raised(context->position);
    DrawAlong(from, context->heading, kWhite);
    DrawAlong(from, toward, kYellow);
    DrawArrow(from, force, kYellow);
}

void DrawCorridor(const SteeringContext* context, const Vec4& linePoint, const Vec4& direction, float inner,
                  float outer, const Vec4& force) {
    // The level perpendicular of the line: a direction of (0, 0, 1) gives (1, 0, 0). The loops use
    // both signs of each radius to draw both edges.
    const Vec4 side{direction.z, 0.0f, -direction.x, 0.0f};
    const Vec4 along = direction * kSharedThreshold;
    const Vec4 rise{0.0f, kDebugRise, 0.0f, 0.0f};
    for (float width : {inner, -inner}) {
        const Vec4 centre = linePoint + side * width + rise;
        DebugDraw::Line(centre - along, centre + along, kBlack);
    }
    for (float width : {outer, -outer}) {
        const Vec4 centre = linePoint + side * width + rise;
        DebugDraw::Line(centre - along, centre + along, kGrey);
    }
    DrawArrow(Raised(context->position), Divided(force, context->reachScale), kMagenta);
    DebugDraw::Sphere(context->corridorTarget, kCorridorTargetSize, kTranslucentRed);
}

uint32_t SideColour(float c) {
    if (c > kSeparationConeCos) return kTranslucentRed;     // behind
    if (-c > kSeparationConeCos) return kTranslucentGreen;  // ahead
    return kTranslucentYellow;
}

}  // namespace

void SteerSeek(SteeringOutput* out, const SteeringContext* context, const FamilyAMotionRecord* record,
               const Vec4& goal, float angle, float weight) {
    const Vec4 toward = Normalised(Horizontal(goal - context->position));
    // Only a heading outside the cone of the half-angle around the goal direction is pushed.
    const float e = std::max(std::cos(Radians(angle)) - Dot3(context->heading, toward), 0.0f);
    // The excess e only decides whether there is a push, not how strong it is. With an angle of 60
    // the limit is 0.5: a heading 90 degrees off has dot 0 and is pushed, one 45 degrees off has
    // dot 0.71 and is left alone. The strength comes from the weight and the difference between
    // the two directions.
    out->force = Scaled(toward - context->heading, context->reachScale) * (Sign01(e) * weight);
    // Seek claims no priority over the other behaviours, but asks for faster turning than the
    // neutral 1. SeekStep takes the larger of this and the avoidance turn rate.
    out->strength = Vec4{};
    out->turnRate = Lanes(1.5f);
    DrawSeek(context, record, goal, toward, out->force);
}

void SteerAlign(SteeringOutput* out, const SteeringContext* context, float angle, float weight) {
    const Vec4& wanted = context->desiredDirection;
    // The dot product is compared with a cosine, so the heading and the desired direction both
    // have to be of unit length. The turn rate is not written here and keeps its initial value.
    const float e = std::max(std::cos(Radians(angle)) - Dot3(context->heading, wanted), 0.0f);
    out->force = Scaled(wanted - context->heading, context->reachScale) * (Sign01(e) * weight);
    out->strength = Vec4{};
    if (!Draws(context, Switches().drawAlign)) return;
    const Vec4 from = Raised(context->position);
    DrawAlong(from, context->heading, kWhite);
    DrawAlong(from, wanted, kCyan);
    DrawArrow(from, out->force, kCyan);
}

void SteerCorridor(SteeringOutput* out, const SteeringContext* context, const Vec4& linePoint,
                   const Vec4& lineDirection, float inner, float outer, float weight) {
    Vec4 lateral = Horizontal(linePoint - context->position);
    // Takes out the part along the line and leaves the sideways offset, which needs a unit line
    // direction. For a line through the origin along z and an entity at (3, 0, 5), (-3, 0, -5)
    // becomes (-3, 0, 0), a distance of 3.
    lateral = lateral - lineDirection * Dot3(lateral, lineDirection);
    const float distance = Length3(lateral);
    // Zero up to the inner radius, then rising toward the outer one. With inner 1, outer 5 and
    // distance 3 the remap gives 2 / 4 = 0.5, times the weight.
    const float s = Remap(std::max(distance - inner, 0.0f), 0.0f, outer - inner) * weight;
    // The pull goes to the corridor target, not to the nearest point of the line, and grows with
    // the distance to that target. The same factor is reported as strength, by which FollowStep
    // fades align and separation.
    out->force = Horizontal(context->corridorTarget - context->position) * s;
    out->strength = Lanes(s);
    if (Draws(context, Switches().drawCorridor))
        DrawCorridor(context, linePoint, lineDirection, inner, outer, out->force);
}

void SteerSeparation(SteeringOutput* out, const SteeringContext* context, float outer, float inner,
                     bool outerBandOff, float weight) {
    const bool draws = Draws(context, Switches().drawSeparation);
    const Vec4 from = Raised(context->position);
    float ahead = 0.0f;
    float behind = 0.0f;
    float innerStrength = 0.0f;
    const FamilyAGatherEntry* neighbours = FamilyAGatherList::SecondGroup(&context->neighbours);
    for (int32_t i = 0; i < context->neighbours.countB; ++i) {
        const Vec4 away = Horizontal(context->position - neighbours[i].position);
        const float w = Length3(away);
        // A neighbour exactly at the outer radius passes this test, but the band strength there is
        // 0.
        if (w > outer) continue;
        const Vec4 u = Normalised(away);
        // c > 0: the neighbour is behind the entity.
        const float c = Dot3(u, context->heading);
        // Neighbours straight ahead or behind push with kSideConstant, those directly beside with
        // 1, and those between with a value in between.
        const float side = kSideConstant + (1.0f - kSideConstant) * Remap(std::fabs(c), 1.0f, 0.0f);
        // Zero until the neighbour is within 45 degrees of straight behind. The largest value is
        // (1 - 0.707) / 0.707, about 0.41, not 1.
        const float behindAmount = std::max(c - kSeparationConeCos, 0.0f) / kSeparationConeCos;
        const float aheadAmount = std::max(-c - kSeparationConeCos, 0.0f) / kSeparationConeCos;
        const float contact = Remap(w, inner, 0.0f) * weight;
        const float band = outerBandOff ? 0.0f : Remap(w, outer, inner) * weight * kSharedScale;
        // Inside the inner radius the contact strength counts alone; the weaker outer band applies
        // from there outward. With inner 1 and outer 3, a neighbour at 0.25 gives 0.75 times the
        // weight, one at 2 gives 0.5 times the weight times kSharedScale.
        const float n = contact > 0.0f ? contact : band;
        // Removing the part of u along the heading leaves a purely sideways push. The lengthwise
        // part goes into the speed change instead.
        const Vec4 push = Scaled(Normalised(u - context->heading * c) * (side * n), context->reachScale);
        // Forces add up over the neighbours and nothing clears the sum here, so the caller must
        // pass an initialised output.
        out->force = out->force + push;
        // The strengths take the maximum instead of a sum, so a crowd counts no more than its
        // strongest neighbour.
        innerStrength = std::max(innerStrength, contact);
        ahead = std::max(ahead, aheadAmount * n);
        behind = std::max(behind, behindAmount * n);
        if (!draws) continue;
        const Vec4 at = Raised(neighbours[i].position);
        DebugDraw::Line(from, at, SideColour(c));
        DrawArrow(at, push, kYellow);
    }
    out->speedChange = Lanes(ahead > behind ? ahead : -behind);
    // Only contact inside the inner radius is reported as strength; neighbours in the outer band
    // still push but leave this at 0.
    out->strength = Lanes(innerStrength);
    out->innerStrength = Lanes(innerStrength);
    if (!draws) return;
    DrawAlong(from, context->heading, kWhite);
    DrawArrow(from, Divided(out->force, context->reachScale), kGreen);
}

void SteerFollowSpeed(SteeringOutput* out, const SteeringContext* context, const WorldEntity* followed,
                      float routeDistance, float nearDistance, float farDistance, float low, float high,
                      float weight) {
    Vec4 velocity{};
    if (followed != nullptr) followed->GetMotion(&velocity);
    velocity = Horizontal(velocity);
    const FamilyAMotionController* controller =
        context->owner != nullptr ? context->owner->motionController : nullptr;
    // The followed entity's speed goes through the owner's controller so that it can be compared
    // with context->speed. Without an owner or controller it counts as 0.
    const float rate =
        controller != nullptr ? FamilyAMotionController::RateForSpeed(controller, Length3(velocity)) : 0.0f;
    const float g = rate - context->speed;
    // Weighs the difference in pace: with low 0.5, high 2.5 and a difference of 1.5 the remap
    // gives 0.5.
    const float m = Remap(std::fabs(g), low, high) * weight;
    // How far the followed entity is ahead along the route.
    const float t = routeDistance - context->routeProgress;
    // Weighs the gap along the route, in either direction. With near 2 and far 6, a gap of 4 gives
    // 0.5, and a gap within 2 gives 0.
    const float w =
        Remap(std::max(std::fabs(t) - nearDistance, 0.0f), 0.0f, farDistance - nearDistance) * weight;
    const float v = w * (t < 0.0f ? -1.0f : 1.0f) * kFollowSpeedStep;
    // Blends from matching the pace (m * g) to closing the gap (v) as w grows. With m * g = 0.75,
    // v = 0.5 and w = 0.5 the result is -0.25 * 0.5 + 0.75 = 0.625. Within the near distance w is
    // 0 and only the pace is matched.
    out->speedChange = Lanes((v - m * g) * w + m * g);
    out->innerStrength = Lanes(w);
    if (Switches().drawFollow == 0 || followed == nullptr) return;
    const Vec4 point = followed->transform.position + Vec4{0.0f, kFollowPointRise, 0.0f, 0.0f};
    DebugDraw::Sphere(point, 0.0f, kBlack);
    DebugDraw::Ring(point, nearDistance, kBlack);
    DebugDraw::Ring(point, farDistance, kGrey);
    DrawArrow(point, velocity, kOrange);
    if (context->debugSelected == 0) return;
    DebugDraw::Line(Raised(context->position), followed->transform.position, kOrange);
    char text[160];
    // In order: own speed, followed rate, their difference, route gap, pace change, its weight,
    // gap-closing change, its weight.
    std::snprintf(text, sizeof(text), "%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f",
                  static_cast<double>(context->speed), static_cast<double>(rate), static_cast<double>(g),
                  static_cast<double>(t), static_cast<double>(m * g), static_cast<double>(m),
                  static_cast<double>(v), static_cast<double>(w));
    DebugDraw::Text(Raised(context->position), text, kRed);
}

namespace {

void NoAvoidance(FamilyAEntity*, SteeringContext*, bool, SteeringOutput* out) {
    SteeringOutput::Init(out);
}
void Separation(FamilyAEntity*, SteeringContext* context, float weight, float outer, float inner,
                SteeringOutput* out) {
    // The table takes the weight first, SteerSeparation takes it last; all of them are floats, so
    // a mix-up would still compile.
    SteerSeparation(out, context, outer, inner, false, weight);
}
void Seek(FamilyAEntity* entity, SteeringContext* context, const Vec4& target, float angle, float weight,
          SteeringOutput* out) {
    // The record only supplies the object label for the debug drawing, so a null entity does not
    // change the force.
    SteerSeek(out, context, entity != nullptr ? &entity->motionRecord : nullptr, target, angle, weight);
}
void Align(FamilyAEntity*, SteeringContext* context, float angle, float weight, SteeringOutput* out) {
    SteerAlign(out, context, angle, weight);
}
void Corridor(FamilyAEntity*, SteeringContext* context, float inner, float outer, SteeringOutput* out) {
    // Without tuning the weight is 0, which makes both the force and the strength 0.
    const float weight = context->tuning != nullptr ? context->tuning->corridorWeight : 0.0f;
    SteerCorridor(out, context, context->corridorPoint, context->corridorDirection, inner, outer, weight);
}
void FollowSpeed(FamilyAEntity* entity, SteeringContext* context, float distance, SteeringOutput* out) {
    const FamilyADefinition* tuning = context->tuning;
    // Returns with the output untouched, so the caller sees the values it was initialised with.
    if (tuning == nullptr || entity == nullptr) return;
    SteerFollowSpeed(out, context, FamilyAMotionRecord::TouchTargetEntity(&entity->motionRecord), distance,
                     tuning->followNear, tuning->followFar, tuning->speedDiffLow, tuning->speedDiffHigh,
                     tuning->followWeight);
}
bool NoArrival(FamilyAEntity*, SteeringContext*, const Vec4&) {
    return false;
}
void NoPathStep(FamilyAEntity*, SteeringContext*) {}

// The entries are matched to the table's members by position. Align and Corridor have the same
// signature, so swapping them would compile without complaint and exchange the two behaviours.
constexpr FamilyASteeringBehaviours kBuilt = {&NoAvoidance, &Separation,        &Seek,      &Align,
                                              &Corridor,    &FollowSpeed,       &NoArrival, &SenseForSteering,
                                              &NoPathStep,  &ReactToLocalPlayer};

// The working copy that Get hands out for reading and replacing; kBuilt stays constant so that
// Reset has something to restore from.
FamilyASteeringBehaviours g_behaviours = kBuilt;

}  // namespace

SteeringOutput* SteeringOutput::Init(SteeringOutput* output) {
    output->force = Vec4{};
    output->speedChange = Vec4{};
    // The turn rate is a factor, so its neutral value is 1 while the other fields start at 0.
    output->turnRate = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    output->strength = Vec4{};
    output->innerStrength = Vec4{};
    return output;
}

FamilyASteeringBehaviours* FamilyASteeringBehaviours::Get() {
    return &g_behaviours;
}

void FamilyASteeringBehaviours::Reset() {
    // Overwrites the entries in place, so pointers obtained earlier from Get remain valid and see
    // the built behaviours again.
    g_behaviours = kBuilt;
}
