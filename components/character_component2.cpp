/*
 * Ties an owner to an interactive object through animation: it prepares an entry, plays it on
 * request channels of the owner's graph, retargets the pose while linked and plays an exit. The
 * object is kept by id and looked up again at use, so one that is gone turns the operations that
 * need it into no-ops. A prepare function fills a TargetParamsPair, BeginEnter copies it and
 * starts the entry, and BeginExit posts a start notice and sets the cached category to 7. The
 * phase of the link is derived from the hash of the graph's current state. Each frame runs Update,
 * then UpdateChannels, which stores the category, then UpdateRig.
 */
#include "components/character_component2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_weapon_records.h"
#include "character/class/combat_inputs.h"
#include "character/core/interactive_entity.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "components/link_state_filter.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/character_pose.h"
#include "engine/animation/hand_target_record.h"
#include "engine/animation/link_query.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/name_hash.h"
#include "engine/core/time.h"
#include "engine/data/name_key_table.h"
#include "engine/memory/made_object.h"
#include "engine/memory/memory.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/locomotion.h"
#include "engine/players/player_registry.h"
#include "engine/world/entity_state.h"
#include "engine/world/vector_math.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"

namespace {

// Tuning values of the link.
constexpr Vec4 kOffsetScale{1.0f, 1.0f, 1.0f, 0.0f};
constexpr float kStandardTargetBlend = 0.2f;
// Besides being a blend time, this bounds the walk part of EntryBlendOut: that part grows with the
// distance to the entry and stops at 0.3. Changing it changes both uses.
constexpr float kStandardHoldBlend = 0.3f;
constexpr float kLoopBlend = 0.25f;
constexpr float kHalfBlend = 0.15f;
constexpr float kPassThroughBlend = 0.0f;
// The floor of EntryBlendOut. An owner already on the spot and facing the right way has no turn
// and no distance left, and would otherwise get a blend of 0 and snap out of the entry.
constexpr float kMinimumEntryBlend = 0.1f;
constexpr float kAngleScale = 57.29578f;  // radians to degrees
constexpr float kAngleRange[2] = {0.0f, 180.0f};
constexpr float kAngleTimeRange[2] = {0.0f, 0.3f};
constexpr float kDistanceStart = 0.0f;
// Arrival needs both a distance below this limit and a facing cosine above the threshold: 0.25 and
// 0.9 (about 26 degrees), or 0.6 and 0.7 (about 46 degrees) in the wide case HasReachedLinkPoint
// picks.
constexpr float kArrivalDistance = 0.25f;
constexpr float kWideArrivalDistance = 0.6f;
constexpr float kFacingThreshold = 0.9f;
constexpr float kWideFacingThreshold = 0.7f;
constexpr float kMinimumSpeedFactor = 0.5f;
constexpr float kMaximumSpeedFactor = 2.0f;
// Share of the remaining speed difference removed per second of frame time. Update caps the step
// at 1, so a frame of 0.25 s or longer lands exactly on the normal speed and cannot overshoot it.
constexpr float kDampingRate = 4.0f;
constexpr float kRemainingLimit = 1.0f;
constexpr uint32_t kTargetExtraWord = 1;
constexpr float kSecondQueryValue = 30.0f;
constexpr float kThirdQueryValue = 20.0f;
constexpr float kTurnedQueryValue = 45.0f;
constexpr float kLiftStiffness = 8.0f;
constexpr float kLiftMargin = 0.1f;
constexpr float kMaximumLift = 0.5f;
// UpdateRig treats the lift as active above this value, whether it is the wanted lift or what the
// spring still holds.
constexpr float kLiftThreshold = 0.01f;
constexpr uint64_t kLiftReferenceBone = 0x8b29524672c308d3;
constexpr float kApproachGapRange[2] = {0.0f, 1.0f};   // the aim line's gap below the top, metres
constexpr float kApproachLiftRange[2] = {0.0f, 0.3f};  // the extra lift it asks for
constexpr float kAimHeight = 1.6f;                     // the owner's aim origin above its feet
constexpr float kRefreshTargetValue = 1.0f;
constexpr float kShortBlend = 0.1f;
constexpr uint64_t kRigRootBone = 0xa354fd1ff0c467c5;
constexpr uint64_t kRigBoneA = 0xd8a2fb5d70cc6241;
constexpr uint64_t kRigBoneB = 0x3fb3d54ac76797af;
constexpr uint64_t kRigEffectorA = 0x13cb594e4a7a7f5f;
constexpr uint64_t kRigEffectorB = 0x6cec45bbf938cb91;
constexpr uint64_t kLinkedLoopResource = 0x324b1c237c89af7c;
// kCategories files this state under category 10, the one the NotCategory10 guard refuses. While
// it plays, the named target functions that use the guard leave the graph alone.
constexpr uint64_t kLinkedLoopState = 0x67a0bcb18339ad3e;
constexpr uint64_t kCategory3Parameter = 0x932f90f311514ea0;
constexpr uint64_t kCategory3Resource = 0xa4911ccc4288f0f7;
constexpr uint64_t kDefaultAnimSet = 0x65aeb41f1e25a56d;

constexpr uint64_t kSpecialEntryKind = 0x1a383df0d845b699;
constexpr uint64_t kEntryKind = 0xd12eafa527136998;
constexpr uint64_t kMovingExitKind = 0xc4f01cbac4ec666;
constexpr uint64_t kExitKind = 0x3d8512ea93d32ddd;
constexpr uint64_t kDurationTarget = 0x2d19e518d40792b7;
constexpr uint64_t kProbeKey = 0xd53b0c9f595d06eb;
constexpr uint64_t kProbeTag = 0xfb054de02ea57405;
// One of the category 3 states in kCategories, so replaying it from RefreshModeTarget leaves the
// owner in the category it was in.
constexpr uint64_t kModeTargetState3 = 0x5032acf36b8c971a;
// Update trades this bit for kStateLeftFlag on the leaving state once the exit threshold is
// reached. As the bit is then gone, the trade happens once for that state.
constexpr uint32_t kStateLinkFlag = 0x200;
constexpr uint32_t kStateLeftFlag = 0x40000;
// A current state with this bit serves as the direct exit itself: BeginExit reports it in the
// notice and does not play kPathExitState over it.
constexpr uint32_t kStateDirectFlag = 0x80000000u;

// Category 0 has no row: TableCategory gives it for an unlisted hash, and callers read it as not
// being linked. A new row has to go in at its place by hash, since the lookup is a binary search
// and a misplaced row can hide itself and its neighbours.
struct CategoryOfState {
    uint64_t hash;
    int32_t category;
};

// Sorted by hash: the owner's category for each state of the link vocabulary. 1 stands for
// the two states whose category depends on the arrival test.
constexpr CategoryOfState kCategories[] = {
    {0x0153a1d81ae0725e, 9},  {0x1940576f7903e462, 6},  {0x2205bce868917808, 4},  {0x27b2134191a21bb2, 3},
    {0x423cd1b78859aee9, 3},  {0x45bec5f96d42be56, 3},  {0x4987af1567465150, 3},  {0x4e29e8ccd16586c8, 12},
    {0x5032acf36b8c971a, 3},  {0x51f11b60815edddf, 8},  {0x5b5c9f5e7d32ab2f, 2},  {0x6119020035d13afe, 4},
    {0x62daeda0764d18a9, 1},  {0x675280c63430b236, 10}, {0x67a0bcb18339ad3e, 10}, {0x6bdf7c895936150e, 6},
    {0x70086e703def5ad3, 7},  {0x82966bb7f62b777b, 4},  {0x84c17fe097e51961, 3},  {0x8b90e36584eb994c, 6},
    {0x99f3d487cdd5e6fa, 5},  {0x9d296fa68c25c2f2, 12}, {0x9d40ca58acc32304, 10}, {0x9fa0fb20cb78876d, 3},
    {0xa7bab3ef2c54087d, 1},  {0xa862e743624f4e67, 7},  {0xb958d455aa9b0a96, 8},  {0xbd630c44bf6e917b, 6},
    {0xc8b3ea22e304b4a2, 4},  {0xdfe364d210123a3b, 9},  {0xe70c7c0ff6b2159e, 12}, {0xeb81c75fa91a4c8a, 2},
    {0xfe57549bb16ce7a1, 11},
};

// Sorted: the table's states but three, and nine states only a link plays.
constexpr uint64_t kLinkStates[] = {
    0x0153a1d81ae0725e, 0x1940576f7903e462, 0x2205bce868917808, 0x27b2134191a21bb2, 0x409cca417c1beeeb,
    0x423cd1b78859aee9, 0x45bec5f96d42be56, 0x4987af1567465150, 0x4e29e8ccd16586c8, 0x5032acf36b8c971a,
    0x51f11b60815edddf, 0x5b5c9f5e7d32ab2f, 0x6119020035d13afe, 0x62daeda0764d18a9, 0x67a0bcb18339ad3e,
    0x6bdf7c895936150e, 0x6c1b4fd00eae0405, 0x70086e703def5ad3, 0x8239f73b03871306, 0x82966bb7f62b777b,
    0x84c17fe097e51961, 0x86c934885f131df0, 0x8b90e36584eb994c, 0x99f3d487cdd5e6fa, 0x9d296fa68c25c2f2,
    0x9fa0fb20cb78876d, 0xa7149fdd23073057, 0xa862e743624f4e67, 0xb958d455aa9b0a96, 0xbd433047342c6d82,
    0xbd630c44bf6e917b, 0xc141a0ef8a2bb49b, 0xc8b3ea22e304b4a2, 0xdfe364d210123a3b, 0xe4f782a57e9f796e,
    0xe70c7c0ff6b2159e, 0xeb81c75fa91a4c8a, 0xf670854ebea2c6c0, 0xfe57549bb16ce7a1,
};
// The count is 33 rows of kCategories less 3, plus 9. The assertion catches a lost or doubled row
// but not a wrong order, and IsLinkState searches by halves and needs ascending order.
static_assert(std::size(kLinkStates) == 39);

// An owner in one of these states is already on its way, so BeginExit reports the current state
// and neither asks for a path nor plays another exit. Contains scans the list in full, so its
// order does not matter.
constexpr uint64_t kTransitionStates[] = {0x0153a1d81ae0725e, 0x51f11b60815edddf, 0x84c17fe097e51961,
                                          0xeb81c75fa91a4c8a};
// All three belong to category 6. In them Update blends over what is left of the state: at a
// normalised time of 0.7 the blend is 0.3 and not the standard 0.2.
constexpr uint64_t kRemainingBlendStates[] = {0x1940576f7903e462, 0x8b90e36584eb994c, 0xbd630c44bf6e917b};

struct MarkerPair {
    uint64_t clear;
    uint64_t set;
};
// Indexed by category, with row 0 as filler. Category 12 exists in kCategories but has no row
// here, so the range test of 1 to 11 in GetCategoryMarkerHash has to stay in step with the size of
// this array.
constexpr MarkerPair kMarkers[12] = {
    {0, 0},
    {0xf0011b5dec3d3a82, 0x538d76779d0a63fc},
    {0xf20594236db7cd80, 0x2f83a0e1fcae317e},
    {0x16c58adfcc001a3f, 0x1085627079b04815},
    {0x1b45eba065ca0797, 0x081a9a9a8974270d},
    {0xdbcf126357c80f67, 0x6b66248efe6b01bd},
    {0x4ed83de16a70bdfb, 0xf918ab2745cc8bb1},
    {0x311e325306ee543e, 0x583d7a348044f738},
    {0x3c8043ff78737990, 0xb433e63693ccd5ae},
    {0x7fec3b61403b2e8c, 0xf561154bacefa1ea},
    {0xb37c8672abf2b4ef, 0x01e467023107a4e5},
    {0x19ce04c3694a777a, 0xb9096db419c6d7d4},
};

template <size_t N>
bool Contains(const uint64_t (&set)[N], uint64_t hash) {
    return std::find(std::begin(set), std::end(set), hash) != std::end(set);
}

// The search stops at the first hash that is not smaller, which for an unlisted hash is a
// neighbour or the end. Hence both the end test and the equality test before the category is read.
int32_t TableCategory(uint64_t hash) {
    const auto* end = std::end(kCategories);
    const auto* at =
        std::lower_bound(std::begin(kCategories), end, hash,
                         [](const CategoryOfState& entry, uint64_t h) { return entry.hash < h; });
    return at != end && at->hash == hash ? at->category : 0;
}

AnimationComponent* OwnerAnimation(const CharacterComponent2* component) {
    return component->entity != nullptr ? Entity::GetAnimationComponent(component->entity) : nullptr;
}

// The graph the component's requests play on: the second graph when the owner has one.
AnimGraph* PlayGraph(AnimationComponent* animation) {
    AnimGraph* graph = AnimationComponent::GetGraphB(animation);
    return graph != nullptr ? graph : AnimationComponent::GetGraph(animation);
}

// The hash starts at 0, which no table lists, so an answer that leaves it untouched reads as no
// link state.
uint64_t CurrentStateHash(AnimationComponent* animation) {
    uint64_t hash = 0;
    AnimGraph::GetCurrentStateHash(PlayGraph(animation), &hash);
    return hash;
}

// Turns the local +Z axis by the rotation. For unit quaternions the result has length 1, which
// lets callers read the dot product of two such vectors as a cosine.
Vec4 Forward(const Quat& rotation) {
    Transform t{Vec4{}, rotation};
    return Transform::Rotate(&t, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

// The first column of the rotation matrix, written out. The identity gives (1, 0, 0); a quarter
// turn about Y, with y and w at 0.7071, gives (0, 0, -1).
Vec4 XAxis(const Quat& q) {
    return Vec4{1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.z * q.w),
                2.0f * (q.x * q.z - q.y * q.w), 0.0f};
}

// The status test keeps Stop away from a channel that is idle or has played out, so such a channel
// keeps what it holds. UpdateChannels still reads the last state of a finished hold.
void StopChannel(AnimRequest* channel, AnimationComponent* animation) {
    if (channel->status == AnimRequest::kPlaying) AnimRequest::Stop(channel, animation);
}

void StopSix(CharacterComponent2* c, AnimationComponent* animation) {
    StopChannel(&c->targetChannel, animation);
    StopChannel(&c->holdChannel, animation);
    StopChannel(&c->exitChannel, animation);
    StopChannel(&c->parameterChannel, animation);
    StopChannel(&c->probeChannel, animation);
    StopChannel(&c->transitionChannel, animation);
}

// transformSet marks the target as filled in. QueryPoseAtLinked tests the same byte and puts the
// linked transform there when it is 0, so parameters built without a target must leave it clear.
TargetParams MakeParams(const Transform& target, float blendIn, float blendOut, uint8_t layer, uint8_t mode) {
    TargetParams params;
    TargetParams::Init(&params);
    params.target = target;
    params.transformSet() = 1;
    params.blendIn = blendIn;
    params.blendOut = blendOut;
    params.startTime = 0.0f;
    params.layer() = layer;
    params.requestMode() = mode;
    return params;
}

// The byte is inverted: 1 when the graph lacks the tag. It is asked for at each play and not kept,
// because the tags belong to the graph as it is at that moment.
void MarkUntagged(TargetParams* params, AnimationComponent* animation) {
    params->untagged() = AnimGraph::HasTag(PlayGraph(animation), CharacterComponent2::kUntaggedTag) ? 0 : 1;
}

const Character* OwnerCharacter(const CharacterComponent2* c) {
    return c->entity != nullptr ? CastToCharacter(static_cast<const WorldEntity*>(c->entity)) : nullptr;
}

CharacterComponentTable* OwnerTable(const CharacterComponent2* c) {
    const Character* owner = OwnerCharacter(c);
    return owner != nullptr ? ComponentTableOf(owner) : nullptr;
}

// The owner's body: the collision body of its root part; null for an owner without one.
const CharacterBody* OwnerBody(const CharacterComponent2* c) {
    const Character* owner = OwnerCharacter(c);
    return owner != nullptr ? BodyOf(owner) : nullptr;
}

void RefreshTableTarget(const CharacterComponent2* c) {
    if (TableRefreshTarget* target = CharacterComponentTable::GetRefreshTarget(OwnerTable(c)))
        target->Refresh();
}

// The behaviour state's mode word that entry requests carry; 0 for an owner without one.
int32_t BehaviourWord(const CharacterComponent2* c) {
    const Character* owner = OwnerCharacter(c);
    const BehaviourStateRecord* state = BehaviourStateOf(owner);  // null for a null owner
    return state != nullptr ? state->mode : 0;
}

const WorldEntity* LocalPlayerEntity() {
    PlayerRegistry* registry = GetPlayerRegistry();
    const PlayerObject* local = registry != nullptr ? PlayerRegistry::GetRecord(registry, -1) : nullptr;
    return local != nullptr ? PlayerRegistry::GetControlledEntity(local) : nullptr;
}

// The entry's speed factor: the owner's velocity along the request's reference velocity, in
// units of it; a request without one moves at least at the normal speed.
float SpeedFactor(const CharacterComponent2* c, const TargetParamsPair& request) {
    // The velocity is projected on the reference direction and divided by the reference length.
    // With a reference of 2 along Z, an owner moving at 3 along Z gets 1.5; one moving at 5 gets
    // 2.5, clamped to 2; one standing still or going backwards gets 0.5. An owner that is no
    // character counts as standing still.
    const Vec4 u = request.referenceVelocity;
    const float length = Length3(u);
    // Written as a negated comparison so that a length that is not a number takes this way out
    // too, ahead of the divisions below.
    if (!(length > 0.0f)) return std::max(1.0f, kMinimumSpeedFactor);
    Vec4 v{};
    if (const Character* owner = OwnerCharacter(c)) VelocityOf(owner, &v);
    const float factor = Dot3(u * (1.0f / length), v) / length;
    return std::clamp(factor, kMinimumSpeedFactor, kMaximumSpeedFactor);
}

bool IsSpecialRequest(const TargetParamsPair& request) {
    return request.definition != nullptr && request.definition->kindHash == TargetParamsPair::kSpecialKind;
}

// Sets the speed the entry starts with. While the owner is in category 1, Update eases this same
// field back toward 1, so the factor fades out during the approach.
void StoreSpeed(CharacterComponent2* c, AnimationComponent* animation, const TargetParamsPair& request) {
    AnimPoseRecord* pose = AnimationComponent::GetPoseRecord(animation);
    if (pose == nullptr) return;
    pose->speed = SpeedFactor(c, request);
    pose->entryMotionKind = IsSpecialRequest(request) ? kSpecialEntryKind : kEntryKind;
}

void CaptureLinkPoint(CharacterComponent2* c, AnimationComponent* animation, uint64_t clipKey,
                      const Transform& fallback) {
    // Takes the place where the clip's root motion ends when it starts from the fallback
    // transform. HasReachedLinkPoint later measures the owner against this point and orientation,
    // so a new entry has to capture it again or arrival is judged against the former object.
    Transform sampled;
    const AnimClip* clip = AnimationComponent::GetResource(animation, clipKey);
    if (AnimClip::SampleRootMotion(AnimationComponent::GetRigId(animation), clip, 1.0f, fallback,
                                   CharacterComponent2::kMotionTrack, &sampled)) {
        c->linkPoint = sampled.position;
        c->linkOrientation = sampled.rotation;
        return;
    }
    c->linkPoint = fallback.position;
    c->linkOrientation = fallback.rotation;
}

// An object may have no id until something wants to refer to it. The link stores the id and not
// the pointer, so one is made here on first use.
uint32_t IdOf(InteractiveEntity* object) {
    return object->id != 0 ? object->id : ObjectId::Make(object);
}

// The blend-out of an entry by resource: the turn and the distance still to go, each remapped
// to a time.
float EntryBlendOut(const CharacterComponent2* c, const TargetParamsPair& request) {
    // Turn and walk each add up to 0.3. A half turn with 0.3 or more still to go gives 0.6, the
    // longest blend; an owner in place and facing right gives 0, raised to the minimum of 0.1.
    const WorldEntity* owner = c->entity;
    if (owner == nullptr) return kMinimumEntryBlend;
    // Rounding can push the dot product of two unit vectors just past 1, where acos has no result;
    // the clamp keeps the angle a number.
    const float dot =
        std::clamp(Dot3(Forward(owner->transform.rotation), Forward(request.facing)), -1.0f, 1.0f);
    const float angle = std::acos(dot) * kAngleScale;
    const float turn =
        RemapClamped(kAngleRange[0], kAngleRange[1], kAngleTimeRange[0], kAngleTimeRange[1], angle);
    const float distance = Distance3(owner->transform.position, request.first.position);
    const float walk = RemapClamped(kDistanceStart, kStandardHoldBlend, 0.0f, kStandardHoldBlend, distance);
    return std::max(turn + walk, kMinimumEntryBlend);
}

bool ApplyNamedTarget(CharacterComponent2* c, uint64_t tag, AnimRequest* channel, bool linked, float blend,
                      uint32_t extra, bool refresh) {
    // The tag is tested before the channel is touched, so a graph that does not take the target
    // returns false and leaves a running request as it was. With linked false no transform is
    // handed over, only the tag.
    AnimationComponent* animation = OwnerAnimation(c);
    AnimGraph* graph = PlayGraph(animation);
    if (graph == nullptr || !AnimGraph::HasTag(graph, tag)) return false;
    if (refresh) AnimRequest::Refresh(channel);
    Transform target;
    if (linked) CharacterComponent2::GetLinkedTransform(c, &target);
    return AnimRequest::SetTargetTransform(channel, animation, tag, 1, linked ? &target : nullptr, blend,
                                           extra);
}

bool NotCategory10(const CharacterComponent2* c) {
    return c->ClassifyOwnerState() != 10;
}

void PlayOnChannel(CharacterComponent2* c, AnimRequest* channel, uint64_t state, TargetParams params,
                   uint32_t flagsWord) {
    // The parameters arrive by value, so marking them here does not reach the caller's copy. Every
    // play of this component goes through this function, which is what keeps the untagged byte
    // right for each of them.
    AnimationComponent* animation = OwnerAnimation(c);
    MarkUntagged(&params, animation);
    AnimRequest::Play(channel, animation, state, params, flagsWord);
}

// The lift rig, when the owner's link definition names one: three bones from the root up, an
// effector on each of the upper two. A failed allocation leaves the component without a rig.
void MakeRig(CharacterComponent2* c) {
    // The rig is made from the definition in ownerAnswers, so that has to be filled in before
    // Start. An existing rig ends the call early: a second Start neither leaks the first rig nor
    // replaces it.
    const CharacterLinkDefinition* definition = c->ownerAnswers.definition;
    if (definition == nullptr || definition->rigKey == 0 || c->rig != nullptr) return;
    TwoEffectorRig* rig = MakeZeroed<TwoEffectorRig>();
    RigEffector* a = MakeZeroed<RigEffector>();
    RigEffector* b = MakeZeroed<RigEffector>();
    // All three blocks or none. At least one pointer is null on this path, and the other blocks
    // have to be released here because the component has not taken them over yet.
    if (rig == nullptr || a == nullptr || b == nullptr) {
        FreeMade(rig);
        FreeMade(a);
        FreeMade(b);
        return;
    }
    rig->rootBone = kRigRootBone;
    rig->bones[0] = kRigRootBone;
    rig->bones[1] = kRigBoneA;
    rig->bones[2] = kRigBoneB;
    rig->key = definition->rigKey;
    a->name = kRigEffectorA;
    a->bone = kRigBoneA;
    b->name = kRigEffectorB;
    b->bone = kRigBoneB;
    c->rig = rig;
    c->effectorA = a;
    c->effectorB = b;
}

}  // namespace

bool IsLinkState(uint64_t hash) {
    return std::binary_search(std::begin(kLinkStates), std::end(kLinkStates), hash);
}

// Kinds 0 to 3 are their own mode. Kind 4 has two sides and takes its mode from the request type:
// 1 gives mode 2, while 0 and 2 give mode 3. On false outMode is left alone, which is why callers
// start it at kNoMode.
bool ResolveLinkMode(int32_t kind, int32_t requestType, int32_t* outMode) {
    if (requestType < 0 || requestType > 2) return false;
    if (kind >= 0 && kind <= 3) {
        *outMode = kind;
        return true;
    }
    if (kind != 4) return false;
    *outMode = requestType == 1 ? 2 : 3;
    return true;
}

CharacterComponent2::CharacterComponent2() {
    AnimRequest::Init(&targetChannel);
    AnimRequest::Init(&holdChannel);
    AnimRequest::Init(&exitChannel);
    AnimRequestB::Init(&parameterChannel);
    AnimRequestB::Init(&probeChannel);
    AnimRequest::Init(&transitionChannel);
    TargetParamsPair::Init(&entryRequest);
}

CharacterComponent2* CharacterComponent2::Create() {
    void* block = MemAlloc(sizeof(CharacterComponent2));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent2));
    return new (block) CharacterComponent2();
}

// Only the rig and its effectors are released here. Channels that still play are not stopped by
// destruction; StopAllChannels does that while the owner is there.
CharacterComponent2::~CharacterComponent2() {
    FreeMade(rig);
    FreeMade(effectorA);
    FreeMade(effectorB);
}

void CharacterComponent2::Start(WorldEntity* owner, int32_t /*b*/) {
    entity = owner;
    MakeRig(this);
    holdPending = 0;
}

// The order matters. Update works with the category stored by the previous frame, UpdateChannels
// then stores the new one, and the rig comes last because TargetLift gives no lift once that
// stored category is 7.
void CharacterComponent2::FrameWork() {
    ComponentFrameWork::Note(2);
    Update(this);
    UpdateChannels(this);
    UpdateRig(this, GetFrameDeltaTime());
}

void CharacterComponent2::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto lo = reinterpret_cast<uintptr_t>(oldBegin);
    const auto hi = reinterpret_cast<uintptr_t>(oldEnd);
    // Moves a pointer when it lies in the half-open old range. With a range of 0x1000 to 0x2000
    // and a delta of 0x500, 0x1200 becomes 0x1700 and 0x2000 stays. The comparison is done on
    // integers, as ordering pointers into different blocks is not defined.
    auto move = [&](auto*& pointer) {
        const auto address = reinterpret_cast<uintptr_t>(pointer);
        if (pointer != nullptr && address >= lo && address < hi)
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address + delta);
    };
    move(rig);
    move(effectorA);
    move(effectorB);
}

// ---- queries ----

int32_t CharacterComponent2::ClassifyOwnerState() const {
    uint64_t hash = 0;
    AnimGraph::GetCurrentStateHash(AnimationComponent::GetGraphB(OwnerAnimation(this)), &hash);
    // Once BeginExit has stored 7, leaving is sticky: the answer stays 7 while the graph is in a
    // link or approach state and becomes 0 when it has left them. UpdateChannels then stores that
    // 0, which ends the exit. A new entry has to clear the stored 7 itself.
    if (cachedCategory == 7) return IsLinkState(hash) || hash == kApproachState ? 7 : 0;
    int32_t category = TableCategory(hash);
    // For the two states that cover both the walk and the arrival, the table cannot tell which it
    // is. The measured arrival decides, turning 1 into 2 without a change of state.
    if (category == 1) category = HasReachedLinkPoint(this) ? 2 : 1;
    // A playing exit outranks the table, so the owner counts as leaving even while the graph still
    // shows the state it leaves from.
    if (exitChannel.status == AnimRequest::kPlaying) return 7;
    return category;
}

// Categories 2 to 6 lie between arrival and exit: 1 is still approaching, 7 is leaving and 0 is
// not linked.
bool CharacterComponent2::StateTest() const {
    const int32_t category = ClassifyOwnerState();
    return category >= 2 && category <= 6;
}

InteractiveEntity* CharacterComponent2::GetLinkedRecord(const CharacterComponent2* component) {
    // The id is resolved anew on each call, so a stale link gives null and not a dangling pointer.
    // The kind test comes before the conversion because an id can name other sorts of object.
    EngineObject* object = ObjectId::Resolve(component->linkedObjectId);
    if (object == nullptr || object->kind != 0) return nullptr;
    return InteractiveEntity::FromObject(object);
}

bool CharacterComponent2::LinkedRecordHasActivePart(const CharacterComponent2* component) {
    const InteractiveEntity* object = GetLinkedRecord(component);
    return object != nullptr && (object->use.partsActive[0] != 0 || object->use.partsActive[1] != 0);
}

// The result points into the object itself. It is good for as long as the object lives and should
// be fetched again and not kept.
const PartRef* CharacterComponent2::GetLinkedPartRef(const CharacterComponent2* component, int32_t index) {
    const InteractiveEntity* object = GetLinkedRecord(component);
    if (object == nullptr || index < 0 || index > 1) return nullptr;
    return &object->use.parts[index];
}

bool CharacterComponent2::IsAnyChannelActive(const CharacterComponent2* c) {
    // The parameter and probe channels are of a derived type. Without the casts the braced list
    // has no single element type and the loop does not compile.
    for (const AnimRequest* channel :
         {&c->targetChannel, &c->holdChannel, &c->exitChannel,
          static_cast<const AnimRequest*>(&c->parameterChannel),
          static_cast<const AnimRequest*>(&c->probeChannel), &c->transitionChannel})
        if (channel->status == AnimRequest::kPlaying) return true;
    return false;
}

bool CharacterComponent2::IsInTransitionState(const CharacterComponent2* component) {
    uint64_t hash = 0;
    AnimGraph::GetCurrentStateHash(AnimationComponent::GetGraphB(OwnerAnimation(component)), &hash);
    return Contains(kTransitionStates, hash);
}

bool CharacterComponent2::HasReachedLinkPoint(const CharacterComponent2* component) {
    const WorldEntity* owner = component->entity;
    AnimGraph* graph = AnimationComponent::GetGraphB(OwnerAnimation(component));
    // A blocked graph counts as not arrived, whatever the distance, so the category stays 1 until
    // the graph accepts states again.
    if (owner == nullptr || graph == nullptr || AnimGraph::IsBlocked(graph)) return false;
    const AnimState* state = AnimGraph::GetActiveState(graph);
    if (state == nullptr) return false;
    // Distance and facing are measured in the enter and approach states alone. In any other state
    // the owner counts as having arrived.
    if (state->nameHash != kEnterState && state->nameHash != kApproachState) return true;
    const float facing = Dot3(Forward(component->linkOrientation), Forward(owner->transform.rotation));
    const float distance = Distance3(component->linkPoint, owner->transform.position);
    // The looser limits need both a posture from the owner and an active part on the object. At a
    // distance of 0.4 with a facing of 0.8 the owner has arrived under the wide limits and not
    // under the standard ones.
    const bool wide = component->ownerAnswers.linkPosture != 0 && LinkedRecordHasActivePart(component);
    return distance < (wide ? kWideArrivalDistance : kArrivalDistance) &&
           facing > (wide ? kWideFacingThreshold : kFacingThreshold);
}

// Builds one base flag from the category, or from the mode where the category has none of its own,
// and then adds the flags that can hold beside it. In category 3, mode 2 with the toggle off gives
// 0x2000; with carrying set the answer is 0xa000. Without a linked object it is 0.
uint64_t CharacterComponent2::GetMovementFlags(const CharacterComponent2* c) {
    if (GetLinkedRecord(c) == nullptr) return 0;
    const int32_t category = c->ClassifyOwnerState();
    uint64_t hash = 0;
    AnimGraph::GetCurrentStateHash(AnimationComponent::GetGraphB(OwnerAnimation(c)), &hash);
    uint64_t flags = 0;
    // Both states are of category 3 in kCategories, yet they are kept out of its branch. They fall
    // to the last branch and report the plain mode flags, 0x200 to 0x1000.
    const bool turningState = hash == 0x45bec5f96d42be56 || hash == 0x4987af1567465150;
    if (category == 1) {
        flags = c->entryRequest.options[2] != 0 ? 0x1 : 0x8;
    } else if (category == 3 && !turningState) {
        switch (c->mode) {
            case 0:
                flags = 0x10000;
                break;
            case 1:
                flags = 0x20000;
                break;
            case 2:
                flags = c->toggle != 0 ? 0x40000 : 0x2000;
                break;
            case 3:
                flags = c->toggle != 0 ? 0x80000 : 0x4000;
                break;
            case 4:
                flags = 0x4000;
                break;
            default:
                break;
        }
    } else if (category == 7) {
        // Compares with idle and not with playing, so a moving exit that has played out still
        // reports 0x8 until the channel is used for something else.
        flags =
            c->exitChannel.key == kMovingExitState && c->exitChannel.status != AnimRequest::kIdle ? 0x8 : 0x4;
    } else if (category == 12) {
        flags = 0x4;
    } else {
        switch (c->mode) {
            case 0:
                flags = 0x200;
                break;
            case 1:
                flags = 0x400;
                break;
            case 2:
                flags = 0x800;
                break;
            case 3:
            case 4:
                flags = 0x1000;
                break;
            default:
                break;
        }
    }
    if (c->ownerAnswers.carrying != 0) flags |= 0x8000;
    // The extra flags belong to the probe that QueryPoseAtLinked started. They count while it
    // plays, so a value left over from an ended probe has no effect.
    if (c->probeChannel.status == AnimRequest::kPlaying) flags |= c->extraMovementFlags;
    return flags;
}

// In modes 0 and 1 a link motion blocks linking unless the object's side flag is set. The other
// modes go by the owner's canLink answer alone.
bool CharacterComponent2::CanLinkNow(const CharacterComponent2* c) {
    if ((c->mode == 0 || c->mode == 1) && c->ownerAnswers.motionLinkFlag != 0 && c->sideFlag == 0)
        return false;
    return c->ownerAnswers.canLink != 0;
}

uint64_t* CharacterComponent2::GetHoldStateHash(const CharacterComponent2* component, uint64_t* out) {
    *out = IsSpecialRequest(component->entryRequest) ? kSpecialHoldState : kHoldState;
    return out;
}

Transform* CharacterComponent2::ComputeLinkedTransform(Transform* out, const InteractiveEntity* object,
                                                       int32_t mode, float offset) {
    // A missing object gives a default transform and no failure, so a caller that needs a real
    // place has to test the object first.
    if (object == nullptr) {
        *out = Transform{};
        return out;
    }
    *out = object->world;
    if (mode >= 0 && mode <= 3) {
        // The offset is added as it stands, not turned by the object's rotation, whereas the slide
        // below runs along the object's own X axis. An unrotated object at (10, 0, 5) with a link
        // offset of (0, 1, 0) and a slide of 0.5 gives (10.5, 1, 5).
        const Vec4& o = object->use.linkOffset;
        out->position =
            out->position + Vec4{o.x * kOffsetScale.x, o.y * kOffsetScale.y, o.z * kOffsetScale.z, 0.0f};
    }
    out->position = out->position + XAxis(object->world.rotation) * offset;
    return out;
}

Transform* CharacterComponent2::GetLinkedTransform(const CharacterComponent2* component, Transform* out) {
    return ComputeLinkedTransform(out, GetLinkedRecord(component), component->mode, component->linkOffset);
}

Transform* CharacterComponent2::GetKindTransform(Transform* out, const EngineObject* object, int32_t kind) {
    // For kinds 0 and 1 the place is the object's anchor, and the rotation looks from there back
    // at the object.
    constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
    Vec4 position = object->position;
    if (kind == 0 || kind == 1) position = position + object->anchorOffset;
    position.w = 1.0f;
    out->position = position;
    Quat::FromDirection(&out->rotation, object->position - position, kUp, Quat::kAboutUp);
    return out;
}

// ---- link operations ----

void CharacterComponent2::BeginEnter(CharacterComponent2* c, InteractiveEntity* object,
                                     const TargetParamsPair& request) {
    // Both refusals, a wrong object and a request type the kind does not resolve, come before the
    // first change. A refused call leaves a running link as it was.
    int32_t m = kNoMode;
    if (object == nullptr || object->kind != 0 || !ResolveLinkMode(object->subKind, request.requestType, &m))
        return;
    AnimationComponent* animation = OwnerAnimation(c);
    c->linkedObjectId = IdOf(object);
    // Has to come before any hold state is chosen: GetHoldStateHash reads the special kind from
    // this copy and not from the request passed in.
    TargetParamsPair::Assign(&c->entryRequest, &request);
    // Lifts the sticky 7 of an exit that is still under way. Without it ClassifyOwnerState would
    // go on answering 7 or 0 for the new entry.
    c->cachedCategory = 0;
    AnimGraph::ClearLayers(PlayGraph(animation), 255);
    Transform t;
    ComputeLinkedTransform(&t, object, m, c->linkOffset);
    const bool side = (object->flags & 0x02) != 0;
    ApplyAnimSetForMode(c, m, side);
    c->sideFlag = side ? 1 : 0;

    const LinkDefinition* definition = request.definition;
    uint64_t entryClip = 0;
    if (definition != nullptr && definition->linkRecord != nullptr) {
        if (!LinkService::BeginEntry(c, request.resourceKey, &request, t, request.startTime, 1.0f,
                                     definition->linkRecord))
            PlayHoldState(c, m);
        // Tells two later steps that the link service runs this entry: BeginExit then leaves the
        // graph's layers uncleared, and UpdateChannels may put a read-only owner into the hold
        // state once.
        c->holdPending = 1;
    } else {
        uint64_t state = 0;
        Transform target = t;
        TargetParams params = MakeParams(t, kStandardHoldBlend, kStandardHoldBlend, 1, 3);
        // Layer 2 is the fallback for a graph with no free layer.
        params.layer() = AnimGraph::HasFreeLayer(PlayGraph(animation)) ? 1 : 2;
        // A resource key means an entry clip played toward the request's own place. Without one
        // the owner goes straight to the hold state at the linked transform, and the object is
        // told which resource and speed to prepare for.
        if (request.resourceKey != 0) {
            state = kEnterState;
            entryClip = request.resourceKey;
            float blendIn = kStandardHoldBlend;
            float blendOut = EntryBlendOut(c, request);
            // Timing in the definition replaces the standard blend-in and the blend-out worked out
            // from turn and distance. The cap below still applies to it.
            if (definition != nullptr && definition->hasTiming != 0) {
                blendIn = definition->timing[0];
                blendOut = definition->timing[1];
            }
            if (const AnimClip* clip = AnimationComponent::GetResource(animation, request.resourceKey)) {
                // The clip limits both blends for this start time. With a bound of 0.2, a blend-in
                // of 0.3 and a blend-out of 0.4 both become 0.2.
                const float bound = AnimClip::GetBlendTime(clip, request.startTime, blendIn);
                blendIn = std::min(bound, blendIn);
                blendOut = std::min(bound, blendOut);
            }
            Entity::SetCarriedResource(c->entity, request.resourceKey,
                                       definition != nullptr && (definition->flags & 0x20) != 0);
            params.startTime = request.startTime;
            target = request.first;
            if (definition != nullptr && (definition->flags & 0x1) != 0) {
                Transform aligned;
                // With flag 0x1 the target is replaced by the transform that aligns the clip with
                // it. When no alignment can be computed the request's place is used unchanged.
                const AnimClip* clip = AnimationComponent::GetResource(animation, request.resourceKey);
                if (AnimClip::ComputeAlignment(AnimationComponent::GetRigId(animation), clip, target,
                                               &aligned))
                    target = aligned;
            }
            params.blendIn = blendIn;
            params.blendOut = blendOut;
        } else {
            GetHoldStateHash(c, &state);
            entryClip = state;
            Entity::SetCarriedResource(c->entity, kHoldResource, false);
            object->use.preparedResource = kHoldResource;
            object->use.preparedSpeed = CharacterBody::LargestSpeed(OwnerBody(c));
            params.startTime = 0.0f;
        }
        params.target = target;
        params.follow() = request.resourceKey != 0 ? 0 : 1;
        PlayOnChannel(c, &c->holdChannel, state, params, 1);
        AnimRequest::Refresh(&c->holdChannel);
        const AnimClip* clip = AnimationComponent::GetResource(animation, state);
        // The start time is a fraction of the clip, so a start of 0.25 in a clip of 2 seconds
        // leaves 1.5. A start past the end or a missing clip leaves 0. With a motion record in the
        // definition, 1 is passed in place of this time.
        const float remaining =
            std::max(0.0f, 1.0f - params.startTime) * (clip != nullptr ? clip->duration : 0.0f);
        AnimRequest::SetTargetMotion(&c->holdChannel,
                                     definition != nullptr ? definition->motionRecord : nullptr, t, c->entity,
                                     definition != nullptr && definition->motionRecord ? 1.0f : remaining);
        StoreSpeed(c, animation, request);
    }
    c->mode = m;
    // The pending clip is used up by this entry. Left in place, PrepareEntryWithPendingClip would
    // prefer it over its candidates the next time.
    c->pendingEntryClip = 0;
    if (c->effectorA != nullptr) RigEffector::Trigger(c->effectorA);
    if (c->effectorB != nullptr) RigEffector::Trigger(c->effectorB);
    CaptureLinkPoint(c, animation, entryClip, t);
}

bool CharacterComponent2::BeginEnterSimple(CharacterComponent2* c, InteractiveEntity* object,
                                           const TargetParamsPair& request) {
    // A lighter start than BeginEnter: no layers are cleared and neither the definition's timing
    // nor a target motion is applied. A clip with a duration plays without blends, a clip without
    // one plays with the standard blends, and no clip at all means the hold state at the linked
    // transform.
    int32_t m = kNoMode;
    if (object == nullptr || object->kind != 0 || !ResolveLinkMode(object->subKind, request.requestType, &m))
        return false;
    AnimationComponent* animation = OwnerAnimation(c);
    c->linkedObjectId = IdOf(object);
    TargetParamsPair::Assign(&c->entryRequest, &request);
    c->cachedCategory = 0;
    Transform t;
    ComputeLinkedTransform(&t, object, m, c->linkOffset);
    uint64_t clipKey = request.resourceKey;
    if (request.resourceKey != 0 && request.duration > 0.0f) {
        TargetParams params = MakeParams(request.first, kPassThroughBlend, kPassThroughBlend, 1, 3);
        params.startTime = request.startTime;
        PlayOnChannel(c, &c->exitChannel, kEnterState, params, 1);
        AnimRequest::SetTargetFloat(&c->holdChannel, animation, kDurationTarget, request.startTime, 0, 0,
                                    request.duration);
    } else if (request.resourceKey != 0) {
        TargetParams params = MakeParams(request.first, kStandardHoldBlend, kStandardHoldBlend, 1, 3);
        params.startTime = request.startTime;
        PlayOnChannel(c, &c->holdChannel, kEnterState, params, 1);
    } else {
        c->mode = m;
        GetHoldStateHash(c, &clipKey);
        Entity::SetCarriedResource(c->entity, kHoldResource, false);
        PlayOnChannel(c, &c->holdChannel, clipKey,
                      MakeParams(t, kStandardHoldBlend, kStandardHoldBlend, 1, 2), 0);
    }
    StoreSpeed(c, animation, request);
    c->mode = m;
    c->sideFlag = (object->flags & 0x02) != 0 ? 1 : 0;
    ApplyAnimSetForMode(c, m, c->sideFlag != 0);
    CaptureLinkPoint(c, animation, clipKey, t);
    return true;
}

bool CharacterComponent2::AttachDirect(CharacterComponent2* c, InteractiveEntity* object, float blend,
                                       Transform* outTransform, int32_t side) {
    // True is returned here as well, so the answer does not prove that a link was made.
    // AcceptObject does the checks that can fail before it calls.
    if (object == nullptr || object->kind != 0 || c->entity == nullptr) return true;
    if (side == 0) {
        // With no side given, the way the owner faces decides: looking along the object's X axis
        // gives side 1, looking against or straight across it gives side 2. For an object of kind
        // 4 these become modes 2 and 3.
        const float dot = Dot3(Forward(c->entity->transform.rotation), XAxis(object->world.rotation));
        side = dot > 0.0f ? 1 : 2;
    }
    int32_t m = kNoMode;
    if (!ResolveLinkMode(object->subKind, side, &m)) return true;
    AnimationComponent* animation = OwnerAnimation(c);
    c->linkedObjectId = IdOf(object);
    Transform t;
    ComputeLinkedTransform(&t, object, m, c->linkOffset);
    uint64_t hold = 0;
    GetHoldStateHash(c, &hold);
    PlayOnChannel(c, &c->holdChannel, hold, MakeParams(t, blend, blend, 1, 2), 0);
    c->mode = m;
    c->cachedCategory = 0;
    c->sideFlag = (object->flags & 0x02) != 0 ? 1 : 0;
    ApplyAnimSetForMode(c, m, c->sideFlag != 0);
    // The alignment is worked out for a caller that asks for the transform. When it fails the
    // linked transform takes its place, so the caller's result and the stored link point agree in
    // both cases.
    if (outTransform != nullptr) {
        Transform aligned;
        const AnimClip* clip = AnimationComponent::GetResource(animation, kHoldResource);
        if (!AnimClip::ComputeAlignment(AnimationComponent::GetRigId(animation), clip, t, &aligned))
            aligned = t;
        c->linkPoint = aligned.position;
        c->linkOrientation = aligned.rotation;
        *outTransform = aligned;
    }
    return true;
}

bool CharacterComponent2::HandlesObject(const EngineObject* object) const {
    return object != nullptr && object->kind == InteractiveEntity::kInteractiveKind;
}

bool CharacterComponent2::AcceptObject(EngineObject* object, float blend, Transform* out, int32_t side) {
    if (entity == nullptr || !HandlesObject(object)) return false;
    auto* placed = static_cast<InteractiveEntity*>(object);
    int32_t mode = kNoMode;
    // Side 0 is replaced by 1 for this test alone. Whether a kind resolves is the same for types 0
    // to 2, and AttachDirect still gets the 0 and picks the side by facing.
    if (!ResolveLinkMode(placed->subKind, side == 0 ? 1 : side, &mode)) return false;
    return AttachDirect(this, placed, blend, out, side);
}

void CharacterComponent2::PlayHoldState(CharacterComponent2* c, int32_t mode) {
    // The mode is stored first because GetLinkedTransform reads it to decide on the object's link
    // offset.
    c->mode = mode;
    Transform t;
    GetLinkedTransform(c, &t);
    uint64_t hold = 0;
    GetHoldStateHash(c, &hold);
    PlayOnChannel(c, &c->holdChannel, hold, MakeParams(t, kStandardHoldBlend, kStandardHoldBlend, 1, 3), 1);
    AnimRequest::Refresh(&c->holdChannel);
}

void CharacterComponent2::BeginExit(CharacterComponent2* c, const void* message) {
    AnimationComponent* animation = OwnerAnimation(c);
    AnimGraph* graph = PlayGraph(animation);
    // An entry handed to the link service keeps its layers; for any other the graph is cleared
    // before the exit is built. The flag is reset only after this test.
    if (c->holdPending == 0) AnimGraph::ClearLayers(graph, 255);
    c->holdPending = 0;
    StopSix(c, animation);
    // A negative threshold means none. Update then counts the exit as reached at once, and
    // UpdateChannels does not cut it short; a path exit may set a real value further down.
    c->exitThreshold = -1.0f;
    c->extraMovementFlags = 0;
    c->exitNotice = AnimStartNotice();
    if (TableRequestHolder* holder = CharacterComponentTable::GetRequestHolder(OwnerTable(c)))
        holder->Release(holder->GetCurrentKey(0));
    AnimRequest::Refresh(&c->exitChannel);
    // Classified before 7 is stored at the end, since an owner that is still entering leaves in
    // another way than one that has arrived.
    const int32_t category = c->ClassifyOwnerState();
    InteractiveEntity* object = GetLinkedRecord(c);
    Transform target = c->entity != nullptr ? c->entity->transform : Transform{};
    if (object != nullptr) GetLinkedTransform(c, &target);
    const uint64_t current = CurrentStateHash(animation);
    const AnimState* currentState = AnimGraph::GetCurrentState(graph);
    // The blocks below are tried in order and the first that applies sets done. Without a linked
    // object none of them plays anything, and just the notice goes out.
    bool done = object == nullptr;
    if (!done && category == 1) {
        if (const LinkExitEntry* entry = LinkService::GetExitEntry(c)) {
            StopChannel(&c->exitChannel, animation);
            AnimStartNotice::SetFromEntry(&c->exitNotice, entry->key, current);
        } else {
            // An owner caught while still entering is told to end where it stands, not at the
            // object, so breaking off an entry does not drag it on to the link point.
            const Transform own = c->entity != nullptr ? c->entity->transform : Transform{};
            AnimRequest::SetTargetTransform(&c->exitChannel, animation, kExitTarget, 1, &own,
                                            kStandardTargetBlend, 0);
            AnimStartNotice::Set(&c->exitNotice, c->exitChannel.id, kDefaultExitState);
        }
        StopChannel(&c->holdChannel, animation);
        done = true;
    }
    if (!done && IsInTransitionState(c) && currentState != nullptr) {
        // The running state already carries the owner away, so it is reported as the exit and
        // nothing new is played.
        AnimStartNotice::SetFromStateRecord(&c->exitNotice, currentState);
        done = true;
    }
    LinkExitEntry entry;
    // A path found by the link service gives either a direct exit, which hands on a key and reuses
    // a fitting state, or an exit clip aimed at the path's end. Without a path the default exit at
    // the bottom is played.
    if (!done && !IsInTransitionState(c) && RequestPathToLinked(c, message, &entry)) {
        const int32_t moveMode = Locomotion::GetCurrentMoveMode(c->entity);
        if (entry.direct != 0) {
            if (currentState != nullptr && (currentState->flags & kStateDirectFlag) != 0) {
                AnimStartNotice::SetFromStateRecord(&c->exitNotice, currentState);
            } else {
                PlayOnChannel(c, &c->exitChannel, kPathExitState,
                              MakeParams(target, kStandardHoldBlend, kStandardHoldBlend, 1, 3), 1);
                AnimStartNotice::Set(&c->exitNotice, c->exitChannel.id, kPathExitState);
            }
            c->exitNotice.kind = moveMode;
            c->exitNotice.directKey = entry.directKey;
        } else {
            Entity::SetCarriedResource(c->entity, entry.resource, entry.carriedFlag != 0);
            const uint64_t state = entry.exitFlag != 0 ? kMovingExitState : kExitState;
            PlayOnChannel(c, &c->exitChannel, state,
                          MakeParams(entry.end, kStandardHoldBlend, kStandardHoldBlend, 1, 3),
                          entry.exitFlag != 0 ? 3 : 1);
            if (AnimPoseRecord* pose = AnimationComponent::GetPoseRecord(animation))
                pose->exitMotionKind = entry.exitFlag != 0 ? kMovingExitKind : kExitKind;
            if (entry.exitFlag != 0) c->exitNotice.kind = moveMode;
            AnimStartNotice::Set(&c->exitNotice, c->exitChannel.id, state);
            // From here UpdateChannels watches the exit's normalised time: when it reaches this
            // value, the notice is posted again and the exit is stopped before its clip ends.
            c->exitThreshold = entry.threshold;
        }
        if (entry.hasTiming != 0) {
            AnimStartNotice::SetTiming(&c->exitNotice, entry.timing);
        } else {
            c->exitNotice.times[0] = entry.threshold;
        }
        done = true;
    }
    if (!done) {
        PlayOnChannel(c, &c->exitChannel, kDefaultExitState,
                      MakeParams(target, kStandardHoldBlend, kStandardHoldBlend, 1, 3), 0);
        AnimStartNotice::Set(&c->exitNotice, c->exitChannel.id, kDefaultExitState);
    }
    // All branches meet here, so the owner gets one notice for each call, even when there was no
    // object to leave. Storing 7 afterwards makes the leaving category hold until the graph is out
    // of the link states.
    Entity::PostAnimStartNotice(c->entity, c->exitNotice);
    c->cachedCategory = 7;
}

// Clears what belongs to running requests and transitions. The linked object, the mode and the
// cached category stay, so the owner still counts as linked to the same object.
void CharacterComponent2::StopAllChannels(CharacterComponent2* c) {
    StopSix(c, OwnerAnimation(c));
    c->extraMovementFlags = 0;
    c->leaveStarted = 0;
    c->poseStarted = 0;
    c->holdPending = 0;
    c->outlineFlag = 0;
    c->leaveEventFired = 0;
    c->poseEventFired = 0;
}

void CharacterComponent2::SetToggle(CharacterComponent2* c, bool on) {
    const uint8_t value = on ? 1 : 0;
    // An unchanged toggle returns before the animation set is applied again. The toggle matters to
    // the set in modes 2 and 3, where GetAnimSetKey picks between two keys.
    if (value == c->toggle) return;
    c->toggle = value;
    ApplyAnimSetForMode(c, c->mode, c->sideFlag != 0);
}

void CharacterComponent2::SetSharedTarget(CharacterComponent2* c, const Vec4& point, const Vec4& direction) {
    // A read-only owner leaves the shared fields alone, here and in ClearSharedTarget, so both the
    // point and the mode stay as they were.
    if (c->ownerAnswers.readOnly != 0) return;
    c->sharedMode = 1;
    c->sharedPoint = point;
    c->sharedDirection = direction;
}

void CharacterComponent2::ClearSharedTarget(CharacterComponent2* c) {
    if (c->ownerAnswers.readOnly != 0) return;
    c->sharedMode = 0;
}

// Stops the hold, target, parameter and probe channels; an exit or a transition that plays is left
// to run. The answer is true in either case, so it says nothing about whether something was
// stopped.
bool CharacterComponent2::AbortIfBusy(CharacterComponent2* c) {
    if (!IsAnyChannelActive(c)) return true;
    AnimationComponent* animation = OwnerAnimation(c);
    StopChannel(&c->holdChannel, animation);
    StopChannel(&c->targetChannel, animation);
    StopChannel(&c->parameterChannel, animation);
    if (c->probeChannel.status == AnimRequest::kPlaying) {
        AnimRequest::Stop(&c->probeChannel, animation);
        c->extraMovementFlags = 0;
    }
    return true;
}

void CharacterComponent2::RefreshWhenIdle(CharacterComponent2* c) {
    // Cached category 0 means there is nothing to refresh, and 7 means the owner is leaving, where
    // a new pose would fight the exit.
    if (IsAnyChannelActive(c) || c->cachedCategory == 0 || c->cachedCategory == 7) return;
    RefreshModeTarget(c);
}

// ---- transitions ----

namespace {

constexpr uint64_t kLinkedPoseResource = 0xa52eab899cf35189;
// This state is of category 9 and kLeaveState is of category 8, so during either transition
// StateTest answers false.
constexpr uint64_t kLinkedPoseState = 0xdfe364d210123a3b;
constexpr uint64_t kLeaveResource = 0xcf3612069548c938;
constexpr uint64_t kLeaveState = 0xb958d455aa9b0a96;
constexpr float kPoseBlend = 0.25f;
constexpr uint64_t kLeaveEvent = 0xc8a2fc9ae2f48740;
constexpr uint64_t kPoseEvent = 0x94244d2d5ca8b3ec;
constexpr float kLeaveEventDefaultTime = 0.5f;
constexpr float kPoseEventDefaultTime = 0.5f;

// What both transitions do before they play: every channel stops and the layers clear, and the
// owner carries the transition's resource. With the flag the owner's link motion is reset
// first, to its weapon definition's key.
void PrepareTransition(CharacterComponent2* c, AnimationComponent* animation, uint64_t resource, bool flag,
                       bool motionFlag) {
    // The order counts: the link motion is reset while the old requests still stand, then the
    // channels stop and the layers clear, and the new resource is set last. Callers must have
    // passed all their checks, because nothing here can be undone.
    if (flag && c->entity != nullptr) {
        if (Character* owner = CastToCharacter(c->entity)) {
            const CharacterWeaponDefinition* weapon = WeaponDefinitionOf(owner);
            ResetCharacterLinkMotion(owner, weapon != nullptr ? weapon->words[3] : 0, motionFlag);
        }
    }
    RefreshTableTarget(c);
    StopSix(c, animation);
    AnimGraph::ClearLayers(PlayGraph(animation), 255);
    Entity::SetCarriedResource(c->entity, resource, c->mode == 0);
}

// Tells the owner once when the transition's state has played up to its clip's event, or to
// the default time when the clip names none.
void FireTransitionEvent(CharacterComponent2* c, AnimationComponent* animation, uint64_t resource,
                         uint64_t event, float defaultTime, uint8_t* fired, void (*tell)(Character*, bool)) {
    const AnimState* state = AnimGraph::GetCurrentState(PlayGraph(animation));
    // Each transition tells the owner once. BeginLinkedPose and BeginLeaveToPoint clear the flag
    // again for the next one.
    if (*fired != 0 || state == nullptr) return;
    bool found = false;
    const float at = AnimClip::FindEventTime(AnimationComponent::GetResource(animation, resource), event,
                                             defaultTime, &found);
    // The test is at or past the time and not equality, so a frame that steps over the event still
    // fires it. A default of 0.5 with play times of 0.48 and 0.52 fires on the second.
    if (state->playTime < at) return;
    *fired = 1;
    // The second argument is true when the clip named no such event and the default time was used.
    if (Character* owner = c->entity != nullptr ? CastToCharacter(c->entity) : nullptr) tell(owner, !found);
}

}  // namespace

bool CharacterComponent2::BeginLinkedPose(CharacterComponent2* c, bool flag) {
    AnimationComponent* animation = OwnerAnimation(c);
    const AnimGraph* graph = PlayGraph(animation);
    // All conditions are tested before PrepareTransition, which stops every channel. A refusal
    // after it would leave the owner with no pose playing.
    if (GetLinkedRecord(c) == nullptr || c->ClassifyOwnerState() == 0 || graph == nullptr ||
        AnimGraph::IsBlocked(graph) ||
        AnimationComponent::GetResource(animation, kLinkedPoseResource) == nullptr)
        return false;
    PrepareTransition(c, animation, kLinkedPoseResource, flag, c->mode == 0);
    Transform linked;
    GetLinkedTransform(c, &linked);
    PlayOnChannel(c, &c->transitionChannel, kLinkedPoseState,
                  MakeParams(linked, kPoseBlend, kStandardHoldBlend, 1, 3), 1);
    c->poseStarted = 1;
    c->poseEventFired = 0;
    return true;
}

bool CharacterComponent2::BeginLeaveToPoint(CharacterComponent2* c, const Vec4& point, bool flag) {
    AnimationComponent* animation = OwnerAnimation(c);
    const AnimGraph* graph = PlayGraph(animation);
    const AnimClip* clip = AnimationComponent::GetResource(animation, kLeaveResource);
    if (GetLinkedRecord(c) == nullptr || graph == nullptr || AnimGraph::IsBlocked(graph) ||
        c->cachedCategory == 0 || c->cachedCategory == 7 || clip == nullptr)
        return false;
    Vec4 direction = point - c->entity->transform.position;
    direction.w = 0.0f;
    const float length = Length3(direction);
    // When the point is the owner's own position there is no direction to take, and the owner's
    // forward is used, which also avoids a division by 0.
    direction = length > 0.0f ? direction * (1.0f / length) : Forward(c->entity->transform.rotation);
    // The clip ends where its root motion takes the linked transform; the start is fitted so
    // that the clip ends there facing the point.
    Transform linked;
    GetLinkedTransform(c, &linked);
    const Transform end = AnimClip::SampleRootMotionEnd(clip, 1.0f, linked);
    const Transform reference{end.position, Quat::FromForward(direction)};
    Transform fitted;
    // The last thing that can fail, and still ahead of PrepareTransition, so a clip that cannot be
    // fitted leaves the running pose untouched.
    if (!AnimClip::FitToPoint(AnimationComponent::GetRigId(animation), clip, reference, &fitted, 1.0f, false))
        return false;
    // The fitted rotation alone is used. The start keeps the owner's position, so the transition
    // turns the owner without shifting it.
    Transform start = c->entity->transform;
    start.rotation = fitted.rotation;
    PrepareTransition(c, animation, kLeaveResource, flag, false);
    PlayOnChannel(c, &c->transitionChannel, kLeaveState, MakeParams(start, kPoseBlend, clip->duration, 1, 3),
                  3);
    c->leaveEventFired = 0;
    c->leaveStarted = 1;
    return true;
}

// ---- per frame ----

void CharacterComponent2::Update(CharacterComponent2* c) {
    InteractiveEntity* object = GetLinkedRecord(c);
    AnimationComponent* animation = OwnerAnimation(c);
    AnimPoseRecord* pose = AnimationComponent::GetPoseRecord(animation);
    if (object == nullptr || pose == nullptr) return;
    const int32_t category = c->ClassifyOwnerState();
    const uint8_t previousOutline = c->outlineFlag;
    c->outlineFlag = c->ownerAnswers.outline;
    // The outline flag and category 6 should go together. Outline on outside category 6, or off
    // inside it, asks for the target again, but not while a channel plays, because that request
    // may be the one that brings the two into line.
    const bool retarget = (c->outlineFlag != 0) != (category == 6) && !IsAnyChannelActive(c);
    // An owner that is still approaching needs the shared target and its speed kept up and nothing
    // further down, hence the early return.
    if (category == 1) {
        const WorldEntity* player = LocalPlayerEntity();
        if (c->outlineFlag != 0 && player != nullptr) {
            SetSharedTarget(c, player->transform.position, Vec4{});
        } else {
            ClearSharedTarget(c);
        }
        if (c->ownerAnswers.spawnFlag1 != 0 && c->ownerAnswers.controlReady != 0) {
            if (TableRefreshTarget* target = CharacterComponentTable::GetRefreshTarget(OwnerTable(c)))
                target->Receive(kRefreshTargetValue);
        }
        // Closes part of the gap to the normal speed of 1. At a speed of 2 and a frame of 0.05 s
        // the step is 0.2 and the speed becomes 1.8.
        const float step = std::min(1.0f, kDampingRate * GetFrameDeltaTime());
        pose->speed += (1.0f - pose->speed) * step;
        return;
    }
    // A changed flag starts a new target at once, even over a running channel, while a lasting
    // mismatch waits for the channels to be idle.
    if ((c->outlineFlag != previousOutline && category != 0) || retarget) {
        float blend = kStandardTargetBlend;
        const AnimState* state = AnimGraph::GetCurrentState(PlayGraph(animation));
        if (state != nullptr && Contains(kRemainingBlendStates, state->nameHash))
            blend = std::clamp(kRemainingLimit - state->normalisedTime, 0.0f, 1.0f);
        if (c->outlineFlag != 0) {
            ApplyOutlineTargetA(c, blend);
        } else {
            ApplyOutlineTargetB(c, blend);
        }
    }
    const Character* owner = OwnerCharacter(c);
    const bool probeBit = owner != nullptr && IsCharacterLinkProbeSet(owner);
    if (category == 2 && c->ownerAnswers.linkPosture != 0 && c->ownerAnswers.spawnFlag1 == 0 && !probeBit &&
        LinkedRecordHasActivePart(c) && !AnimGraph::IsBlocked(PlayGraph(animation))) {
        // The probe carries no target of its own; QueryPoseAtLinked sees that and fills in the
        // linked transform.
        TargetParams probe;
        TargetParams::Init(&probe);
        probe.layer() = 1;
        probe.requestMode() = 3;
        probe.blendIn = kHalfBlend;
        probe.blendOut = kHalfBlend;
        uint64_t result = 0;
        QueryPoseAtLinked(c, &result, kProbeKey, &probe, 0);
    }
    // Read again because the targets and the probe above may have changed what the graph plays.
    AnimState* state = AnimGraph::GetCurrentState(PlayGraph(animation));
    if (category == 7 && state != nullptr && IsLinkState(state->nameHash)) {
        // Without a threshold the exit counts as reached from the first frame. With one, such as
        // 0.6, the flags are traded when the state's normalised time gets to 0.6.
        const bool reached = c->exitThreshold >= 0.0f ? state->normalisedTime >= c->exitThreshold : true;
        if (reached && (state->flags & kStateLinkFlag) != 0)
            state->flags = (state->flags & ~kStateLinkFlag) | kStateLeftFlag;
    }
}

void CharacterComponent2::UpdateChannels(CharacterComponent2* c) {
    AnimationComponent* animation = OwnerAnimation(c);
    const int32_t category = c->ClassifyOwnerState();
    const uint64_t hash = CurrentStateHash(animation);
    // An entry run by the link service on a read-only owner can be left in the approach state; the
    // hold state is then played for it. The flag is cleared whether or not that was needed, so
    // this is tried once per entry.
    if (c->holdPending != 0 && c->ownerAnswers.readOnly != 0) {
        if (hash == kApproachState && !AnimGraph::IsBlocked(PlayGraph(animation))) PlayHoldState(c, c->mode);
        c->holdPending = 0;
    }
    // The stored category is what the guards and entry lists use until the next frame. It is taken
    // before the channels advance, so it describes the graph as this frame began.
    c->cachedCategory = category;
    AnimRequest::Update(&c->holdChannel, animation);
    AnimRequest::Update(&c->exitChannel, animation);
    AnimRequest::Update(&c->parameterChannel, animation);
    AnimRequest::Update(&c->probeChannel, animation);
    AnimRequest::Update(&c->transitionChannel, animation);
    AnimRequest::Update(&c->targetChannel, animation);
    if (c->transitionChannel.status == AnimRequest::kPlaying) {
        if (c->leaveStarted != 0)
            FireTransitionEvent(c, animation, kLeaveResource, kLeaveEvent, kLeaveEventDefaultTime,
                                &c->leaveEventFired, &OnCharacterLeaveEvent);
        if (c->poseStarted != 0)
            FireTransitionEvent(c, animation, kLinkedPoseResource, kPoseEvent, kPoseEventDefaultTime,
                                &c->poseEventFired, &OnCharacterPoseEvent);
    } else if (c->leaveStarted != 0 || c->poseStarted != 0) {
        // The transition channel no longer plays but a start flag is still set, so the transition
        // has ended since the last look. Clearing both flags makes the table target refresh once
        // and not on every idle frame.
        c->leaveStarted = 0;
        c->poseStarted = 0;
        RefreshTableTarget(c);
    }
    // An entry with a duration ends aligned: once the hold's request has played out, its state
    // is pointed where its clip aligns the owner from where the owner stands now.
    if (c->entryRequest.duration > 0.0f && AnimRequest::HasFinished(&c->holdChannel) &&
        c->entity != nullptr) {
        const AnimState* state = AnimRequest::GetLastState(&c->holdChannel);
        const AnimClip* clip =
            state != nullptr ? AnimationComponent::GetResource(animation, state->clipKey) : nullptr;
        Transform aligned;
        if (clip != nullptr && AnimClip::ComputeAlignment(AnimationComponent::GetRigId(animation), clip,
                                                          c->entity->transform, &aligned)) {
            // Both fields are needed: the transform is used by the channel only when it is marked
            // as present.
            c->holdChannel.target = aligned;
            c->holdChannel.hasTarget = 1;
        }
    }
    // Ends an exit early at its threshold. The start notice is posted a second time, now with the
    // exit channel's own id and key, and stopping the channel ends the playing status this test
    // asks for, so it does not repeat.
    if (c->exitChannel.status == AnimRequest::kPlaying && c->exitThreshold >= 0.0f &&
        c->exitChannel.state.normalisedTime >= c->exitThreshold) {
        AnimStartNotice::Set(&c->exitNotice, c->exitChannel.id, c->exitChannel.key);
        Entity::PostAnimStartNotice(c->entity, c->exitNotice);
        AnimRequest::Stop(&c->exitChannel, animation);
    }
}

// ---- named targets ----

bool CharacterComponent2::RefreshLinkedParamA(CharacterComponent2* c) {
    const bool result = NotCategory10(c) && ApplyNamedTarget(c, 0x3f7f062d618bda39, &c->targetChannel, false,
                                                             kStandardTargetBlend, 0, true);
    // The table target is refreshed even when the named target was refused, so the result speaks
    // for the graph alone.
    RefreshTableTarget(c);
    return result;
}

bool CharacterComponent2::RefreshLinkedPose(CharacterComponent2* c) {
    return NotCategory10(c) && CanLinkNow(c) &&
           ApplyNamedTarget(c, 0xe701c01905288cb6, &c->targetChannel, true, kStandardTargetBlend,
                            kTargetExtraWord, true);
}

bool CharacterComponent2::ApplyLinkedTransformParamC(CharacterComponent2* c) {
    return NotCategory10(c) &&
           ApplyNamedTarget(c, 0xe8c243e30bdc5f02, &c->targetChannel, true, kStandardTargetBlend, 0, true);
}

bool CharacterComponent2::UpdateLinkedTransform(CharacterComponent2* c, bool flag) {
    // Without the flag the running graph is just given a new target. With it the hold state is
    // played afresh on the target channel, which suits a graph that is in some other state.
    if (!NotCategory10(c) || GetLinkedRecord(c) == nullptr) return false;
    if (!flag)
        return ApplyNamedTarget(c, kHoldResource, &c->targetChannel, true, kStandardTargetBlend,
                                kTargetExtraWord, true);
    AnimationComponent* animation = OwnerAnimation(c);
    Transform t;
    GetLinkedTransform(c, &t);
    TargetParams params = MakeParams(t, kLoopBlend, kLoopBlend, 1, 3);
    const AnimState* state = AnimGraph::GetCurrentState(PlayGraph(animation));
    // A hold that already plays is picked up at its current play time, so replaying it does not
    // throw the pose back to the first frame.
    if (state != nullptr && state->nameHash == kHoldState) params.startTime = state->playTime;
    PlayOnChannel(c, &c->targetChannel, kHoldState, params, 1);
    return true;
}

bool CharacterComponent2::ApplyLinkedTargetD(CharacterComponent2* c) {
    return NotCategory10(c) &&
           ApplyNamedTarget(c, 0x9bce4fdb54bd0a9e, &c->targetChannel, true, kStandardTargetBlend, 0, true);
}

bool CharacterComponent2::ApplyLinkedTransformParam(CharacterComponent2* c) {
    // Uses the parameter channel and does not refresh it, so the target can be applied beside a
    // request on the target channel without disturbing it.
    return NotCategory10(c) && ApplyNamedTarget(c, kLinkedParamTarget, &c->parameterChannel, true,
                                                kStandardTargetBlend, 0, false);
}

bool CharacterComponent2::ApplyLinkedTransformParamB(CharacterComponent2* c) {
    return ApplyNamedTarget(c, 0xffb2f5e347561d6a, &c->targetChannel, true, kStandardTargetBlend, 0, true);
}

bool CharacterComponent2::ApplyOutlineTargetA(CharacterComponent2* c, float blend) {
    const InteractiveEntity* object = GetLinkedRecord(c);
    // The linked object must also be the owner's current target. An owner linked to one object
    // while aiming for another gets no outline target.
    if (object == nullptr || c->entity == nullptr || c->entity->GetCurrentTarget() != object) return false;
    return ApplyNamedTarget(c, 0x6e308e493acb8858, &c->targetChannel, true, blend, 0, true);
}

bool CharacterComponent2::ApplyOutlineTargetB(CharacterComponent2* c, float blend) {
    if (GetLinkedRecord(c) == nullptr) return false;
    return ApplyNamedTarget(c, 0x1375c8ef99279dd1, &c->targetChannel, true, blend, 0, true);
}

void CharacterComponent2::RefreshModeTarget(CharacterComponent2* c) {
    if (GetLinkedRecord(c) == nullptr) return;
    if (AnimGraph::IsBlocked(PlayGraph(OwnerAnimation(c)))) return;
    uint64_t state = 0;
    // Categories 2 and 3 alone have a state to replay. In any other category the state stays 0 and
    // the graph is left alone.
    if (c->cachedCategory == 2) state = kHoldState;
    if (c->cachedCategory == 3) state = kModeTargetState3;
    if (state == 0) return;
    Transform t;
    GetLinkedTransform(c, &t);
    PlayOnChannel(c, &c->targetChannel, state, MakeParams(t, kLoopBlend, kLoopBlend, 1, 3), 1);
}

uint64_t CharacterComponent2::QueryPoseAtLinked(CharacterComponent2* c, uint64_t* out, uint64_t probeKey,
                                                TargetParams* probe, uint64_t extraFlags) {
    *out = 0;
    // Category 2 may be probed at any time; the other categories need the probe tag in the graph.
    // Categories 0 and 10 are refused outright.
    const int32_t category = c->ClassifyOwnerState();
    if (category == 0 || category == 10) return 0;
    AnimationComponent* animation = OwnerAnimation(c);
    if (category != 2 && !AnimGraph::HasTag(PlayGraph(animation), kProbeTag)) return 0;
    // A target set by the caller is kept. Writing to the caller's probe is intended: after the
    // call it holds the transform that was used.
    if (probe->transformSet() == 0) {
        GetLinkedTransform(c, &probe->target);
        probe->transformSet() = 1;
    }
    // The pose query answers whether a pose for the key exists: a clip filed under it.
    *out = AnimationComponent::GetResource(animation, probeKey) != nullptr ? probeKey : 0;
    if (*out == 0) return 0;
    Entity::SetCarriedResource(c->entity, probeKey, false);
    PlayOnChannel(c, &c->probeChannel, kProbeState, *probe, 1);
    // Kept with the probe and read by GetMovementFlags for as long as the probe channel plays.
    c->extraMovementFlags = extraFlags;
    return *out;
}

void CharacterComponent2::FillPresentationQuery(const CharacterComponent2* c, const void* /*message*/,
                                                const InteractiveEntity* object, PresentationRecord* record) {
    record->firstValue = 3.0f;
    record->secondValue = kSecondQueryValue;
    record->thirdValue = kThirdQueryValue;
    const auto* target =
        c->entity != nullptr ? static_cast<const EngineObject*>(c->entity->GetCurrentTarget()) : nullptr;
    // An owner already bound for another interactive object turns further on its way here, so the
    // third value goes from 20 to 45 and both checks are dropped.
    if (target != nullptr && target->kind == 0 && target != object) {
        record->thirdValue = kTurnedQueryValue;
        record->checkBytes[0] = 0;
        record->checkBytes[1] = 0;
        return;
    }
    record->checkBytes[0] = 1;  // the owner's skeleton is below level 2: no detail level is kept
}

// ---- entry tables ----

const KindEntryList* CharacterComponent2::FindKindEntries(const CharacterComponent2* c, int32_t kind,
                                                          uint64_t registryKey) {
    const CharacterLinkDefinition* definition = c->ownerAnswers.definition;
    // A registry key of 0 stands for the one in the owner's definition; a caller with its own
    // registry passes that key and needs no definition.
    if (registryKey == 0 && definition != nullptr) registryKey = definition->kindRegistry;
    return registryKey != 0 ? FindLinkKindEntries(registryKey, kind) : nullptr;
}

const KindEntryList* CharacterComponent2::FindAltKindEntries(const CharacterComponent2* c, int32_t kind) {
    const CharacterLinkDefinition* definition = c->ownerAnswers.definition;
    return definition != nullptr ? FindLinkKindEntries(definition->altKindRegistry, kind) : nullptr;
}

const CategoryEntryList* CharacterComponent2::FindCategoryEntries(const CharacterComponent2* c,
                                                                  int32_t mode) {
    const CharacterLinkDefinition* definition = c->ownerAnswers.definition;
    if (definition == nullptr) return nullptr;
    const int32_t category = c->cachedCategory;
    // Mode 4 does not come from ResolveLinkMode, whose results are 0 to 3. It serves here as the
    // key of a separate list for category 3 with the toggle off.
    if (category == 3 && c->toggle == 0) mode = 4;
    return FindLinkCategoryEntries(definition->categoryRegistry, category, mode);
}

int32_t CharacterComponent2::CountKindEntries(const CharacterComponent2* c, const InteractiveEntity* object) {
    if (object == nullptr) return 0;
    // Kind 4 has no list of its own. It is counted as mode 3, which is also what ResolveLinkMode
    // gives it for request type 0, so this count agrees with the copy functions that pass type 0.
    const KindEntryList* list = FindKindEntries(c, object->subKind == 4 ? 3 : object->subKind, 0);
    return list != nullptr ? list->count : 0;
}

int32_t CharacterComponent2::CopyKindEntries(const CharacterComponent2* c, const InteractiveEntity* object,
                                             KindEntry* out, int32_t n, bool useAlternative, int32_t type) {
    if (object == nullptr) return 0;
    int32_t mode = kNoMode;
    if (!ResolveLinkMode(object->subKind, type, &mode)) return 0;
    const KindEntryList* list = FindKindEntries(c, mode, 0);
    if (useAlternative) {
        const KindEntryList* alternative = FindAltKindEntries(c, mode);
        // An alternative list replaces the normal one only when it has entries; a missing or empty
        // one falls back to the normal list.
        if (alternative != nullptr && alternative->count > 0) list = alternative;
    }
    if (list == nullptr) return 0;
    // A null output asks for the full count. With an output, at most n entries are copied and a
    // negative n copies none, so a list of 5 with n at 3 gives 3.
    if (out == nullptr) return list->count;
    const int32_t count = std::min(std::max(n, 0), list->count);
    for (int32_t i = 0; i < count; ++i) out[i] = list->entries[i];
    return count;
}

int32_t CharacterComponent2::CountCategoryEntries(const CharacterComponent2* c) {
    return CopyCategoryEntries(c, nullptr, 0);
}

int32_t CharacterComponent2::CopyCategoryEntries(const CharacterComponent2* c, CategoryEntry* out,
                                                 int32_t n) {
    const CategoryEntryList* list = FindCategoryEntries(c, c->mode);
    if (list == nullptr) return 0;
    if (out == nullptr) return list->count;
    const int32_t count = std::min(std::max(n, 0), list->count);
    for (int32_t i = 0; i < count; ++i) out[i] = list->entries[i];
    return count;
}

int32_t CharacterComponent2::CollectKindEntryKeys(const CharacterComponent2* c,
                                                  const InteractiveEntity* object, uint64_t* out, int32_t n) {
    constexpr int32_t kMaxKeys = 32;
    KindEntry entries[kMaxKeys];
    // The local buffer caps the answer at 32 keys whatever n is: a list of 40 with n at 50 gives
    // 32.
    const int32_t count = CopyKindEntries(c, object, entries, std::min(n, kMaxKeys), false, 0);
    for (int32_t i = 0; i < count; ++i) out[i] = entries[i].key;
    return count;
}

int32_t CharacterComponent2::CollectCategoryEntryKeys(const CharacterComponent2* c, uint64_t* out,
                                                      int32_t n) {
    constexpr int32_t kMaxKeys = 32;
    CategoryEntry entries[kMaxKeys];
    const int32_t count = CopyCategoryEntries(c, entries, std::min(n, kMaxKeys));
    for (int32_t i = 0; i < count; ++i)
        out[i] = entries[i].secondKey != 0 ? entries[i].secondKey : entries[i].firstKey;
    return count;
}

uint64_t CharacterComponent2::GetAnimSetKey(int32_t mode, bool toggle) {
    switch (mode) {
        case 0:
            return 0x7accf5a3579cb3a5;
        case 1:
            return 0x30bcecc41457b2be;
        case 2:
            return toggle ? 0xe69fc9e87a6041eb : 0x59c03b5d47fadb92;
        case 3:
            // With the toggle off, mode 3 shares its key with mode 4.
            return toggle ? 0xd6f05d811e064af4 : 0x83903d5c91b4b95f;
        case 4:
            return 0x83903d5c91b4b95f;
        default:
            return 0;
    }
}

void CharacterComponent2::ApplyAnimSetForMode(CharacterComponent2* c, int32_t mode, bool side) {
    // The owner's sets are found by a name built from its name hash, so a hash of 0x2a looks up
    // "000000000000002a.link-sets". The mode's set goes into slot 0 and the side's into slot 1. If
    // the owner has no set for the mode, neither slot is changed.
    const uint64_t key = GetAnimSetKey(mode, c->toggle != 0);
    AnimSetLayer* layer = AnimationComponent::GetSetLayer(OwnerAnimation(c));
    if (key == 0 || layer == nullptr || c->entity == nullptr) return;
    char name[128];
    std::snprintf(name, sizeof(name), "%016llx.link-sets",
                  static_cast<unsigned long long>(c->entity->nameHash));
    const NameKeyTable* sets = NameRegistry::Find(HashName64(name));
    if (sets == nullptr || NameRegistry::Get(sets, key) == nullptr) return;
    AnimSetLayer::ApplyByName(layer, key, 0);
    std::snprintf(name, sizeof(name), "%016llx.link-side.%s",
                  static_cast<unsigned long long>(c->entity->nameHash), side ? "set" : "clear");
    AnimSetLayer::ApplyByName(layer, HashName64(name), 1);
}

void CharacterComponent2::ApplyDefaultAnimSet(CharacterComponent2* c) {
    AnimSetLayer* layer = AnimationComponent::GetSetLayer(OwnerAnimation(c));
    if (layer == nullptr || c->entity == nullptr) return;
    char name[128];
    std::snprintf(name, sizeof(name), "%016llx.link-sets",
                  static_cast<unsigned long long>(c->entity->nameHash));
    // The default set goes into slot 0 alone, so the side's set in slot 1 stays as the last mode
    // left it.
    const void* set = NameRegistry::Get(NameRegistry::Find(HashName64(name)), kDefaultAnimSet);
    if (set != nullptr) AnimSetLayer::Apply(layer, set, 0);
}

void CharacterComponent2::ResetOffsetAndApplyOverride(CharacterComponent2* c) {
    c->linkOffset = 0.0f;
    ApplyDefaultAnimSet(c);
}

int32_t CharacterComponent2::CountAltKindEntries(const CharacterComponent2* c,
                                                 const InteractiveEntity* object) {
    return CopyKindEntries(c, object, nullptr, 0, true, 0);
}

int32_t CharacterComponent2::CollectAltKindEntryKeys(const CharacterComponent2* c,
                                                     const InteractiveEntity* object, uint64_t* out,
                                                     int32_t n) {
    constexpr int32_t kMaxKeys = 32;
    KindEntry entries[kMaxKeys];
    const int32_t count = CopyKindEntries(c, object, entries, std::min(n, kMaxKeys), true, 0);
    for (int32_t i = 0; i < count; ++i) out[i] = entries[i].key;
    return count;
}

uint64_t* CharacterComponent2::GetCategoryMarkerHash(const CharacterComponent2* c, uint64_t* out, bool flag) {
    // Works from the category stored by the last frame and gives 0 outside 1 to 11, so not linked
    // and category 12 have no marker.
    const int32_t category = c->cachedCategory;
    *out = 0;
    if (category >= 1 && category <= 11) *out = flag ? kMarkers[category].set : kMarkers[category].clear;
    return out;
}

// ---- linked loop and category-3 parameter ----

bool CharacterComponent2::PlayLinkedLoop(CharacterComponent2* c) {
    AnimationComponent* animation = OwnerAnimation(c);
    // Requires a current target as well as the loop's clip. Both are tested before the layers are
    // cleared, so a refusal leaves the graph as it is.
    if (c->entity == nullptr || c->entity->GetCurrentTarget() == nullptr ||
        AnimationComponent::GetResource(animation, kLinkedLoopResource) == nullptr)
        return false;
    AnimGraph::ClearLayers(PlayGraph(animation), 255);
    Transform linked;
    GetLinkedTransform(c, &linked);
    PlayOnChannel(c, &c->targetChannel, kLinkedLoopState, MakeParams(linked, kShortBlend, kLoopBlend, 1, 3),
                  1);
    return true;
}

bool CharacterComponent2::SetCategory3Parameter(CharacterComponent2* c) {
    if (c->ClassifyOwnerState() != 3) return false;
    AnimationComponent* animation = OwnerAnimation(c);
    AnimParameter* parameter = AnimationComponent::FindParameter(animation, kCategory3Parameter);
    const AnimClip* clip = AnimationComponent::GetResource(animation, kCategory3Resource);
    if (parameter == nullptr || clip == nullptr) return false;
    AnimParameter::SetObject(parameter, clip);
    AnimParameter::SetFloat(parameter, 1.0f, 0.0f, 1);
    return true;
}

// ---- entry requests ----

namespace {

constexpr float kHandOverDistance = 4.0f;       // farther than this, the candidates choose the entry
constexpr float kNearCandidateDistance = 0.5f;  // nearer than this, the owner's own facing scores
// A candidate has to score above this. A cosine cannot fall below -1, so the only facing that is
// shut out is the one exactly opposite.
constexpr float kCandidateThreshold = -1.0f;
constexpr float kReachLimit = 1.0f;
constexpr uint64_t kPendingEntryRegistry = 0x7d1e0c2a9b3f4e51;
constexpr uint32_t kPathExtraWord = 1;

bool IsSpecialKind(uint64_t kindHash) {
    return kindHash == TargetParamsPair::kSpecialKind;
}

Vec4 HorizontalUnit(const Vec4& from, const Vec4& to, const Vec4& fallback) {
    // Height is dropped, so a target above or below the owner does not shorten the direction. Two
    // points on the same spot give the fallback and not a division by almost 0.
    Vec4 d{to.x - from.x, 0.0f, to.z - from.z, 0.0f};
    const float length = Length3(d);
    return length > 1.0e-6f ? d * (1.0f / length) : fallback;
}

uint8_t DefinitionSideBit(const LinkDefinition* definition) {
    return definition != nullptr && (definition->flags & 0x10) != 0 ? 1 : 0;
}

// For unit quaternions the conjugate is the inverse, which is how the facing of an entry is made
// relative to the owner.
Quat Conjugate(const Quat& q) {
    return Quat{-q.x, -q.y, -q.z, q.w};
}

// A negative limit is no limit. A window of 0.5 and -1 refuses a distance of 0.4 and takes
// anything from 0.5 up; the limits themselves are inside. Without a definition every distance
// passes.
bool InsideDistanceWindow(const LinkDefinition* definition, float distance) {
    if (definition == nullptr) return true;
    if (definition->distanceWindow[0] >= 0.0f && distance < definition->distanceWindow[0]) return false;
    return !(definition->distanceWindow[1] >= 0.0f && distance > definition->distanceWindow[1]);
}

}  // namespace

Transform* CharacterComponent2::ComputeRecordTransform(const CharacterComponent2* c, Transform* out,
                                                       const InteractiveEntity* object, int32_t type) {
    // Takes the mode the object would get for this request type, not the component's current mode.
    // That makes it usable before the link exists, where GetLinkedTransform would still describe
    // the old one.
    int32_t mode = kNoMode;
    if (object == nullptr || !ResolveLinkMode(object->subKind, type, &mode)) {
        *out = Transform{};
        return out;
    }
    return ComputeLinkedTransform(out, object, mode, c->linkOffset);
}

bool CharacterComponent2::PrepareEntryRequest(CharacterComponent2* c, const LinkEntrySource& source,
                                              InteractiveEntity* object, TargetParamsPair* out) {
    // Cleared first, so a request that fails to prepare names no object, whatever it held before.
    out->objectId = ObjectId::kNone;
    if (object == nullptr || object->kind != 0 || c->entity == nullptr) return false;
    Transform t;
    ComputeRecordTransform(c, &t, object, source.requestType);
    PresentationRecord q;
    q.kindHash = out->kindHash;
    FillPresentationQuery(c, &source, object, &q);
    // An occupied object is refused unless the owner's spawnFlag1 answer is set.
    if (c->ownerAnswers.spawnFlag1 == 0 && object->use.occupied != 0) return false;
    const LinkDefinition* definition = out->definition;
    if (definition == nullptr) return false;
    if ((definition->flags & 0x1) != 0) {
        // A special entry, or one the owner is still far from, is chosen among the candidates;
        // while the link is busy the owner stays with the request it has.
        const bool far = Distance3(c->entity->transform.position, out->first.position) > kHandOverDistance;
        if (IsSpecialKind(out->kindHash) || (!IsBusy(c) && far))
            return PrepareEntryFromCandidates(c, source, object, out);
    }
    if (IsSpecialKind(out->kindHash) != IsSpecialKind(q.kindHash)) return false;
    LinkQueryResult r;
    // The definition the request already holds is evaluated again from where the object is now. If
    // that leads to another resource the request is out of date, and it is refused without being
    // switched.
    if (!LinkQuery::Evaluate(&q, definition, t, &r) || r.resourceKey != out->resourceKey) return false;
    LinkQuery::Apply(&q, (definition->flags & 0x1) == 0, t, &r, 1);
    if (r.flags != 0) return false;
    // The fit is the last test that can fail. The other results are written after it, so a refusal
    // here does not mix a new place with the old clip.
    if (!LinkQuery::Fit(&q, object->position, &r, &out->fit)) return false;
    out->facing = r.localRotation;
    out->first = r.transform;
    out->startTime = r.startTime;
    out->referenceVelocity = r.referenceVelocity;
    out->frameKey = TargetParamsPair::kDefaultFrameKey;
    out->options[1] = r.byte;
    out->kindHash = q.kindHash;
    out->options[0] = DefinitionSideBit(r.definition);
    out->objectId = IdOf(object);
    out->requestType = source.requestType;
    return true;
}

bool CharacterComponent2::PrepareEntryFromCandidates(CharacterComponent2* c, const LinkEntrySource& source,
                                                     InteractiveEntity* object, TargetParamsPair* out) {
    out->requestType = source.requestType;
    int32_t mode = kNoMode;
    if (object == nullptr || c->entity == nullptr ||
        !ResolveLinkMode(object->subKind, source.requestType, &mode))
        return false;
    Transform t;
    ComputeRecordTransform(c, &t, object, source.requestType);
    const KindEntryList* entries = FindKindEntries(c, mode, 0);
    if (entries == nullptr) return false;
    PresentationRecord q;
    q.kindHash = out->kindHash;
    FillPresentationQuery(c, &source, object, &q);
    constexpr int32_t kMaxResults = 16;
    // At most 16 results are weighed, so with longer entry lists the choice depends on which ones
    // the collector puts in.
    LinkQueryResult results[kMaxResults];
    const int32_t count = LinkQuery::Collect(&q, entries, t, results, kMaxResults);
    const Vec4 owner = c->entity->transform.position;
    const Vec4 forward = Forward(c->entity->transform.rotation);
    // The point just ahead of the owner stands in for an aim point, so the aim direction of an
    // owner that is no character is its own facing.
    Vec4 aimPoint = owner + forward;
    if (const Character* character = OwnerCharacter(c)) CharacterAimPointOf(character, &aimPoint);
    const Vec4 aimDirection = HorizontalUnit(owner, aimPoint, forward);
    const WorldEntity* player = LocalPlayerEntity();
    const bool special = IsSpecialKind(out->kindHash) && player != nullptr;
    const TableQueryObject* queryObject = CharacterComponentTable::GetQueryObject(OwnerTable(c));
    const bool aimed = source.flag != 0 && queryObject != nullptr && queryObject->Test(source.key);
    AnimationComponent* animation = OwnerAnimation(c);
    int32_t best = -1;
    float bestScore = kCandidateThreshold;
    for (int32_t i = 0; i < count; ++i) {
        const LinkQueryResult& result = results[i];
        const float distance = HorizontalDistance(owner, result.transform.position);
        if (!InsideDistanceWindow(result.definition, distance)) continue;
        const Vec4 facing = Forward(result.transform.rotation);
        // One of four measures gives the score. The special case yields a distance and the others
        // a cosine, all compared in the same way, so a special entry more than 1 away from the
        // player beats any cosine.
        float score = 0.0f;
        if (special && AnimationComponent::GetResource(animation, result.resourceKey) != nullptr) {
            // Distances keep in any frame: the farther the entry from the player, the better.
            score = Distance3(player->transform.position,
                              Transform::TransformPoint(&result.transform, result.localPoint));
        } else if (aimed) {
            score = Dot3(aimDirection, facing);
        } else if (distance < kNearCandidateDistance) {
            // So close to the entry the direction toward it swings with the smallest step, so the
            // owner's own facing is compared with the entry's.
            score = Dot3(facing, forward);
        } else {
            // Farther off, the best entry is the one whose facing agrees with the walk to it: 1
            // when the owner arrives looking the right way, -1 when it would have to turn round.
            score = Dot3(HorizontalUnit(owner, result.transform.position, forward), facing);
        }
        // The strict comparison keeps the earlier candidate on a tie, so the list's order decides
        // between equals.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (best < 0) return false;
    const LinkQueryResult& winner = results[best];
    if (winner.definition == nullptr || !LinkQuery::Fit(&q, object->position, &winner, &out->fit))
        return false;
    out->first = winner.transform;
    out->resourceKey = winner.resourceKey;
    out->definition = winner.definition;
    out->options[0] = DefinitionSideBit(winner.definition);
    out->startTime = winner.startTime;
    out->facing = winner.localRotation;
    out->referenceVelocity = Vec4{};
    out->options[1] = winner.byte;
    out->word = BehaviourWord(c);
    out->objectId = IdOf(object);
    out->frameKey = TargetParamsPair::kDefaultFrameKey;
    out->kindHash = q.kindHash;
    out->options[7] = special ? 0 : 1;
    return true;
}

bool CharacterComponent2::PrepareEntryWithPendingClip(CharacterComponent2* c, const LinkEntrySource& source,
                                                      InteractiveEntity* object, TargetParamsPair* out) {
    out->requestType = source.requestType;
    int32_t mode = kNoMode;
    if (object == nullptr || c->entity == nullptr ||
        !ResolveLinkMode(object->subKind, source.requestType, &mode))
        return false;
    Transform t;
    ComputeRecordTransform(c, &t, object, source.requestType);
    PresentationRecord q;
    q.kindHash = out->kindHash;
    FillPresentationQuery(c, &source, object, &q);
    const KindEntryList* entries = FindKindEntries(c, mode, kPendingEntryRegistry);
    if (entries == nullptr) return false;
    constexpr int32_t kMaxResults = 50;
    LinkQueryResult results[kMaxResults];
    const int32_t count = LinkQuery::CollectB(&q, entries, t, results, kMaxResults);
    AnimationComponent* animation = OwnerAnimation(c);
    Quat rotation = t.rotation;
    bool prepared = false;
    Vec4 aligned;
    // A pending clip that can be aligned with the object wins over all candidates. It sets the
    // resource key and leaves the place and definition in the request as the caller had them.
    if (c->pendingEntryClip != 0 && AnimClip::FindAlignment(animation, c->pendingEntryClip, t, &aligned)) {
        out->resourceKey = c->pendingEntryClip;
        prepared = true;
    } else if (count > 0) {
        const LinkQueryResult& result = results[LinkQuery::PickBest(results, count, t)];
        if (!LinkQuery::Fit(&q, object->position, &result, &out->fit)) return false;
        out->first = result.transform;
        out->resourceKey = result.resourceKey;
        out->referenceVelocity = result.referenceVelocity;
        out->definition = result.definition;
        out->options[0] = DefinitionSideBit(result.definition);
        out->startTime = result.startTime;
        out->options[1] = result.byte;
        out->word = BehaviourWord(c);
        // The result's own rotation is local to its transform, so the two are multiplied to get
        // the facing in the world.
        rotation = QuatMultiply(result.transform.rotation, result.localRotation);
        prepared = true;
    } else {
        // Nothing to enter by: the owner walks to a point behind the linked transform, as far
        // back as its body's fastest speed.
        out->word = BehaviourWord(c);
        out->first = t;
        out->options[0] = 1;
        out->resourceKey = 0;
        out->definition = nullptr;
        out->startTime = 0.0f;
        out->referenceVelocity = Vec4{};
        // With the linked transform at the origin facing +Z and a largest speed of 5, the point is
        // (0, 0, -5). It is then replaced by the character's resolved location for it, when there
        // is a character.
        const Vec4 point = t.position - Transform::Forward(&t) * CharacterBody::LargestSpeed(OwnerBody(c));
        const Character* character = OwnerCharacter(c);
        out->fit.position =
            character != nullptr ? LocationRef::GetPosition(ResolveLocationOf(character, point)) : point;
        out->fit.rotation = t.rotation;
    }
    // Turns a world facing into one relative to the owner: an owner at a yaw of 30 degrees that
    // should face 90 gets 60.
    out->facing = QuatMultiply(Conjugate(c->entity->transform.rotation), rotation);
    // The walk case answers false although the request has been filled: there is a place to go to
    // but no entry to begin, so the request gets no object id.
    if (!prepared) return false;
    out->frameKey = TargetParamsPair::kDefaultFrameKey;
    out->objectId = IdOf(object);
    out->kindHash = q.kindHash;
    return true;
}

bool CharacterComponent2::PrepareEntryTowardTarget(CharacterComponent2* c, const LinkEntrySource& source,
                                                   InteractiveEntity* object, TargetParamsPair* out) {
    const void* target = c->entity != nullptr ? c->entity->GetCurrentTarget() : nullptr;
    // This entry is for an owner passing from one object to another, so it needs a current target
    // other than this object. An owner in category 1 or 3 is turned away.
    if (target == nullptr || object == nullptr || target == object || c->cachedCategory == 1 ||
        c->cachedCategory == 3)
        return false;
    int32_t mode = kNoMode;
    if (!ResolveLinkMode(object->subKind, source.requestType, &mode)) return false;
    Transform t;
    ComputeRecordTransform(c, &t, object, source.requestType);
    const KindEntryList* entries = FindKindEntries(c, mode, 0);
    if (entries == nullptr) return false;
    PresentationRecord q;
    q.kindHash = out->kindHash;
    FillPresentationQuery(c, &source, object, &q);
    if (IsSpecialKind(q.kindHash)) return false;
    constexpr int32_t kMaxResults = 256;
    // Too many results for a fiber's stack: the list lives on the heap for this call.
    std::unique_ptr<LinkQueryResult[]> results(new LinkQueryResult[kMaxResults]);
    const int32_t count = LinkQuery::CollectAll(&q, entries, 1, t, results.get(), kMaxResults);
    LinkQuery::Apply(&q, true, t, results.get(), count);
    AnimationComponent* animation = OwnerAnimation(c);
    const uint32_t rig = AnimationComponent::GetRigId(animation);
    const Vec4 owner = c->entity->transform.position;
    for (int32_t i = 0; i < count; ++i) {
        LinkQueryResult& result = results[i];
        const LinkDefinition* definition = result.definition;
        // A result without timing is passed over and not refused: it stays usable with the start
        // time and duration it came with.
        if (result.flags != 0 || definition == nullptr || definition->hasTiming == 0) continue;
        const float d0 = HorizontalDistance(owner, result.transform.position);
        // The clip's own travel from its start to the timing's start time.
        const AnimClip* clip = AnimationComponent::GetResource(animation, result.resourceKey);
        const bool moving = (definition->flags & 0x20) != 0;
        Transform from;
        Transform to;
        float d1 = 0.0f;
        if (AnimClip::SampleRootMotion(rig, clip, 0.0f, Transform{}, kMotionTrack, &from, moving) &&
            AnimClip::SampleRootMotion(rig, clip, definition->timing[0], Transform{}, kMotionTrack, &to,
                                       moving))
            d1 = HorizontalDistance(from.position, to.position);
        // The clip covers d1 by itself up to its timed start, so just the rest has to be walked.
        // With 3 to the entry and 1 of own travel, 2 is left; a clip that travels farther than the
        // distance leaves 0.
        const float v = LinkQuery::EvaluateDuration(&q, result.resourceKey, std::max(d0 - d1, 0.0f),
                                                    definition, result.times);
        // A duration above the timing's second value rules the result out by its flags. The usable
        // ones get the duration and start at the timing's first value.
        if (v > definition->timing[1]) {
            result.flags |= 8;
            continue;
        }
        result.duration = v;
        result.startTime = definition->timing[0];
    }
    const int32_t usable = LinkQuery::CountUsable(results.get(), count);
    if (usable <= 0) return false;
    // PickNearest is given just the first results up to the usable count, which relies on
    // CountUsable leaving the usable ones in front.
    const LinkQueryResult& chosen = results[LinkQuery::PickNearest(results.get(), usable, owner)];
    out->first = chosen.transform;
    out->resourceKey = chosen.resourceKey;
    out->referenceVelocity = chosen.referenceVelocity;
    out->definition = chosen.definition;
    out->options[0] = DefinitionSideBit(chosen.definition);
    out->startTime = chosen.startTime;
    out->duration = chosen.duration;
    out->options[1] = chosen.byte;
    out->word = BehaviourWord(c);
    ComputeRecordTransform(c, &out->second, object, 0);
    if (chosen.duration > 0.0f) {
        Transform fitted;
        const AnimClip* clip = AnimationComponent::GetResource(animation, chosen.resourceKey);
        // An entry with a duration begins where the owner stands now, so its start is fitted to
        // the owner's transform. If the fit fails the entry's own place is kept.
        if (AnimClip::FitToPoint(rig, clip, c->entity->transform, &fitted, 0.0f, chosen.byte != 0))
            out->first = fitted;
    }
    const Vec4 point = Transform::TransformPoint(&chosen.transform, chosen.localPoint);
    // The request is complete by now, but it counts as ready only when the entry's point is less
    // than 1 away from the owner. On false the caller still finds the chosen entry in it.
    return Distance3(point, owner) < kReachLimit;
}

bool CharacterComponent2::RequestPathToLinked(CharacterComponent2* c, const void* /*message*/,
                                              LinkExitEntry* out) {
    if (GetLinkedRecord(c) == nullptr) return false;
    PresentationRecord query;
    query.kind = 3;
    query.wordB = -1;
    query.firstValue = kStandardTargetBlend;
    query.count = 1;
    Transform linked;
    GetLinkedTransform(c, &linked);
    // The entry list depends on the cached category, so this has to be asked while that still
    // describes the link. BeginExit does so before it stores 7.
    return LinkService::RequestPath(c, &query, linked, FindCategoryEntries(c, c->mode), out, kPathExtraWord);
}

// ---- rig ----

void CharacterComponent2::StepSpring(float* value, float* velocity, float target, float stiffness, float dt) {
    *value = SpringDamperStep(velocity, value, &target, dt, stiffness);
}

namespace {

// The bone's world position in the owner's pose; false without a pose or that bone.
bool BonePosition(const WorldEntity* owner, uint64_t name, Vec4* out) {
    const CharacterPose* pose =
        owner != nullptr ? CharacterPose::FromComponent(Entity::GetPoseComponent(owner)) : nullptr;
    if (pose == nullptr) return false;
    // Bounded by the skeleton's count and by the array's size. When the bone is missing the output
    // is left as it was, and UpdateRig counts on this: an effector then keeps its last goal.
    for (int32_t bone = 0; bone < pose->setup.boneCount && bone < SkeletonSetup::kMaxBones; ++bone) {
        if (pose->setup.names[bone] != name) continue;
        *out = pose->bones[bone].position;
        return true;
    }
    return false;
}

// How far the rig lifts the owner toward its hand target over a high object: nothing unless
// the body may be lifted, the owner is not leaving, its chosen hand target counts and the
// object is of a kind above 1.
float TargetLift(const CharacterComponent2* c) {
    const Character* owner = OwnerCharacter(c);
    const InteractiveEntity* object = CharacterComponent2::GetLinkedRecord(c);
    if (owner == nullptr || object == nullptr || BodyOf(owner)->liftFlag == 0 || c->cachedCategory == 7 ||
        object->subKind <= 1)
        return 0.0f;
    const Vec4* target = HandTargetRecord::ActiveTarget(HandTargetsOf(owner));
    Vec4 bone;
    if (target == nullptr || !BonePosition(EntityOf(owner), kLiftReferenceBone, &bone)) return 0.0f;
    const float ownerHeight = EntityOf(owner)->transform.position.y;
    // The owner's height cancels out, so the lift is the gap between hand target and bone plus the
    // margin. A target at 1.9 over a bone at 1.6 gives 0.4; a target at 2.3 gives 0.8, clamped to
    // 0.5; a target well below the bone gives 0.
    return std::clamp((target->y - ownerHeight) + kLiftMargin - (bone.y - ownerHeight), 0.0f, kMaximumLift);
}

ProfileRecord g_rigProfile{"link rig"};

}  // namespace

float CharacterComponent2::ComputeApproachWeight(const CharacterComponent2* c, float* outLift, bool active) {
    *outLift = 0.0f;
    const InteractiveEntity* object = GetLinkedRecord(c);
    if (c->entity == nullptr || object == nullptr) return 0.0f;
    const Transform& owner = c->entity->transform;
    const Vec4 origin = owner.position + Vec4{0.0f, kAimHeight, 0.0f, 0.0f};
    const Vec4 view = Forward(owner.rotation);
    // An object of kind 4 is on its far side when the owner looks the same way as the object's
    // forward axis. This case gets a weight even without an active lift, and it alone asks for the
    // extra lift.
    const bool farSide = object->subKind == 4 && Dot3(view, Forward(object->world.rotation)) > 0.0f;
    if (!active && !farSide) return 0.0f;
    const LinkStateFilter filter(0);  // the states of standing at an object
    const float w = EvaluateLayeredStates(filter, PlayGraph(OwnerAnimation(c)), 0.0f);
    if (!farSide) return w;
    // The aim line's height where it meets the object, against the object's top.
    const float reach = HorizontalDistance(origin, object->world.position);
    // With the feet at height 0 and a level view the aim line stays at 1.6. An object's top at 2.6
    // is 1 above it and asks for the full 0.3 times the weight; a top at 1.6 or lower asks for
    // nothing.
    const float aimHeight = origin.y + view.y * reach;
    const float top = object->world.position.y + object->use.heightOffset;
    *outLift = RemapClamped(kApproachGapRange[0], kApproachGapRange[1], kApproachLiftRange[0],
                            kApproachLiftRange[1], top - aimHeight) *
               w;
    return w;
}

void CharacterComponent2::UpdateRig(CharacterComponent2* c, float dt) {
    const float lift = TargetLift(c);
    float extra = 0.0f;
    // The spring's own value counts too, so when the wanted lift drops to 0 the rig stays on while
    // the spring eases back, and the body does not drop at once.
    const bool active = lift > kLiftThreshold || c->springValue > kLiftThreshold;
    const float w = ComputeApproachWeight(c, &extra, active);
    // Steps on every frame, before the weight is looked at, so the lift written to the rig below
    // already belongs to this frame.
    StepSpring(&c->springValue, &c->springVelocity, lift + extra, kLiftStiffness, dt);
    if (w > 0.0f && c->rig != nullptr && c->effectorA != nullptr && c->effectorB != nullptr) {
        const uint64_t rigProfileStart = ProfileScope::Begin(&g_rigProfile);
        // The goals are the bones' present positions, which keeps the upper two bones where the
        // pose has them while the root is lifted.
        BonePosition(c->entity, kRigBoneA, &c->effectorA->goal);
        BonePosition(c->entity, kRigBoneB, &c->effectorB->goal);
        c->rig->rootLift = c->springValue;
        c->rig->lastWeight = w;
        ++c->rig->solves;
        ProfileScope::End(&g_rigProfile, rigProfileStart);
        return;
    }
    // Without a weight or a complete rig the spring goes back to rest, value and speed alike. The
    // next lift then starts from 0 and not from a leftover height.
    if (c->springValue != 0.0f) {
        c->springVelocity = 0.0f;
        c->springValue = 0.0f;
    }
}
