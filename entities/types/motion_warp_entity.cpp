/*
 * Bends the movement an animation clip gives a prop, so that what the clip aims at a reference
 * frame ends at a shifted and turned copy of it. For each point the clip's keys become a path,
 * whose end is carried into the target frame, and the point is blended between the unmoved and the
 * carried version by its progress. One step runs the limb update and then the body update, and
 * both read the clip anew. A non-zero MotionWarpMode applies the limb targets and writes the
 * warped root into the entity's transform; zero discards them and steers the root through a
 * reference set on the clip's source.
 */
#include "entities/types/motion_warp_entity.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <new>
#include <string>

#include "engine/animation/animation.h"
#include "engine/animation/graph_settings.h"
#include "engine/animation/source_reference.h"
#include "engine/animation/target_params.h"
#include "engine/animation/warp_range_record.h"
#include "engine/bodies/entity_node.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/render/debug_axes.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_state.h"
#include "engine/world/vector_math.h"
#include "entities/base/component_base.h"

uint8_t MotionWarpMode = 0;

ClassDescriptor MotionWarpEntity::descriptor{};

namespace {

// The constant exists for its initialiser, which registers the class during static initialisation;
// its value is not read.
const bool kRegistered =
    RegisterClass<MotionWarpEntity>(MotionWarpEntity::kTypeHash, kEntityBaseType,
                                    MotionWarpEntity::kRegistrationWord, ClassFactoryOf<MotionWarpEntity>);

struct AtomicWarpCounts {
    std::atomic<int32_t> spawned, limbUpdates, bodyUpdates, pointsWarped, setsApplied;
};
AtomicWarpCounts g_counts;

// Gives an empty text until the first spawn has been counted.
std::string DescribeWarps() {
    const MotionWarpCounts c = GetMotionWarpCounts();
    if (c.spawned == 0) return {};
    return std::to_string(c.spawned) + " spawned, " + std::to_string(c.limbUpdates) + " limb updates, " +
           std::to_string(c.bodyUpdates) + " body updates, " + std::to_string(c.pointsWarped) +
           " points warped, " + std::to_string(c.setsApplied) + " target sets applied";
}

const RunSummary::Registration kWarpSummary{"motion warps", &DescribeWarps};

// The warping prop's tick is the engine's step alone: the step runs both updates.
class MotionWarpComponent : public ComponentBase {
public:
    void Tick() override { EntityTicker::Step(this); }
};

const Transform kIdentity{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};

Vec4 RotateBy(const Quat& rotation, const Vec4& v) {
    const Transform turn{Vec4{}, rotation};
    return Transform::Rotate(&turn, v);
}

// The point in the root's frame: the root's place plus its turn of the point.
Transform ComposeWithRoot(const Transform& root, const Transform& point) {
    Transform out;
    // The root's place is added after the turn, so only the point's offset is rotated. A root at
    // (2, 0, 0) without a turn puts a point at (0, 1, 0) to (2, 1, 0).
    out.position = root.position + RotateBy(root.rotation, point.position);
    out.position.w = 1.0f;
    out.rotation = QuatMultiply(root.rotation, point.rotation);
    return out;
}

// The transform as seen from frame `from`, placed the same way in frame `to`.
Transform Carry(const Transform& t, const Transform& from, const Transform& to) {
    // The conjugate is the inverse only for a quaternion of unit length, so the frames must carry
    // normalised rotations.
    const Quat inverse = QuatConjugate(from.rotation);
    Vec4 offset = t.position - from.position;
    offset.w = 0.0f;
    Transform out;
    // Without turns, a point at x = 5 lies 1 beyond a frame at x = 4 and lands at x = 11 for a
    // frame at x = 10. Two equal frames give the transform back, apart from rounding.
    out.position = RotateBy(to.rotation, RotateBy(inverse, offset)) + to.position;
    out.position.w = 1.0f;
    out.rotation = QuatMultiply(QuatMultiply(to.rotation, inverse), t.rotation);
    return out;
}

Transform Blend(const Transform& a, const Transform& b, float t) {
    return Transform{a.position + (b.position - a.position) * t, Quat::Slerp(a.rotation, b.rotation, t)};
}

// Opaque grey from black at 0 to white at 1. A fraction of 0.5 gives level 127, or 0xff7f7f7f;
// values outside the range are clamped first so they cannot spill into a neighbouring channel.
uint32_t GreyOf(float fraction) {
    const auto level = static_cast<uint32_t>(std::clamp(fraction, 0.0f, 1.0f) * 255.0f);
    return 0xff000000u | level << 16 | level << 8 | level;
}

// Null means that the point has no range of its own: BuildPointPath then uses the default keys,
// and UpdateBody leaves the point out of its search for the earliest end.
const WarpRange* RangeOf(const WarpRangeRecord* record, uint64_t point) {
    if (record == nullptr) return nullptr;
    switch (point) {
        case MotionWarpEntity::kRoot:
            return record->root;
        case MotionWarpEntity::kLimbEndA2:
            return record->limbEndA2;
        case MotionWarpEntity::kLimbEndA1:
            return record->limbEndA1;
        case MotionWarpEntity::kLimbEndB2:
            return record->limbEndB2;
        case MotionWarpEntity::kLimbEndB1:
            return record->limbEndB1;
        default:
            return nullptr;
    }
}

// What both updates read of the clip the graph's side source plays this frame.
struct WarpFrame {
    AnimGraph* graph = nullptr;
    AnimSideSource* source = nullptr;
    const AnimClip* clip = nullptr;
    const WarpRangeRecord* ranges = nullptr;
    Transform reference;
    Transform target;
};

WarpFrame ReadFrame(const WorldEntity* entity) {
    WarpFrame frame;
    frame.graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(entity));
    frame.source = AnimGraph::GetSideSource(frame.graph);
    frame.clip = AnimSourceClip::GetClipResource(frame.source);
    frame.ranges = WarpRangeRecord::Find(AnimSideSource::GetClipKey(frame.source));
    // Sampled at time 0, so the reference does not move with the play position. A clip without
    // this point yields the identity, and the target is then just the fixed offset and yaw seen
    // from the origin.
    frame.reference = MotionWarpEntity::SampleNamedPoint(frame.clip, MotionWarpEntity::kReference, 0.0f);
    frame.target = MotionWarpEntity::AdjustReference(frame.reference);
    return frame;
}

// The point's path for the frame, with frames (R, R) for its start and (R, T) for its end.
void BuildPointPath(ClipPath* path, uint64_t point, const WarpFrame& frame) {
    // Without a range the path counts from key 0 to kDefaultLastKey, which BuildClipPath cuts to
    // the last key when the clip is shorter.
    const WarpRange* range = RangeOf(frame.ranges, point);
    const float first = range != nullptr ? range->firstKey : 0.0f;
    const float last = range != nullptr ? range->lastKey : MotionWarpEntity::kDefaultLastKey;
    MotionWarpEntity::BuildClipPath(path, point, frame.clip, first, last,
                                    WarpFrames{frame.reference, frame.reference},
                                    WarpFrames{frame.reference, frame.target});
}

// The point where the play position puts it on its warped path.
Transform WarpAtPlayPosition(const ClipPath& path, const WarpFrame& frame) {
    // Turns the play position, a fraction of the clip, into a place among the keys: 0.5 on a path
    // of 31 keys gives 15. The path must not be empty, as the unsigned count - 1 would wrap; both
    // callers skip such paths.
    const float x = AnimSideSource::GetPlayPosition(frame.source) * static_cast<float>(path.count - 1);
    float forced = 0.0f;
    const bool isForced = MotionWarpEntity::ForcedFraction(path, x, &forced);
    return MotionWarpEntity::WarpOnPath(path, MotionWarpEntity::PathAt(path, x), isForced ? &forced : nullptr,
                                        nullptr);
}

// Returns null when the allocation fails, so each use has to be checked. The object is
// value-initialised here, before the type's own Construct runs on it.
template <typename T>
T* AllocateZeroed() {
    void* block = MemAlloc(sizeof(T));
    return block != nullptr ? new (block) T{} : nullptr;
}

// MemFree is told the size, so T must be the very type the block was allocated for.
template <typename T>
void Release(T* object) {
    if (object == nullptr) return;
    object->~T();
    MemFree(object, sizeof(T));
}

LimbTargetEntry ChainEntry(uint64_t bone, uint32_t channel) {
    LimbTargetEntry entry{};
    entry.bone = bone;
    entry.channel = channel;
    entry.rotation = Quat{};
    entry.enabled = 1;
    return entry;
}

}  // namespace

// The counters are loaded one after another, so the values may not belong to one moment if an
// update runs meanwhile.
MotionWarpCounts GetMotionWarpCounts() {
    const AtomicWarpCounts& c = g_counts;
    return {c.spawned.load(), c.limbUpdates.load(), c.bodyUpdates.load(), c.pointsWarped.load(),
            c.setsApplied.load()};
}

void ResetMotionWarpCounts() {
    for (std::atomic<int32_t>* count : {&g_counts.spawned, &g_counts.limbUpdates, &g_counts.bodyUpdates,
                                        &g_counts.pointsWarped, &g_counts.setsApplied})
        *count = 0;
}

MotionWarpEntity::MotionWarpEntity() {
    typeRecord = ClassRecord<MotionWarpEntity>();
}

MotionWarpEntity::~MotionWarpEntity() {
    // The reference is kept by the source's address: dropped here, so a later entity whose
    // source takes the same address starts without one.
    if (referencedSource != nullptr) AnimSourceClip::ClearReference(referencedSource);
    Release(Entity::DetachNode(this));
    // Destruct undoes the slot's own construction and setup; Release afterwards runs the C++
    // destructor and frees the block. The order cannot be swapped, because Destruct needs the slot
    // alive.
    if (limbSlot != nullptr) LimbChainSlot::Destruct(limbSlot);
    Release(limbSlot);
    Release(chainA);
    Release(chainB);
}

void MotionWarpEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    EntityBase::SpawnInit(out, params);
    // A failed base initialise leaves nothing to set up on.
    if (out->code >= 1) return;
    flags |= 0x04;
    EntityNode* node = AllocateZeroed<EntityNode>();
    if (node != nullptr) {
        EntityNode::Construct(node);
        EntityNode::Init(node, this, kNode);
    }
    Entity::AttachNode(this, node);
    PoseComponent::SetUpdateMode(Entity::GetPoseComponent(this), 3);

    // The slot comes before the chains because each chain is handed it in its setup.
    limbSlot = AllocateZeroed<LimbChainSlot>();
    if (limbSlot != nullptr) {
        LimbChainSlot::ConstructStandalone(limbSlot);
        LimbChainSlot::SetupEnds(limbSlot, this, kSlotChain, 0, 4, kBoneA1, kBoneA2, kBoneB1, kBoneB2);
        LimbChainSlot::BindNode(limbSlot, kNode);
    }
    // The order is part of the contract with UpdateLimbTargets: position and rotation of the first
    // bone, then the same pair for the second. The B entries below follow the same pattern.
    const LimbTargetEntry entriesA[4] = {ChainEntry(kBoneA1, LimbTargetEntry::kPositionChannel),
                                         ChainEntry(kBoneA1, LimbTargetEntry::kRotationChannel),
                                         ChainEntry(kBoneA2, LimbTargetEntry::kPositionChannel),
                                         ChainEntry(kBoneA2, LimbTargetEntry::kRotationChannel)};
    const LimbTargetEntry entriesB[4] = {ChainEntry(kBoneB1, LimbTargetEntry::kPositionChannel),
                                         ChainEntry(kBoneB1, LimbTargetEntry::kRotationChannel),
                                         ChainEntry(kBoneB2, LimbTargetEntry::kPositionChannel),
                                         ChainEntry(kBoneB2, LimbTargetEntry::kRotationChannel)};
    chainA = AllocateZeroed<LimbTargetChain>();
    if (chainA != nullptr) {
        LimbTargetChain::Construct(chainA);
        LimbTargetChain::Setup(chainA, limbSlot, kChainA, 4, entriesA);
    }
    chainB = AllocateZeroed<LimbTargetChain>();
    if (chainB != nullptr) {
        LimbTargetChain::Construct(chainB);
        LimbTargetChain::Setup(chainB, limbSlot, kChainB, 4, entriesB);
    }
    // The engine sets up a spawned entity's animation right after its initialise; ours has no
    // such hook, so the prop asks for its warp parameter here.
    if (AnimationComponent* animation = Entity::GetAnimationComponent(this)) {
        // The result is kept apart from the spawn's own, so a failure to set up the warp parameter
        // does not fail the spawn.
        SpawnResult setUp;
        SetUpWarpParameter(animation, &setUp);
    }
    ++g_counts.spawned;
}

LogicComponent* MotionWarpEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<MotionWarpComponent>(argument);
}

void* MotionWarpEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

// The limb update goes first: it refreshes the engine's state of the entity, and the body update
// after it may rewrite the entity's transform.
void MotionWarpEntity::RunEngineStep() {
    UpdateLimbTargets();
    UpdateBody();
}

SpawnResult* MotionWarpEntity::SetUpWarpParameter(AnimationComponent* component, SpawnResult* out) {
    AnimGraphSettings::Apply(component, out, kGraphSetting);
    if (out->code >= 1) return out;
    // Static, because the descriptor holds only a pointer to the names; this way they outlive the
    // call whatever the component keeps of it.
    static constexpr uint64_t kPointNames[2] = {kRoot, kReference};
    const AnimParameterDescriptor descriptor{
        1, kWarpParameterType, 5, 5, 0, static_cast<uint32_t>(kWarpParameter), kPointNames, 2, 1, 1};
    AnimGraphSettings::AddParameter(component, kWarpParameter, descriptor);
    AnimParameter* parameter =
        AnimGraphSettings::GetParameter(component, kWarpParameter, 1, kWarpParameterType);
    // A parameter that cannot be found after being added ends the setup quietly: the result stays
    // as the graph setting left it, and no node record is written.
    if (parameter == nullptr) return out;
    TargetParams node{};
    node.target = kIdentity;
    node.offset = kIdentity;
    node.index = -1;
    node.blendIn = 0.2f;
    node.blendOut = 0.2f;
    AnimGraph::SetNodeRecord(AnimationComponent::GetGraph(component), kWarpNode, &node);
    AnimParameter::SetFloat(parameter, 1.0f, 0.0f, 1);
    return out;
}

// The root is returned as sampled, while other points are stored relative to the root and are
// composed with its sample at the same time. If either sample is missing the answer is the
// identity, not a half-composed transform.
Transform MotionWarpEntity::SampleNamedPoint(const AnimClip* clip, uint64_t point, float time) {
    Transform sample;
    if (!ClipKeyTracks::SampleNamedPoint(clip, point, time, &sample)) return kIdentity;
    if (point == kRoot) return sample;
    Transform root;
    if (!ClipKeyTracks::SampleNamedPoint(clip, kRoot, time, &root)) return kIdentity;
    return ComposeWithRoot(root, sample);
}

Transform MotionWarpEntity::AdjustReference(const Transform& reference) {
    const float yaw = std::fmod(kYawOffset, kFullTurn);
    Transform out;
    // The yaw stands on the left, as the root does in ComposeWithRoot, so it turns about the outer
    // frame's y axis and not the reference's own. The offset below is turned by the reference's
    // rotation without the yaw.
    out.rotation = QuatMultiply(QuatAboutAxis(Vec4{0.0f, 1.0f, 0.0f, 0.0f}, yaw), reference.rotation);
    out.position = reference.position + RotateBy(reference.rotation, kLocalOffset);
    out.position.w = 1.0f;
    return out;
}

// Leaves count at 0 when the clip has no such track, the track has no keys or the allocation
// fails. Callers must test count and not capacity, which is already set when the allocation fails.
void MotionWarpEntity::BuildClipPath(ClipPath* out, uint64_t point, const AnimClip* clip, float firstKey,
                                     float lastKey, const WarpFrames& framesA, const WarpFrames& framesB) {
    *out = ClipPath{};
    const AnimKeyTrack* track = ClipKeyTracks::FindTrack(clip, point);
    if (track == nullptr) return;
    const AnimKeyTrack* rootTrack = ClipKeyTracks::FindTrack(clip, kRoot);
    out->capacity = track->keyCount;
    if (out->capacity == 0) return;
    // Taken from the temporary allocator and not freed here, so a path is meant to be used up
    // within the update that built it.
    out->items = static_cast<Transform*>(TempAlloc(out->capacity * sizeof(Transform)));
    if (out->items == nullptr) return;
    for (int32_t k = 0; k < static_cast<int32_t>(out->capacity); ++k) {
        Transform key = kIdentity;
        AnimKeyTrack::ReadKey(track, k, &key);
        Transform root = kIdentity;
        // The root is read at the same key index as the point, so the two tracks have to be keyed
        // alike for the pair to belong together.
        AnimKeyTrack::ReadKey(rootTrack, k, &root);
        out->items[out->count++] = point == kRoot ? key : ComposeWithRoot(root, key);
    }
    const int32_t lastItem = static_cast<int32_t>(out->count) - 1;
    // Each index is limited on one side only. With 31 items a last key of 100.7 becomes 30, but a
    // first key of 50 stays 50: the start then reads item 30, and ForcedFraction gives 0 for each
    // position on the path.
    out->firstIndex = std::max(0, static_cast<int32_t>(std::trunc(firstKey)));
    out->lastIndex = std::min(static_cast<int32_t>(std::trunc(lastKey)), lastItem);
    // A range past the clip's keys reads the nearest key rather than memory beyond the path.
    out->start = out->items[std::min(out->firstIndex, lastItem)];
    out->end = out->items[std::max(out->lastIndex, 0)];
    // With equal frames, as BuildPointPath passes for the start, the rebased start is the start
    // itself. The end moves by whatever leads from the reference to the target.
    out->startRebased = Carry(out->start, framesA.from, framesA.to);
    out->endRebased = Carry(out->end, framesB.from, framesB.to);
}

// Moves the current transform once as the start was moved and once as the end was, then blends the
// two by the fraction. On a path from x = 0 to 10 whose end is rebased to 12, a point at 5 has
// fraction 0.5, gives 5 and 7, and ends at 6.
Transform MotionWarpEntity::WarpOnPath(const ClipPath& path, const Transform& current, const float* fraction,
                                       float* outFraction) {
    Vec4 segment = path.end.position - path.start.position;
    segment.w = 0.0f;
    const float lengthSquared = Dot3(segment, segment);
    float f = 0.0f;
    // A path whose ends coincide has no direction to project on: the fraction stays 0.
    if (lengthSquared > kTinyLength) {
        const float length = std::sqrt(lengthSquared);
        const Vec4 direction = segment * (1.0f / length);
        // Progress is measured along the straight line between the ends, not along the curve of
        // the path. A point behind the start or past the end is clamped to 0 or 1.
        f = std::clamp(Dot3(current.position - path.start.position, direction) / length, 0.0f, 1.0f);
    }
    // A fraction handed in replaces the projected one, and outFraction reports the one really
    // used.
    if (fraction != nullptr) f = std::clamp(*fraction, 0.0f, 1.0f);
    if (outFraction != nullptr) *outFraction = f;
    const Transform v = Carry(current, path.start, path.startRebased);
    const Transform w = Carry(current, path.end, path.endRebased);
    return Blend(v, w, f);
}

Transform MotionWarpEntity::PathAt(const ClipPath& path, float x) {
    // Tested first because count is unsigned and count - 1 would wrap on an empty path.
    if (path.count == 0) return kIdentity;
    const float last = static_cast<float>(path.count - 1);
    const float at = std::clamp(x, 0.0f, last);
    const auto below = static_cast<uint32_t>(std::floor(at));
    const auto above = static_cast<uint32_t>(std::ceil(at));
    // For x = 2.25 this blends items 2 and 3 with weight 0.25. On a whole number both indices are
    // the same item and the weight is 0.
    return Blend(path.items[below], path.items[above], at - std::floor(at));
}

// Before the range the start's frame counts fully, after it the end's. Both bounds belong to the
// range: for 5 to 20, a position of 4.9 is forced to 0 and 20.1 to 1, while 5 and 20 are not
// forced. When it returns false the fraction is left untouched, so callers then pass null to
// WarpOnPath.
bool MotionWarpEntity::ForcedFraction(const ClipPath& path, float x, float* fraction) {
    if (static_cast<float>(path.firstIndex) > x) {
        *fraction = 0.0f;
        return true;
    }
    if (x > static_cast<float>(path.lastIndex)) {
        *fraction = 1.0f;
        return true;
    }
    return false;
}

// Draws each segment as the clip has it and again as warped, the latter in a grey that shows the
// blend fraction. The loop starts at 1 because a segment joins an item to the one before it, so a
// path of one item draws nothing.
void MotionWarpEntity::DrawClipPath(const ClipPath& path, uint32_t colour) {
    for (uint32_t i = 1; i < path.count; ++i) {
        const auto at = static_cast<float>(i);
        const Transform a = PathAt(path, at);
        const Transform b = PathAt(path, at - 1.0f);
        float forcedA = 0.0f;
        float forcedB = 0.0f;
        const bool isForcedA = ForcedFraction(path, at, &forcedA);
        const bool isForcedB = ForcedFraction(path, at - 1.0f, &forcedB);
        float fA = 0.0f;
        float fB = 0.0f;
        const Transform warpedA = WarpOnPath(path, a, isForcedA ? &forcedA : nullptr, &fA);
        const Transform warpedB = WarpOnPath(path, b, isForcedB ? &forcedB : nullptr, &fB);
        // Both comparisons are strict: for a range of 5 to 20 the segments ending at items 6 to 19
        // get the given colour.
        const bool inside =
            path.firstIndex < static_cast<int32_t>(i) && static_cast<int32_t>(i) < path.lastIndex;
        DebugDraw::Line(path.items[i].position, path.items[i - 1].position,
                        inside ? colour : kOutOfRangeColour);
        // Our lines carry one colour: the warped segment is drawn in two halves, each in its end's.
        const Vec4 middle = warpedA.position + (warpedB.position - warpedA.position) * 0.5f;
        DebugDraw::Line(warpedA.position, middle, GreyOf(fA));
        DebugDraw::Line(middle, warpedB.position, GreyOf(fB));
    }
}

void MotionWarpEntity::UpdateLimbTargets() {
    ++g_counts.limbUpdates;
    // The entity's pre-update: the engine's state of it is refreshed before its pose is read.
    Entity::RefreshEngineState(this);
    ZoneRecord zone = {"motion warp limbs", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    // Opens the slot's update, which is closed at the end by EndUpdate or by Discard, depending on
    // the mode.
    if (limbSlot != nullptr) LimbChainSlot::BeginUpdate(limbSlot);
    LimbTargetSet sets[2];
    LimbTargetSet::Construct(&sets[0], limbSlot, chainA, GetLimbTargetOwner());
    LimbTargetSet::Construct(&sets[1], limbSlot, chainB, GetLimbTargetOwner());
    for (LimbTargetSet& set : sets) {
        set.targetCount = kTargetCount;
        set.solverContext = LimbChainSlot::GetSolverContext(limbSlot);
    }
    const WarpFrame frame = ReadFrame(this);
    for (const uint64_t point : kPoints) {
        ClipPath path;
        BuildPointPath(&path, point, frame);
        // A point with an empty path writes no target, so its entries stay as the set's
        // construction left them.
        if (path.count == 0) continue;
        const Transform warped = WarpAtPlayPosition(path, frame);
        DebugDraw::DrawAxes(warped, kMarkerColour, kMarkerSize);
        ++g_counts.pointsWarped;
        // The root is drawn and counted here but has no limb target; UpdateBody deals with it.
        if (point == kRoot) continue;
        LimbTargetSet& set = point == kLimbEndA1 || point == kLimbEndA2 ? sets[0] : sets[1];
        // The place of the bone in its chain. A1 and B1 give 0 and fill entries 0 and 1, A2 and B2
        // give 1 and fill entries 2 and 3, each time position before rotation as laid out in
        // SpawnInit.
        const int32_t j = point == kLimbEndA1 || point == kLimbEndB1 ? 0 : 1;
        LimbTargetSet::SetPosition(&set, 2 * j, warped.position);
        LimbTargetSet::SetRotation(&set, 2 * j + 1, warped.rotation);
    }
    // The targets above are worked out in either mode; only this test decides whether they reach
    // the limbs.
    if (MotionWarpMode != 0) {
        LimbTargetSet::Apply(&sets[0]);
        LimbTargetSet::Apply(&sets[1]);
        g_counts.setsApplied += 2;
        if (limbSlot != nullptr) LimbChainSlot::EndUpdate(limbSlot, true);
    } else if (limbSlot != nullptr) {
        LimbChainSlot::Discard(limbSlot);
    }
    ZoneScope::End(&scope);
}

void MotionWarpEntity::UpdateBody() {
    ++g_counts.bodyUpdates;
    const WarpFrame frame = ReadFrame(this);
    // A source that plays no clip has no frames to blend between: the prop stays where it is.
    if (MotionWarpMode == 0 && frame.clip != nullptr) {
        // The blend has to be complete when the first of the points' ranges ends, so the smallest
        // last key is looked for.
        float earliestLast = kDefaultLastKey;
        for (const uint64_t point : kPoints)
            if (const WarpRange* range = RangeOf(frame.ranges, point))
                earliestLast = std::min(earliestLast, range->lastKey);
        const float keyScale = AnimSourceClip::GetKeyScale(frame.source);
        // A clip of one key has no scale: the blend completes as soon as it plays.
        const float m = keyScale > 0.0f ? std::clamp(earliestLast / keyScale, 0.0f, 1.0f) : 0.0f;
        const float h = AnimSideSource::GetPlayPosition(frame.source);
        // When m is 0 the first two tests catch every position, so the division is reached only
        // with a positive m.
        const float u = h <= 0.0f ? 0.0f : (h >= m ? 1.0f : h / m);
        const Transform blended = Blend(frame.reference, frame.target, u);
        DebugDraw::DrawAxes(blended, kBlendMarkerColour, kMarkerSize);
        DebugDraw::DrawAxes(frame.target, kTargetMarkerColour, kMarkerSize);
        DebugDraw::DrawAxes(frame.reference, kReferenceMarkerColour, kMarkerSize);
        Transform reference;
        Transform::Multiply(&reference, &blended, &kIdentity);
        AnimSourceClip::SetReference(frame.source, reference);
        // Remembered so that the destructor can clear the reference set on this source.
        referencedSource = frame.source;
        // The present transform is copied first, because ResolveRoot writes its answer into the
        // transform itself.
        Transform world;
        Transform::Multiply(&world, &transform, &kIdentity);
        AnimGraphRoot::ResolveRoot(frame.graph, world, &transform);
    }
    // The frame read above is used again below, but WarpAtPlayPosition asks the source for the
    // play position anew, so a change made by the base step counts there.
    EntityBase::UpdateStep();
    ZoneRecord zone = {"motion warp body", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    for (const uint64_t point : kPoints) {
        ClipPath path;
        BuildPointPath(&path, point, frame);
        if (path.count == 0) continue;
        DrawClipPath(path, kPathColour);
        const Transform warped = WarpAtPlayPosition(path, frame);
        // The counterpart of the reference blend above: with a non-zero mode the root's warped
        // point replaces the transform, after the base step has run. The other points only serve
        // the drawing here.
        if (point == kRoot && MotionWarpMode != 0) transform = warped;
    }
    ZoneScope::End(&scope);
}
