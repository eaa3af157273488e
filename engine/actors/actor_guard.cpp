/*
 * Files a guard's flags and half angle per actor and tests whether a point falls inside the
 * guarded arc. An actor without an entry reads as flags 0 and covers nothing.
 */
#include "engine/actors/actor_guard.h"

#include <cmath>

#include "engine/actors/actor_value_table.h"

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

struct Guard {
    uint8_t flags;
    float halfAngleDegrees;
};

ActorValueTable<Guard, Actor::kMaxGuards> g_guards;

}  // namespace

namespace Actor {

uint8_t GetGuardFlags(const WorldEntity* actor) {
    Guard guard{};
    return g_guards.Find(actor, &guard) ? guard.flags : 0;
}

bool GuardTest(const WorldEntity* actor, const Vec4& point) {
    Guard guard{};
    if (!g_guards.Find(actor, &guard)) return false;
    const Vec4 toPoint = point - actor->transform.position;
    const float length = Length3(toPoint);
    // Must come before the division by length; a point at the actor has no direction to test.
    if (length <= 0.0f) return true;
    const Vec4 forward = Transform::Rotate(&actor->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    // The cosine falls as the angle grows: a half angle of 60 degrees gives 0.5, so a point 45
    // degrees off (0.707) is covered and one 75 degrees off (0.259) is not.
    return Dot3(toPoint * (1.0f / length), forward) >= std::cos(guard.halfAngleDegrees * kDegreesToRadians);
}

bool SetGuard(const WorldEntity* actor, uint8_t flags, float halfAngleDegrees) {
    return flags == 0 ? g_guards.Drop(actor) : g_guards.Set(actor, Guard{flags, halfAngleDegrees});
}

void ResetGuards() {
    g_guards.Clear();
}

}  // namespace Actor
