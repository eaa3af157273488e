/*
 * Keeps a fixed table of launch definitions and spawns the flying objects that launches make. A
 * launch takes two calls: Launch spawns an entity of the launch's projectile type at its origin,
 * handing it the launch record, and SetVelocity later reads the copy kept in that object to start
 * the projectile flight. Definitions are filed and looked up by id under one lock, while the
 * launch count is an atomic beside it.
 */
#include "engine/interaction/item_launch.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/motion/projectile.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"

// Runs Descriptor() during static initialization, so the class is described without waiting for a
// first cast.
static const ClassDescriptor* const kLaunchedItemDescriptor = LaunchedItem::Descriptor();

namespace {

constexpr int32_t kDefinitionCapacity = 64;
constexpr float kDefaultFlightSeconds = 1.0f;
// At or below this speed the flight time is not computed, which keeps the division from a zero or
// tiny divisor.
constexpr float kLeastHorizontalSpeed = 1.0e-4f;

std::mutex g_lock;
ItemLaunchDefinition g_definitions[kDefinitionCapacity];
int32_t g_definitionCount = 0;
std::atomic<int64_t> g_launched{0};

// How long the object flies before it covers its aim's horizontal distance.
float FlightSeconds(const Vec4& origin, const Vec4& aim, const Vec4& velocity) {
    // Height is ignored. With a velocity of (3, 5, 4) the horizontal speed is 5; an aim 6 away in
    // x and 8 in z lies 10 across, so the flight lasts 2 seconds.
    const float across = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    if (across <= kLeastHorizontalSpeed) return kDefaultFlightSeconds;
    const float dx = aim.x - origin.x;
    const float dz = aim.z - origin.z;
    return std::sqrt(dx * dx + dz * dz) / across;
}

}  // namespace

LaunchedItem::LaunchedItem() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* LaunchedItem::Descriptor() {
    return FiledDescriptor<LaunchedItem, WorldEntity>(
        {kTypeHash, kWorldEntityTypeHash, &LaunchedItem::Create, sizeof(LaunchedItem)});
}

LaunchedItem* LaunchedItem::Cast(WorldEntity* entity) {
    return CastByClass<LaunchedItem>(entity, Descriptor());
}

void* LaunchedItem::Create(void* /*context*/, void* memory) {
    return FactoryCreate<LaunchedItem>(memory);
}

void LaunchedItem::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    WorldEntity::SpawnInit(out, params);
    // A base result code of 1 or more, or a spawn without a creation record, leaves launch at its
    // defaults.
    if (out->code >= 1 || params == nullptr || params->creationRecord == nullptr) return;
    // The record is an untyped pointer, so whoever spawns this class must pass an ItemLaunch
    // there, as Launch does. Copying it lets SetVelocity use it after the caller's launch is gone.
    launch = *static_cast<const ItemLaunch*>(params->creationRecord);
}

namespace ItemLaunches {

bool FileDefinition(const ItemLaunchDefinition& definition) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_definitionCount; ++i) {
        if (g_definitions[i].id != definition.id) continue;
        // Replacing in place leaves the count alone, so a known id can be filed again even when
        // the table is full.
        g_definitions[i] = definition;
        return true;
    }
    if (g_definitionCount >= kDefinitionCapacity) return false;
    g_definitions[g_definitionCount++] = definition;
    return true;
}

const ItemLaunchDefinition* FindDefinition(uint64_t id) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_definitionCount; ++i)
        if (g_definitions[i].id == id) return &g_definitions[i];
    return nullptr;
}

WorldEntity* Launch(const ItemLaunch& launch) {
    Transform at;
    Transform::InitIdentity(&at);
    at.position = launch.origin;
    SpawnParams params;
    SpawnParams::ConstructAt(&params, launch.projectileType, nullptr, at);
    params.creationRecord = &launch;
    SpawnParams::Init(&params, 0);
    WorldEntity* object = SpawnEntity(&params);
    // Failed spawns are not counted. Relaxed order is enough because no other data is published
    // through the count.
    if (object != nullptr) g_launched.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void SetVelocity(WorldEntity* object, const Vec4& velocity) {
    LaunchedItem* launched = LaunchedItem::Cast(object);
    if (launched == nullptr) return;
    launched->velocity = velocity;
    ProjectileLaunch flight{};
    flight.object = launched->GetHandle();
    flight.thrower = launched->launch.thrower;
    flight.origin = launched->launch.origin;
    flight.target = launched->launch.aim;
    flight.bindTarget = launched->launch.point.entity;
    flight.bindPoint = launched->launch.point.pointName;
    Projectile::LaunchWithVelocity(flight, velocity,
                                   FlightSeconds(launched->launch.origin, launched->launch.aim, velocity));
}

int64_t LaunchCount() {
    return g_launched.load(std::memory_order_relaxed);
}

void Reset() {
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        // Entries stay in the array but lie past the count, so searches no longer reach them and
        // later filings overwrite them.
        g_definitionCount = 0;
    }
    g_launched.store(0, std::memory_order_relaxed);
}

}  // namespace ItemLaunches
