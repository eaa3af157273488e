/*
 * Keeps one mutex-guarded list of registered interactive entities and answers lookups from it by
 * object, id, host and distance. Usability is judged separately: the object's kind picks a rule,
 * which weighs its use flags against the user's behaviour state, claim, knowledge record, clips or
 * body. The remaining functions serve a use in progress: where an item is handled, which action is
 * drawn by weight, and who the current user is. Entities must be registered before the lookups can
 * find them, while the usability rules read the entity directly and never consult the list.
 */
#include "character/core/interactive_entity.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/core/direction_math.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/sequence_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/handle_and_transform.h"

namespace {

constexpr uint8_t kUsableKind = 2;

// Behaviour-state bits that keep a user from kind-0 objects of sub-kinds 0 and 1, and 2 to 4.
constexpr uint32_t kBlocksLowSubKinds = 1u << 12;
constexpr uint32_t kBlocksHighSubKinds = 1u << 11;
// A kind-3 object is no use closer than this (squared) to what the user knows of.
constexpr float kKind3MinSquaredDistance = 1.0f;
constexpr int32_t kKind4ComponentSlot = 10;
// The segment a kind-0 object is reached along: its axis, and half the segment's length.
constexpr Vec4 kKind0Axis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kKind0HalfLength{0.5f, 0.5f, 0.5f, 0.0f};
// The handling value of an item in reach.
constexpr float kInReachValue = 1.0f;
// The level of the line a resource without the use tag writes: above a warning.
constexpr int32_t kErrorLevel = kWarningLevel + 1;

// The objects registered as interactive entities: an object id alone does not say that the
// object behind it is one.
struct Registry {
    // Held during each scan or change of the list and not recursive, so nothing called under it
    // may come back into Register, Forget or a lookup.
    std::mutex mutex;
    // Plain pointers that own nothing: an entity must be forgotten before it is destroyed, or
    // later scans would read freed memory. The order is that of registration, which settles ties
    // in the searches below.
    std::vector<const InteractiveEntity*> entities;
};

// The function-local static is built on the first call, so an entity registered during static
// initialisation still finds a constructed registry.
Registry& Entities() {
    static Registry registry;
    return registry;
}

}  // namespace

EngineObject* FindInteractiveEntityKind2(uint64_t value) {
    // Rejected before the narrowing cast, which would otherwise drop the high bits and turn
    // 0x100000005 into id 5.
    if (value > UINT32_MAX) return nullptr;
    EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(value));
    return object != nullptr && object->kind == kUsableKind ? object : nullptr;
}

// Registering the same entity again adds no second list entry, and an entity that already has a
// nonzero id gets that id back instead of a new one.
uint32_t InteractiveEntity::Register(InteractiveEntity* entity) {
    Registry& registry = Entities();
    const std::lock_guard guard(registry.mutex);
    if (std::find(registry.entities.begin(), registry.entities.end(), entity) == registry.entities.end())
        registry.entities.push_back(entity);
    return entity->id != 0 ? entity->id : ObjectId::Make(entity);
}

void InteractiveEntity::Forget(InteractiveEntity* entity) {
    Registry& registry = Entities();
    {
        // The inner scope releases the lock before the object id is dropped, so the registry mutex
        // is not held during the call into ObjectId.
        const std::lock_guard guard(registry.mutex);
        std::erase(registry.entities, entity);
    }
    ObjectId::Forget(entity);
}

// Matches by address alone and never reads through the argument, which is what lets the untyped
// casts in the header pass in a pointer whose real type is not yet known.
InteractiveEntity* InteractiveEntity::FromObject(const EngineObject* object) {
    if (object == nullptr) return nullptr;
    Registry& registry = Entities();
    const std::lock_guard guard(registry.mutex);
    for (const InteractiveEntity* entity : registry.entities)
        if (static_cast<const EngineObject*>(entity) == object) return const_cast<InteractiveEntity*>(entity);
    return nullptr;
}

InteractiveEntity* InteractiveEntity::FindPartOf(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    // Taken before the lock, so the lock covers only the comparison. If several parts share a
    // host, the first registered is returned.
    const EntityHandle handle = entity->GetHandle();
    Registry& registry = Entities();
    const std::lock_guard guard(registry.mutex);
    for (const InteractiveEntity* part : registry.entities)
        if (part->host == handle) return const_cast<InteractiveEntity*>(part);
    return nullptr;
}

InteractiveEntity* InteractiveEntity::FindNearest(const Vec4& point, uint8_t kind, float radius) {
    Registry& registry = Entities();
    const std::lock_guard guard(registry.mutex);
    const InteractiveEntity* nearest = nullptr;
    float best = radius * radius;
    for (const InteractiveEntity* entity : registry.entities) {
        if (entity->kind != kind) continue;
        const Vec4 d = entity->position - point;
        const float squared = Dot3(d, d);
        // With radius 3 the limit starts at 9, so an object exactly 3 away is still accepted while
        // nothing has been found. After that an equal distance is skipped, which keeps the earlier
        // registered one.
        if (squared > best || (nearest != nullptr && squared == best)) continue;
        best = squared;
        nearest = entity;
    }
    return const_cast<InteractiveEntity*>(nearest);
}

int32_t InteractiveEntity::GatherNear(const Vec4& point, float radius, uint32_t kindMask,
                                      InteractiveEntity** out, int32_t capacity) {
    Registry& registry = Entities();
    const std::lock_guard guard(registry.mutex);
    int32_t count = 0;
    for (const InteractiveEntity* entity : registry.entities) {
        // Stops at the first objects that fit, not the nearest ones, so a small capacity can leave
        // out closer objects registered later. A capacity of zero or less writes nothing.
        if (count >= capacity) break;
        // The range test must come first, because shifting a 32-bit mask by 32 or more is
        // undefined. A mask of 0x5 lets through kinds 0 and 2.
        if (entity->kind >= 32 || (kindMask >> entity->kind & 1u) == 0) continue;
        const Vec4 d = entity->position - point;
        if (Dot3(d, d) <= radius * radius) out[count++] = const_cast<InteractiveEntity*>(entity);
    }
    return count;
}

InteractiveEntity* InteractiveEntity::FromId(uint32_t id) {
    return FromObject(ObjectId::Resolve(id));
}

// The count is written on both paths and capped at the array size, so a resourceCount of 6 reports
// 4. A matching kind with no resources gives a non-null list with count 0, so callers must check
// the count as well as the pointer.
const InteractiveResource* InteractiveEntity::GetUserKindResourceList(const InteractiveEntity* entity,
                                                                      int32_t userKind, uint32_t* count) {
    *count = 0;
    if (entity->resourceUserKind != userKind) return nullptr;
    *count = std::min(entity->resourceCount, kMaxResources);
    return entity->resources;
}

namespace {

bool IsUnusable(const InteractiveEntity* entity) {
    // Either bit is enough: flags of 0x8 make the object unusable, while 0x6 does not.
    return (entity->useFlags & InteractiveEntity::kUnusableFlags) != 0;
}

bool BlockedByBehaviourState(const InteractiveEntity* entity, const Character* user) {
    // A user without a behaviour state counts as having no flags set and is blocked from nothing
    // here.
    const uint32_t flags = user->behaviourState != nullptr ? user->behaviourState->flags : 0;
    switch (entity->subKind) {
        case 0:
        case 1:
            return (flags & kBlocksLowSubKinds) != 0;
        case 2:
        case 3:
        case 4:
            return (flags & kBlocksHighSubKinds) != 0;
        default:
            return false;
    }
}

Vec4 Multiply(const Vec4& a, const Vec4& b) {
    return Vec4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

bool IsKind0UsableBy(const InteractiveEntity* entity, const Character* user) {
    if (user == nullptr || IsUnusable(entity)) return false;
    if (BlockedByBehaviourState(entity, user)) return false;
    if (!InteractiveEntity::AcceptsUser(entity, user)) return false;
    // The geometric test runs last, after the flag checks have had their chance to refuse.
    return InteractiveEntity::IsKind0Reachable(entity, user);
}

bool IsKind3UsableBy(const InteractiveEntity* entity, const Character* user) {
    if (user == nullptr || IsUnusable(entity)) return false;
    if (!InteractiveEntity::AcceptsUser(entity, user)) return false;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(user);
    if (record == nullptr) return false;
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    Vec4 knownPosition{};
    if (record->HasPosition()) knownPosition = record->GetPosition(&known)->transform.position;
    // The comparison is strict, so exactly one unit away is far enough: 0.9 units gives 0.81 and
    // fails, 1.0 passes.
    if (DistanceSquared3(knownPosition, entity->world.position) < kKind3MinSquaredDistance) return false;
    return entity->linkedHandle.ResolveAndTouch() != nullptr;
}

bool IsKind4UsableBy(const InteractiveEntity* entity, const Character* user) {
    if (user == nullptr || Character::GetComponentOfOwner(user, kKind4ComponentSlot) == nullptr) return false;
    if (IsUnusable(entity)) return false;
    // Both are asked, the claim first.
    const bool claimed = user->HasInteractiveClaim(entity);
    // Either answer is sufficient, so a user already holding a claim keeps access while the switch
    // is off. AcceptsUser plays no part for this kind.
    const bool enabled = InteractiveEntity::IsUseEnabled(entity, 1);
    if (!claimed && !enabled) return false;
    return Character::GetPrimaryKnowledgeRecord(user) != nullptr;
}

const AnimClip* ResolveResource(const Character* user, uint64_t name) {
    ClipHandle handle;
    // The lookup goes through the user's own animation component, so whether a name resolves
    // depends on who asks. An unknown name and a handle that does not resolve both end as null.
    const ClipHandle* found =
        AnimationComponent::FindClip(Entity::GetAnimationComponent(user), &handle, name);
    return found != nullptr ? ResourceHandle::Resolve(found) : nullptr;
}

// Whether a resource of the list resolves for the user (and, in use modes 1 and 3, carries the
// use tag); each resolved one without the tag is reported.
bool AnyResourceCounts(const InteractiveEntity* entity, const Character* user,
                       const InteractiveUserEntry& entry) {
    uint32_t count = 0;
    const InteractiveResource* resources =
        InteractiveEntity::GetUserKindResourceList(entity, entry.userKind, &count);
    if (resources == nullptr || count == 0) return false;
    const bool needsTag = entry.mode == 1 || entry.mode == 3;
    bool counted = false;
    // Runs to the end even after a resource has counted, so that each untagged one is reported. In
    // mode 1, one tagged and one untagged resource give true and one log line; in mode 2 both
    // count and nothing is logged.
    for (uint32_t i = 0; i < count; ++i) {
        const AnimClip* resource = ResolveResource(user, resources[i].name);
        if (resource == nullptr) continue;
        if (needsTag && !AnimationResource::FindTag(resource, InteractiveEntity::kUseTag)) {
            Log::Begin(kErrorLevel);
            Log::Printf("%s: resource %016llx lacks the use tag", InteractiveEntity::GetDisplayName(entity),
                        static_cast<unsigned long long>(resources[i].name));
            continue;
        }
        counted = true;
    }
    return counted;
}

}  // namespace

bool InteractiveEntity::IsKind2UsableBy(const InteractiveEntity* entity, const Character* user) {
    if (user == nullptr || IsUnusable(entity)) return false;
    if (HasOwnerRestriction(entity)) {
        uint64_t owner = 0;
        // GetOwnerId fills the local and returns its address, so the dereference reads the id just
        // written.
        if (*GetOwnerId(entity, &owner) != user->scriptId) return false;
    }
    const InteractiveUserEntry* entry = GetUserEntry(entity);
    // Without a first entry the second decides alone: its clip must resolve, and claim, acceptance
    // and usableFrom are not looked at.
    if (entry == nullptr) {
        const InteractiveUserEntryB* second = GetUserEntryB(entity);
        return second != nullptr && ResolveResource(user, second->resourceName) != nullptr;
    }
    // This check can write log lines, so asking repeatedly about an object with untagged resources
    // repeats the reports.
    if (!AnyResourceCounts(entity, user, *entry)) return false;
    // An existing claim stands in for the object's acceptance, so a claimant is not turned away
    // when acceptsUsers is cleared.
    if (!user->HasInteractiveClaim(entity) && !AcceptsUser(entity, user)) return false;
    // With usableFrom at 500 the answer is false at clock 499 and true from 500 on. The sign is
    // tested first, since a negative value would otherwise compare as long past.
    return entity->usableFrom >= 0 && entity->usableFrom <= NowOf(nullptr);
}

bool InteractiveEntity::IsUsableBy(const InteractiveEntity* entity, const Character* user) {
    switch (entity->kind) {
        case 0:
            return IsKind0UsableBy(entity, user);
        case 2:
            return IsKind2UsableBy(entity, user);
        case 3:
            return IsKind3UsableBy(entity, user);
        case 4:
            return IsKind4UsableBy(entity, user);
        default:
            return false;  // kind 1 and every other kind
    }
}

bool InteractiveEntity::IsKind0Reachable(const InteractiveEntity* entity, const Character* user) {
    if (entity == nullptr || user == nullptr) return false;
    const PhysicsBody* body = &user->physicsBody;
    // The largest extent is used on every axis, making the size passed on a cube that does not
    // depend on how the user is turned.
    const float largest = std::max({body->extents.x, body->extents.y, body->extents.z});
    const Vec4 extent{largest, largest, largest, largest};
    Vec4 point;
    GetUsePoint(entity, &point, extent);
    // The axis is turned with the object and then halved, so the segment reaches 0.5 to each side
    // of the use point. Unrotated at (2, 0, 5), it runs from z 4.5 to z 5.5.
    const Vec4 axis = Multiply(Rotate(entity->world.rotation, kKind0Axis), kKind0HalfLength);
    const Transform& frame = user->transform;
    // Both ends are brought into the user's frame, with the position subtracted before the
    // rotation is undone. Swapping those steps would give a wrong point for any turned user away
    // from the origin.
    const Vec4 a = Transform::InverseRotate(&frame, point + axis - frame.position);
    const Vec4 b = Transform::InverseRotate(&frame, point - axis - frame.position);
    return PhysicsBody::TestSegment(body, a, b, 1, nullptr);
}

namespace {

// The sequence's current step settles whether the character handles items in reach: a
// built-in step never does; a step whose test holds only while the second graph reports.
bool MayHandleInReach(const Character* character) {
    const SequenceObject* sequence = character->GetSequenceObject();
    // Only a sequence in mode 2 can restrict handling; with no sequence, another mode or no
    // current step the answer is yes.
    if (sequence == nullptr || SequenceObject::GetMode(sequence) != 2) return true;
    const SequenceStep* step = SequenceObject::GetCurrentStep(sequence);
    if (step == nullptr) return true;
    // The built-in steps are recognised by address and settled before Test is called on the step.
    if (step == SequenceObject::GetWaitStep() || step == SequenceObject::GetEndStep()) return false;
    if (!step->Test()) return true;
    const AnimationComponent* animation = Entity::GetAnimationComponent(character);
    return animation != nullptr && animation->graphBPresent != 0 &&
           AnimationComponent::GetGraphBStateId(animation) != 0;
}

}  // namespace

// Returns the handling value, where 0 means no target and leaves the output untouched. Only the
// item the character is currently using can give a point.
float Character::ComputeItemTargetPoint(const Character* character, const InteractiveEntity* item,
                                        Vec4* out) {
    if (character == nullptr || item == nullptr || out == nullptr) return 0.0f;
    if (character->GetUsedInteractive() != item) return 0.0f;
    const bool eligible = MayHandleInReach(character);
    const InteractiveEntityData* data = InteractiveEntity::GetDataRecord(item);
    // The stored point takes precedence and applies even when the current step rules out handling
    // in reach. A stored value of zero or less falls through to the reach test.
    if (data != nullptr && data->useStoredPoint != 0 && character->storedHandlingValue > 0.0f) {
        *out = character->storedHandlingPoint;
        return character->storedHandlingValue;
    }
    if (data == nullptr || data->reach == nullptr || !eligible) return 0.0f;
    const InteractiveEntityData::Reach& reach = *data->reach;
    // Measured to the item's origin rather than to the offset point, and inclusive: a reach of 2
    // still accepts a distance of exactly 2.
    if (Distance3(character->transform.position, item->world.position) > reach.reach) return 0.0f;
    // Given in the item's own axes and rotated with it, so the handling point stays at the same
    // place on the item as it turns.
    const Vec4 offset{reach.offset[0], reach.offset[1], reach.offset[2], 0.0f};
    *out = item->world.position + Rotate(item->world.rotation, offset);
    return kInReachValue;
}

bool InteractiveSettings::IsTrue(const InteractiveSettings* settings, uint64_t key) {
    if (settings == nullptr) return false;
    // Bounded by the array size as well as the stored count. The first entry with the key decides,
    // and a missing key reads the same as a false one.
    for (int32_t i = 0; i < settings->boolCount && i < kMaxBools; ++i)
        if (settings->bools[i].key == key) return settings->bools[i].value != 0;
    return false;
}

const Vec4* InteractiveSettings::FindVector(const InteractiveSettings* settings, uint64_t key) {
    constexpr int32_t kFirstVectorType = 7;
    constexpr int32_t kLastVectorType = 9;
    if (settings == nullptr || settings->vectorKey != key) return nullptr;
    if (settings->vectorType < kFirstVectorType || settings->vectorType > kLastVectorType) return nullptr;
    // Points into the settings themselves, so it is valid only as long as they are.
    return &settings->vector;
}

const InteractiveActionEntry* InteractiveEntity::PickWeightedEntry(const InteractiveEntity* entity,
                                                                   const WorldEntity* user) {
    const InteractiveUserKindEntry* entry = FindEntryForUserKind(entity, user);
    if (entry == nullptr || entry->actions == nullptr) return nullptr;
    float total = 0.0f;
    for (int32_t i = 0; i < entry->actionCount; ++i)
        if (entry->actions[i].weight > 0.0f) total += entry->actions[i].weight;
    if (!(total > 0.0f)) return nullptr;
    // With weights 1, 0 and 3 the total is 4. A draw of 0.5 gives 2, which is not below 1, so 1 is
    // subtracted; the zero weight is skipped, and the remaining 1 is below 3, picking the third
    // action.
    float pick = RandomFloat01() * total;
    const InteractiveActionEntry* last = nullptr;
    for (int32_t i = 0; i < entry->actionCount; ++i) {
        const InteractiveActionEntry* action = &entry->actions[i];
        // Must match the test used for the sum; otherwise the two passes would cover different
        // actions and skew the odds.
        if (!(action->weight > 0.0f)) continue;
        last = action;
        if (pick < action->weight) return action;
        pick -= action->weight;
    }
    return last;  // rounding left the draw past the end
}

void InteractiveEntity::GetEntryPair(const InteractiveEntity* entity, uint64_t* a, const WorldEntity* user,
                                     uint64_t* b) {
    // Without an entry both outputs become 0, so callers never read stale values.
    const InteractiveUserKindEntry* entry = FindEntryForUserKind(entity, user);
    *a = entry != nullptr ? entry->entryPair[0] : 0;
    *b = entry != nullptr ? entry->entryPair[1] : 0;
}

void InteractiveEntity::BeginUserSession(InteractiveEntity* entity, const WorldEntity* user) {
    ++entity->use.sessionsBegun;
    entity->use.user = user;
    if (entity->use.tracker != nullptr) entity->use.tracker->BeginSession(user);
}

void InteractiveEntity::EndUserSession(InteractiveEntity* entity, const WorldEntity* user) {
    ++entity->use.sessionsEnded;
    // Cleared only for the user on record: if A begins, then B begins, ending A's session leaves B
    // in place. The counter and the tracker are updated either way.
    if (entity->use.user == user) entity->use.user = nullptr;
    if (entity->use.tracker != nullptr) entity->use.tracker->EndSession(user);
}

// Records the user without telling the tracker, unlike BeginUserSession. The user stays on record
// until EndUserSession is called for them or another user replaces them.
void InteractiveEntity::BeginUse(InteractiveEntity* entity, const WorldEntity* user) {
    ++entity->use.usesBegun;
    entity->use.user = user;
}
