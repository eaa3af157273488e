#pragma once

// Thrown objects: the launch velocity that carries an object from an origin to a target at a
// given speed, and the flights under way, which move their objects along the arc each step.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

constexpr float kProjectileGravity = 9.81f;

struct TrajectorySolution {
    Vec4 velocity;
    float flightSeconds;
    bool reaches;  // false: the speed falls short, the velocity is the farthest throw toward it
};

namespace Trajectory {
// The lower of the two arcs at `speed` from origin to target; a speed of 0 or less takes
// the least speed that reaches.
TrajectorySolution Solve(const Vec4& origin, const Vec4& target, float speed);
}  // namespace Trajectory

struct ProjectileLaunch {
    EntityHandle object;
    EntityHandle thrower;
    Vec4 origin;
    Vec4 target;
    EntityHandle homing;  // empty: no homing reference
    uint8_t variant;
    float speed;
    float spread;
    float offset;
    // The bind record: the entity whose named point the object stays with once it arrives
    // (empty: none), and that point's name.
    EntityHandle bindTarget;
    uint64_t bindPoint;
};

struct ProjectileFlight {
    ProjectileLaunch launch;
    Vec4 velocity;
    float elapsed;
    float duration;
};

namespace Projectile {
constexpr int32_t kCapacity = 64;
// Starts the flight (false when every flight slot is taken) and places the object at the origin.
bool Launch(const ProjectileLaunch& launch);
// Starts the flight with the velocity given (the launch's target and speed are not used) for
// `seconds`; false when every flight slot is taken.
bool LaunchWithVelocity(const ProjectileLaunch& launch, const Vec4& velocity, float seconds);
// Moves every object in flight by `seconds` along its arc; a flight that reached its end is over.
void StepAll(float seconds);
int32_t GetFlightCount();
// The flight of the object, or null when it is not in flight.
const ProjectileFlight* FindFlight(const EntityHandle& object);
int64_t GetLaunchCount();
void ResetForTests();
}  // namespace Projectile
