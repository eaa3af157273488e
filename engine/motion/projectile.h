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

// A thrower's launch of a fresh object of a type: who throws, the transform it leaves from,
// its velocity, the effect key its settings are made by, the thrown kind, the bind record, the
// thrower's data and flag, and the two switches the thrower passes on.
struct ProjectileSpawn {
    uint64_t type = 0;
    EntityHandle thrower;
    Transform origin{};
    Vec4 velocity{};
    uint64_t effectKey = 0;
    uint64_t kind = 0;
    EntityHandle bindTarget;
    uint64_t bindPoint = 0;
    uint64_t data = 0;
    uint8_t flag = 0;
    bool switches[2] = {false, false};
};

struct ProjectileFlight {
    ProjectileLaunch launch;
    Vec4 velocity;
    float elapsed;
    float duration;
    ProjectileSpawn spawn;  // what a spawned launch was made with; empty for a launch of an object
};

namespace Projectile {
constexpr int32_t kCapacity = 64;
// Starts the flight (false when every flight slot is taken) and places the object at the origin.
bool Launch(const ProjectileLaunch& launch);
// Starts the flight with the velocity given (the launch's target and speed are not used) for
// `seconds`; false when every flight slot is taken.
bool LaunchWithVelocity(const ProjectileLaunch& launch, const Vec4& velocity, float seconds);
// Spawns an object of the spawn's type at its origin (its settings made by the effect key,
// the thrower its owner) and sets it flying with the spawn's velocity until it falls back to
// the height it left from; null when the type cannot be spawned or every flight slot is taken.
WorldEntity* LaunchOfType(const ProjectileSpawn& spawn);
// The object's flight goes on from where the object is now with the velocity, for the time it
// had left; false when the object is not in flight.
bool SetVelocity(const EntityHandle& object, const Vec4& velocity);
// Moves every object in flight by `seconds` along its arc; a flight that reached its end is over.
void StepAll(float seconds);
int32_t GetFlightCount();
// The flight of the object, or null when it is not in flight.
const ProjectileFlight* FindFlight(const EntityHandle& object);
// A flight in the air that the thrower launched (the last listed when it has several), or null.
const ProjectileFlight* FindFlightOf(const EntityHandle& thrower);
int64_t GetLaunchCount();
void ResetForTests();
}  // namespace Projectile
