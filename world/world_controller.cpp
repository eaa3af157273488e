/*
 * Turns engine-wide events, resets and frame updates into calls on the pool's entities, the family
 * A registry and the players. One spawned controller, held by worldControllerHandle, receives the
 * frame update, which feeds the frame-time ring and then handles a developer click by casting a
 * pick ray and selecting the nearest hit. The event handlers are static and need no spawned
 * controller. Most of them look up the entity manager on each call and skip the pool work while
 * there is none.
 */
#include "world/world_controller.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/class/gather_world_handles.h"
#include "character/pool_walks.h"
#include "engine/core/services.h"
#include "engine/memory/memory.h"
#include "engine/players/player_registry.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/developer_selection.h"
#include "engine/world/engine_controller.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "entities/base/class_registry.h"
#include "entities/base/entity_base.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_registry.h"
#include "gameplay/trails/owner_table.h"
#include "knowledge/actor_coordinator.h"
#include "navigation/area_records.h"
#include "navigation/path_graph.h"
#include "options/frame_state.h"
#include "world/attached_state.h"
#include "world/character_reads.h"
#include "world/entity_lookup.h"
#include "world/world_developer_hooks.h"
#include "world/world_entity_manager.h"

ClassDescriptor WorldControllerEntity::descriptor{};
EntityHandle worldControllerHandle;
uint64_t FrameTimeCounter = 0;

namespace {

// The constant exists for its initialiser, which registers the class during static initialisation.
const bool kControllerRegistered = RegisterClass<WorldControllerEntity>(
    WorldControllerEntity::kTypeHash, kRegisteredObjectType, WorldControllerEntity::kRegistrationValue,
    WorldControllerEntity::Create);

constexpr int32_t kNameToEntityServiceId = 19;
constexpr int32_t kPickGatherLimit = 100;
constexpr uint32_t kPickingBlocked = 0x2;  // the engine's picking flag word, bit 1
constexpr uint32_t kPickClick = 0x2;       // the clock service's picking flag, bit 1

// Null until SetPickRayCast is called; PickAlongRay then relies on its sphere tests alone.
PickRayCast pickRayCast = nullptr;
void* heldEngineObject = nullptr;

// Handles are collected into a list first, so callers act on entities after the gathering is done
// rather than during it.
PoolHandleList GatherPool(WorldEntityManager* m, uint32_t filter, std::source_location loc) {
    PoolHandleList list;
    PoolHandleList::Collect(&list, m, filter, loc);
    return list;
}

// This acts inside the walk, which is given worldLock, so the callback must not enter or remove
// entities: that takes the lock exclusive.
void ResetModuleMasks(WorldEntityManager* m, std::source_location loc) {
    WalkEntityPool(
        &m->entityPool, &m->worldLock, EntityFilter::Default,
        [](WorldEntity* entity) {
            if (Character* character = CastToCharacter(entity)) ResetModuleMaskOf(character);
            return true;
        },
        loc);
}

void RefreshComponents(WorldEntityManager* m, std::source_location loc) {
    ForEachCharacter(GatherPool(m, EntityFilter::Default, loc), [](Character* character) {
        CharacterComponentTable* table = ComponentTableOf(character);
        if (table == nullptr) return;
        if (TableComponent* component = table->GetRefreshComponent()) component->Refresh();
    });
}

// The engine's notification count depends on its switch alone and goes up even when there is no
// player character to message.
void NotifyPlayer() {
    if (WorldEntity* player = GetPlayerCharacter()) {
        TypedValue reply;
        SendNamedMessage(&reply, player->GetHandle(), kPlayerNotifyMessage, EntityHandle{});
    }
    WorldControllerEngine* engine = GetWorldControllerEngine();
    if (engine->notificationSwitch != 0) ++engine->notifications;
}

void NotifyFamilyA() {
    FamilyARegistry::ForEachLive(GetFamilyARegistry(), [](FamilyAEntity* entity, int32_t) {
        if (entity->attachedObject != nullptr) entity->attachedObject->Notify();
    });
}

template <typename Act>
void ForEachPlayerOfKind(int32_t kind, Act&& act) {
    PlayerRegistry* players = GetPlayerRegistry();
    for (int32_t i = 0; i < players->count; ++i) {
        if (players->players[i] != nullptr && players->players[i]->kind == kind) act(players->players[i]);
    }
}

// The distance along the unit direction at which the ray first meets the sphere, within
// [0, length]; negative when it misses.
float RaySphere(const Vec4& origin, const Vec4& unit, float length, const Vec4& centre, float radius) {
    // Solves for the two crossing points along the ray. From the origin along (0, 0, 1) with
    // length 10, centre (0, 0, 5) and radius 1: along = 5, squared = 25, disc = 25 - 24 = 1, so t
    // = 5 - 1 = 4. The unit vector must have length 1, or these terms no longer measure distance.
    const Vec4 to = {centre.x - origin.x, centre.y - origin.y, centre.z - origin.z, 0.0f};
    const float along = to.x * unit.x + to.y * unit.y + to.z * unit.z;
    const float squared = to.x * to.x + to.y * to.y + to.z * to.z;
    const float disc = along * along - (squared - radius * radius);
    if (disc < 0.0f) return -1.0f;
    const float root = std::sqrt(disc);
    float t = along - root;
    // A negative near crossing means the origin is inside the sphere or past it. With the centre
    // 0.5 ahead and radius 1, the near value is -0.5 and the far one 1.5, which is returned. For a
    // sphere wholly behind, both are negative and the result is a miss.
    if (t < 0.0f) t = along + root;
    return t >= 0.0f && t <= length ? t : -1.0f;
}

bool IsPickableClass(WorldEntity* entity) {
    return CastToCharacter(entity) != nullptr || PropEntity::Cast(entity) != nullptr;
}

}  // namespace

WorldControllerEntity::WorldControllerEntity() {
    typeRecord = ClassRecord<WorldControllerEntity>();
}

void* WorldControllerEntity::Create(void* /*engineData*/, void* memory) {
    return FactoryCreate<WorldControllerEntity>(memory);
}

// The destructor runs in either case; the size and the alignment of 32 given to the free must
// match how Create's own memory was obtained. Leave bit 0 clear for an object built in memory the
// caller supplied.
void WorldControllerEntity::Destroy(WorldControllerEntity* object, uint32_t flags) {
    object->~WorldControllerEntity();
    if ((flags & 1u) != 0) MemFreeAligned(object, sizeof(WorldControllerEntity), 32);
}

// The steps tied to a particular event run first, then every event, known or not, goes on to the
// pool's entities, family A and the players of kind 0. Without a manager the last two are still
// told.
void WorldControllerEntity::OnEvent(uint64_t event, uint64_t /*a*/, uint64_t /*b*/,
                                    std::source_location loc) {
    WorldEntityManager* m = GetWorldEntityManager();
    if (event == WorldEvent::ResetModuleMasks && m != nullptr) ResetModuleMasks(m, loc);
    if (event == WorldEvent::RefreshComponents) {
        // Counted before the manager is tested, so the event is recorded even when there are no
        // components to refresh.
        ++GetWorldControllerEngine()->eventsRecorded;
        if (m != nullptr) RefreshComponents(m, loc);
    }
    if (event == WorldEvent::NotifyPlayer) NotifyPlayer();
    if (m != nullptr) {
        GatherPool(m, EntityFilter::All, loc).ForEach([](WorldEntity* entity) { entity->OnWorldEvent(); });
    }
    NotifyFamilyA();
    ForEachPlayerOfKind(0, [](PlayerObject* player) { player->OnWorldEvent(); });
}

// Reacts to ComponentEvent alone and forwards only x, y and z. Characters without a table or an
// event component are passed over.
void WorldControllerEntity::OnComponentEvent(uint64_t event, uint64_t /*a*/, uint64_t /*b*/, uint64_t x,
                                             uint64_t y, uint64_t z, std::source_location loc) {
    WorldEntityManager* m = GetWorldEntityManager();
    if (event != WorldEvent::ComponentEvent || m == nullptr) return;
    ForEachCharacter(GatherPool(m, EntityFilter::Default, loc), [&](Character* character) {
        CharacterComponentTable* table = ComponentTableOf(character);
        if (table == nullptr) return;
        if (TableComponent* component = table->GetEventComponent()) {
            component->OnTableEvent(x, y, z);
        }
    });
}

// Players of kind 1 are reset here, whereas OnEvent addresses those of kind 0. The entity manager
// and the area records may be absent and are tested; the other registries are used without a test.
void WorldControllerEntity::OnWorldReset(uint64_t /*a*/, uint64_t /*b*/) {
    ForEachPlayerOfKind(1, [](PlayerObject* player) { player->Reset(); });
    GetWorldControllerEngine()->callbackCount = 0;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    if (WorldEntityManager* m = GetWorldEntityManager()) WorldEntityManager::Reset(m);
    if (AreaRecords* areas = GetAreaRecords()) AreaRecords::Reset(areas);
    FamilyARegistry::DestroyAll(GetFamilyARegistry());
    OwnerTable::ResetAll(GetOwnerTable());
    PathGraph::ClearCount(GetPathGraph());
}

void WorldControllerEntity::EnsureSpawned() {
    // This guard makes repeated calls harmless: a valid handle means the controller is not spawned
    // a second time.
    if (worldControllerHandle.IsValid()) return;
    Transform identity;
    Transform::InitIdentity(&identity);
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kTypeHash, ServiceLocator::Get(kNameToEntityServiceId), identity);
    SpawnParams::Init(&params, 0);
    EntityHandle::FromEntity(&worldControllerHandle, SpawnEntity(&params, nullptr));
}

// Three sources compete for the smallest distance: the engine's ray cast, the character snapshots'
// spheres and the family A bodies' spheres. `best` carries over from one to the next, and an equal
// distance does not replace it, so the earlier source wins a tie.
EntityHandle* WorldControllerEntity::PickAlongRay(EntityHandle* out, const Vec4& origin,
                                                  const Vec4& direction) {
    out->Clear();
    float best = FLT_MAX;
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A ray without length returns the cleared handle and never reaches the division below.
    if (length <= 0.0f) return out;
    const Vec4 unit = {direction.x / length, direction.y / length, direction.z / length, 0.0f};

    EntityHandle hit;
    float t = 0.0f;
    // The cast receives the full direction, but t must be a distance from the origin and not a
    // fraction of the ray, since it is compared with the sphere distances.
    if (pickRayCast != nullptr && pickRayCast(origin, direction, &hit, &t) && t >= 0.0f) {
        WorldEntity* entity = hit.Resolve();
        // A hit of any other class is dropped and `best` stays at FLT_MAX, so it does not hide the
        // spheres behind it.
        if (entity != nullptr && IsPickableClass(entity)) {
            *out = hit;
            best = t;
        }
    }

    EntityHandle gathered[kPickGatherLimit];
    const int32_t count = GatherWorldHandles(gathered, kPickGatherLimit);
    for (int32_t i = 0; i < count; ++i) {
        const CharacterSnapshot* snapshot = GetAttachedSnapshot(gathered[i]);
        if (snapshot == nullptr || !snapshot->IsValid()) continue;
        const float d = RaySphere(origin, unit, length, snapshot->sphereCentre, snapshot->sphereRadius);
        if (d < 0.0f || d >= best) continue;
        *out = gathered[i];
        best = d;
    }

    FamilyARegistry::ForEachLive(GetFamilyARegistry(), [&](FamilyAEntity* entity, int32_t) {
        const PhysicsBody* body = entity->physicsBody;
        // Entities without a body or out of view cannot be picked; the return ends this callback
        // only, not the walk.
        if (body == nullptr || !Entity::IsInView(entity)) return;
        const float d = RaySphere(origin, unit, length, body->sphereCentre, body->sphereRadius);
        if (d < 0.0f || d >= best) return;
        *out = entity->GetHandle();
        best = d;
    });
    return out;
}

void WorldControllerEntity::UpdateSpawned() {
    if (WorldEntity* controller = worldControllerHandle.Resolve()) controller->FrameUpdate();
}

// The ring update and the step count come before the picking tests, so they run every frame even
// while picking is blocked or switched off.
void WorldControllerEntity::UpdatePicking(uint64_t /*a*/, uint64_t /*b*/) {
    if (WorldEntityManager* m = GetWorldEntityManager()) FrameTimeRing::Update(m);
    WorldControllerEngine* engine = GetWorldControllerEngine();
    engine->engineSteps += 2;
    if ((engine->pickingFlags & kPickingBlocked) != 0) return;
    const FrameState* clock = GetFrameState();
    if (engine->pickingSwitch == 0 || clock == nullptr || (clock->pickInput & kPickClick) == 0) return;

    // The vector's length sets the reach: a unit camera direction with a range of 50 gives a ray
    // 50 long.
    const Vec4 direction = {engine->cameraDirection.x * engine->pickingRange,
                            engine->cameraDirection.y * engine->pickingRange,
                            engine->cameraDirection.z * engine->pickingRange, 0.0f};
    EntityHandle picked;
    PickAlongRay(&picked, engine->cameraOrigin, direction);
    const WorldEntity* entity = picked.Resolve();
    if (entity == nullptr) return;
    DebugContext* context = GetDebugContext();
    // Clearing waits until an entity has been found, so a click that hits nothing keeps the
    // current selection. With additiveSelect set, the pick joins what is already selected.
    if (engine->additiveSelect == 0) DebugContext::ClearSelection(context);
    DebugContext::AddToSelection(context, entity->scriptId);
}

void WorldControllerEntity::MarkMoved(WorldControllerEntity* object, const Transform& transform,
                                      uint64_t /*argument*/) {
    object->flags2 &= static_cast<uint8_t>(~kMovedClearedFlag);
    object->flags3 |= kMovedSetFlag;
    // The hook is optional and runs after the flags change but before the new transform is stored,
    // so it must not expect the new position.
    if (WorldDeveloperStep mark = GetWorldDeveloperHooks().markMoved) mark();
    object->transform = transform;
}

void WorldControllerEntity::ReleaseEngineObject() {
    // Only the pointer is dropped; nothing is freed here.
    heldEngineObject = nullptr;
}

void FrameTimeRing::Update(WorldEntityManager* manager) {
    const FrameState* clock = GetFrameState();
    if (clock == nullptr) return;
    manager->lastFrameStep = clock->frameStepSeconds;
    // While the time scale is 0 nothing is pushed and the counter is not cleared. Counts of 3 and
    // 4 in two stopped frames followed by 5 in a running one are pushed as a single 12. The frame
    // step above is stored either way.
    if (clock->timeScale == 0.0f) return;
    Push(GetFrameTimeRing(), FrameTimeCounter);
    FrameTimeCounter = 0;
}

void FrameTimeRing::Push(FrameTimeRing* ring, uint64_t value) {
    // A full ring gives up its oldest value first. At capacity 64 with head = tail = 0 and count =
    // 64, head moves to 1, slot 0 takes the new value, tail becomes 1 and count returns to 64.
    if (ring->count == ring->capacity) {
        ring->head = (ring->head + 1) % ring->capacity;
        --ring->count;
    }
    ring->storage[ring->tail] = value;
    ring->tail = (ring->tail + 1) % ring->capacity;
    ++ring->count;
}

// `i` must be below count, which is not checked here. With head = 1 in a full ring of 64, i = 63
// wraps to slot 0, the newest value.
uint64_t FrameTimeRing::At(const FrameTimeRing* ring, uint32_t i) {
    return ring->storage[(ring->head + i) % ring->capacity];
}

void FrameTimeRing::Reset(FrameTimeRing* ring) {
    // The stored values stay in place; a count of 0 is what marks them as gone.
    ring->head = ring->tail = ring->count = 0;
}

// One ring and its storage serve the whole program, built empty on the first call.
FrameTimeRing* GetFrameTimeRing() {
    static uint64_t storage[FrameTimeRing::kCapacity];
    static FrameTimeRing ring{0, 0, 0, storage, FrameTimeRing::kCapacity};
    return &ring;
}

void SetPickRayCast(PickRayCast cast) {
    pickRayCast = cast;
}
