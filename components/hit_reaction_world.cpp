// Reactions that meet the world: obstacle links, bumps, nearby props and seats, impulses on
// the body part hit and the ragdoll blend of ragdoll-backed reactions.

#include <algorithm>
#include <cmath>
#include <limits>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "components/character_component2.h"
#include "components/character_component3.h"
#include "components/character_reads.h"
#include "engine/actors/entity_actions.h"
#include "engine/actors/entity_reactions.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/vehicle_seat.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/game_time.h"
#include "engine/core/name_hash.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_world.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/physical_body.h"
#include "engine/spatial/spatial_index.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "gameplay/reaction_props.h"
#include "navigation/nav_agent.h"
#include "options/frame_state.h"

namespace {

// The obstacle code passes this one key to its root-motion samples and to its distance search, so
// the positions and the distance it compares come from the same track.
constexpr uint64_t kRootMotionTrack = 0x5fed8d7a1d8cf89;
constexpr uint64_t kContactTrack = 0x509903bb65ac341e;
constexpr uint64_t kPairedState = 0xe40e6fa8e10d1f7c;
constexpr uint64_t kDefaultImpulseProfile = 0x1dd9b96c8bef2e4;
constexpr uint64_t kPartMapName = 0xc7e51a320c7d2397;
constexpr uint64_t kPartMapGroup = 0xc4b3a0f769421ebb;
constexpr uint64_t kSeatClipsState = 0x44b587fec5b6de77;
// Shifted left by 32 bits, so the 1500 sits in the upper half of the GameTime value.
constexpr GameTime kAcceptSpan = GameTime{1500} << 32;

// The scores of the links that need no obstacle: kept above any usable obstacle's, so an
// obstacle the reaction reaches is preferred.
constexpr float kInPlaceScore = 100.0f;
// ChooseObstacleLink keeps the lowest score, so a usable locomotion link at 50 beats an in-place
// one at 100, whatever their order in the list.
constexpr float kLocomotionScore = 50.0f;
// Starting bound for the search in ChooseObstacleLink: it is larger than the scores returned here,
// so the first usable link replaces it.
constexpr float kNoScore = std::numeric_limits<float>::max();
constexpr float kEpsilon = 1.0e-3f;
constexpr float kMinCorrectionAngle = 0.0f;
constexpr float kMaxCorrectionAngle = 0.5f;  // radians
// Turns degrees of facing error into the same scale as position error: 10 degrees off costs 0.1,
// as much as being 0.1 units out of place.
constexpr float kAngleWeight = 0.01f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kReachDistance = 2.0f;
constexpr Vec4 kPropRadius{3.0f, 2.0f, 3.0f, 0.0f};
constexpr float kPropFacingLimit = 1.0471976f;  // 60 degrees
constexpr float kPropBlend = 0.3f;
constexpr float kReactingBlend = 0.1f;
constexpr float kStandardBlend = 0.2f;
constexpr float kPhysicalReactionTime = 0.5f;
constexpr float kLiftFactor = 0.5f;
constexpr float kAxialLimit = 0.2f;
constexpr float kMinimumLever = 0.05f;
// Limit of the fallback search in PartForHit, measured from a part's centre; a hit 1.0 or further
// from every part centre finds no part.
constexpr float kMaxSearchDistance = 1.0f;
constexpr float kImpulseFactor = 1.0f;
constexpr float kSettleProgress = 0.7f;
constexpr float kSettleSeconds = 1.0f;
constexpr uint64_t kBlendProfile = HashName64("HitReactionRagdollBlend");
constexpr float kProfileTime = 0.3f;
constexpr float kFadeTime = 0.3f;
// Counted in calls of UpdateRagdollBlend, not in seconds, so the real delay depends on how often
// that runs.
constexpr int32_t kSettleDelayFrames = 2;
// Sizes the stack array in CheckBump and is passed to the query as its capacity, so the two must
// stay equal.
constexpr int32_t kMaxBumped = 32;
constexpr int32_t kMaxProps = 32;
constexpr uint32_t kBumpColour = 0xff0000ff;
constexpr Vec4 kForward{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};

// Parts whose impulses act through a lever about their centre.
constexpr uint64_t kLeverParts[] = {0x36e0e4406378cde8, 0x8b29524672c308d3, 0xe58d5bbaa07431f2,
                                    0xfb596df31b48c290, 0xfb5973f31b48ccc2, 0xfb5974f31b48ce75};

// Gives null when the component has no entity; the evaluators below pass the result straight on to
// the animation calls.
AnimationComponent* OwnerAnimation(const CharacterComponent3* component) {
    return component->entity != nullptr ? Entity::GetAnimationComponent(component->entity) : nullptr;
}

uint32_t RigOf(const CharacterComponent3* component) {
    return AnimationComponent::GetRigId(OwnerAnimation(component));
}

Vec4 ForwardOf(const Transform& transform) {
    return Transform::Rotate(&transform, kForward);
}

// Clears w as well as y, so that lengths and dot products taken from the result depend on x and z
// alone.
Vec4 Flat(Vec4 v) {
    v.y = 0.0f;
    v.w = 0.0f;
    return v;
}

// The horizontal unit direction from a to b, or the default when they nearly meet.
Vec4 FlatDirection(const Vec4& a, const Vec4& b) {
    // Points closer than 0.001 horizontally have no usable direction, and dividing by that length
    // would blow up; kForward stands in. Two points that differ only in height therefore also give
    // kForward.
    const Vec4 d = Flat(b - a);
    const float length = Length3(d);
    return length > kEpsilon ? d * (1.0f / length) : kForward;
}

// Hamilton product: the result turns by q first and then by p. The order matters to callers:
// Relative puts the inverse on the left, while the link correction puts its extra turn on the
// right.
Quat Product(const Quat& p, const Quat& q) {
    return Quat{p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

Quat Normalised(Quat q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A near-zero quaternion holds no direction to keep, so the default value is returned instead
    // of dividing by almost nothing.
    if (length <= kEpsilon) return Quat{};
    return Quat{q.x / length, q.y / length, q.z / length, q.w / length};
}

// The shortest rotation that turns a onto b (both unit).
Quat FromTwoVectors(const Vec4& a, const Vec4& b) {
    // The cross product and 1 + cosine together point along the half-angle quaternion, so only a
    // normalise is left. For perpendicular inputs the axis has length 1 and w is 1, which
    // normalises to 0.707 and 0.707: 90 degrees. For opposite inputs both parts vanish, and
    // Normalised returns its default.
    const Vec4 axis = Cross3(a, b);
    return Normalised(Quat{axis.x, axis.y, axis.z, 1.0f + Dot3(a, b)});
}

// The transform relative to `base`: base composed with it gives it back.
Transform Relative(const Transform& base, const Transform& transform) {
    // The conjugate equals the inverse only for a unit rotation, so base must carry a normalised
    // one.
    const Quat inverse{-base.rotation.x, -base.rotation.y, -base.rotation.z, base.rotation.w};
    Transform out;
    out.position = Transform::InverseRotate(&base, transform.position - base.position);
    out.rotation = Product(inverse, transform.rotation);
    return out;
}

// Timing stored in the link wins outright. Without it the state covers the clip from 0 to its
// duration with mode 2, or 0 to 0 when there is no clip.
void DefaultTiming(ObstacleLinkState* state, const ReactionLink* link, const AnimClip* clip) {
    if (link->timing != nullptr) {
        state->timingStart = link->timing->start;
        state->timingEnd = link->timing->end;
        state->timingMode = link->timing->mode;
        return;
    }
    state->timingStart = 0.0f;
    state->timingEnd = clip != nullptr ? clip->duration : 0.0f;
    state->timingMode = 2;
}

// Both transforms are set to identity explicitly; the other fields keep what ObstacleLinkState
// gives them. The evaluators start from this, so nothing from an earlier link leaks into their
// result.
ObstacleLinkState DefaultLinkState() {
    ObstacleLinkState state;
    Transform::InitIdentity(&state.startTransform);
    Transform::InitIdentity(&state.obstacleTransform);
    return state;
}

// The filter the owner's navigation queries pass: its agent's own while the agent was
// updated this frame; otherwise none with the agent's no-filter flag, else its fallback.
uint32_t OwnerNavFilter(const Character* owner) {
    const NavAgentRecord& agent = *NavAgentOf(owner);
    const FrameState* frame = GetFrameState();
    const int64_t now = frame != nullptr ? static_cast<int64_t>(frame->frameCounter) : 0;
    // Without a frame state, now is 0, so an agent with a non-negative updateFrame counts as
    // current and its own filter word is used.
    if (agent.updateFrame >= now) return static_cast<uint32_t>(agent.filterWord);
    return agent.noFilter != 0 ? 0 : static_cast<uint32_t>(agent.fallbackFilterWord);
}

}  // namespace

// ---- the objects a reaction claims ----

bool ReactionObject::AcceptsUser(const EngineObject* object, const WorldEntity* owner) {
    // Looks without claiming: the object stays as it was. TryAccept adds the claim, so a caller
    // that only wants to test reach can use this one and has nothing to release.
    return object != nullptr && EngineObject::IsValid(object) && EngineObject::Admits(object, owner);
}

bool ReactionObject::TryAccept(EngineObject* object, const WorldEntity* owner, GameTime /*span*/) {
    if (!AcceptsUser(object, owner)) return false;
    // These two fields are the whole claim: the flag restricts the object and the pointer names
    // who may use it. A claim has to be given back with Release by the same owner, because no
    // expiry is recorded here.
    object->requiresAdmission = 1;
    object->admitted = owner;
    return true;
}

bool ReactionObject::Admits(const EngineObject* object, const WorldEntity* owner) {
    // Stricter than EngineObject::Admits, as used in AcceptsUser: this is true only while the
    // object is restricted and names this very owner, so an unclaimed object gives false.
    return object != nullptr && object->requiresAdmission != 0 && object->admitted == owner;
}

void ReactionObject::Release(EngineObject* object, const WorldEntity* owner) {
    // Releasing an object that someone else holds, or that nobody holds, does nothing, so one
    // character cannot drop another's claim.
    if (!Admits(object, owner)) return;
    object->requiresAdmission = 0;
    object->admitted = nullptr;
}

// ---- obstacle links ----

EngineObject* CharacterComponent3::FindReachableInteraction(CharacterComponent3* /*component*/,
                                                            Character* owner, InteractionRecord* out) {
    // Accepts only the interaction the owner already has, and only when both the record and its
    // object are of kind 0. No claim is made here, and out is written only on success.
    const InteractionRecord* record = InteractionRecordOf(owner);
    if (!InteractionRecord::IsValid(record) || InteractionRecord::GetKind(record) != 0) return nullptr;
    EngineObject* object = InteractionRecord::GetObject(record);
    if (object == nullptr || object->kind != 0) return nullptr;
    Vec4 point;
    if (!InteractionRecord::GetPoint(record, &point)) return nullptr;
    // Compares squared distances to avoid a square root: the limit is 4.0, and a point exactly 2
    // units away is refused.
    if (DistanceSquared3(point, EntityOf(owner)->transform.position) >= kReachDistance * kReachDistance)
        return nullptr;
    *out = *record;
    return object;
}

float CharacterComponent3::EvaluateLinkInPlace(CharacterComponent3* component, const ReactionLink* link,
                                               ObstacleLinkState* out) {
    // The clip is looked up first because the default timing needs its duration; a link whose clip
    // does not resolve is unusable. Otherwise the owner's present transform serves as both start
    // and obstacle.
    const AnimClip* clip = AnimationComponent::GetResource(OwnerAnimation(component), link->clip);
    if (clip == nullptr) return -1.0f;
    *out = DefaultLinkState();
    out->link = link;
    out->startTransform = component->entity->transform;
    out->obstacleTransform = component->entity->transform;
    DefaultTiming(out, link, clip);
    return kInPlaceScore;
}

float CharacterComponent3::EvaluateLinkLocomotion(CharacterComponent3* component, const ReactionLink* link,
                                                  ObstacleLinkState* out) {
    const Character* owner = CastToCharacter(component->entity);
    // The link is usable only in locomotion mode 2 and while the current move mode is not 1.
    if (owner == nullptr || LocomotionModeOf(owner) != 2 ||
        Locomotion::GetCurrentMoveMode(EntityOf(owner)) == 1)
        return -1.0f;
    *out = DefaultLinkState();
    out->link = link;
    out->startTransform = EntityOf(owner)->transform;
    out->obstacleTransform = EntityOf(owner)->transform;
    // DefaultTiming is not called for this kind, as no clip is looked up; a negative start time
    // marks the state instead.
    out->timingStart = -1.0f;
    return kLocomotionScore;
}

float CharacterComponent3::EvaluateObstacleLink(CharacterComponent3* component, const ReactionLink* link,
                                                const Transform& end, const ReactionObstacle& obstacle,
                                                ObstacleLinkState* out) {
    // Scores how well the follow-up clip joins the end of the reaction to the obstacle. It works
    // out where the clip ends when tied to the obstacle and when started from the reaction's end,
    // turns the start to narrow the gap, then rejects links that miss the error limits or whose
    // path is blocked. Lower is better and -1 is unusable. out may be partly filled on failure, so
    // callers must check the score first.
    Character* owner = CastToCharacter(component->entity);
    const AnimClip* clip = AnimationComponent::GetResource(OwnerAnimation(component), link->clip);
    auto* slot2 = owner != nullptr
                      ? static_cast<CharacterComponent2*>(ComponentTable::Get(
                            EntityOf(owner)->componentTable, CharacterComponentTable::kEventSlot))
                      : nullptr;
    // The second component is only a precondition here: its pointer is tested but not used
    // further.
    if (clip == nullptr || slot2 == nullptr) return -1.0f;
    Transform o;
    CharacterComponent2::GetKindTransform(&o, obstacle.object, 0);
    *out = DefaultLinkState();
    out->link = link;
    out->startTransform = o;
    out->obstacleTransform = o;
    // c and b bound the part of the clip in which contact may happen, as fractions clamped to
    // 0..1. With no window the whole clip counts.
    const float c = link->contactWindow != nullptr ? std::clamp(link->contactWindow->low, 0.0f, 1.0f) : 0.0f;
    const float b = link->contactWindow != nullptr ? std::clamp(link->contactWindow->high, 0.0f, 1.0f) : 1.0f;
    const uint32_t rig = RigOf(component);
    // p1 is the clip's end when it runs from the obstacle transform. s is the start that puts the
    // clip's time 0 on the reaction's end, and p2 is the clip's end from there. The rest of the
    // method measures p2 against p1.
    Transform p1, s, p2, contact;
    if (!AnimClip::SampleRootMotion(rig, clip, 1.0f, o, kRootMotionTrack, &p1, false) ||
        !AnimClip::FitToPoint(rig, clip, end, &s, 0.0f, false) ||
        !AnimClip::SampleRootMotion(rig, clip, 1.0f, s, kRootMotionTrack, &p2, false) ||
        !AnimClip::SampleTrack(rig, clip, kContactTrack, c, &contact)) {
        return -1.0f;
    }
    // Filled by the time search through its pointer; it later counts against the distance limit
    // and is added to the score.
    float residue = -1.0f;
    // The ground the root must cover before contact: the horizontal gap to the obstacle less the
    // horizontal reach of the contact track at c. With a gap of 3.0 and a reach of 0.5, the search
    // looks for 2.5.
    const float distance = HorizontalDistance(end.position, o.position) - Length3(Flat(contact.position));
    const float m =
        AnimClip::FindTimeAtDistance(rig, clip, distance, {kRootMotionTrack, c, b, 1.0f, &residue});
    out->objectId = obstacle.object->id;
    out->contactTime = -1.0f;
    // Only a time after c, and at most a hair past b, counts as contact. Otherwise contactTime
    // keeps its -1 and p2 stays the end of the uncut clip.
    if (c < m && m - kEpsilon < b) {
        out->contactTime = m;
        // Predicts the end when the clip skips from c to m: p3 is the root at c, s2 is the start
        // that would put the root there at time m, and p2 is sampled again from s2. The stretch
        // between c and m thus adds no movement.
        Transform p3, s2;
        if (!AnimClip::SampleRootMotion(rig, clip, c, s, kRootMotionTrack, &p3, false) ||
            !AnimClip::FitToPoint(rig, clip, p3, &s2, m, false) ||
            !AnimClip::SampleRootMotion(rig, clip, 1.0f, s2, kRootMotionTrack, &p2, false)) {
            return -1.0f;
        }
    }
    // Turn the start so the follow-up's end moves from where it would land toward where the
    // obstacle puts it, within the correction limits.
    const Vec4 dA = FlatDirection(end.position, p2.position);
    const Vec4 dB = FlatDirection(end.position, p1.position);
    const Quat q = FromTwoVectors(dA, dB);
    const Vec4 axis{q.x, q.y, q.z, 0.0f};
    const float axisLength = Length3(axis);
    // Caps the turn at 0.5 radians, about 28.6 degrees. If the directions differ by 90 degrees
    // (1.57), only 0.5 is applied, and the remainder shows up in the errors tested below.
    const float angle =
        std::clamp(2.0f * std::atan2(axisLength, q.w), kMinCorrectionAngle, kMaxCorrectionAngle);
    // With almost no turn the axis has no usable length, so the up axis stands in; the angle is
    // then close to zero and the choice hardly matters.
    const Vec4 unit = axisLength > kEpsilon ? axis * (1.0f / axisLength) : kUpAxis;
    const float half = std::sin(angle * 0.5f);
    const Quat r = Normalised(Quat{unit.x * half, unit.y * half, unit.z * half, std::cos(angle * 0.5f)});
    // Only the rotation changes: the follow-up must still begin where the reaction ends, or the
    // character would jump at the join.
    Transform corrected{end.position, Product(end.rotation, r)};
    Transform start;
    if (!AnimClip::FitToPoint(rig, clip, corrected, &start, 0.0f, false)) return -1.0f;
    out->startTransform = start;
    // The predicted end: the corrected start carries P2's offset from S.
    Transform predicted;
    // Taken against s, not s2, so that any skip from c to m is already contained in the offset and
    // moves along with the corrected start.
    const Transform offset = Relative(s, p2);
    Transform::Multiply(&predicted, &offset, &start);
    const float positionError = Distance3(p1.position, predicted.position);
    // Rounding can push the dot product of two unit vectors slightly past 1, for which acos
    // returns NaN; the clamp prevents that.
    const float facing = std::clamp(Dot3(ForwardOf(predicted), ForwardOf(p1)), -1.0f, 1.0f);
    const float facingError = std::acos(facing) * kDegreesPerRadian;
    DefaultTiming(out, link, clip);
    // The residue is held to the distance limit on its own, so a small position error cannot make
    // up for a contact that misses by too much.
    if (positionError > link->maxDistanceError || residue > link->maxDistanceError ||
        facingError > link->maxAngleError) {
        return -1.0f;
    }
    // The follow-up's path must be free on the owner's navigation surface.
    NavWorld* world = Entity::GetNavWorld(EntityOf(owner));
    if (world == nullptr) return -1.0f;
    Transform atC, atContact;
    // The -1 that means no contact time lies below c and so falls back to b, as does a time that
    // passed the earlier test only through its tolerance.
    const float contactAt = out->contactTime >= c && out->contactTime <= b ? out->contactTime : b;
    if (!AnimClip::SampleRootMotion(rig, clip, c, start, kRootMotionTrack, &atC, false) ||
        !AnimClip::SampleRootMotion(rig, clip, contactAt, o, kRootMotionTrack, &atContact, false)) {
        return -1.0f;
    }
    // Three legs: from the reaction's end to the corrected path at c, on to the contact point, and
    // on to the clip's end. The last two points are taken from the obstacle's transform, so the
    // middle leg spans the change from one path to the other.
    const Vec4 points[4] = {end.position, atC.position, atContact.position, p1.position};
    for (int32_t i = 0; i < 3; ++i) {
        // The points go into the navigation world's own frame by undoing its position and
        // rotation. One leg for which the probe returns true is enough to reject the link.
        const NavSegmentQuery query{
            Transform::InverseRotate(&world->frame, points[i] - world->frame.position),
            Transform::InverseRotate(&world->frame, points[i + 1] - world->frame.position),
            OwnerNavFilter(owner)};
        if (NavWorld::ProbeSegment(world, query)) return -1.0f;
    }
    // For example, a position error of 0.2, a residue of 0.1 and 10 degrees of facing error give
    // 0.2 + 0.1 + 0.1 = 0.4, well below the 50 of a locomotion link.
    return positionError + residue + facingError * kAngleWeight;
}

ObstacleLinkState* CharacterComponent3::ChooseObstacleLink(CharacterComponent3* component,
                                                           ObstacleLinkState* out, const HitReactionDef* def,
                                                           const ReactionObstacle* obstacle) {
    *out = DefaultLinkState();
    // out has already been reset, so a null link in the result tells the caller that nothing was
    // chosen.
    if (def->links == nullptr || component->entity == nullptr) return out;
    Transform end;
    // releaseTransform is relative to the owner, so composing it with the owner's present
    // transform gives the place where the reaction lets go and the follow-up begins.
    Transform::Multiply(&end, &component->releaseTransform, &component->entity->transform);
    float best = kNoScore;
    for (uint32_t i = 0; i < def->links->count; ++i) {
        const ReactionLink* link = &def->links->links[i];
        // Each link gets its own state, because an evaluator may fill it partly before failing;
        // out is replaced only by a state whose score has won.
        ObstacleLinkState state;
        float score = -1.0f;
        if (link->kind == ReactionLink::kInPlace) {
            score = EvaluateLinkInPlace(component, link, &state);
        } else if (link->kind == ReactionLink::kLocomotion) {
            score = EvaluateLinkLocomotion(component, link, &state);
        } else if (link->kind == ReactionLink::kObstacle && obstacle != nullptr &&
                   ReactionObject::AcceptsUser(obstacle->object, component->entity)) {
            score = EvaluateObstacleLink(component, link, end, *obstacle, &state);
        }
        // An unusable link scores below 0 and is skipped; the first of equal scores stands.
        if (score < 0.0f || score >= best) continue;
        // With scores of 100 in place, then 0.4 for an obstacle, then 50 for locomotion, the bound
        // falls from 100 to 0.4 and the last link is skipped.
        best = score;
        *out = state;
    }
    return out;
}

void CharacterComponent3::ComputeObstacleLink(CharacterComponent3* component) {
    Character* owner = CastToCharacter(component->entity);
    const HitReactionDef* def = component->currentDef;
    // A link that was already chosen is kept. When an earlier run chose none, the link is still
    // null and a later call searches again, even though obstacleComputed is set.
    if (component->obstacleLink.link != nullptr || owner == nullptr || def == nullptr ||
        def->links == nullptr || def->links->count == 0) {
        return;
    }
    ReactionObstacle obstacle{};
    bool found = false;
    // With this flag the owner's current interaction is taken as it is. Without it a free
    // interaction point is looked for and claimed at once, before scoring, so the claim must be
    // undone below if it leads to nothing.
    if ((WorldFlagsOf(owner) & 0x02) != 0) {
        obstacle.object = FindReachableInteraction(component, owner, &obstacle.record);
        found = obstacle.object != nullptr;
    } else if (FindFreeInteractionPointOf(owner, 3, &obstacle.record, false, nullptr, false)) {
        obstacle.object = InteractionRecord::GetObject(&obstacle.record);
        found = obstacle.object != nullptr &&
                ReactionObject::TryAccept(obstacle.object, EntityOf(owner), kAcceptSpan);
    }
    // A failed claim leaves obstacle.object set, so found, not the pointer, decides whether the
    // obstacle takes part.
    ChooseObstacleLink(component, &component->obstacleLink, def, found ? &obstacle : nullptr);
    component->obstacleComputed = 1;
    const ObstacleLinkState& chosen = component->obstacleLink;
    // In-place and locomotion links do not set objectId, so they lead to a null object here and to
    // the release branch below.
    EngineObject* linked = chosen.link != nullptr && chosen.objectId != ObjectId::kNone
                               ? ObjectId::Resolve(chosen.objectId)
                               : nullptr;
    // The record is handed to the owner only when the chosen link uses a kind 0 object, and the
    // claim is then kept. In other cases an object admitted to this owner is released, so that it
    // does not stay blocked for others.
    if (linked != nullptr && linked->kind == 0) {
        SetInteractionRecordOf(owner, obstacle.record, false);
    } else if (found && ReactionObject::Admits(obstacle.object, EntityOf(owner))) {
        ReactionObject::Release(obstacle.object, EntityOf(owner));
    }
}

bool CharacterComponent3::CanReachObstacle(CharacterComponent3* component, const ReactionCandidate& candidate,
                                           const ReactionObstacle* obstacle) {
    // Tests a reaction before it starts: the end comes from sampling the candidate clip, whereas
    // ChooseObstacleLink uses the component's stored release transform. Nothing is claimed or
    // stored.
    const HitReactionDef* def = candidate.def;
    if (def->links == nullptr || obstacle == nullptr || component->entity == nullptr ||
        !ReactionObject::AcceptsUser(obstacle->object, component->entity)) {
        return false;
    }
    Transform end;
    // The later of the release and exit points is used: with 0.6 and 0.8, the follow-up is assumed
    // to start from where the root is at 0.8.
    if (!AnimClip::SampleRootMotion(RigOf(component), candidate.clip,
                                    std::max(def->releasePoint, def->exitPoint), candidate.startTransform,
                                    kRootMotionTrack, &end, candidate.mirror != 0)) {
        return false;
    }
    for (uint32_t i = 0; i < def->links->count; ++i) {
        const ReactionLink* link = &def->links->links[i];
        ObstacleLinkState state;
        // One usable obstacle link is enough, so the scores are not compared; the other kinds are
        // passed over because they need no obstacle.
        if (link->kind == ReactionLink::kObstacle &&
            EvaluateObstacleLink(component, link, end, *obstacle, &state) >= 0.0f)
            return true;
    }
    return false;
}

// ---- bumps ----

namespace {

void PlayPaired(CharacterComponent3* component, const Transform& at) {
    // Expects the clip to have been set with Entity::SetCarriedResource beforehand: the played
    // state is the same for every bump, and no clip is passed here.
    AnimGraph::ClearLayers(AnimationComponent::GetGraph(OwnerAnimation(component)), 255);
    TargetParams params;
    TargetParams::Init(&params);
    TargetParams::SetTarget(&params, &at);
    params.blendIn = kStandardBlend;
    params.blendOut = kStandardBlend;
    params.switches[TargetParams::kSwitchC - 1] = 1;
    AnimRequest::Play(&component->paired, OwnerAnimation(component), kPairedState, params, 2);
}

CharacterComponent3* ReactionComponentOf(Character* character) {
    return static_cast<CharacterComponent3*>(
        ComponentTable::Get(EntityOf(character)->componentTable, CharacterComponentTable::kHitReactionSlot));
}

// The transform turned to face along the direction.
Transform Facing(const Transform& transform, const Vec4& direction) {
    // The position is kept. Only the horizontal part of the direction counts, and one that is
    // nearly zero or vertical turns the result to kForward.
    Transform out = transform;
    out.rotation = Quat::FromForward(FlatDirection(Vec4{}, direction));
    return out;
}

}  // namespace

int32_t CharacterComponent3::CheckBump(CharacterComponent3* component, WorldEntity* ownerEntity) {
    // Sweeps the owner along its push and starts a paired bump with the first character it meets.
    // The first is by the order of the query's results, not by distance. Returns 1 when a bump
    // starts, else 0.
    Character* owner = CastToCharacter(ownerEntity);
    if (owner == nullptr) return 0;
    const Vec4 p = EntityOf(owner)->transform.position;
    // The push vector is in the owner's local frame and is subtracted, so the sweep from p to q
    // runs opposite to it.
    const Vec4 q = p - Transform::Rotate(&EntityOf(owner)->transform, PushVectorOf(owner));
    const Vec4 push = q - p;
    const float pushLength = Length3(push);
    const float ownRadius = Entity::GetRadius(EntityOf(owner));
    EntityHandle found[kMaxBumped];
    const int32_t count =
        SpatialIndex::QueryNearby(SpatialIndex::Get(), {p, ownRadius + pushLength}, found, kMaxBumped);
    Character* hit = nullptr;
    float summed = 0.0f;
    for (int32_t i = 0; i < count && hit == nullptr; ++i) {
        // A handle may no longer resolve, and the query can return the owner itself; both are
        // skipped.
        WorldEntity* other = found[i].Resolve();
        if (other == nullptr || other == EntityOf(owner)) continue;
        // Marks the neighbour before the direction and distance tests, so entities that are not
        // hit, and ones that are not characters, are marked too. Neighbours after the hit are not,
        // since the loop ends there.
        other->touched.store(1);
        Character* character = CastToCharacter(other);
        const float otherRadius = Entity::GetRadius(other);
        if (character != nullptr) DebugDraw::Sphere(other->transform.position, otherRadius, kBumpColour);
        const Vec4 toOther = other->transform.position - p;
        // A push with no horizontal part gives a dot product of 0, so every neighbour is skipped
        // and no bump starts.
        if (Dot3(Flat(toOther), Flat(push)) <= 0.0f) continue;  // behind the push
        const float squared = Dot3(push, push);
        Vec4 nearest = p;
        // Finds the closest point of the push segment. With a push 0.5 long and the other 1.0
        // straight ahead, the factor 2.0 is clamped to 1, so the gap is 0.5; two radii of 0.4 sum
        // to 0.8, which is a hit. A tiny push would divide by almost zero, so p itself is used.
        if (squared > kEpsilon * kEpsilon)
            nearest = p + push * std::clamp(Dot3(toOther, push) / squared, 0.0f, 1.0f);
        summed = ownRadius + otherRadius;
        // A touching entity that is no character leaves hit null and the loop goes on. On a real
        // hit the loop stops, so summed still holds the radii of that pair for RefusesBump.
        if (Distance3(other->transform.position, nearest) < summed) hit = character;
    }
    (void)component;
    if (hit == nullptr || RefusesBump(hit, summed)) return 0;
    StartPairedBump(hit, owner);
    return 1;
}

void CharacterComponent3::StartPairedBump(Character* a, Character* b) {
    const Transform& atA = EntityOf(a)->transform;
    const Transform& atB = EntityOf(b)->transform;
    const Vec4 forwardA = ForwardOf(atA);
    const Vec4 forwardB = ForwardOf(atB);
    // Tells whether b stands in front of a. With a at the origin facing +z and b at z = 1, a minus
    // b is (0, 0, -1) and the dot product is -1, so front is true.
    const bool front = Dot3(forwardA, atA.position - atB.position) < 0.0f;
    const bool same = Dot3(forwardB, forwardA) > 0.0f;
    static constexpr uint64_t kClips[2][2][2] = {
        // behind: not the same facing, the same facing
        {{0x5fb9005b4ab5386c, 0x5fb9035b4ab53d85}, {0x543f5eb2b24d7d2a, 0x543f5db2b24d7b77}},
        // in front
        {{0xfb25bf4fa74ce6a6, 0xfb25be4fa74ce4f3}, {0x3dc1159d6707c218, 0x3dc1189d6707c731}},
    };
    const uint64_t* clips = kClips[front ? 1 : 0][same ? 1 : 0];
    // Both clips play at this one transform, at a's position and facing b, so the two animations
    // share an origin. Giving each character its own transform would break their alignment.
    const Transform t = Facing(atA, atB.position - atA.position);
    PlayPairedOn(a, clips[0], t);
    PlayPairedOn(b, clips[1], t);
}

void CharacterComponent3::PlayPairedOn(Character* character, uint64_t clip, const Transform& at) {
    CharacterComponent3* component = ReactionComponentOf(character);
    if (component == nullptr) return;
    // The clip must be in place before the paired state starts, as PlayPaired itself names no
    // clip.
    Entity::SetCarriedResource(EntityOf(character), clip, false);
    PlayPaired(component, at);
    // Zero marks a bump between characters; BumpIntoObject sets 1 after its own checks.
    component->pairedFlag = 0;
}

bool CharacterComponent3::BumpIntoObject(CharacterComponent3* component, WorldEntity* other,
                                         const Vec4& point, const Vec4& direction) {
    // Cleared before the checks, so a refused bump does not leave the flag of an earlier one
    // standing. Characters are refused here because CheckBump deals with them as pairs.
    component->pairedFlag = 0;
    WorldEntity* owner = component->entity;
    if (owner == nullptr || CastToCharacter(other) != nullptr) return false;
    // One clip is for an owner facing along the direction, the other for one facing against it or
    // exactly across it.
    const uint64_t clip =
        Dot3(ForwardOf(owner->transform), direction) > 0.0f ? 0x50b2f77077ea7233 : 0x5f2ad6ac3f67aa3d;
    // The sign along the object's local x axis tells which side of the contact point the owner is
    // on, and that chooses the carried clip's last argument.
    const Vec4 side = Transform::Rotate(&other->transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    Entity::SetCarriedResource(owner, clip, Dot3(owner->transform.position - point, side) < 0.0f);
    component->pairedFlag = 1;
    PlayPaired(component, Facing(other->transform, direction));
    return true;
}

// ---- props and seats ----

float CharacterComponent3::ScorePropReaction(CharacterComponent3* component, const WorldEntity* prop,
                                             Transform* out) {
    constexpr float kLowest = -std::numeric_limits<float>::max();
    // Returns the lowest float for a prop that cannot be used, and writes out only on success.
    // StartNearbyPropReaction relies on that value never beating its starting score.
    const ReactionProp* record = ReactionPropRegistry::Find(prop);
    const WorldEntity* owner = component->entity;
    if (record == nullptr || record->clip == 0 || owner == nullptr) return kLowest;
    Vec4 c;
    if (!AnimClip::FindAlignment(OwnerAnimation(component), record->clip, prop->transform, &c))
        return kLowest;
    Transform placed = prop->transform;
    // Removes the clip's offset from the owner's position, giving the place the prop would need
    // for the clip to line up with the owner exactly. The next call moves the placement to the
    // closest point the prop's segment offers.
    const Vec4 target = owner->transform.position - (c - prop->transform.position);
    ClosestPointOnEntitySegment(prop, &placed.position, target);
    // What is still missing after sliding along the prop: the distance between the clip's aligned
    // point at the new placement and the owner.
    const Vec4 gap = c - prop->transform.position + placed.position - owner->transform.position;
    const float g = Dot3(gap, gap);
    const float facing = Dot3(ForwardOf(owner->transform), ForwardOf(placed));
    // g is a squared distance, so the limit is one unit. The facing must be within 60 degrees, a
    // dot product of at least 0.5.
    if (g > 1.0f || facing < std::cos(kPropFacingLimit)) return kLowest;
    *out = placed;
    // Good facing raises the score and a gap lowers it: a facing of 0.9 with a gap of 0.5 gives
    // 0.9 + 1 - 0.25 = 1.65. Accepted props score from about 0.5 up to 2.
    return facing + 1.0f - g;
}

bool CharacterComponent3::StartNearbyPropReaction(CharacterComponent3* component) {
    WorldEntity* owner = component->entity;
    if (owner == nullptr || Entity::IsExcluded(owner)) return false;
    EntityHandle props[kMaxProps];
    const int32_t count =
        ReactionPropRegistry::FindWithin(owner->transform.position, kPropRadius, props, kMaxProps);
    constexpr float kLowest = -std::numeric_limits<float>::max();
    float best = kLowest;
    const WorldEntity* winner = nullptr;
    Transform at;
    for (int32_t i = 0; i < count; ++i) {
        const WorldEntity* prop = props[i].Resolve();
        Transform placed;
        const float score = prop != nullptr ? ScorePropReaction(component, prop, &placed) : kLowest;
        // Starting at the lowest value and skipping equals does two things: rejected props cannot
        // win, and the first of equal props stands.
        if (score <= best) continue;
        best = score;
        winner = prop;
        at = placed;
    }
    if (winner == nullptr) return false;
    // The record needs no null check here, since a prop without one, or with a zero clip, cannot
    // have become the winner.
    const uint64_t clip = ReactionPropRegistry::Find(winner)->clip;
    Entity::SetCarriedResource(owner, clip, false);
    const bool reacting = IsReacting(component);
    TargetParams params;
    TargetParams::Init(&params);
    TargetParams::SetTarget(&params, &at);
    params.blendIn = kPropBlend;
    params.blendOut = reacting ? kReactingBlend : 0.1f;
    params.requestMode() = 3;
    params.switches[TargetParams::kSwitchC - 1] = 1;
    AnimRequest::Play(&component->main, OwnerAnimation(component), kSeatClipsState, params, 0);
    component->releasePoint = 1.0f;
    if (const AnimClip* resolved = AnimationComponent::GetResource(OwnerAnimation(component), clip)) {
        // The owner is freed 0.1 seconds before the clip ends: a 2.0 second clip gives 1.9. Clips
        // shorter than that give a negative value, which is why the first argument is held at 0.
        // If the clip does not resolve no busy time is set, yet the reaction counts as started.
        const float busy = resolved->duration - kReactingBlend;
        Entity::SetBusyFor(owner, std::max(busy, 0.0f), busy);
    }
    return true;
}

bool CharacterComponent3::StartSeatReaction(CharacterComponent3* component) {
    Character* owner = CastToCharacter(component->entity);
    VehicleSeat* seat = owner != nullptr ? Entity::GetVehicleSeat(EntityOf(owner)) : nullptr;
    // The seat must name the owner as its occupant; having a link to a seat is not enough.
    if (seat == nullptr || seat->occupant.Resolve() != EntityOf(owner)) return false;
    // The clip kind depends on whether the seat's second handle resolves: 29 if it does, otherwise
    // 26.
    const int32_t kind = seat->second.Resolve() != nullptr ? 29 : 26;
    const uint64_t clip = VehicleSeat::GetReactionClip(seat, kind);
    // Checked before the tag is set, so a seat without a clip leaves the character unchanged and
    // the caller can try something else.
    if (clip == 0) return false;
    SetCharacterReactionTag(owner, seat->tag);
    PlayNamed(component, clip, &seat->transform, seat->tag, seat->blend);
    return true;
}

// ---- impulses ----

namespace {

bool IsLeverPart(uint64_t name) {
    return std::find(std::begin(kLeverParts), std::end(kLeverParts), name) != std::end(kLeverParts);
}

// The bone the hit struck: by the named map, else the bone of the part the hit names, else
// the bone the owner's parameter set files under the hit's reaction key; -1 for none.
int32_t BoneForHit(PhysicalBody* body, const Character* owner, const HitInfo& hit) {
    const PoseComponent* pose = Entity::GetPoseComponent(EntityOf(owner));
    const Skeleton* skeleton = pose != nullptr ? pose->skeleton : nullptr;
    const auto* map = static_cast<const HitPartMap*>(NameRegistry::GetGroup(kPartMapGroup, kPartMapName, 0));
    const uint64_t bone = map != nullptr ? HitPartMap::FindBone(map, hit.reactionKey) : 0;
    // A bone of 0 means the map had no entry for the key. A mapped bone that the skeleton lacks
    // gives a negative index, and the search moves on to the next source.
    const int32_t mapped = bone != 0 ? Skeleton::FindBone(skeleton, bone) : -1;
    if (mapped >= 0) return mapped;
    for (int32_t i = 0; hit.partName != 0 && i < body->partCount && i < PhysicalBody::kMaxParts; ++i)
        if (body->parts[i].name == hit.partName) return body->parts[i].bone;
    uint8_t entry = ParameterSet::kNoIndex;
    Vec4 values[2];
    ParameterSet* sockets = SocketSetOf(owner);
    if (!ParameterSet::TryGet(sockets, hit.reactionKey, &entry) ||
        !ParameterSet::GetVector(sockets, entry, values))
        return -1;
    // The parameter set holds the bone index as a float in the first component, so it is converted
    // back by dropping any fraction.
    return static_cast<int32_t>(values[0].x);
}

// The body part the hit landed on: the part of the bone it struck, else the part nearest to
// the hit within the search distance.
PhysicalPart* PartForHit(PhysicalBody* body, const Character* owner, const HitInfo& hit) {
    const int32_t index = BoneForHit(body, owner, hit);
    // Even a valid bone may have no physical part of its own, in which case the search by distance
    // still runs.
    if (PhysicalPart* part = index >= 0 ? PhysicalBody::FindPartForBone(body, index) : nullptr) return part;
    PhysicalPart* nearest = nullptr;
    float bound = kMaxSearchDistance;
    for (int32_t i = 0; i < body->partCount && i < PhysicalBody::kMaxParts; ++i) {
        const float distance = Distance3(body->parts[i].transform.position, hit.position);
        if (distance >= bound) continue;
        // The bound shrinks with each closer part, so the nearest one remains at the end, and the
        // first of two equally near.
        bound = distance;
        nearest = &body->parts[i];
    }
    return nearest;
}

// Where an impulse on a lever part acts: on the line of the hit, kept near the part's axis and
// at least a lever's length from its centre.
Vec4 LeverPoint(const PhysicalPart& part, const HitInfo& hit) {
    // Works in the part's own frame, where y is treated as its long axis. Halving y flattens the
    // hit against that axis: a local direction (0, 0.8, 0.6) becomes (0, 0.4, 0.6), and after
    // normalising about (0, 0.55, 0.83).
    Vec4 local = Transform::InverseRotate(&part.transform, hit.direction);
    local.y *= std::min(1.0f - kLiftFactor, 1.0f);
    const float length = Length3(local);
    local = length > kEpsilon ? local * (1.0f / length) : kForward;
    const Vec4 d = Transform::Rotate(&part.transform, local);
    const Vec4 c = part.transform.position;
    // The offset from c to the line through the hit point along d.
    const Vec4 toPoint = hit.position - c;
    // Removing the component along d leaves the perpendicular from the centre to the line, which
    // is the shortest lever the hit has.
    Vec4 offset = toPoint - d * Dot3(toPoint, d);
    Vec4 inPart = Transform::InverseRotate(&part.transform, offset);
    // Along the axis the point stays within 0.2 of the centre, however far out the hit landed.
    inPart.y = std::clamp(inPart.y, -kAxialLimit, kAxialLimit);
    Vec4 radial{inPart.x, 0.0f, inPart.z, 0.0f};
    const float radialLength = Length3(radial);
    const Vec4 radialDirection = radialLength > kEpsilon ? radial * (1.0f / radialLength) : Vec4{1, 0, 0, 0};
    // A line through the centre would give no lever and so no spin; the offset is pushed out to at
    // least 0.05. An offset of 0.02 grows to 0.05 in the same direction, and one near zero uses
    // the part's x axis.
    radial = radialDirection * std::max(radialLength, kMinimumLever);
    offset = Transform::Rotate(&part.transform, Vec4{radial.x, inPart.y, radial.z, 0.0f});
    return c + offset;
}

}  // namespace

void CharacterComponent3::ApplyHitImpulse(CharacterComponent3* /*component*/, Character* owner,
                                          const HitInfo& hit, uint64_t profile, float strength) {
    PhysicalBody* body = owner != nullptr ? Entity::GetPhysicalBody(EntityOf(owner)) : nullptr;
    if (body == nullptr) return;
    // The part is found before the physical reaction begins, so a hit that matches no part does
    // not start a reaction without an impulse.
    PhysicalPart* part = PartForHit(body, owner, hit);
    if (part == nullptr) return;
    if (!Entity::BeginPhysicalReaction(EntityOf(owner), kPhysicalReactionTime,
                                       profile != 0 ? profile : kDefaultImpulseProfile, 0)) {
        return;
    }
    const Vec4 point = IsLeverPart(part->name) ? LeverPoint(*part, hit) : hit.position;
    // The direction is not normalised here, so its length scales the impulse together with
    // strength. Parts outside the lever list take it at the hit position itself.
    PhysicalPart::ApplyImpulse(part, point, hit.direction * strength, kImpulseFactor);
}

// ---- the ragdoll ----

void CharacterComponent3::StartRagdollBlend(CharacterComponent3* component, uint64_t clip, uint64_t target) {
    PhysicalBody* body = component->entity != nullptr ? Entity::GetPhysicalBody(component->entity) : nullptr;
    if (body == nullptr || body->hasRagdoll == 0) return;
    if (clip != 0) {
        // While parts are still moving, the clip is only stored, and UpdateRagdollBlend resets the
        // body and plays it once the delay runs out. A body at rest can take the clip at once.
        if (!PhysicalBody::AllPartsResting(body)) {
            component->ragdollClip = clip;
            component->ragdollClipDelay = kSettleDelayFrames;
        } else {
            PlayNamed(component, clip, nullptr, 0, -1.0f);
            PhysicalBody::Reset(body, 0, -1);
        }
    }
    // From here on UpdateRagdollBlend takes its active path. The fade flag makes it end the blend
    // as soon as the main animation has settled, with no further wait.
    component->ragdollActive = 1;
    component->ragdollFade = 1;
    Ragdoll::SetBlend(&body->ragdoll, true, -1.0f);
    Ragdoll::SetProfile(&body->ragdoll, kBlendProfile, kProfileTime, 1);
    // Both flags are cleared so that the body is no longer marked as driven by, or following, the
    // animation while the ragdoll blends.
    body->ownerFlags &= static_cast<uint8_t>(~PhysicalBody::kOwnerAnimationDriven);
    body->flags &= static_cast<uint8_t>(~PhysicalBody::kFollowsAnimation);
    if (target == 0) return;
    component->ragdollTarget = target;
    // With a clip the pose target has to wait until the clip has begun; without one it is set
    // immediately, with no blend time.
    if (clip != 0) {
        component->ragdollTargetDelay = kSettleDelayFrames;
    } else {
        Ragdoll::SetPoseTarget(&body->ragdoll, target, 0.0f);
    }
}

void CharacterComponent3::UpdateRagdollBlend(CharacterComponent3* component) {
    PhysicalBody* body = component->entity != nullptr ? Entity::GetPhysicalBody(component->entity) : nullptr;
    if (body == nullptr || body->hasRagdoll == 0) return;
    AnimationComponent* animation = OwnerAnimation(component);
    const bool mainPlaying = component->main.status == AnimRequest::kPlaying;
    // Settled means that the main request is not playing or has passed 70 percent. The inactive
    // path uses it to avoid starting a blend late, the active path to end one.
    const bool settled =
        !mainPlaying || AnimRequest::GetProgress(&component->main, animation) > kSettleProgress;
    // Nothing is active yet, so this part decides whether the current full reaction should start a
    // blend. Definitions without a ragdoll target are left alone.
    if (component->ragdollActive == 0) {
        const HitReactionDef* def = component->fullDef;
        if (def == nullptr || def->ragdollTarget == 0) return;
        if (!IsReacting(component) || settled) {
            Ragdoll::SetBlend(&body->ragdoll, false, -1.0f);
        } else if (!Ragdoll::IsBlending(&body->ragdoll)) {
            StartRagdollBlend(component, def->ragdollClip, def->ragdollTarget);
            // Cleared only after the clip and target were read from def. With fullDef null, the
            // inactive path returns early once this blend ends, so the same hit does not start it
            // again.
            component->currentDef = nullptr;
            component->fullDef = nullptr;
            component->fullHitFlags = 0;
        }
        return;
    }
    if (component->ragdollClipDelay != 0) {
        // With a delay of 2, the first update only counts down and the second resets the body,
        // plays the clip and sets a new delay of 2. The pose target then follows two updates
        // later, blended in over kStandardBlend.
        if (--component->ragdollClipDelay == 0) {
            PhysicalBody::Reset(body, 0, -1);
            PlayNamed(component, component->ragdollClip, nullptr, 0, -1.0f);
            component->ragdollTargetDelay = kSettleDelayFrames;
        }
        return;
    }
    if (component->ragdollTargetDelay != 0 && --component->ragdollTargetDelay == 0)
        Ragdoll::SetPoseTarget(&body->ragdoll, component->ragdollTarget, kStandardBlend);
    const GameTime now = NowOf(component->entity);
    // The stamp is taken once, at the first update that finds the main animation settled. With the
    // fade flag set the blend ends in that same update and the profile is set to 0; without it the
    // ragdoll stays on for the wait below.
    if (component->ragdollSettleTime == NeverStamp) {
        if (!settled) return;
        component->ragdollSettleTime = now;
        if (component->ragdollFade == 0) return;
        Ragdoll::SetBlend(&body->ragdoll, false, -1.0f);
        Ragdoll::SetProfile(&body->ragdoll, 0, kFadeTime, 1);
        component->ragdollActive = 0;
        return;
    }
    // Dividing by ClockSpanFactor turns the clock difference into seconds; the ragdoll is let go
    // once more than 1.0 has passed.
    if (static_cast<double>(now - component->ragdollSettleTime) / ClockSpanFactor > kSettleSeconds) {
        Ragdoll::SetBlend(&body->ragdoll, false, -1.0f);
        component->ragdollActive = 0;
    }
}

uint64_t HitPartMap::FindBone(const HitPartMap* map, uint64_t key) {
    // keys and bones are parallel arrays and the first matching key wins. A result of 0 means no
    // entry, so a bone stored as 0 would read as missing in BoneForHit.
    for (int32_t i = 0; i < map->count; ++i)
        if (map->keys[i] == key) return map->bones[i];
    return 0;
}
