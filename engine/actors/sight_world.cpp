/*
 * Holds the state that sight tests read: entities' named points, the list of targets with a grid
 * over their places, zone spheres, the player's device and the difficulty state. Rebuild empties
 * the target list and adds the perceivable entities, and Add writes the handle and its grid entry
 * together, so that the two stay in step. The state is global and takes no lock, so callers must
 * not change it while others read it.
 */
#include "engine/actors/sight_world.h"

#include <algorithm>
#include <cmath>

#include "engine/spatial/point_grid.h"
#include "engine/world/world.h"

namespace {

struct DefaultPoint {
    uint64_t name;
    Vec4 offset;
};

constexpr uint32_t kDefaultPointCapacity = 8;

// Function-local, so the game's static initialisers may fill it in any order.
struct DefaultPointTable {
    DefaultPoint points[kDefaultPointCapacity];
    uint32_t count = 0;
};
DefaultPointTable& Defaults() {
    static DefaultPointTable table;
    return table;
}

EntityHandle g_targets[SightTargetList::kCapacity];
uint32_t g_targetCount = 0;
static_assert(PointGrid::kCapacity >= SightTargetList::kCapacity);
// The listed targets by place, entry for entry; sight's pair search reads it.
PointGrid g_targetGrid;
// Sight ranges are tens of metres: a query then visits a few cells a side.
constexpr float kTargetCellSize = 16.0f;

Vec4 g_zones[SightZoneQuery::kCapacity];
uint32_t g_zoneCount = 0;

ControlledDevice* g_playerDevice = nullptr;
const uint8_t* g_difficultyState = nullptr;

Vec4 PointOf(const WorldEntity* entity, const Vec4& offset) {
    return Transform::TransformPoint(&entity->transform, offset);
}

// How far the entity's named points (its own and the defaults) lie from its position.
float NamedPointReach(const WorldEntity* entity) {
    // Measured on the transformed points: ones 0.5 and 1.8 units from the position give 1.8, and
    // no points give 0. A default that the entity overrides by name still counts, so the reach may
    // come out larger than needed.
    float reach = 0.0f;
    const auto widen = [&](const Vec4& offset) {
        reach =
            std::max(reach, std::sqrt(DistanceSquared3(PointOf(entity, offset), entity->transform.position)));
    };
    for (int32_t i = 0; i < entity->sight.pointCount; ++i) widen(entity->sight.points[i].offset);
    const DefaultPointTable& defaults = Defaults();
    for (uint32_t i = 0; i < defaults.count; ++i) widen(defaults.points[i].offset);
    return reach;
}

// The target sight sees through the entity is placed at its position; a device's view point
// may lie anywhere, so a device meets every query.
void PlaceTarget(const EntityHandle& handle) {
    WorldEntity* entity = handle.Resolve();
    const WorldEntity* target = entity != nullptr ? Entity::GetVisibilityComponent(entity) : nullptr;
    if (target == nullptr || Entity::AsControlledDevice(target) != nullptr) {
        // An entry is added even for a handle that resolves to nothing; skipping it would shift
        // later grid entries against g_targets.
        PointGrid::AddEverywhere(&g_targetGrid);
        return;
    }
    // Place and reach are worked out once, at the time of the add. A target that moves is placed
    // anew by the next Rebuild.
    PointGrid::Add(&g_targetGrid, target->transform.position, NamedPointReach(target));
}

}  // namespace

int32_t AwarenessObject::GetLevel(const AwarenessObject* object, int32_t minimum) {
    // With nothing active the answer is 0 whatever the minimum: level 1 with minimum 2 gives 2
    // while active, else 0.
    if (object == nullptr || object->activeCount <= 0) return 0;
    return std::max(object->level, minimum);
}

namespace Entity {

WorldEntity* GetVisibilityComponent(WorldEntity* entity) {
    return entity;
}

ControlledDevice* AsControlledDevice(const WorldEntity* entity) {
    return entity != nullptr ? entity->sight.device : nullptr;
}

AwarenessObject* GetAwarenessObject(const WorldEntity* entity) {
    return entity != nullptr ? entity->sight.awareness : nullptr;
}

AimObject* GetAimObject(const WorldEntity* entity) {
    return entity != nullptr && entity->sight.actorObjects != nullptr ? entity->sight.actorObjects->aim
                                                                      : nullptr;
}

TargetingObject* GetTargetingObject(const WorldEntity* entity) {
    return entity != nullptr && entity->sight.actorObjects != nullptr ? entity->sight.actorObjects->targeting
                                                                      : nullptr;
}

ContactRecord* GetContactRecord(const WorldEntity* entity) {
    return entity != nullptr && entity->sight.actorObjects != nullptr ? entity->sight.actorObjects->contact
                                                                      : nullptr;
}

// Writes out in either case: without actor objects an empty handle replaces what it held.
EntityHandle* GetLinkedHandle(const WorldEntity* actor, EntityHandle* out) {
    *out = actor != nullptr && actor->sight.actorObjects != nullptr ? actor->sight.actorObjects->linked
                                                                    : EntityHandle{};
    return out;
}

bool TestLinkedRecord(const WorldEntity* actor, const void* record) {
    // A null record fails even when linkedRecord is null too, so two absent records do not count
    // as a match.
    return actor != nullptr && record != nullptr && actor->sight.actorObjects != nullptr &&
           actor->sight.actorObjects->linkedRecord == record;
}

WorldEntity* AsMountedVehicle(WorldEntity* entity) {
    const bool mounted = entity != nullptr && entity->sight.actorObjects != nullptr &&
                         entity->sight.actorObjects->mountedVehicle != 0;
    return mounted ? entity : nullptr;
}

bool IsConcealed(const WorldEntity* entity) {
    return entity != nullptr && entity->sight.concealed != 0;
}

bool TestState(const WorldEntity* entity, uint8_t bit) {
    // The argument works as a mask: 0x06 passes against 0x02, and 0 fails against everything.
    return entity != nullptr && (entity->sight.stateTests & bit) != 0;
}

bool GetNamedPoint(const WorldEntity* entity, uint64_t name, Vec4* out) {
    if (entity == nullptr) return false;
    // The entity's own points are searched first, so one hides a default of the same name. Either
    // offset goes through the entity's transform, and out is untouched when neither table has the
    // name.
    for (int32_t i = 0; i < entity->sight.pointCount; ++i) {
        if (entity->sight.points[i].name != name) continue;
        *out = PointOf(entity, entity->sight.points[i].offset);
        return true;
    }
    const DefaultPointTable& defaults = Defaults();
    for (uint32_t i = 0; i < defaults.count; ++i) {
        if (defaults.points[i].name != name) continue;
        *out = PointOf(entity, defaults.points[i].offset);
        return true;
    }
    return false;
}

bool SetNamedPoint(WorldEntity* entity, uint64_t name, const Vec4& offset) {
    SightState& sight = entity->sight;
    // The search comes before the capacity test, so a name already held can be changed even when
    // the table is full. The entity must not be null.
    for (int32_t i = 0; i < sight.pointCount; ++i) {
        if (sight.points[i].name != name) continue;
        sight.points[i].offset = offset;
        return true;
    }
    if (sight.pointCount == SightState::kPointCapacity) return false;
    sight.points[sight.pointCount++] = {name, offset};
    return true;
}

bool IsOfPlayerClass(const WorldEntity* entity) {
    // Compares identity with the current player character; the null test stops a null entity from
    // equalling an absent player.
    return entity != nullptr && entity == GetPlayerCharacter();
}

}  // namespace Entity

void DefaultNamedPoints::Set(uint64_t name, const Vec4& offset) {
    DefaultPointTable& defaults = Defaults();
    for (uint32_t i = 0; i < defaults.count; ++i) {
        if (defaults.points[i].name != name) continue;
        defaults.points[i].offset = offset;
        return;
    }
    // A new name is dropped without notice once the table is full; names already held were updated
    // above.
    if (defaults.count < kDefaultPointCapacity) defaults.points[defaults.count++] = {name, offset};
}

void DefaultNamedPoints::Reset() {
    Defaults().count = 0;
}

void SightTargetList::Rebuild() {
    Clear();
    ForEachEntity(
        [](WorldEntity* entity, void*) {
            if ((entity->sight.sightFlags & SightState::kPerceivable) == 0) return true;
            // Returning false ends the walk, as a full list can take no more.
            if (g_targetCount == kCapacity) return false;
            Add(entity->GetHandle());
            return true;
        },
        nullptr);
}

void SightTargetList::Clear() {
    g_targetCount = 0;
    // The array and the grid are emptied together, since matching entries depend on both starting
    // from nothing.
    PointGrid::Clear(&g_targetGrid, kTargetCellSize);
}

void SightTargetList::Add(const EntityHandle& handle) {
    if (g_targetCount == kCapacity) return;
    g_targets[g_targetCount++] = handle;
    PlaceTarget(handle);
}

uint32_t SightTargetList::QueryNear(const Vec4& point, float radius, uint32_t* out, uint32_t capacity) {
    return PointGrid::Query(&g_targetGrid, point, radius, out, capacity);
}

uint32_t SightTargetList::Count() {
    return g_targetCount;
}

const EntityHandle* SightTargetList::Get() {
    return g_targets;
}

bool SightZoneQuery::Add(const Vec4& sphere) {
    if (g_zoneCount == kCapacity) return false;
    g_zones[g_zoneCount++] = sphere;
    return true;
}

void SightZoneQuery::Reset() {
    g_zoneCount = 0;
}

bool SightZoneQuery::TestSegment(const Vec4& from, const Vec4& to) {
    const Vec4 d = to - from;
    const float lengthSq = Dot3(d, d);
    for (uint32_t i = 0; i < g_zoneCount; ++i) {
        const Vec4& zone = g_zones[i];
        // The nearest place to the sphere's centre along the segment, clamped to its ends. On a
        // segment from x 0 to 10, a centre at x 4 gives 40 / 100 = 0.4, and one at x 15 gives 1.5,
        // clamped to 1. A segment of no length takes 0 instead of dividing by zero.
        const float t = lengthSq > 0.0f ? std::clamp(Dot3(zone - from, d) / lengthSq, 0.0f, 1.0f) : 0.0f;
        const Vec4 nearest = from + d * t;
        // The zone's w is its radius. Squares are compared to spare a square root, and a segment
        // that just touches the sphere counts.
        if (DistanceSquared3(nearest, zone) <= zone.w * zone.w) return true;
    }
    return false;
}

bool SightZoneQuery::TestPoint(const Vec4& point) {
    // With both ends equal, t is 0 and the test becomes whether the point lies in a zone.
    return TestSegment(point, point);
}

ControlledDevice* GetPlayerDeviceObject() {
    return g_playerDevice;
}

void SetPlayerDeviceObject(ControlledDevice* device) {
    // Only the pointer is kept, so the device has to stay alive until another pointer or null is
    // set.
    g_playerDevice = device;
}

const uint8_t* GetDifficultyState() {
    return g_difficultyState;
}

void SetDifficultyState(const uint8_t* state) {
    g_difficultyState = state;
}
