/*
 * Keeps a prop's physics parts hanging on one anchor bone and lets them go as they drift. Spawning
 * finds the anchor and sets up the other parts; after that the component's tick calls UpdateStep,
 * which measures each part's drift from the rest pose and moves its state towards detached, never
 * back. The per-frame check and the detach message share partStates, so a part taken off by one is
 * passed over by the other. Atomic counters along the way feed the run summary.
 */
#include "entities/types/tethered_parts_prop.h"

#include <atomic>
#include <string>

#include "engine/animation/character_pose.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/run_summary.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/spatial/part_release.h"
#include "engine/world/entity_lifetime.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "entities/base/component_base.h"

ClassDescriptor TetheredPartsProp::descriptor{};

namespace {

const bool kRegistered = RegisterClass<TetheredPartsProp>(TetheredPartsProp::kTypeHash, kPropEntityType,
                                                          0x10000, ClassFactoryOf<TetheredPartsProp>);

std::atomic<int32_t> g_live{0};
struct AtomicTetheredCounts {
    std::atomic<int32_t> props, anchored, tethered, checks, loosened, detached;
};
AtomicTetheredCounts g_counts;

std::string DescribeTethered() {
    const TetheredCounts c = GetTetheredCounts();
    return std::to_string(c.props) + " props, " + std::to_string(c.anchored) + " anchored, " +
           std::to_string(c.tethered) + " parts tethered, " + std::to_string(c.checks) + " checks, " +
           std::to_string(c.loosened) + " loosened, " + std::to_string(c.detached) + " detached";
}

const RunSummary::Registration kTetheredSummary{"tethered parts", &DescribeTethered};

// The prop's frame: its update step, then the engine's.
class TetheredPartsComponent : public ComponentBase {
public:
    void Tick() override {
        // The prop's step runs before the engine's; if the cast gives null, the engine's step
        // still runs.
        if (TetheredPartsProp* prop = TetheredPartsProp::Cast(entity)) prop->UpdateStep();
        EntityTicker::Step(this);
    }
};

const Skeleton* SkeletonOf(const WorldEntity* entity) {
    const PoseComponent* pose = Entity::GetPoseComponent(entity);
    return pose != nullptr ? pose->skeleton : nullptr;
}

// The bone's offset from the anchor, in the anchor's own frame.
Vec4 OffsetInAnchorFrame(const Transform& anchor, const Vec4& bone) {
    // Removing the anchor's position and rotation leaves an offset that stays the same when the
    // whole prop moves or turns. If the anchor has made a quarter turn that carries x onto y, a
    // bone one unit along y from it still reads (1, 0, 0).
    return Transform::InverseRotate(&anchor, bone - anchor.position);
}

}  // namespace

TetheredCounts GetTetheredCounts() {
    const AtomicTetheredCounts& a = g_counts;
    // The values are matched by position, so this order must follow the fields of TetheredCounts.
    // Each counter is loaded by itself, so a snapshot taken while props tick can mix moments.
    return {a.props.load(),  a.anchored.load(), a.tethered.load(),
            a.checks.load(), a.loosened.load(), a.detached.load()};
}

void ResetTetheredCounts() {
    // g_live is left out on purpose of meaning: it follows constructors and destructors, and
    // zeroing it would make later destructions drive it negative.
    for (std::atomic<int32_t>* count : {&g_counts.props, &g_counts.anchored, &g_counts.tethered,
                                        &g_counts.checks, &g_counts.loosened, &g_counts.detached})
        *count = 0;
}

TetheredPartsProp::TetheredPartsProp() {
    typeRecord = ClassRecord<TetheredPartsProp>();
    g_live.fetch_add(1, std::memory_order_relaxed);
}

TetheredPartsProp::~TetheredPartsProp() {
    // The parts are the pose's, which leaves with the prop.
    physicsParts = nullptr;
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

TetheredPartsProp* TetheredPartsProp::Cast(WorldEntity* entity) {
    return CheckedCast<TetheredPartsProp>(entity);
}

int32_t TetheredPartsProp::LiveCount() {
    return g_live.load(std::memory_order_relaxed);
}

void TetheredPartsProp::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    PropEntity::SpawnInit(out, params);
    // A base result of 1 or more ends the spawn here. anchorBone then keeps its initial -1, so
    // UpdateStep does no part checks.
    if (out->code >= 1) return;
    g_counts.props.fetch_add(1, std::memory_order_relaxed);
    maxDistance = SpawnParameterSet::GetFloat(params, kMaxDistanceKey, -1.0f);
    // A prop posed from the data hangs the pose's parts, one for each bone.
    CharacterPose* pose = SpawnPoses::Of(this);
    // Fills the list only if the base spawn left none. The pose keeps ownership; the prop just
    // borrows the pointer.
    if (physicsParts == nullptr && pose != nullptr) physicsParts = &pose->partList;
    anchorBone = static_cast<int16_t>(Skeleton::FindBone(SkeletonOf(this), kAnchorBone));
    // Without the anchor bone the prop stays a plain one: no part is set up, and the negative
    // index keeps UpdateStep out of CheckParts.
    if (anchorBone < 0) return;
    g_counts.anchored.fetch_add(1, std::memory_order_relaxed);
    if (physicsParts == nullptr) return;
    for (int32_t i = 0; i < physicsParts->count; ++i) {
        // The anchor's own part has nothing to hang from. A part whose bone is not found gives -1,
        // which differs from the anchor, so it is set up and counted too.
        if (BoneOfPart(i) == anchorBone) continue;
        BodyPart* part = &physicsParts->parts[i];
        DamageRecord::SetMode(part, 8);
        DamageRecord::SetLimit(part, 0, 0.0f);
        g_counts.tethered.fetch_add(1, std::memory_order_relaxed);
    }
}

void TetheredPartsProp::HandleMessage(NamedMessage* message) {
    switch (message->id) {
        case kDetachAll:
            DetachAll();
            return;
        case kQuery:
            message->result = TypedValue::MakeBool(true);
            return;
        default:
            PropEntity::HandleMessage(message);
    }
}

void TetheredPartsProp::DetachAll() {
    if (physicsParts == nullptr || anchorBone == 0) return;
    for (int32_t i = 0; i < physicsParts->count && i < kMaxParts; ++i) {
        // Skips bone 0, parts without a bone and parts already off, so a repeated message neither
        // releases nor counts a part twice.
        if (BoneOfPart(i) <= 0 || partStates[i] == kDetached) continue;
        BodyPart* part = &physicsParts->parts[i];
        EntityPart::ApplyOption(part);
        DamageRecord::SetLimit(part, 3, 0.0f);
        partStates[i] = kDetached;
        g_counts.detached.fetch_add(1, std::memory_order_relaxed);
    }
}

void TetheredPartsProp::UpdateStep() {
    PropEntity::UpdateStep();
    if (anchorBone < 0) return;
    CheckParts();
}

LogicComponent* TetheredPartsProp::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<TetheredPartsComponent>(argument);
}

bool TetheredPartsProp::GetTuningFloat(uint64_t key, float* out) const {
    // On false the output is left untouched, so a caller can preset its default. A given distance
    // of 0 is a real value; only a negative one means none.
    if (key != kMaxDistanceKey || maxDistance < 0.0f) return false;
    *out = maxDistance;
    return true;
}

int32_t TetheredPartsProp::BoneOfPart(int32_t part) const {
    // A bad index or a missing list reads the same as an unknown bone. The bone is looked up by
    // name on every call, not cached.
    if (physicsParts == nullptr || part < 0 || part >= physicsParts->count) return -1;
    return Skeleton::FindBone(SkeletonOf(this), physicsParts->parts[part].name);
}

void TetheredPartsProp::CheckParts() {
    const CharacterPose* pose = SpawnPoses::Of(this);
    const Skeleton* skeleton = SkeletonOf(this);
    Transform anchor;
    Transform anchorRest;
    // Both the current and the rest transform of the anchor are needed; if either is missing, the
    // whole check is dropped for this frame and not counted.
    if (pose == nullptr || physicsParts == nullptr ||
        !Skeleton::GetBoneTransform(skeleton, anchorBone, &anchor) ||
        !CharacterPose::GetBoneModelTransform(pose, anchorBone, &anchorRest))
        return;
    g_counts.checks.fetch_add(1, std::memory_order_relaxed);
    float maximum = kDefaultMaxDistance;
    // Overwrites the 0.5 default only when the spawn gave a distance.
    GetTuningFloat(kMaxDistanceKey, &maximum);
    const float maximumSquared = maximum * maximum;
    // The second bound keeps i inside partStates, which has 32 entries.
    for (int32_t i = 0; i < physicsParts->count && i < kMaxParts; ++i) {
        const int32_t bone = BoneOfPart(i);
        BodyPart* part = &physicsParts->parts[i];
        // Parts released by other code are caught by IsReleased, since partStates knows only what
        // this class did.
        if (bone <= 0 || bone == anchorBone || partStates[i] == kDetached || EntityPart::IsReleased(part))
            continue;
        Transform current;
        Transform rest;
        if (!Skeleton::GetBoneTransform(skeleton, bone, &current) ||
            !CharacterPose::GetBoneModelTransform(pose, bone, &rest))
            continue;
        // Each offset is taken in the frame of its own anchor, rest or current, so their
        // difference holds only the part's own drift.
        const Vec4 restOffset = OffsetInAnchorFrame(anchorRest, rest.position);
        const Vec4 currentOffset = OffsetInAnchorFrame(anchor, current.position);
        const Vec4 error = currentOffset - restOffset;
        const float e = Dot3(error, error);
        // Distances are compared squared, which saves the root. With the default 0.5 the limit is
        // 0.25: a drift of 0.6 gives 0.36 and detaches, 0.3 gives 0.09 and loosens, 0.04 gives
        // 0.0016 and does nothing. Testing the maximum first means a maximum below the slack
        // detaches without loosening.
        if (e > maximumSquared) {
            EntityPart::ApplyOption(part);
            DamageRecord::SetLimit(part, 3, 0.0f);
            partStates[i] = kDetached;
            g_counts.detached.fetch_add(1, std::memory_order_relaxed);
        } else if (e > kSlack) {
            DamageRecord::SetLimit(part, 2, 0.0f);
            // The limit is set again on every frame of drift, but the part is counted only when it
            // first loosens. It stays loosened even if it returns to its rest offset.
            if (partStates[i] != kLoosened) g_counts.loosened.fetch_add(1, std::memory_order_relaxed);
            partStates[i] = kLoosened;
        }
    }
}

void* TetheredPartsProp::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}
