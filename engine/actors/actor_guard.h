#pragma once

// An actor's guard: flags (bit 0, the shield) and the arc in front of it that the guard covers.

#include "engine/world/entity.h"

namespace Actor {

constexpr uint8_t kShieldBit = 0x01;
constexpr int32_t kMaxGuards = 64;

// 0 for null and for an actor that keeps no guard.
uint8_t GetGuardFlags(const WorldEntity* actor);
// True when the point lies within the guard's half angle of the actor's forward axis (the point
// at the actor itself is covered); false for an actor that keeps no guard.
bool GuardTest(const WorldEntity* actor, const Vec4& point);
// Flags 0 forget the actor's guard; false when the table is full.
bool SetGuard(const WorldEntity* actor, uint8_t flags, float halfAngleDegrees);
void ResetGuards();

}  // namespace Actor
