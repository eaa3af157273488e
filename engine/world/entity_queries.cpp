/*
 * Answers questions about entities: which are nearby, which are actors, which definition keys they
 * carry and whether their state holds them. It also keeps two mutex-guarded tables, exclusion
 * tests by actor and a single group with its leader. Gathering passes a Gathering record through
 * ForEachEntity to GatherOne, which fills the caller's buffer. Group members are stored as handles
 * and resolved only when read.
 */
#include "engine/world/entity_queries.h"

#include <mutex>
#include <unordered_map>

#include "engine/actors/actor_entity.h"

namespace {

struct Overrides {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, ExclusionTest> tests;
};

Overrides& GetOverrides() {
    static Overrides* overrides = new Overrides;
    return *overrides;
}

constexpr int32_t kGroupCapacity = 8;

// There is one group at a time; entries of `members` from `count` onwards are leftovers and are
// not read.
struct Group {
    std::mutex mutex;
    EntityHandle leader;
    EntityHandle members[kGroupCapacity];
    int32_t count = 0;
};

Group& GetGroup() {
    static Group* group = new Group;
    return *group;
}

struct Gathering {
    const WorldEntity* centre;
    WorldEntity** out;
    uint32_t limit;
    uint32_t count;
};

bool GatherOne(WorldEntity* entity, void* context) {
    auto* gathering = static_cast<Gathering*>(context);
    // False reports that the buffer is full; a skipped entity answers true, so that the walk goes
    // on to the next one.
    if (gathering->count == gathering->limit) return false;
    if (entity == gathering->centre) return true;
    const float radius = kNearbyGatherRadius;
    // Comparing squares avoids a root: with radius 25 the bound is 625, and an entity at exactly
    // 625 is still gathered.
    if (DistanceSquared3(entity->transform.position, gathering->centre->transform.position) > radius * radius)
        return true;
    gathering->out[gathering->count++] = entity;
    return true;
}

}  // namespace

uint64_t* EntityHandle::GetEntityId(const EntityHandle& handle, uint64_t* out) {
    // When the handle no longer resolves, `*out` keeps its earlier value, so the caller should set
    // it beforehand.
    if (const WorldEntity* entity = handle.Resolve()) *out = entity->scriptId;
    return out;
}

WorldEntity* WorldEntity::GetActor() {
    return ActorEntity::Cast(this);
}

uint32_t WorldEntity::GatherNearbyEntities(const WorldEntity* entity, int32_t /*kind*/, WorldEntity** out,
                                           uint32_t capacity, uint32_t maximum) {
    if (entity == nullptr || out == nullptr) return 0;
    // The smaller of the two bounds wins: capacity 16 with maximum 4 gathers at most 4.
    Gathering gathering{entity, out, capacity < maximum ? capacity : maximum, 0};
    if (gathering.limit == 0) return 0;
    ForEachEntity(&GatherOne, &gathering);
    return gathering.count;
}

bool DefinitionSet::Contains(const DefinitionSet* set, uint64_t key) {
    // `set` must not be null, but an empty set may have null keys, since a count of 0 never reads
    // them.
    for (uint32_t i = 0; i < set->count; ++i) {
        if (set->keys[i] == key) return true;
    }
    return false;
}

namespace Entity {

WorldEntity* AsActor(WorldEntity* entity) {
    return entity != nullptr ? entity->GetActor() : nullptr;
}

WorldEntity* AsTargetActor(WorldEntity* entity) {
    return AsActor(entity);
}

DefinitionSet GetDefinitionSet(const WorldEntity* entity) {
    const EntityDefinition* definition = entity != nullptr ? entity->definition : nullptr;
    if (definition == nullptr || definition->setKeys == nullptr) return {nullptr, 0};
    return {definition->setKeys, definition->setKeyCount};
}

bool IsInBlockingState(const WorldEntity* entity) {
    // The cast gives null for a missing state and for one of another type, so both answer false.
    const auto* state =
        entity != nullptr ? dynamic_cast<const AttachedStateB*>(entity->attachedState) : nullptr;
    return state != nullptr && (state->stateFlags & AttachedStateB::kHeldStateMask) != 0;
}

}  // namespace Entity

namespace ExclusionOverrides {

void Set(const WorldEntity* actor, ExclusionTest test) {
    Overrides& overrides = GetOverrides();
    std::lock_guard hold(overrides.mutex);
    if (test == nullptr) {
        overrides.tests.erase(actor);
        return;
    }
    overrides.tests[actor] = test;
}

ExclusionTest Find(const WorldEntity* actor) {
    Overrides& overrides = GetOverrides();
    std::lock_guard hold(overrides.mutex);
    const auto found = overrides.tests.find(actor);
    // The test is handed back, not run, so the caller runs it outside this lock.
    return found != overrides.tests.end() ? found->second : nullptr;
}

void ResetForTests() {
    Overrides& overrides = GetOverrides();
    std::lock_guard hold(overrides.mutex);
    overrides.tests.clear();
}

}  // namespace ExclusionOverrides

namespace PlayerGroup {

int32_t GetMembers(const WorldEntity* leader, WorldEntity** out, int32_t maximum) {
    Group& group = GetGroup();
    std::lock_guard hold(group.mutex);
    // Only the stored leader gets members; any other entity gets 0 and `out` is left alone.
    if (leader == nullptr || group.leader != EntityHandle::FromEntity(leader)) return 0;
    // With 5 members and a maximum of 3, three are written. A negative maximum skips the loop and
    // is turned into 0 at the return.
    const int32_t count = group.count < maximum ? group.count : maximum;
    for (int32_t i = 0; i < count; ++i) out[i] = group.members[i].Resolve();
    return count < 0 ? 0 : count;
}

void SetMembers(const WorldEntity* leader, const EntityHandle* members, int32_t count) {
    Group& group = GetGroup();
    std::lock_guard hold(group.mutex);
    group.leader = EntityHandle::FromEntity(leader);
    // Members past the capacity are dropped: of 10 given, the first 8 are kept.
    group.count = count < kGroupCapacity ? count : kGroupCapacity;
    for (int32_t i = 0; i < group.count; ++i) group.members[i] = members[i];
}

void ResetForTests() {
    Group& group = GetGroup();
    std::lock_guard hold(group.mutex);
    group.leader.Clear();
    group.count = 0;
}

}  // namespace PlayerGroup
