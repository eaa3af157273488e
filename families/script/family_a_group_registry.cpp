/*
 * Files entity handles into keyed sets and works out where an entity's group gathers. AddByKey
 * picks a set, SetKey loads the definition for its key, and AddHandle gives the handle a slot
 * whose number is also its bit in the three masks. A key of 0 marks a free set, so pruning the
 * last member away also releases the set. Update refreshes the anchors first, so that the sets are
 * stepped against the current positions.
 */
#include "families/script/family_a_group_registry.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/actors/actor_entity.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/data/registry_entries.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"
#include "engine/world/world.h"
#include "families/entity/family_a_entity.h"
#include "families/script/family_a_follower.h"

namespace {

// The anchor's shape: its first lane is the squared radius of the trail crossing test.
constexpr Vec4 kAnchorShape = {4.0f, 0.0f, 0.0f, 0.0f};
// How far ahead of an entity its group gathers without anchors.
constexpr float kPointAheadDistance = 5.0f;
// An entity farther from the anchors' mean than this share of the spread (the squared distance
// to its farthest anchor) stands off to one side of them and gathers at the mean.
constexpr float kCentroidSpreadFactor = 0.5f;
constexpr uint32_t kChosenAnchorColour = 0xff0000ff;
constexpr uint32_t kPointAheadColour = 0xff7f7f7f;

// Bit 130 is bit 2 of word 2. The shift binds tighter than the mask, so the wanted bit is moved
// down before it is tested.
bool TestBit(const FamilyAGroupMask& mask, int32_t bit) {
    return (mask.words[bit / 64] >> (bit % 64) & 1) != 0;
}

void SetBit(FamilyAGroupMask* mask, int32_t bit, bool on) {
    // The one must be 64 bits wide, since the shift goes up to 63.
    const uint64_t value = uint64_t{1} << (bit % 64);
    mask->words[bit / 64] = on ? mask->words[bit / 64] | value : mask->words[bit / 64] & ~value;
}

// The handles, anchor ids and centre stay as they are, which is why Construct clears the handles
// itself.
void ClearState(FamilyAGroupSet* set) {
    set->key = 0;
    set->hasDefinition = 0;
    set->state = 0;
    set->radius = 0.0f;
    set->growth = 0.0f;
    set->memberMask = FamilyAGroupMask{};
    set->pendingMask = FamilyAGroupMask{};
    set->notifiedMask = FamilyAGroupMask{};
}

// The definition filed under the key with the definitions' tag, or null (also for a record of
// another kind filed there).
const FamilyAGroupDefinition* FindDefinition(uint64_t key, uint64_t group) {
    return RegistryRecord::As<FamilyAGroupDefinition>(NameRegistry::FindIn(key, group, 0),
                                                      kFamilyAGroupDefinitionTag);
}

// The class anchors are: the engine's actors, the player's character among them.
bool IsAnchorEntity(const WorldEntity* entity) {
    return entity != nullptr && IsOfClass(entity->typeRecord, ActorEntity::Descriptor());
}

}  // namespace

FamilyAGroupOptions* GetFamilyAGroupOptions() {
    static FamilyAGroupOptions options;
    return &options;
}

void FamilyAGroupSet::Construct(FamilyAGroupSet* set) {
    for (EntityHandle& member : set->members) member.Clear();
    Reset(set);
}

int32_t FamilyAGroupSet::Reset(FamilyAGroupSet* set) {
    ClearState(set);
    return 0;
}

void FamilyAGroupSet::SetKey(FamilyAGroupSet* set, uint64_t key, bool force) {
    if (set->key != 0 && !force) {
        // Each further member joining under the same key ends here, so a join does not reset the
        // set's radius or growth.
        if (set->key == key) return;
        Check(false, "set->key == key", "a group set's key never changes while it is in use");
    }
    set->key = key;
    const FamilyAGroupDefinition* definition = FindDefinition(key, 0);
    if (definition != nullptr) {
        set->hasDefinition = 1;
    } else if (set->hasDefinition == 0 && !force) {
        // The default is for unforced claims only, and hasDefinition stays 0 with it: that field
        // records that the key's own definition was found.
        definition = FindDefinition(kFamilyAGroupDefaultDefinition, kFamilyAGroupDefaultGroup);
    }
    // A fresh set is left with radius and growth 0; a forced one keeps its previous values.
    if (definition == nullptr) return;
    const FamilyAGroupOptions* options = GetFamilyAGroupOptions();
    const float growth = options->groupGrowth >= 0.0f ? options->groupGrowth : definition->growth;
    set->growth = growth;
    // A forced re-key of a triggered set keeps the current radius if the new growth is not 0.
    // Otherwise the radius is read anew.
    if (!(force && set->state != 0 && growth != 0.0f))
        set->radius = options->groupRadius > 0.0f ? options->groupRadius : definition->radius;
    if (definition->ids != nullptr) {
        // anchorIds has room for two, so a list of five gives its first two.
        set->anchorIdCount = std::min(definition->ids->count, 2);
        for (int32_t i = 0; i < set->anchorIdCount; ++i) set->anchorIds[i] = definition->ids->ids[i];
        return;
    }
    set->anchorIds[0] = kFamilyAGroupAnchorName;
    set->anchorIdCount = 1;
}

bool FamilyAGroupSet::AddHandle(FamilyAGroupSet* set, const EntityHandle& handle, bool notify) {
    int32_t slot = -1;
    // The whole array is searched for the handle before a free slot is sought. With the handle in
    // slot 5 and slot 2 free, a single combined pass would take slot 2 and store it twice.
    for (int32_t i = 0; i < kCapacity && slot < 0; ++i) {
        if (set->members[i] == handle) slot = i;
    }
    for (int32_t i = 0; i < kCapacity && slot < 0; ++i) {
        if (set->members[i].Resolve() == nullptr) slot = i;
    }
    if (slot < 0) return false;
    set->members[slot] = handle;
    SetBit(&set->memberMask, slot, true);
    // A handle that joins again is also made pending and loses its notified bit.
    SetBit(&set->pendingMask, slot, true);
    SetBit(&set->notifiedMask, slot, false);
    const FamilyAEntity* entity = FamilyAEntity::Cast(handle.Resolve());
    // The set's key must be in place by now, so AddByKey calls SetKey first.
    if (entity != nullptr && entity->follower != nullptr) entity->follower->AssignGroupKey(set->key);
    if (notify) {
        // The bit is set before the call, so Notify finds the member already marked.
        SetBit(&set->notifiedMask, slot, true);
        Notify(set, handle, slot);
    }
    return true;
}

int32_t FamilyAGroupSet::Prune(FamilyAGroupSet* set) {
    for (int32_t i = 0; i < kCapacity; ++i) {
        if (!TestBit(set->memberMask, i)) continue;
        if (set->members[i].IsSet() && set->members[i].Resolve() != nullptr) continue;
        // Clearing the bits is enough: the handle left behind no longer resolves, and AddHandle
        // treats such a slot as free.
        SetBit(&set->memberMask, i, false);
        SetBit(&set->pendingMask, i, false);
        SetBit(&set->notifiedMask, i, false);
    }
    const int32_t count = CountMembers(set);
    // This zeroes the key, so the next claim of the set reads a definition again.
    if (count == 0) ClearState(set);
    return count;
}

int32_t FamilyAGroupSet::CountMembers(const FamilyAGroupSet* set) {
    int32_t count = 0;
    for (uint64_t word : set->memberMask.words) count += std::popcount(word);
    return count;
}

void FamilyAGroupSet::Arm(FamilyAGroupSet* set) {
    // Arming twice must not refill the pending mask, or members already taken out of it would
    // become pending again.
    if (set->state == 1) return;
    set->state = 1;
    set->pendingMask = set->memberMask;
}

void FamilyAGroupAnchor::Refresh(FamilyAGroupAnchor* anchor, uint64_t key) {
    const WorldEntity* entity = anchor->handle.Resolve();
    // The handle must be set before this call; if its entity is gone, the anchor's old fields stay
    // unchanged.
    if (entity == nullptr) return;
    anchor->key = key;
    anchor->trailCount = 0;
    // The first lane is a squared radius, so 4 means a distance of 2.
    anchor->shape = kAnchorShape;
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    anchor->position = world.position;
    entity->GetMotion(&anchor->motion);
}

FamilyAGroupRegistry* FamilyAGroupRegistry::Get() {
    static FamilyAGroupRegistry registry;
    return &registry;
}

void FamilyAGroupRegistry::Construct(FamilyAGroupRegistry* registry) {
    for (FamilyAGroupSet& set : registry->sets) FamilyAGroupSet::Construct(&set);
    for (FamilyAGroupAnchor& anchor : registry->anchors) {
        anchor.handle.Clear();
        anchor.key = 0;
    }
    registry->anchorCount = 0;
}

bool FamilyAGroupRegistry::AddByKey(FamilyAGroupRegistry* registry, const EntityHandle& handle, uint64_t key,
                                    bool notify) {
    FamilyAGroupSet* chosen = nullptr;
    for (FamilyAGroupSet& set : registry->sets) {
        if (set.key != key) continue;
        chosen = &set;
        break;
    }
    // Runs only when no set has the key, so one key does not claim two sets. Keys passed in must
    // not be 0, the mark of a free set.
    for (int32_t i = kSetCount - 1; i >= 0 && chosen == nullptr; --i) {
        if (registry->sets[i].key == 0) chosen = &registry->sets[i];
    }
    // A set whose members are all gone still counts as in use until it is pruned.
    if (chosen == nullptr) {
        LogToChannel(1, "family A groups: all %d group sets are in use; the entity joins no group",
                     kSetCount);
        return false;
    }
    FamilyAGroupSet::SetKey(chosen, key, false);
    return FamilyAGroupSet::AddHandle(chosen, handle, notify);
}

void FamilyAGroupRegistry::PruneAll(FamilyAGroupRegistry* registry) {
    for (FamilyAGroupSet& set : registry->sets) {
        if (set.key != 0) FamilyAGroupSet::Prune(&set);
    }
}

int32_t FamilyAGroupRegistry::CountUsedSets(const FamilyAGroupRegistry* registry) {
    int32_t used = 0;
    for (const FamilyAGroupSet& set : registry->sets) used += set.key != 0 ? 1 : 0;
    return used;
}

int32_t FamilyAGroupRegistry::RefreshAnchors(FamilyAGroupRegistry* registry) {
    registry->anchorCount = 0;
    FamilyAGroupAnchor* anchor = &registry->anchors[0];
    const WorldEntity* named = World::FindEntityByName(kFamilyAGroupAnchorName);
    anchor->handle = IsAnchorEntity(named) ? named->GetHandle() : EntityHandle{};
    if (anchor->handle.Resolve() != nullptr && GetFamilyAGroupOptions()->anchorMode != 0) {
        FamilyAGroupAnchor::Refresh(anchor, kFamilyAGroupAnchorName);
        registry->anchorCount = 1;
    }
    // Clears the handle just past the collected ones: anchors[1] after one anchor, anchors[0]
    // after none. With anchor mode 0 this drops the handle stored above.
    registry->anchors[registry->anchorCount].handle.Clear();
    return registry->anchorCount;
}

Vec4* FamilyAGroupRegistry::AnchorCentroid(const FamilyAGroupRegistry* registry, Vec4* out,
                                           const WorldEntity* entity, bool draw) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    const Vec4 forward = Transform::Rotate(&world, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    *out = world.position + forward * kPointAheadDistance;
    const int32_t count = std::clamp(registry->anchorCount, 0, kAnchorCount);
    bool chosen = false;
    float spread = 0.0f;
    Vec4 mean{};
    // A single anchor is taken without any distance test.
    if (count == 1) {
        *out = registry->anchors[0].position;
        chosen = true;
    } else if (count > 1) {
        for (int32_t i = 0; i < count; ++i) {
            mean = mean + registry->anchors[i].position * (1.0f / static_cast<float>(count));
            spread = std::max(spread, DistanceSquared3(world.position, registry->anchors[i].position));
        }
        // Both sides are squared distances. From the origin, anchors at x 10 and 6 have their mean
        // at 8 and a spread of 100: 64 exceeds 50, so the group gathers at the mean. With anchors
        // at 10 and -6 the mean is 2, and 4 does not exceed 50, so the point ahead stays.
        if (DistanceSquared3(world.position, mean) > kCentroidSpreadFactor * spread) {
            *out = mean;
            chosen = true;
        }
    }
    if (!draw) return out;
    DebugDraw::Sphere(*out, 0.0f, chosen ? kChosenAnchorColour : kPointAheadColour);
    // The spread is squared, so its root gives the ring's radius: 100 draws a ring of 10.
    if (count > 1) DebugDraw::Ring(mean, std::sqrt(spread), kPointAheadColour);
    return out;
}

void FamilyAGroupRegistry::Update(FamilyAGroupRegistry* registry) {
    RefreshAnchors(registry);
    for (FamilyAGroupSet& set : registry->sets) {
        if (set.key == 0) continue;
        // Pruning comes first, so a set that has just lost its last member is freed and not
        // stepped.
        if (FamilyAGroupSet::Prune(&set) > 0) FamilyAGroupSet::Step(&set);
    }
}
