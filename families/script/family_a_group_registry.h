#pragma once

// The family's keyed groups of entities: up to 16 sets of up to 256 family-A entities that
// share a 64-bit group key, and up to two anchors, entities found by name whose position and
// motion the members react to. A set learns its radius, growth and anchor names from the group
// definition filed under its key. The set's trigger and its spreading notification, and taking
// a handle out of every set, are the group notification's.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// A group definition as the registry files it (tag kFamilyAGroupDefinitionTag).
struct FamilyAGroupIdList {
    int32_t count;
    const uint64_t* ids;
};
struct FamilyAGroupDefinition {
    float radius;
    float growth;
    const FamilyAGroupIdList* ids;
};
constexpr uint64_t kFamilyAGroupDefinitionTag = 0x8c83addfccac2fda;
// The definition a fresh set takes when its key names none.
constexpr uint64_t kFamilyAGroupDefaultDefinition = 0xa341befbe9eb5870;
constexpr uint64_t kFamilyAGroupDefaultGroup = 0xa4f260bf5b7c5260;
// The one anchor this game collects: the entity of this name.
constexpr uint64_t kFamilyAGroupAnchorName = 0x777cf6de483a9a25;

// The developer options of the groups: a growth below 0 and a radius of 0 or less take the
// definition's; an anchor mode of 0 collects no anchor.
struct FamilyAGroupOptions {
    float groupGrowth = -1.0f;
    float groupRadius = 0.0f;
    int32_t anchorMode = 1;
};
FamilyAGroupOptions* GetFamilyAGroupOptions();

struct FamilyAGroupMask {
    uint64_t words[4];
};

struct FamilyAGroupSet {
    static constexpr int32_t kCapacity = 256;

    uint64_t key;
    EntityHandle members[kCapacity];
    FamilyAGroupMask memberMask;
    FamilyAGroupMask pendingMask;
    FamilyAGroupMask notifiedMask;
    int32_t state;  // 0 waiting, 1 triggered
    float radius;
    float growth;
    uint64_t anchorIds[2];
    int32_t anchorIdCount;
    Vec4 centre;
    uint8_t hasDefinition;

    static void Construct(FamilyAGroupSet* set);
    static int32_t Reset(FamilyAGroupSet* set);
    // Claims the set for the key and reads its definition; re-keying a set in use without
    // force is a failed check.
    static void SetKey(FamilyAGroupSet* set, uint64_t key, bool force);
    // False when all 256 slots hold live members; a handle takes at most one slot.
    static bool AddHandle(FamilyAGroupSet* set, const EntityHandle& handle, bool notify);
    // Forgets members that are gone; frees the set when none is left. Returns the count left.
    static int32_t Prune(FamilyAGroupSet* set);
    static int32_t CountMembers(const FamilyAGroupSet* set);
    static void Arm(FamilyAGroupSet* set);
    // The member's notification and the set's step belong to the group notification, which
    // completes them.
    static void Notify(FamilyAGroupSet* set, const EntityHandle& handle, int32_t slot) {
        (void)set, (void)handle, (void)slot;
    }
    static void Step(FamilyAGroupSet* set) { (void)set; }
};

struct FamilyAGroupAnchor {
    static constexpr int32_t kTrailPoints = 7;

    EntityHandle handle;
    uint64_t key;
    Vec4 position;
    Vec4 motion;
    Vec4 shape;  // x: the squared radius the crossing test uses
    Vec4 trailBase;
    Vec4 trail[kTrailPoints];
    int32_t trailCount;

    // Takes the anchor entity's place and motion under the key; the trail starts empty.
    static void Refresh(FamilyAGroupAnchor* anchor, uint64_t key);
};

struct FamilyAGroupRegistry {
    static constexpr int32_t kSetCount = 16;
    static constexpr int32_t kAnchorCount = 2;

    FamilyAGroupSet sets[kSetCount];
    FamilyAGroupAnchor anchors[kAnchorCount];
    int32_t anchorCount;

    static FamilyAGroupRegistry* Get();
    static void Construct(FamilyAGroupRegistry* registry);
    // The set of the key, else the free set with the highest index, takes the handle; false
    // (with an error line) when every set is in use.
    static bool AddByKey(FamilyAGroupRegistry* registry, const EntityHandle& handle, uint64_t key,
                         bool notify);
    static void PruneAll(FamilyAGroupRegistry* registry);
    static int32_t CountUsedSets(const FamilyAGroupRegistry* registry);
    static int32_t RefreshAnchors(FamilyAGroupRegistry* registry);
    // Where an entity's group gathers: the point ahead of it, or the anchors' place.
    static Vec4* AnchorCentroid(const FamilyAGroupRegistry* registry, Vec4* out, const WorldEntity* entity,
                                bool draw);
    // The per-frame step: the anchors, then every set in use pruned and stepped.
    static void Update(FamilyAGroupRegistry* registry);
    // Taking a handle out of every set belongs to the group notification, which completes it.
    static void RemoveHandle(const EntityHandle& handle) { (void)handle; }
};
