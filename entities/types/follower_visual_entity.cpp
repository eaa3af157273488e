/*
 * Creates posed copies of a character, launches them as physics bodies and trims their number to
 * two limits. SpawnInit builds the pose and stores the launch velocity, Activate turns that
 * velocity into impulses and registers the physics callback, and Update copies the character's
 * bones again for as long as the owner is found. Two shared counters, of live copies and of those
 * asked to leave, tell EnforceLimits how many remain. SpawnInit, RemoveFollower and the destructor
 * have to keep these counters in step.
 */
#include "entities/types/follower_visual_entity.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "engine/animation/pose_bones.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/frame_view.h"
#include "engine/spatial/body_part_physics.h"
#include "engine/world/entity_channels.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "entities/base/class_registry.h"

ClassDescriptor FollowerVisualEntity::descriptor{};

namespace {

const bool kRegistered = RegisterClass<FollowerVisualEntity>(FollowerVisualEntity::kTypeHash, kEntityBaseType,
                                                             0x10000, ClassFactoryOf<FollowerVisualEntity>);

std::atomic<uint32_t> g_live{0};
// Live copies already asked to leave: the engine destroys them at its next opportunity and
// deletes them later still, so the trim counts them as gone from the request on.
std::atomic<uint32_t> g_leaving{0};
std::atomic<uint32_t> g_nameCounter{0};
std::atomic<uint32_t> g_softLimit{kFollowerDefaultSoftLimit};
std::atomic<uint32_t> g_hardLimit{kFollowerDefaultHardLimit};
uint8_t g_debugSwitch = 0;

struct AtomicCounts {
    std::atomic<int32_t> spawned, refused, launched, poseCopies, trims, trimmed, released;
};
AtomicCounts g_counts;

// Relaxed order is enough for a tally: each addition is atomic, and no other data is published
// through it.
void Count(std::atomic<int32_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

std::string DescribeFollowers() {
    const FollowerCounts c = GetFollowerCounts();
    return std::to_string(c.trims) + " limit checks, " + std::to_string(c.spawned) + " spawned (" +
           std::to_string(c.refused) + " refused), " + std::to_string(c.launched) + " launched, " +
           std::to_string(c.poseCopies) + " pose copies, " + std::to_string(c.trimmed) + " trimmed, " +
           std::to_string(c.released) + " released with their character";
}

const RunSummary::Registration kFollowerSummary{"visual followers", &DescribeFollowers};

// The record the placement operation takes: zero but for its fourth word and its value.
struct FollowerPlacement {
    uint64_t words[4];
    float value;
    int32_t kind;
};

// The follower's frame work: its pose copy, then the engine's step.
class FollowerComponent : public ComponentBase {
public:
    void FrameWork() override {
        if (FollowerVisualEntity* follower = FollowerVisualEntity::Cast(entity)) follower->Update();
    }
};

Transform BoneTransformOf(const Skeleton* skeleton, int32_t bone) {
    Transform out;
    Skeleton::GetBoneTransform(skeleton, bone, &out);
    return out;
}

// The trim's search: the farthest member of the class from the reference point, skipping the
// ones the main view sees when asked; the best distance starts at 0 and must be exceeded.
struct Search {
    bool visibility = false;
    Vec4 reference;
    float best = 0.0f;
    EntityHandle found;
};

bool VisitCandidate(WorldEntity* member, void* context) {
    auto* search = static_cast<Search*>(context);
    FollowerVisualEntity* follower = FollowerVisualEntity::Cast(member);
    // A copy already asked to leave is not counted a second time.
    if (follower == nullptr || follower->removalRequested != 0) return true;
    const Vec4 centre = follower->transform.position;
    if (search->visibility && Camera::IsPointInView(Camera::Get(0), centre)) return true;
    const float d = Length3(centre - search->reference);
    // A copy exactly at the reference point is never chosen, and of several at the same distance
    // the first one visited wins.
    if (d > search->best) {
        search->best = d;
        search->found = follower->GetHandle();
    }
    return true;
}

// Distances are measured from the player, or from the view's position while there is no player.
// The trim loops rely on a null result to stop when no candidate qualifies.
FollowerVisualEntity* FindFarthest(bool visibility) {
    const WorldEntity* player = GetPlayerCharacter();
    Search search;
    search.visibility = visibility;
    search.reference = player != nullptr ? player->transform.position
                                         : Vec4{g_frameView.position[0], g_frameView.position[1],
                                                g_frameView.position[2], 1.0f};
    ForEachInWorldList(nullptr, WorldGroup::Followers, &VisitCandidate, &search, 0);
    return FollowerVisualEntity::Cast(search.found.ResolveAndTouch());
}

void RemoveFollower(FollowerVisualEntity* follower) {
    // The flag is tested before it is set, so a copy that is both trimmed and released with its
    // owner raises the leaving count once only.
    if (follower->removalRequested == 0) g_leaving.fetch_add(1, std::memory_order_relaxed);
    follower->removalRequested = 1;
    Entity::RequestRemoval(follower);
}

}  // namespace

FollowerVisualEntity::FollowerVisualEntity() {
    typeRecord = ClassRecord<FollowerVisualEntity>();
}

FollowerVisualEntity::~FollowerVisualEntity() {
    // For a copy that was asked to leave both counts drop, which keeps their difference steady: 10
    // live and 3 leaving give 7, and so do 9 and 2 afterwards.
    g_live.fetch_sub(1, std::memory_order_relaxed);
    if (removalRequested != 0) g_leaving.fetch_sub(1, std::memory_order_relaxed);
    // The callback goes first because PhysicsStep works on the part list that is torn down below.
    if (PhysicsService* physics = GetPhysicsService())
        PhysicsService::RemoveStepCallbacks(physics, handleSlot, id);
    if (pose != nullptr) {
        BodyPartPhysics::Forget(&pose->partList);
        // physicsParts may point into the pose about to be destroyed, so it is cleared in that
        // case; a list from elsewhere is left alone.
        if (physicsParts == &pose->partList) physicsParts = nullptr;
        CharacterPose::Destroy(pose, this);
        pose = nullptr;
    }
}

FollowerVisualEntity* FollowerVisualEntity::Cast(WorldEntity* entity) {
    return CheckedCast<FollowerVisualEntity>(entity);
}

FollowerVisualEntity* FollowerVisualEntity::Spawn(const FollowerCreationRecord& record, const Transform& at) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kTypeHash, nullptr, at);
    // The parameters hold the record's address and not a copy, so the record must outlive any read
    // by SpawnInit.
    params.creationRecord = &record;
    SpawnParams::Init(&params);
    return Cast(SpawnEntity(&params));
}

void FollowerVisualEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    // Counted before any refusal, since the destructor lowers the count whatever the outcome of
    // the spawn was.
    g_live.fetch_add(1, std::memory_order_relaxed);
    const auto* record =
        static_cast<const FollowerCreationRecord*>(params != nullptr ? params->creationRecord : nullptr);
    WorldEntity* character = record != nullptr ? record->character.ResolveAndTouch() : nullptr;
    // Characters and the engine's actors answer with themselves; other entities with null.
    WorldEntity* actor = character != nullptr ? character->GetActor() : nullptr;
    // Refusing here comes before the base initialisation, so such a copy gets no name, no pose and
    // no place in the group.
    if (actor == nullptr) {
        Count(g_counts.refused);
        *out = SpawnResult{kNoCharacterCode, nullptr};
        return;
    }
    // Set ahead of the base initialisation, so that GetIdentityKey already answers with the
    // actor's name hash while that runs.
    identityKey = actor->nameHash;
    EntityBase::SpawnInit(out, params);
    // A code of 1 or more is a failure; it stays in out for the caller.
    if (out->code >= 1) return;

    // A non-zero first word asks for a numbered name. The counter gives its old value, so the
    // first name after a reset is follower_0.
    if (record->nameWord1 != 0) {
        char text[256];
        std::snprintf(text, sizeof(text), "follower_%u",
                      g_nameCounter.fetch_add(1, std::memory_order_relaxed));
        Entity::SetNameText(this, text, FollowerNameKey);
    } else {
        Entity::SetName(this, 0, record->nameWord2, record->nameWord3);
    }
    Entity::OnModelPartFlagged(this);
    Entity::SetChannelValue(this, 6, FollowerChannel6Value, 0);
    for (int32_t k = 0; k < 4; ++k)
        Entity::SetChannelVector(this, kFollowerFirstParameterChannel + k, record->parameters[k]);

    // The copy is posed with the character's own skeleton; its bones are its parts.
    if (const CharacterPose* source = CharacterPose::FromComponent(Entity::GetPoseComponent(actor))) {
        pose = CharacterPose::CreateFromSetup(this, &source->setup);
        if (pose != nullptr) physicsParts = &pose->partList;
    }
    // Mode 0 also places the bones that the character's skeleton lacks; the frame updates use mode
    // 1 and leave those alone.
    CopyPose(actor, 0);
    Entity::SetTickMode(this, 3);

    FollowerPlacement placement{{0, 0, 0, 2}, -1.0f, 0};
    ApplyPlacementRecord(kFollowerPlacementValue, &placement);
    if (physicsParts != nullptr) BodyPartPhysics::SetListMode(physicsParts, 8);
    ownerId = actor->scriptId;
    // Only stored here; Activate applies it once the spawn has gone through.
    launchVelocity = record->velocity + FollowerLaunchOffset;
    // From here on the trim and the owner release can find the copy.
    WorldGroups::Join(WorldGroup::Followers, this);
    Count(g_counts.spawned);
    *out = SpawnResult{};
}

void FollowerVisualEntity::Activate(SpawnResult* out, const SpawnParameterSet* params) {
    EntityBase::Activate(out, params);
    if (out->code >= 1) return;
    ApplyLaunchImpulse();
    // The callback is registered with slot and id instead of a pointer, so PhysicsStep can look
    // the copy up again and notice that it is gone.
    if (PhysicsService* physics = GetPhysicsService())
        PhysicsService::AddStepCallback(physics, handleSlot, id, &FollowerVisualEntity::PhysicsStep);
}

LogicComponent* FollowerVisualEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<FollowerComponent>(argument);
}

void* FollowerVisualEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

void FollowerVisualEntity::Update() {
    // Without an owner, or once the owner can no longer be found, the copy simply keeps its last
    // pose from the character.
    if (ownerId == 0) return;
    WorldEntity* character = World::FindEntityById(ownerId);
    WorldEntity* actor = character != nullptr ? character->GetActor() : nullptr;
    if (actor != nullptr) CopyPose(actor, 1);
}

bool FollowerVisualEntity::ApplyLaunchImpulse() {
    BodyPartList* list = physicsParts;
    if (list == nullptr) return false;
    BodyPartPhysics::SetListState(list, 3, 0.0f);
    BodyPartPhysics::SetListMode(list, 8);
    for (int32_t i = 0; i < list->count; ++i) {
        BodyPart* part = &list->parts[i];
        // Scaling by mass gives all parts the same change of velocity: at a launch speed of 3,
        // masses 2 and 8 receive impulses 6 and 24, and both gain 3.
        BodyPartPhysics::AddImpulse(part, launchVelocity * BodyPartPhysics::GetMass(part), Vec4{}, 0);
    }
    Count(g_counts.launched);
    return true;
}

uint64_t* FollowerVisualEntity::GetIdentityKey(uint64_t* out) const {
    *out = identityKey;
    return out;
}

void FollowerVisualEntity::CopyPose(WorldEntity* actor, int32_t mode) {
    const PoseComponent* source = actor != nullptr ? Entity::GetPoseComponent(actor) : nullptr;
    const Skeleton* skeleton = source != nullptr ? source->skeleton : nullptr;
    const Transform world = transform;
    const int32_t n = Pose::GetBoneCount(pose);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t parent = Pose::GetParentBone(pose, i);
        // A root bone hangs from the follower's own transform. For the others the parent must come
        // earlier in the bone order, or its transform from the previous pass would be used.
        const Transform frame = parent < 0 ? world : pose->bones[parent];
        // Bones are matched by name, so the two skeletons may order them differently.
        const int32_t j = skeleton != nullptr ? Skeleton::FindBone(skeleton, Pose::GetBoneName(pose, i)) : -1;
        Transform local;
        Pose::GetBoneModelTransform(pose, i, &local);
        if (j >= 0) {
            // A matched bone takes the character's world transform directly, wherever the follower
            // itself stands.
            const Transform t = BoneTransformOf(skeleton, j);
            Pose::SetBoneTransform(pose, i, t);
            // The stored local transform is made to agree with the world one by undoing the
            // parent's: with an unrotated parent at (1, 0, 0) and the bone at (1, 2, 0), the local
            // position is (0, 2, 0).
            const Quat inverse = QuatConjugate(frame.rotation);
            local.rotation = QuatMultiply(inverse, t.rotation);
            local.position = Transform::InverseRotate(&frame, t.position - frame.position);
            Pose::SetBoneModelTransform(pose, i, local);
            continue;
        }
        // Unmatched bones are placed from their parent and their own local transform, the reverse
        // of the step above, and only in mode 0.
        if (mode != 0) continue;
        Transform placed;
        placed.rotation = QuatMultiply(frame.rotation, local.rotation);
        placed.position = frame.position + Transform::Rotate(&frame, local.position);
        Pose::SetBoneTransform(pose, i, placed);
    }
    if (n > 0) Count(g_counts.poseCopies);
}

void FollowerVisualEntity::PhysicsStep(const PhysicsStepContext& context, float step) {
    const EntityHandle handle{context.slot, context.id};
    // The handle is looked up anew on each step; for a copy that is gone both Settle and the check
    // below receive null and do nothing.
    if (GetEntityClock()->now != 0) Settle(Cast(handle.ResolveAndTouch()));
    // The pose's own step runs whatever the clock says.
    const FollowerVisualEntity* follower = Cast(handle.Resolve());
    if (follower != nullptr) BodyPartPhysics::StepList(follower->physicsParts, step);
}

void FollowerVisualEntity::Settle(FollowerVisualEntity* follower) {
    // Returning once the timer has run out makes the rates below a one-time change. With 0.03 left
    // and frames of 0.02, the first call leaves 0.01, the second falls below 0 and sets them, and
    // the third stops here.
    if (follower == nullptr || !(follower->settleTimer > 0.0f)) return;
    follower->settleTimer -= GetFrameDeltaTime();
    if (follower->settleTimer > 0.0f || follower->physicsParts == nullptr) return;
    for (int32_t i = 0; i < follower->physicsParts->count; ++i)
        BodyPartPhysics::SetRates(&follower->physicsParts->parts[i], FollowerSettleRate, FollowerSettleRate);
}

void FollowerVisualEntity::EnforceLimits() {
    Count(g_counts.trims);
    // Copies asked to leave stay in the live count until their destructor runs, so they are taken
    // off here: 12 live with 4 leaving count as 8.
    uint32_t n = g_live.load(std::memory_order_relaxed) - g_leaving.load(std::memory_order_relaxed);
    uint32_t soft = g_softLimit.load(std::memory_order_relaxed);
    const uint32_t hard = g_hardLimit.load(std::memory_order_relaxed);
    if (g_debugSwitch != 0) {
        Log::Begin(2);
        Log::Printf("visual followers: %u live", n);
        Log::Begin(2);
        Log::Printf("visual followers: soft limit %u %s", soft, n > soft ? "exceeded" : "kept");
        Log::Begin(2);
        Log::Printf("visual followers: hard limit %u %s", hard, n > hard ? "exceeded" : "kept");
    }
    // Unsigned, as the setting is: a hard limit of 0 leaves the soft limit where it was only
    // when that is already at most the wrapped value.
    if (soft > hard - 1) {
        // A soft limit of 10 with a hard limit of 8 becomes 7. The store makes this last, so
        // GetSoftLimit reports 7 from then on.
        soft = hard - 1;
        g_softLimit.store(soft, std::memory_order_relaxed);
    }
    // The first pass spares copies in view and may stop early. With 12 copies, limits 5 and 8 and
    // only 3 out of view, it ends at 9, and the second pass removes one more.
    while (n > soft) {
        FollowerVisualEntity* farthest = FindFarthest(true);
        if (farthest == nullptr) break;
        RemoveFollower(farthest);
        Count(g_counts.trimmed);
        // The count is lowered by hand because the removal is only requested; the flag set by
        // RemoveFollower keeps the next search from finding the same copy.
        --n;
    }
    // Copies in view are taken as well now, but only down to the hard limit.
    while (n > hard) {
        FollowerVisualEntity* farthest = FindFarthest(false);
        if (farthest == nullptr) break;
        RemoveFollower(farthest);
        Count(g_counts.trimmed);
        --n;
    }
}

uint32_t FollowerVisualEntity::LiveCount() {
    // Includes copies that were asked to leave but are not yet destroyed, so it can exceed the
    // number EnforceLimits works with.
    return g_live.load(std::memory_order_relaxed);
}

uint32_t FollowerVisualEntity::GetSoftLimit() {
    return g_softLimit.load(std::memory_order_relaxed);
}

uint32_t FollowerVisualEntity::GetHardLimit() {
    return g_hardLimit.load(std::memory_order_relaxed);
}

// The pair is stored as given; a soft limit that is not below the hard one is lowered by the next
// EnforceLimits.
void FollowerVisualEntity::SetLimits(uint32_t soft, uint32_t hard) {
    g_softLimit.store(soft, std::memory_order_relaxed);
    g_hardLimit.store(hard, std::memory_order_relaxed);
}

uint8_t* FollowerVisualEntity::DebugSwitch() {
    // Callers get the variable itself, so a value written through the pointer turns the limit log
    // on or off from the next EnforceLimits.
    return &g_debugSwitch;
}

namespace {

bool VisitOwned(WorldEntity* member, void* context) {
    const uint64_t ownerId = *static_cast<const uint64_t*>(context);
    FollowerVisualEntity* follower = FollowerVisualEntity::Cast(member);
    if (follower == nullptr || follower->ownerId != ownerId) return true;
    // Unlike the trim's search, this does not skip copies already asked to leave; RemoveFollower
    // keeps the leaving count right for them.
    RemoveFollower(follower);
    Count(g_counts.released);
    return true;
}

}  // namespace

void ReleaseObjectsOwnedBy(uint64_t ownerId) {
    ForEachInWorldList(nullptr, WorldGroup::Followers, &VisitOwned, &ownerId, 0);
}

FollowerCounts GetFollowerCounts() {
    const AtomicCounts& a = g_counts;
    // The values are assigned by position, so their order must follow the fields of
    // FollowerCounts. They are loaded one by one and need not belong to the same instant.
    return {a.spawned.load(), a.refused.load(), a.launched.load(), a.poseCopies.load(),
            a.trims.load(),   a.trimmed.load(), a.released.load()};
}

void ResetFollowerCounts() {
    // Only the tallies are cleared. The live and leaving counts mirror copies that still exist,
    // and zeroing them would make later destructors wrap them below 0.
    for (std::atomic<int32_t>* count :
         {&g_counts.spawned, &g_counts.refused, &g_counts.launched, &g_counts.poseCopies, &g_counts.trims,
          &g_counts.trimmed, &g_counts.released})
        *count = 0;
}

void ResetFollowerSettings() {
    g_softLimit = kFollowerDefaultSoftLimit;
    g_hardLimit = kFollowerDefaultHardLimit;
    // Numbering starts over, so new names can repeat those of copies still in the world.
    g_nameCounter = 0;
    g_debugSwitch = 0;
}
