/*
 * Answers questions about what the main camera sees and what lies near a character or a point.
 * Some queries walk the world manager's pool under its shared lock, others use the world groups,
 * the spatial index or the area volumes, and several judge a single entity. Kinds are tested
 * through type hashes, so an unregistered type simply matches nothing. The nearest, tracked and
 * collect queries also add to process-wide counters, which the last two functions read and reset.
 */
#include "character/class/visibility_queries.h"

#include <atomic>

#include "character/class/character.h"
#include "character/class/character_parts.h"
#include "character/class/character_snapshot.h"
#include "character/class/keyed_aim_point.h"
#include "engine/memory/zone_scope.h"
#include "engine/render/camera.h"
#include "engine/spatial/area_volume.h"
#include "engine/spatial/spatial_index.h"
#include "engine/sync/sync.h"
#include "engine/world/entity_links.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world_groups.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/target_slots.h"
#include "world/entity_pool.h"
#include "world/handle_and_transform.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint64_t kTrackedEntityType = 0x9ac5fba6ad7337b9;
constexpr uint64_t kKeyedEntryHolderType = 0xf2b5f55becfd0df1;
constexpr uint64_t kListedItemTag = 0x9f6eeb8259b5ee25;
constexpr uint64_t kControlledLinkType = 0x71d65b0839eac45d;
constexpr uint64_t kLinkedKeyMessage = 0x7771e7eba2b8683d;
constexpr float kNavigationTolerance = 0.5f;
constexpr int32_t kKeyedHolderCapacity = 256;
constexpr float kKeyedHolderRadius = 30.0f;
constexpr float kOnScreenMargin = 0.5f;

struct Counters {
    std::atomic<uint64_t> trackedAsked{0};
    std::atomic<uint64_t> trackedFound{0};
    std::atomic<uint64_t> visibleCollects{0};
    std::atomic<uint64_t> visibleEntities{0};
    std::atomic<uint64_t> nearestAsked{0};
    std::atomic<uint64_t> nearestFound{0};
};
Counters g_counts;

// Relaxed order is enough because the counters are plain tallies; no other data is published
// through them.
void Count(std::atomic<uint64_t>& counter, uint64_t n = 1) {
    counter.fetch_add(n, std::memory_order_relaxed);
}

// Looks the class up by hash on each call. A null entity, a missing type record and a hash with no
// registered class all give false.
bool OfType(const WorldEntity* entity, uint64_t typeHash) {
    if (entity == nullptr || entity->typeRecord == nullptr) return false;
    ClassDescriptor* descriptor = TypeRegistry::Find(typeHash);
    return descriptor != nullptr && IsOfClass(entity->typeRecord, descriptor);
}

bool IsTypedWorldObject(const WorldEntity* entity) {
    for (uint64_t kind : kTypedWorldObjectKinds)
        if (OfType(entity, kind)) return true;
    return false;
}

// A query without an area takes every point; one with an area takes the points within its
// radius (and the tolerance) of its origin.
bool NavigationAccepts(const NavigationQuery* query, const Vec4& point, float tolerance) {
    if (query == nullptr || query->radius <= 0.0f) return true;
    // Compared as squares to avoid a root: a radius of 1 with the 0.5 tolerance reaches 1.5, so
    // squared distances up to 2.25 pass.
    const float reach = query->radius + tolerance;
    return DistanceSquared3(query->origin, point) <= reach * reach;
}

// State handed through the untyped context pointer of the group walk. The limit shrinks to the
// distance of the best object so far.
struct NearestSearch {
    const Character* character;
    Vec4 position;
    float limit;
    bool flag;
    uint64_t extra;
    WorldEntity* result;
};

// Visits one member of the typed-object group. It returns true even after a match, so the walk
// goes on and a nearer object can still replace the result.
bool NearestTypedObjectCallback(WorldEntity* object, void* context) {
    auto* search = static_cast<NearestSearch*>(context);
    if (!IsTypedWorldObject(object)) return true;
    const float d = Distance3(object->transform.position, search->position);
    const NavigationQuery* query = Character::GetNavigationQueryAddress(search->character);
    // The strict comparison keeps the earlier of two objects at equal distance. An object outside
    // the navigation area leaves the limit alone, so it can't hide a farther one inside the area.
    if (search->limit > d && NavigationAccepts(query, object->transform.position, kNavigationTolerance)) {
        search->result = object;
        search->limit = d;
    }
    return true;
}

// Null when the entity has no attached state, when that state is not valid, or when the cast to a
// snapshot yields nothing.
const CharacterSnapshot* SnapshotOf(const WorldEntity* entity) {
    if (entity == nullptr || entity->attachedState == nullptr || !entity->attachedState->IsValid())
        return nullptr;
    return CharacterSnapshot::CastAny(entity->attachedState);
}

// Tests the position held in the snapshot, not the entity's own transform, so an entity without a
// usable snapshot is not visible.
bool SnapshotVisible(const WorldEntity* entity) {
    const CharacterSnapshot* snapshot = SnapshotOf(entity);
    return snapshot != nullptr && Camera::IsPointInView(Camera::Get(0), snapshot->transform.position);
}

// The screen spans 0 to 1 on both axes. A margin of 0.5 accepts -0.5 to 1.5, which lets in points
// somewhat outside the picture.
bool OnScreen(const Vec4& point, float margin) {
    float x = 0.0f;
    float y = 0.0f;
    if (!Camera::ProjectToScreen(Camera::Get(0), point, &x, &y)) return false;
    return x >= -margin && x <= 1.0f + margin && y >= -margin && y <= 1.0f + margin;
}

}  // namespace

WorldEntity* FindNearestTypedWorldObject(const Character* character, const Vec4& limit, bool flag,
                                         uint64_t extra) {
    Count(g_counts.nearestAsked);
    // The search starts from the square of limit.x and compares it with plain distances: 2 admits
    // objects less than 4 away, 1.5 those less than 2.25 away.
    NearestSearch search{character, character->transform.position, limit.x * limit.x, flag, extra, nullptr};
    ForEachInWorldList(nullptr, WorldGroup::TypedObjects, &NearestTypedObjectCallback, &search, 0);
    if (search.result != nullptr) Count(g_counts.nearestFound);
    return search.result;
}

// Looks for one entity of the tracked type that passes every check: its gate is open, the asking
// character's newest entry about it is active, and its own secondary record lies near the point.
// The first match ends the walk.
bool Character::IsTrackedTaggedEntityNearPoint(const Character* character, const Vec4& point, float limit) {
    Count(g_counts.trackedAsked);
    WorldEntityManager* manager = GetWorldEntityManager();
    const ActorKnowledge* knowledge = character->knowledge;
    if (manager == nullptr || knowledge == nullptr) return false;
    // Held for the whole walk, so the pool can't change under the iterator; the early return
    // releases it as well.
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    for (EntityPoolIterator::Init(&it, manager, EntityFilter::Default); !it.AtEnd();
         EntityPoolIterator::Advance(&it)) {
        const EntityHandle handle = *EntityPoolIterator::Deref(&it);
        WorldEntity* entity = handle.Resolve();
        if (entity == nullptr || !OfType(entity, kTrackedEntityType)) continue;
        const Character* tracked = Character::CastAny(entity);
        if (tracked == nullptr || tracked->ActionGate()) continue;
        // This is the asking character's knowledge; the record below belongs to the tracked
        // character and supplies the position.
        const KnowledgeEntryBase* newest = ActorKnowledge::FindNewestByHandle(knowledge, handle);
        if (newest == nullptr || !newest->IsActive()) continue;
        const KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(tracked);
        if (record == nullptr) continue;
        HandleAndTransform at;
        HandleAndTransform::Init(&at);
        record->GetPosition(&at);
        // The limit is compared with a squared distance: a record one unit away passes a limit of
        // 2 and fails one of 0.5.
        if (limit > DistanceSquared3(at.transform.position, point)) {
            Count(g_counts.trackedFound);
            return true;
        }
    }
    return false;
}

bool HasPointQueryHit(const WorldEntity* entity) {
    return entity != nullptr && !AreaVolumes::FindAt(entity->transform.position).IsNone();
}

bool IsEntitySnapshotVisible(const EntityHandle& handle) {
    return SnapshotVisible(handle.Resolve());
}

// Treats the entity as a sphere and asks whether the ray from the main camera along its forward
// vector passes through it. False when the entity is null or the camera is missing or inactive.
bool IsEntityUnderViewRay(const WorldEntity* entity) {
    const Camera* camera = Camera::Get(0);
    if (entity == nullptr || camera == nullptr || camera->active == 0) return false;
    const Vec4 d = entity->transform.position - camera->position;
    // The cross product below has the same length for a point behind the camera, so those points
    // must be dropped first.
    if (Dot3(d, camera->forward) < 0.0f) return false;
    const float radius = Entity::GetRadius(entity);
    // With a forward vector of unit length, the length of this product is the distance from the
    // entity's centre to the ray. An offset of 0.4 gives 0.16 against the 0.25 of a 0.5 radius,
    // which is a hit.
    const Vec4 across = Cross3(d, camera->forward);
    return radius * radius > Dot3(across, across);
}

// True when the slot is free or held by the entity behind the handle. The holder is written only
// on a false result, so callers must not read it after true.
bool CheckSlotOwner(const SlotContainer* container, int32_t slot, const EntityHandle& handle,
                    EntityHandle* holder) {
    if (container->IsSlotFree(slot)) return true;
    const EntityHandle current = container->GetSlotHolder(slot);
    const WorldEntity* holding = current.Resolve();
    // Compares the resolved entities. The null check keeps two handles that both resolve to
    // nothing from counting as the same owner.
    if (holding != nullptr && holding == handle.Resolve()) return true;
    *holder = current;
    return false;
}

// Fills the buffer in pool order and stops at the capacity, so the result is not sorted by
// distance. A null buffer returns 0 without being counted as a collect.
int32_t CollectVisibleEntities(EntityHandle* out, int32_t capacity) {
    if (out == nullptr) return 0;
    Count(g_counts.visibleCollects);
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    int32_t count = 0;
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    for (EntityPoolIterator::Init(&it, manager, EntityFilter::Default); !it.AtEnd() && count < capacity;
         EntityPoolIterator::Advance(&it)) {
        const EntityHandle handle = *EntityPoolIterator::Deref(&it);
        const WorldEntity* entity = handle.Resolve();
        // The entity's own handle must lead back to it before its snapshot is considered.
        if (entity == nullptr || entity->GetHandle().Resolve() != entity || !SnapshotVisible(entity))
            continue;
        out[count++] = handle;
    }
    Count(g_counts.visibleEntities, static_cast<uint64_t>(count));
    return count;
}

// Gathers keyed target entries from the holders around a point, leaving out entries chosen lately,
// those without a position and those off screen. Both arrays are temporary allocations made inside
// zone scopes, so the accepted entries are copied to the caller's buffer.
int32_t CollectVisibleKeyedEntries(const Vec4& point, TargetEntry* out, int32_t capacity) {
    if (out == nullptr || capacity <= 0) return 0;
    ZoneRecord zone{"visible keyed entries", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    auto* holders = static_cast<WorldEntity**>(TempAlloc(sizeof(WorldEntity*) * kKeyedHolderCapacity));
    int32_t stored = 0;
    // A failed allocation counts as no holders found, so control still reaches the closing End.
    const int32_t found = holders == nullptr
                              ? 0
                              : FindNearestOfType(SpatialIndex::Get(), holders, kKeyedHolderCapacity, point,
                                                  kKeyedHolderRadius, kKeyedEntryHolderType);
    for (int32_t h = 0; h < found && stored < capacity; ++h) {
        const Character* holder = Character::CastAny(holders[h]);
        // Skipped before the inner scope begins, so no Begin is left without its End.
        if (holder == nullptr || holder->targetSlots == nullptr) continue;
        ZoneRecord innerZone{"keyed entries of a holder", 0, 0};
        ZoneScope inner;
        ZoneScope::Begin(&inner, 0, &innerZone);
        // Each holder may supply only what still fits: with a capacity of 4 and 1 entry stored, it
        // is asked for at most 3.
        const int32_t room = capacity - stored;
        auto* entries = static_cast<TargetEntry*>(TempAlloc(sizeof(TargetEntry) * static_cast<size_t>(room)));
        if (entries != nullptr) {
            // Temporary memory is raw, so the entries are given defined contents before the slots
            // write to them.
            for (int32_t i = 0; i < room; ++i) {
                entries[i] = TargetEntry{};
                entries[i].flags = 0xff;
            }
            const int32_t n = TargetSlots::CollectEntries(holder->targetSlots, entries, room);
            for (int32_t i = 0; i < n && stored < capacity; ++i) {
                Vec4 at;
                // The position is resolved before the screen test, which reads it.
                if (IsRecentAimEntry(&entries[i]) == 1 || !TargetEntry::ResolvePosition(&entries[i], &at) ||
                    !OnScreen(at, kOnScreenMargin))
                    continue;
                out[stored++] = entries[i];
            }
        }
        ZoneScope::End(&inner);
    }
    ZoneScope::End(&scope);
    return stored;
}

// Writes the key linked to an object and returns the same pointer. The key is 0 when neither the
// tagged-item route nor the controller route supplies one.
uint64_t* GetLinkedKey(uint64_t* out, const WorldEntity* object) {
    *out = 0;
    if (object == nullptr) return out;
    if (OfType(object, kTypedWorldObjectKinds[0]) && HasTag(object, kListedItemTag)) {
        *out = EntityLinks::GetDefinitionKey(object);
        return out;
    }
    if (!OfType(object, kControlledLinkType)) return out;
    // For a controlled object the key is asked of its controller by message, with the object's
    // handle passed along. An empty reply leaves the key at 0.
    const WorldEntity* controller = EntityLinks::GetController(object).Resolve();
    if (controller == nullptr || !IsOfClass(controller->typeRecord, ControllerEntityClass)) return out;
    TypedValue reply;
    SendNamedMessage(&reply, controller->GetHandle(), kLinkedKeyMessage, object->GetHandle());
    if (!reply.IsEmpty()) *out = reply.GetKey();
    return out;
}

bool IsTypedObjectInKeyList(const void* /*context*/, const WorldEntity* object, const uint64_t* list,
                            int32_t count) {
    if (object == nullptr || !IsTypedWorldObject(object)) return false;
    // No list means no restriction on keys; the object must still be of a typed kind.
    if (list == nullptr) return true;
    uint64_t key = 0;
    GetLinkedKey(&key, object);
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == key) return true;
    return false;
}

// Each counter is loaded separately, so values read while queries are running may not belong to
// the same moment.
VisibilityQueryCounts ReadVisibilityQueryCounts() {
    VisibilityQueryCounts counts;
    counts.trackedAsked = g_counts.trackedAsked.load(std::memory_order_relaxed);
    counts.trackedFound = g_counts.trackedFound.load(std::memory_order_relaxed);
    counts.visibleCollects = g_counts.visibleCollects.load(std::memory_order_relaxed);
    counts.visibleEntities = g_counts.visibleEntities.load(std::memory_order_relaxed);
    counts.nearestAsked = g_counts.nearestAsked.load(std::memory_order_relaxed);
    counts.nearestFound = g_counts.nearestFound.load(std::memory_order_relaxed);
    return counts;
}

void ResetVisibilityQueryCounts() {
    g_counts.trackedAsked = 0;
    g_counts.trackedFound = 0;
    g_counts.visibleCollects = 0;
    g_counts.visibleEntities = 0;
    g_counts.nearestAsked = 0;
    g_counts.nearestFound = 0;
}
