#pragma once

// The three steering modes of family A: seek the placement goal, follow the targeted entity,
// and move freely along a given direction while watching the surroundings. Each blends the
// behaviours' outputs and hands one direction and one speed to the motion controller.

#include <cfloat>

#include "families/steering/steering_context.h"

class FamilyAEntity;

namespace FamilyASteering {

constexpr uint64_t kSensedMessage = 0x3c1b84e74a38dcd4;
constexpr uint64_t kSensedLostMessage = 0x135c0917aca4d8b9;
// The region's table of the objects that stand at its points.
constexpr uint64_t kPointObjectKey = 0x51d063bc33ee6172;
// The speed a mode hands on at most.
constexpr float kMaxSpeed = 8.0f;
// Vertical goal offsets strictly between these are ignored (the goal counts as level).
constexpr float kVerticalLowerBound = -1.0f;
constexpr float kVerticalUpperBound = 2.0f;
// A wanted speed at or below this does not start the sensing query by itself.
constexpr float kSensingSpeed = 0.01f;

void SeekStep(FamilyAEntity* entity, SteeringContext* context);
void FollowStep(FamilyAEntity* entity, SteeringContext* context);
void FreeStep(FamilyAEntity* entity, SteeringContext* context);
// The entity's wanted speed: 0 while its controller holds still.
float WantedSpeed(const FamilyAEntity* entity);

// The steering unit's part of the family's set-up: it keeps nothing that needs setting up.
inline void StartUp() {}

}  // namespace FamilyASteering
