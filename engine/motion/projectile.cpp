/*
 * Keeps the flights under way in a fixed array guarded by g_lock and moves their objects along
 * gravity arcs. A launch gets its velocity and duration from Trajectory::Solve, from the caller or
 * from the fall-back time, then goes through StartFlight, which takes a slot and publishes the
 * object. StepAll advances the flights, writes each object's position, refreshes its moving-object
 * entry and drops the flights that have ended. std::mutex is not recursive, so a helper called
 * with g_lock held must not take it again.
 */
#include "engine/motion/projectile.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/interaction/spawned_object.h"
#include "engine/motion/moving_objects.h"
#include "engine/world/world.h"

namespace {

std::mutex g_lock;
// Slots 0 to g_count - 1 are in use with no gaps; their order is not launch order once a flight
// has ended.
ProjectileFlight g_flights[Projectile::kCapacity];
int32_t g_count = 0;
// Counts accepted launches and does not go down when a flight ends.
int64_t g_launches = 0;

Vec4 PositionAt(const ProjectileFlight& flight, float t) {
    Vec4 at = flight.launch.origin + flight.velocity * t;
    at.y -= 0.5f * kProjectileGravity * t * t;
    // The sum also adds the w parts of origin and velocity; a position must have w = 1.
    at.w = 1.0f;
    return at;
}

Vec4 VelocityAt(const ProjectileFlight& flight, float t) {
    Vec4 v = flight.velocity;
    v.y -= kProjectileGravity * t;
    return v;
}

// A flying object is on the engine's moving-object list while its flight lasts.
void Publish(const ProjectileFlight& flight) {
    // A launch may carry no object; its flight is still timed but gets no list entry.
    if (flight.launch.object.slot == nullptr) return;
    MovingObjects::Set(flight.launch.object, PositionAt(flight, flight.elapsed),
                       VelocityAt(flight, flight.elapsed), SecondsToTime(flight.elapsed));
}

// The slot is taken under the lock, but the object is placed and published after the lock is
// released. A full array returns false before anything changes, so the object is neither moved nor
// listed.
bool StartFlight(const ProjectileFlight& flight) {
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        if (g_count >= Projectile::kCapacity) return false;
        g_flights[g_count++] = flight;
        ++g_launches;
    }
    if (WorldEntity* object = flight.launch.object.Resolve())
        object->transform.position = flight.launch.origin;
    Publish(flight);
    return true;
}

// A spawned launch has no target to reach: it flies until it is back at the height it left
// from, or for the default time when it leaves level or downward.
constexpr float kDefaultFallSeconds = 1.0f;

// Height gained and lost cancel when vy * t = g * t * t / 2, so t = 2 * vy / g: an upward speed of
// 9.81 gives 2 seconds, a level throw the default 1 second.
float FallBackSeconds(const Vec4& velocity) {
    return velocity.y > 0.0f ? 2.0f * velocity.y / kProjectileGravity : kDefaultFallSeconds;
}

}  // namespace

namespace Trajectory {

// Splits the throw into horizontal distance x and height y, solves for the launch angle, then
// turns the angle back into a velocity. With x = 10, y = 0 and speed 20, root is about 150376, the
// angle about 7.1 degrees and the flight about 0.5 seconds.
TrajectorySolution Solve(const Vec4& origin, const Vec4& target, float speed) {
    const Vec4 d = target - origin;
    const float x = std::sqrt(d.x * d.x + d.z * d.z);
    const float y = d.y;
    const float g = kProjectileGravity;
    // The least speed that reaches: v^2 = g (y + sqrt(x^2 + y^2)).
    const float least = std::sqrt(g * (y + std::sqrt(x * x + y * y)));
    const float v = speed > 0.0f ? speed : least;
    const float v2 = v * v;
    // The discriminant of the quadratic for the tangent of the angle; when negative, no angle at
    // this speed passes through the target.
    const float root = v2 * v2 - g * (g * x * x + 2.0f * y * v2);
    const bool reaches = root >= 0.0f;
    float angle = 0.0f;
    // Straight up or down has no horizontal direction, and the formula below would divide by x =
    // 0.
    if (x <= 0.0f) {
        angle = y >= 0.0f ? 1.5707963f : -1.5707963f;
    } else {
        // Subtracting the square root picks the lower arc; adding it would give the high one. Out
        // of reach, the angle falls back to 45 degrees.
        angle = reaches ? std::atan((v2 - std::sqrt(root)) / (g * x)) : 0.78539816f;
    }
    const Vec4 horizontal = x > 0.0f ? Vec4{d.x / x, 0.0f, d.z / x, 0.0f} : Vec4{};
    TrajectorySolution out{};
    out.velocity = horizontal * (v * std::cos(angle));
    out.velocity.y = v * std::sin(angle);
    const float across = v * std::cos(angle);
    // With no speed across, the time is that of a vertical throw returning to its start height, 2v
    // / g, and a speed of 0 gives 0 instead of dividing by it.
    out.flightSeconds = across > 0.0f ? x / across : (v > 0.0f ? 2.0f * v / g : 0.0f);
    out.reaches = reaches;
    return out;
}

}  // namespace Trajectory

namespace Projectile {

bool Launch(const ProjectileLaunch& launch) {
    const TrajectorySolution solution = Trajectory::Solve(launch.origin, launch.target, launch.speed);
    return StartFlight(
        ProjectileFlight{launch, solution.velocity, 0.0f, solution.flightSeconds, ProjectileSpawn{}});
}

bool LaunchWithVelocity(const ProjectileLaunch& launch, const Vec4& velocity, float seconds) {
    return StartFlight(ProjectileFlight{launch, velocity, 0.0f, seconds, ProjectileSpawn{}});
}

// Settings and owner go into the parameters before SpawnEntity, which is handed them. The whole
// spawn record is kept in the flight, since the launch has no room for fields such as kind, data
// and switches.
WorldEntity* LaunchOfType(const ProjectileSpawn& spawn) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, spawn.type, nullptr, spawn.origin);
    SpawnParams::Init(&params, 0);
    SpawnParameterSet::Set(&params.parameters, SpawnedObject::kSettingsTypeKey,
                           TypedValue::MakeKey(spawn.effectKey));
    SpawnParameterSet::Set(&params.parameters, SpawnedObject::kOwnerKey,
                           TypedValue::MakeHandle(spawn.thrower));
    WorldEntity* object = SpawnEntity(&params);
    if (object == nullptr) return nullptr;
    ProjectileLaunch launch{};
    launch.object = object->GetHandle();
    launch.thrower = spawn.thrower;
    launch.origin = spawn.origin.position;
    launch.bindTarget = spawn.bindTarget;
    launch.bindPoint = spawn.bindPoint;
    const ProjectileFlight flight{launch, spawn.velocity, 0.0f, FallBackSeconds(spawn.velocity), spawn};
    if (StartFlight(flight)) return object;
    // With no slot free, the new object is destroyed so that a failed launch leaves no entity
    // behind.
    Entity::Destroy(object);
    return nullptr;
}

bool SetVelocity(const EntityHandle& object, const Vec4& velocity) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i) {
        ProjectileFlight& flight = g_flights[i];
        if (!(flight.launch.object == object)) continue;
        // The origin must be moved first, while the old velocity and elapsed time still describe
        // the arc. A flight of 4 seconds at speed 1 along x, changed after 1 second, restarts at x
        // = 1 with 3 seconds left.
        flight.launch.origin = PositionAt(flight, flight.elapsed);
        flight.velocity = velocity;
        flight.duration -= flight.elapsed;
        flight.elapsed = 0.0f;
        return true;
    }
    return false;
}

void StepAll(float seconds) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count;) {
        ProjectileFlight& flight = g_flights[i];
        // Clamped so that a long step cannot overshoot: at 1.9 of 2 seconds, a step of 0.2 ends at
        // exactly 2.
        flight.elapsed = std::min(flight.elapsed + seconds, flight.duration);
        if (WorldEntity* object = flight.launch.object.Resolve())
            object->transform.position = PositionAt(flight, flight.elapsed);
        if (flight.elapsed >= flight.duration) {
            // Unlisted before the swap, because flight refers to slot i, which the last flight
            // then overwrites. i stays put so that the moved flight also gets its step in this
            // pass.
            MovingObjects::Remove(flight.launch.object);
            g_flights[i] = g_flights[--g_count];
            continue;
        }
        Publish(flight);
        ++i;
    }
}

int32_t GetFlightCount() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_count;
}

// The result points at the slot itself, not a copy, so it should not be kept across StepAll, which
// may move another flight into that slot.
const ProjectileFlight* FindFlight(const EntityHandle& object) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i)
        if (g_flights[i].launch.object == object) return &g_flights[i];
    return nullptr;
}

const ProjectileFlight* FindFlightOf(const EntityHandle& thrower) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const ProjectileFlight* latest = nullptr;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_flights[i].launch.thrower == thrower) latest = &g_flights[i];
    return latest;
}

int64_t GetLaunchCount() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_launches;
}

void ResetForTests() {
    const std::lock_guard<std::mutex> hold(g_lock);
    // Takes the objects off the moving-object list but does not destroy them.
    for (int32_t i = 0; i < g_count; ++i) MovingObjects::Remove(g_flights[i].launch.object);
    g_count = 0;
    g_launches = 0;
}

}  // namespace Projectile
