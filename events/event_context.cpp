/*
 * Builds the record of who took part in an event and keeps it consistent while roles are added,
 * removed, swapped or gathered. The constructors build into storage the caller supplies and fill
 * roles through SetRoleEntity, which appends to two parallel arrays, roleKeys and roleIds, whose
 * first roleCount entries are in use. A slot's index says nothing about its role, so readers
 * search by key and the first match counts. Setting a role does not replace an earlier slot of it;
 * code that wants to change a role removes it first, as ResolveRoles does.
 */
#include "events/event_context.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/memory/memory.h"
#include "engine/memory/profile_scope.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/entity_queries.h"
#include "engine/world/world.h"
#include "events/event_entity_hooks.h"
#include "events/event_sort.h"

// Re-centring on role r swaps roles r and 0; the others keep their place.
const int32_t kEventRoleRemap[kEventRoleCount][kEventRoleCount] = {
    {0, 1, 2, 3, 4, 5, 6}, {1, 0, 2, 3, 4, 5, 6}, {2, 1, 0, 3, 4, 5, 6}, {3, 1, 2, 0, 4, 5, 6},
    {4, 1, 2, 3, 0, 5, 6}, {5, 1, 2, 3, 4, 0, 6}, {6, 1, 2, 3, 4, 5, 0},
};

const int32_t kNearbyRoles[3] = {1, 2, 3};

// Clones are freed with one size, which holds because the final classes add no fields.
static_assert(sizeof(EventContextForEntity) == sizeof(EventContext));
static_assert(sizeof(EventContextWithNearby) == sizeof(EventContext));

namespace {

constexpr uint32_t kNearbyCapacity = 16;
constexpr int32_t kNearbyGatherKind = 16;
// Gathered characters fill roles 1 to 3 at most; role 4 and up are left to ResolveRoles for the
// player and its group.
constexpr uint32_t kMaxNearbyRoles = 3;

int32_t FindSlot(const EventContextBase* context, uint64_t key) {
    for (uint32_t i = 0; i < context->roleCount; ++i) {
        if (context->roleKeys[i] == key) return static_cast<int32_t>(i);
    }
    return -1;
}

bool ValidRole(int32_t role) {
    return role >= 0 && role < kEventRoleCount;
}

// The actor of the entity filling the role, found through its script id.
WorldEntity* RoleActor(const EventContext* context, int32_t role) {
    uint64_t id = 0;
    EventContext::GetRoleEntityId(context, &id, role);
    return Entity::AsActor(World::FindEntityById(id));
}

bool IsKindOf(const WorldEntity* entity, uint64_t typeHash) {
    return IsOfClass(entity->typeRecord, TypeRegistry::Find(typeHash));
}

bool IsExcludedByDefinition(const WorldEntity* candidate, const NearbyExclusion* exclusion) {
    if (exclusion == nullptr) return false;
    const DefinitionSet set = Entity::GetDefinitionSet(candidate);
    return DefinitionSet::Contains(&set, exclusion->key);
}

void GatherNearby(EventContext* context, WorldEntity* primaryActor, uint32_t maxOthers,
                  const NearbyExclusion* exclusion) {
    WorldEntity* gathered[kNearbyCapacity] = {};
    const uint32_t found = WorldEntity::GatherNearbyEntities(primaryActor, kNearbyGatherKind, gathered,
                                                             kNearbyCapacity, maxOthers);
    // A request for 5 others gives a limit of min(5, 3) = 3. With 0 the loop never runs, so no
    // watcher is noted either.
    const uint32_t limit = std::min(maxOthers, kMaxNearbyRoles);
    EntityHandle watcher;
    uint32_t taken = 0;
    for (uint32_t i = 0; i < found && taken < limit; ++i) {
        WorldEntity* candidate = gathered[i];
        if (!EventEntity::IsCharacter(candidate)) continue;
        if ((context->flags & EventContext::kNearbyMustKnowPrimary) != 0 &&
            !EventEntity::IsAwareOf(candidate, primaryActor))
            continue;
        if (IsKindOf(candidate, kNearbyWatcherType)) {
            // Watchers take no role and do not count towards the limit. Only one at index 0 of the
            // gathered list is remembered; later ones are passed over.
            if (i == 0) watcher = candidate->GetHandle();
            continue;
        }
        if (IsExcludedByDefinition(candidate, exclusion)) continue;
        // The count moves on even when the role cannot be set, so roles keep their numbers.
        ++taken;
        EventContext::SetRoleEntity(context, static_cast<int32_t>(taken), candidate->GetHandle());
    }
    if (const WorldEntity* first = watcher.Resolve())
        EventContext::SetValue(context, kRole1StandInKey, TypedValue::MakeKey(first->scriptId));
}

// Rewrites the nearby roles' slots nearest first. The entities go back into the slots they
// came from, in table order, so a role that was never set loses no entity to a gap.
void OrderNearbyByDistance(EventContext* context, const WorldEntity* primaryActor) {
    WorldEntity* entities[3] = {};
    int32_t slots[3] = {};
    int32_t kept = 0;
    for (int32_t role : kNearbyRoles) {
        // Slots have to be searched: once RemoveRole has dropped role 0 from slots holding roles
        // {0, 1, 2, 3}, they hold {3, 1, 2}, so role 3 sits in slot 0.
        const int32_t slot = FindSlot(context, kEventRoleKeys[role]);
        if (slot < 0) continue;
        WorldEntity* entity = World::FindEntityById(context->roleIds[slot]);
        if (entity == nullptr) continue;
        entities[kept] = entity;
        slots[kept] = slot;
        ++kept;
    }
    if (kept < 2) return;
    Transform world;
    Transform::GetWorld(&primaryActor->transform, &world);
    SortByDistance(entities, kept, world.position);
    // Only ids move; the role keys stay. If roles 1, 2 and 3 hold entities at squared distances 9,
    // 4 and 1, role 1 ends with the one at 1, role 2 keeps the one at 4 and role 3 gets the one at
    // 9.
    for (int32_t k = 0; k < kept; ++k) context->roleIds[slots[k]] = entities[k]->scriptId;
}

template <typename T>
EventContext* CloneAs(EventContextReceiver* receiver) {
    void* memory = MemAllocAligned(sizeof(T), alignof(T));
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, sizeof(T));
    EventContext* made = new (memory) T;
    made->flags = 0;
    if (receiver != nullptr) receiver->Accept(made);
    return made;
}

}  // namespace

EventContextBase::EventContextBase() {
    // The vector points into this very object, so a member-wise copy would point at the other
    // context's array, which the deleted copy operations rule out. It is set in the body because
    // both members are constructed by then.
    values.vector = {inlineValues, kInlineValues, 0};
}

EventContextBase::~EventContextBase() {
    SortedKeyVector::Free(&values.vector);
}

void EventContext::CopyTo(EventContext* target) const {
    std::copy_n(roleKeys, kEventRoleCount, target->roleKeys);
    std::copy_n(roleIds, kEventRoleCount, target->roleIds);
    target->roleCount = roleCount;
    LockedKeyVector::CopyFrom(&target->values, &values);
    target->flags = flags;
}

EventContext* EventContext::CloneFor(EventContextReceiver* receiver) const {
    return CloneAs<EventContext>(receiver);
}

// The override keeps the dynamic class: the clone of an entity context is again an entity context,
// empty until CopyTo fills it.
EventContext* EventContextForEntity::CloneFor(EventContextReceiver* receiver) const {
    return CloneAs<EventContextForEntity>(receiver);
}

EventContext* EventContextWithNearby::CloneFor(EventContextReceiver* receiver) const {
    return CloneAs<EventContextWithNearby>(receiver);
}

void EventContext::Release(EventContext* context) {
    if (context == nullptr) return;
    context->~EventContext();
    MemFreeAligned(context, sizeof(EventContext), alignof(EventContext));
}

bool EventContext::SetRoleEntity(EventContext* context, int32_t role, const EntityHandle& handle) {
    if (!ValidRole(role)) return false;
    WorldEntity* entity = handle.Resolve();
    if (entity == nullptr) return false;
    // A context holds seven slots: an eighth is refused rather than written past the arrays.
    if (context->roleCount >= static_cast<uint32_t>(kEventRoleCount)) return false;
    const WorldEntity* chosen = entity;
    EntityHandle boundHandle;
    if (EventEntity::StandInFor(entity, &boundHandle)) {
        const WorldEntity* bound = boundHandle.Resolve();
        if (bound == nullptr || bound->IsInactive()) return false;
        chosen = bound;
        if (role == 0) SetValue(context, kRole0StandInKey, TypedValue::MakeKey(entity->scriptId));
        if (role == 1) SetValue(context, kRole1StandInKey, TypedValue::MakeKey(entity->scriptId));
    }
    context->roleKeys[context->roleCount] = kEventRoleKeys[role];
    context->roleIds[context->roleCount] = chosen->scriptId;
    ++context->roleCount;
    return true;
}

bool EventContext::SetValue(EventContext* context, uint64_t key, const TypedValue& value) {
    SortedKeyInsertResult result;
    LockedKeyVector::Insert(&context->values, &result, &key, &value);
    return result.inPlace;
}

uint64_t* EventContext::GetRoleEntityId(const EventContext* context, uint64_t* out, int32_t role) {
    *out = 0;
    if (!ValidRole(role)) return out;
    const int32_t slot = FindSlot(context, kEventRoleKeys[role]);
    if (slot >= 0) *out = context->roleIds[slot];
    return out;
}

bool EventContext::HasRole(const EventContext* context, int32_t role) {
    uint64_t id = 0;
    return *GetRoleEntityId(context, &id, role) != 0;
}

bool EventContext::HasFixedRoleKey(const EventContext* context) {
    const int32_t slot = FindSlot(context, kPrimaryRoleKey);
    return slot >= 0 && context->roleIds[slot] != 0;
}

bool EventContext::HasSecondaryKey(const EventContext* context) {
    const int32_t slot = FindSlot(context, kSecondaryRoleKey);
    return slot >= 0 && context->roleIds[slot] != 0;
}

uint64_t EventContext::RemoveRole(EventContext* context, int32_t role) {
    if (!ValidRole(role)) return 0;
    const int32_t slot = FindSlot(context, kEventRoleKeys[role]);
    if (slot < 0) return kEventRoleKeys[role];
    const uint64_t removed = context->roleIds[slot];
    // Moving the last slot into the gap keeps the used slots contiguous: removing slot 0 of 4
    // copies slot 3 to slot 0, clears slot 3 and leaves a count of 3. When the removed slot is
    // itself the last, it is copied onto itself and then cleared.
    const uint32_t last = context->roleCount - 1;
    context->roleKeys[slot] = context->roleKeys[last];
    context->roleIds[slot] = context->roleIds[last];
    context->roleKeys[last] = 0;
    context->roleIds[last] = 0;
    --context->roleCount;
    return removed;
}

void EventContext::ResolveRoles(EventContext* context) {
    WorldEntity* primary = RoleActor(context, 0);
    // Without a usable primary the context loses role 0 and no player roles are added.
    if (primary == nullptr || (primary->IsInactive() && (context->flags & kKeepInactivePrimary) == 0)) {
        RemoveRole(context, 0);
        return;
    }
    WorldEntity* second = RoleActor(context, 1);
    // Both old slots go before the new ones are set, because a slot appended behind an old one of
    // the same role would not be found. Without a second actor the swap leaves neither role, and
    // the function stops.
    if ((context->flags & kSwapPrimaryAndSecond) != 0) {
        RemoveRole(context, 0);
        RemoveRole(context, 1);
        if (second == nullptr) return;
        SetRoleEntity(context, 0, second->GetHandle());
        SetRoleEntity(context, 1, primary->GetHandle());
        // The locals are swapped too, because the team test below must use the new primary.
        std::swap(primary, second);
    }
    if (primary == second) RemoveRole(context, 1);
    WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || !TeamRelations::Test(TeamRelations::GetTable(), player->team, primary->team))
        return;
    SetRoleEntity(context, 4, player->GetHandle());
    WorldEntity* members[2] = {};
    const int32_t count = PlayerGroup::GetMembers(player, members, 2);
    for (int32_t i = 0; i < count; ++i) {
        // Members 0 and 1 become roles 5 and 6; a null entry leaves its role unset instead of
        // shifting the next one down.
        if (members[i] != nullptr) SetRoleEntity(context, 5 + i, members[i]->GetHandle());
    }
}

int32_t EventContext::RoleIndexOf(uint64_t key) {
    for (int32_t i = 0; i < kEventRoleCount; ++i) {
        if (kEventRoleKeys[i] == key) return i;
    }
    return -1;
}

bool EventContext::IsRoleKey(uint64_t key) {
    return RoleIndexOf(key) >= 0;
}

bool EventContext::IsNonPrimaryRoleKey(uint64_t key) {
    return RoleIndexOf(key) > 0;
}

EventContextBase* EventContext::ConstructBase(void* context) {
    return new (context) EventContextBase;
}

EventContext* EventContext::Construct(void* context, int32_t flags) {
    // The object is constructed in the caller's storage, which must have the size and alignment of
    // an EventContext; the caller also ends its life.
    auto* made = new (context) EventContext;
    made->flags = flags;
    return made;
}

EventContext* EventContext::ConstructWithRole0(void* context, const EntityHandle& handle, int32_t flags) {
    EventContext* made = Construct(context, flags);
    // A stale handle leaves the context without roles, and RaiseFromContext then signals false.
    SetRoleEntity(made, 0, handle);
    return made;
}

EventContext* EventContext::ConstructForEntity(void* context, const EntityHandle& handle, int32_t flags) {
    EventContext* made = new (context) EventContextForEntity;
    made->flags = flags;
    SetRoleEntity(made, 0, handle);
    return made;
}

EventContext* EventContext::ConstructForPair(void* context, const EntityHandle& first,
                                             const EntityHandle& second, int32_t flags) {
    EventContext* made = Construct(context, flags);
    SetRoleEntity(made, 0, first);
    // The roles are set independently: if the first fails, the second is still stored as role 1.
    SetRoleEntity(made, 1, second);
    return made;
}

EventContext* EventContext::ConstructWithNearby(void* context, const EntityHandle& handle, int32_t flags,
                                                uint32_t maxOthers, const NearbyExclusion* exclusion) {
    EventContext* made = new (context) EventContextWithNearby;
    made->flags = flags;
    SetRoleEntity(made, 0, handle);
    WorldEntity* primaryActor = RoleActor(made, 0);
    if (primaryActor != nullptr) GatherNearby(made, primaryActor, maxOthers, exclusion);
    // The pointer taken above still gives the distance reference after role 0 is dropped, so the
    // ordering works with both flags set.
    if ((flags & kDropPrimaryAfterGathering) != 0) RemoveRole(made, 0);
    if ((flags & kNearbyByDistance) != 0 && primaryActor != nullptr)
        OrderNearbyByDistance(made, primaryActor);
    return made;
}

void SortByDistance(WorldEntity** entities, int32_t count, const Vec4& reference) {
    if (count < 2) return;
    static ProfileRecord profile{"SortByDistance"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    ZoneRecord zone{"SortByDistance", 0, 0};
    ZoneScope scope = {};
    ZoneScope::Begin(&scope, 0, &zone);
    auto* stack = static_cast<SortRange*>(TempAlloc(static_cast<size_t>(count) * sizeof(SortRange)));
    const auto nearer = [&reference](const WorldEntity* a, const WorldEntity* b) {
        Transform wa, wb;
        Transform::GetWorld(&a->transform, &wa);
        Transform::GetWorld(&b->transform, &wb);
        // Squared distances give the same order as real ones and save the roots.
        return DistanceSquared3(wa.position, reference) < DistanceSquared3(wb.position, reference);
    };
    // Without a stack only ranges that need none can be sorted.
    if (stack != nullptr || count <= 7) SortWithStack(entities, count, nearer, stack);
    ZoneScope::End(&scope);
    ProfileScope::End(&profile, profileStart);
}
