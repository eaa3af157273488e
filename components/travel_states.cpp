/*
 * Steers a character's travel as a state machine on one component: a state starts or watches an
 * animation and hands over by calling an Enter function, which switches the StateRunner to another
 * descriptor. A path request goes from holding through a start into moving, and ends in stopping
 * or in a direct start that a final turn may follow. With gUseSupportTravel set, the OrSupport
 * functions lead instead to a state that owns a spawned support object and judges arrival through
 * its TravelLink and point list. The states share the component's current request, active path,
 * heading and desired direction, so a change to these must come before the switch that reads them.
 */
#include "components/travel_states.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "character/class/transition_settings.h"
#include "components/character_reads.h"
#include "components/travel_link.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/motion_record.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/registry_entries.h"
#include "engine/interaction/support_object.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/typed_object.h"
#include "entities/base/class_registry.h"

using namespace Travel;

// When set, the OrSupport functions, DecideFromGraph's stop branch and the transition state's
// direct case all go to the support state instead of their own animation states.
bool TravelTuning::gUseSupportTravel = false;
// A distance on the ground, used twice by HasArrived: as the slack once the owner no longer
// approaches the point, and as the least clip distance assumed on a two-point path.
float TravelTuning::gPassTolerance = 0.25f;
float TravelTuning::gSupportSpeedScale = 1.0f;
bool TravelTuning::gDebugTravelAlignment = false;
// About ten degrees. CheckClipArrival compares a dot product of two facings with it directly, so a
// larger value is a stricter test.
float TravelTuning::gArrivalCos = 0.98480775f;  // the cosine of kFacingTolerance

namespace {

constexpr float kActionBlendIn = 0.2f;
constexpr float kActionBlendOut = 0.3f;
// BestClip needs a score strictly above this. The scores here are dot products of directions, so a
// clip at ninety degrees or more from the wanted direction is not picked, even when it is the sole
// candidate.
constexpr float kMinClipScore = 0.0f;
constexpr float kTurnStartAngle = 30.0f;
constexpr float kArrivalDistance = 0.5f;
// Degrees per second. A support owner still turning at this rate or faster does not count as
// arrived in WithSupportState::StepB.
constexpr float kMaxYawRate = 45.0f;
constexpr float kFinalTurnAngle = 20.0f;
constexpr int32_t kSupportEndedReport = 5;
constexpr uint64_t kSupportTestKey = 0xd7b0aaecb7fb497;
constexpr uint64_t kPathStartSignal = 0xa47f3c191720086d;
constexpr uint64_t kDirectStartSignal = 0xaf1f52191db2bcc5;
constexpr uint64_t kFinalTurnSignal = 0x869a8aef69c67efa;
constexpr uint64_t kAlignTrack = 0x5fed8d7a1d8cf89;
constexpr uint64_t kDefaultClipKey = 0x3c5a1e2f80d4b697;  // the settings records' default clip
constexpr uint64_t kStartClips[5] = {0xd9f7e08786993c95, 0xda19f18786b63fde, 0xda3bed8786d31f78,
                                     0x153a7dce7476304, 0x1829bdce76ebf62};
constexpr uint64_t kDirectClips[5] = {0x2183983c46bec2e5, 0x36387c33ee840e54, 0x35fb7033ee504bd2,
                                      0x21a5a93c46dbc62e, 0x215ba53c469d86e8};
constexpr uint64_t kFinalClips[2] = {0x49a2b126299ee85a, 0x49a99d2629a4e50c};
// Despite the name this is passed to snprintf as a plain string argument, not as its format, so it
// needs no conversion specifiers.
constexpr char kVariantFormat[] = "travel/";
constexpr char kVariantSuffixA[] = "/a";
constexpr char kVariantSuffixB[] = "/b";

// The initialiser runs during static initialisation, which registers the link type with its size
// and factory before ordinary code asks for it. The bool exists to trigger that call and is not
// read in this code.
[[maybe_unused]] const bool g_travelLinkRegistered = RegisterClass<TravelLink>(
    TravelLink::kTypeHash, kTypedValueType, sizeof(TravelLink), &TravelLink::Create);

// An owner without an entity yields a default Transform, so callers can do their geometry without
// a null check of their own.
Transform OwnerTransform(const CharacterComponent18* c) {
    return c->entity != nullptr ? c->entity->transform : Transform{};
}

AnimationComponent* AnimationOf(const CharacterComponent18* c) {
    return Entity::GetAnimationComponent(c->entity);
}

const AnimClip* ResolveClip(const CharacterComponent18* c, uint64_t key) {
    return AnimationComponent::GetResource(AnimationOf(c), key);
}

uint32_t RigOf(const CharacterComponent18* c) {
    return AnimationComponent::GetRigId(AnimationOf(c));
}

// The clip's root-motion end when played from the identity, or false without the track.
bool EndSample(const CharacterComponent18* c, const AnimClip* clip, Transform* out) {
    return AnimClip::SampleRootMotion(RigOf(c), clip, 1.0f, Transform{}, CharacterComponent18::kRootTrack,
                                      out);
}

float AngleBetween(const Vec4& a, const Vec4& b) {
    // Expects unit vectors. Rounding can push their dot product slightly past one, where acos
    // returns NaN, hence the clamp. The angle is unsigned, from 0 to 180 degrees.
    return std::acos(std::clamp(Dot3(a, b), -1.0f, 1.0f)) * kRadToDeg;
}

// Of the candidates that resolve, the one whose score is highest and above kMinClipScore.
template <typename Score>
const AnimClip* BestClip(const CharacterComponent18* c, const uint64_t* keys, int32_t count, Score score) {
    // Stays null when no candidate qualifies, so callers must handle a null clip. The start,
    // direct and final turn states each do.
    const AnimClip* best = nullptr;
    float bestScore = kMinClipScore;
    for (int32_t i = 0; i < count; ++i) {
        const AnimClip* clip = ResolveClip(c, keys[i]);
        Transform end;
        // A key that does not resolve, or a clip without the root track, is passed over rather
        // than ending the search.
        if (clip == nullptr || !EndSample(c, clip, &end)) continue;
        const float value = score(end);
        // Ties keep the earlier key, so the order of the key arrays matters: scores of -0.2, 0.6
        // and 0.6 select the second clip.
        if (value <= bestScore) continue;
        best = clip;
        bestScore = value;
    }
    return best;
}

// The arrival rule of the moving states: within kArrivalDistance and moving towards p, or
// past it by less than the pass tolerance; a two-point path also arrives once the clip's
// distance covers what remains.
bool HasArrived(const CharacterComponent18* c, const Vec4& p, float clipDistance) {
    const Vec4 position = CharacterComponent18::Position(c);
    const Vec4 offset = Horizontal(p - position);
    // Height plays no part in arrival here, because both the offset and the last step are
    // flattened. An owner above or below the point can therefore count as arrived.
    const float remaining = std::sqrt(Dot3(offset, offset));
    // Positive when the last step brought the owner closer. It is zero when the owner did not move
    // or already stands on the point, and that case falls under the pass tolerance below.
    const float towards = Dot3(Horizontal(position - c->lastPosition), offset);
    // The distances are compared squared. With 0.4 left and the owner approaching, 0.16 is within
    // 0.25 and it has arrived; with 0.4 left and the owner moving away, neither this rule nor the
    // default pass tolerance of 0.25 accepts it.
    if (towards > 0.0f && Dot3(offset, offset) <= kArrivalDistance * kArrivalDistance) return true;
    if (towards <= 0.0f && remaining < TravelTuning::gPassTolerance) return true;
    // With a clip that covers 1.8, a straight two-point path ends as soon as 1.8 or less remains,
    // so the clip can carry the owner over the rest. Longer paths do not use this shortcut.
    return c->activePath.path.count == 2 && std::max(clipDistance, TravelTuning::gPassTolerance) >= remaining;
}

// Writes the status and counts the result in one place. Two calls for the same request are counted
// twice, so callers should reach this once per outcome.
void CountResult(CharacterComponent18* c, int32_t status) {
    c->currentRequest.status = status;
    TravelCounts::NoteResult();
}

// ---- the states ----

class InactiveState : public TravelState {
public:
    // The request is not read here. Holding looks at the component's current request when it is
    // entered and starts the travel from there.
    void OnRequest(const TravelRequest& /*request*/) override {
        CharacterComponent18::EnterHoldingState(Component());
    }
    bool IsIdle() const override { return true; }
};

// Sits out a motion transition described by a MotionRecord, then picks the state that carries on
// with the current request. The wait ends when the graph has no active state, the transition stops
// being valid, or Waits says no.
class TransitionState : public TravelState {
public:
    void Enter(const void* argument) override {
        Check(argument != nullptr, "argument != nullptr", "a transition state without its record");
        // The record is copied into the state, so later ticks do not depend on the lifetime of the
        // argument's storage.
        std::memcpy(&record, argument, sizeof(record));
    }
    bool Tick() override {
        CharacterComponent18* c = Component();
        const AnimState* node = AnimGraph::GetActiveState(AnimationComponent::GetGraph(AnimationOf(c)));
        if (node == nullptr) {
            CharacterComponent18::StartOrSupport(c);
            return true;
        }
        CharacterComponent18::ActivatePendingPath(c);
        // From endTime on, the heading is updated the regular way. Before it, or with a negative
        // endTime, the heading is set to the desired direction, which makes the turn measured in
        // Waits zero for a unit direction. The turn can therefore end the wait mainly after
        // endTime.
        if (record.endTime >= 0.0f && record.endTime <= node->normalisedTime)
            CharacterComponent18::UpdateHeading(c, false);
        else
            c->heading = c->desiredDirection;
        if (!Entity::IsTransitionValid(record, c->entity)) {
            CharacterComponent18::StartOrSupport(c);
            return true;
        }
        // Checked after the heading update and the validity test, because Waits compares the
        // heading just written and reads the record just confirmed.
        if (Waits(node)) return true;
        if (record.mode == 3)
            CharacterComponent18::StartOrSupport(c);
        else
            CharacterComponent18::StopOrSupport(c);
        // The start or stop above has already requested a state. A pending request then asks for
        // its own follow-up on top: a path start for a path, and support travel or a direct start
        // for the remaining modes.
        switch (c->currentRequest.mode) {
            case TravelRequest::kModeNone:
                break;
            case TravelRequest::kModePath:
                CharacterComponent18::PathStartOrSupport(c);
                break;
            default:
                if (TravelTuning::gUseSupportTravel) {
                    CharacterComponent18::EnterWithSupportState(c, TravelSupportBlock{});
                } else {
                    // ChooseDirectClip insists on somewhere to put the clip's distance. It is not
                    // needed here, since the direct start measures the distance to the path's end
                    // itself.
                    float distance = 0.0f;
                    CharacterComponent18::EnterDirectStartState(
                        c, CharacterComponent18::ChooseDirectClip(c, c->activePath, &distance));
                }
        }
        return true;
    }
    // The transition check: a transition that no longer holds starts the travel.
    void StepA() override {
        // The same test as in Tick, made again in this step so that a transition which ends
        // between the two is noticed without waiting for the next Tick.
        if (!Entity::IsTransitionValid(record, Component()->entity))
            CharacterComponent18::StartOrSupport(Component());
    }
    bool IsIdle() const override {
        const AnimState* node =
            AnimGraph::GetActiveState(AnimationComponent::GetGraph(AnimationOf(Component())));
        // A missing node counts as idle and must be tested first, because Waits reads through the
        // pointer.
        return node == nullptr || !Waits(node);
    }

    bool Waits(const AnimState* node) const {
        const CharacterComponent18* c = Component();
        // Uses the x and z parts alone, so slopes do not count as turning. A zero desired
        // direction gives acos(0), which is 90 degrees and above kTurnStartAngle, and so ends the
        // wait.
        const float turn =
            std::acos(std::clamp(c->heading.x * c->desiredDirection.x + c->heading.z * c->desiredDirection.z,
                                 -1.0f, 1.0f)) *
            kRadToDeg;
        // A direct request that is already active is not held back by the transition.
        const bool directUnderWay = c->currentRequest.status == TravelRequest::kStatusActive &&
                                    c->currentRequest.mode == TravelRequest::kModeDirect;
        // The time left in the clip. With a duration of 4, a normalised time of 0.75 leaves 1.0
        // and still waits, while 0.8 leaves 0.8 and ends the wait.
        const float left = node->clipDuration * (1.0f - node->normalisedTime);
        return turn <= kTurnStartAngle && node->nameHash != CharacterComponent18::kStartAction &&
               node->normalisedTime < record.leaveTime && !directUnderWay && left >= 1.0f;
    }

    MotionRecord record;
};

// The resting state and the entry point for requests: a new request enters it again, so that Enter
// can look at the request afresh.
class HoldingState : public TravelState {
public:
    void Enter(const void* /*argument*/) override {
        CharacterComponent18* c = Component();
        // Comes before the status test, so the heading is aligned even when there is no request to
        // act on.
        c->heading = c->desiredDirection;
        const int32_t status = c->currentRequest.status;
        // Finished requests stop here. Without this test, every return to holding after a
        // completed path would start that path again.
        if (status != TravelRequest::kStatusRequested && status != TravelRequest::kStatusActive) return;
        // A direct request still open on entry needs no travel of its own and is counted as
        // succeeded at once. A path request goes on to its start state or to support travel.
        if (c->currentRequest.mode == TravelRequest::kModePath)
            CharacterComponent18::PathStartOrSupport(c);
        else if (c->currentRequest.mode == TravelRequest::kModeDirect)
            CountResult(c, TravelRequest::kStatusSucceeded);
    }
    bool Tick() override {
        CharacterComponent18::ActivatePendingPath(Component());
        CharacterComponent18::UpdateHeading(Component(), false);
        return true;
    }
    void OnRequest(const TravelRequest& /*request*/) override {
        CharacterComponent18::EnterHoldingState(Component());
    }
};

// Plays one start clip that gets the owner moving in the desired direction, then hands over to the
// moving state.
class PathStartState : public TravelState {
public:
    void Enter(const void* /*argument*/) override {
        CharacterComponent18* c = Component();
        // Serves first as the origin from which the clip is sampled and then, with its position
        // replaced, as the action's target.
        Transform end = OwnerTransform(c);
        Quat facing;
        Quat::FromDirection(&facing, c->heading, kUpVector, Quat::kAboutUp);
        // May be null. The target then stays at the owner's position and a zero key is passed on
        // to PrepareAnimation.
        const AnimClip* clip = CharacterComponent18::ChooseStartClip(c);
        Transform moved;
        if (clip != nullptr &&
            AnimClip::SampleRootMotion(RigOf(c), clip, 1.0f, end, CharacterComponent18::kRootTrack, &moved))
            end.position = moved.position;
        // Set after the sampling, which has to begin from the owner's real rotation. The clip
        // supplies the end position, while the facing comes from the heading and not from the
        // clip.
        end.rotation = facing;
        Entity::PrepareAnimation(c->entity, clip != nullptr ? clip->key : 0, 0);
        // The player must be constructed before it is signalled or given a target, and this
        // happens on each entry.
        AnimActionPlayer::ConstructPlain(&player);
        AnimActionPlayer::Signal(&player, AnimationOf(c), kPathStartSignal, 1, 0, -1.0f, 0);
        AnimActionPlayer::SetTarget(&player, end);
    }
    bool Tick() override {
        CharacterComponent18* c = Component();
        AnimActionPlayer::Update(&player);
        const AnimState* node = AnimActionPlayer::GetActiveNode(&player);
        // The blend is set while the active node carries this flag, and it is recomputed from that
        // node on each tick.
        if (AnimActionPlayer::HasAlignment(&player) && node != nullptr && (node->flags & 2u) != 0)
            AnimActionPlayer::SetBlend(&player, AnimState::GetBlendRecord(node, 1.0f, 1.0f), Transform{},
                                       -1.0f);
        // State 0 falls back to holding, and any other state that is not playing moves on along
        // the path. The test for 0 must come first, since 0 would also satisfy the second test if
        // it is not the playing value.
        if (player.state == 0)
            CharacterComponent18::EnterHoldingState(c);
        else if (player.state != AnimActionPlayer::kPlaying)
            CharacterComponent18::EnterPathMoving(c);
        return true;
    }
    // The start's finish: once the action has played out the owner moves along the path.
    void StepB() override {
        if (player.state == AnimActionPlayer::kEnded) CharacterComponent18::EnterPathMoving(Component());
    }
    // Leaving for whatever reason stops the action, so a switch in mid-clip does not leave the
    // player running.
    void Exit() override { AnimActionPlayer::Stop(&player); }

    AnimActionPlayer player;
};

class PathMovingState : public TravelState {
public:
    bool Tick() override {
        CharacterComponent18* c = Component();
        CharacterComponent18::ActivatePendingPath(c);
        CharacterComponent18::UpdateHeading(c, false);
        // The heading above is kept up to date even without an active request; just the arrival
        // checks are skipped.
        if (c->currentRequest.status != TravelRequest::kStatusActive) return true;
        // Facing kind 1 ends on the point itself, with success counted directly. The other kinds
        // may end earlier, at the distance a closing clip needs.
        if (c->currentRequest.pathTarget.facingKind == 1)
            CheckPathArrival(c);
        else
            CheckMoveArrival(c);
        return true;
    }
    void StepA() override { CharacterComponent18::DecideFromGraph(Component()); }

    static void CheckPathArrival(CharacterComponent18* c) {
        if (!PathFollowState::IsReady(&c->activePath)) return;
        // A clip distance of zero means that no closing clip is allowed for, so arrival depends on
        // the half-unit range and the pass tolerance.
        if (HasArrived(c, c->activePath.lastPoint, 0.0f)) CountResult(c, TravelRequest::kStatusSucceeded);
    }
    static void CheckMoveArrival(CharacterComponent18* c) {
        float distance = 0.0f;
        const AnimClip* clip = CharacterComponent18::ChooseDirectClip(c, c->activePath, &distance);
        // Without a ready path the owner's own position is the goal. The remaining distance is
        // then zero, which counts as arrived under the default pass tolerance and ends the move.
        const Vec4 p = PathFollowState::IsReady(&c->activePath) ? c->activePath.lastPoint
                                                                : CharacterComponent18::Position(c);
        if (!HasArrived(c, p, distance)) return;
        // A request with a facing kind is finished here and comes to a stop. With kind 0 the
        // result is left open, and the direct start plays the clip whose distance was just used
        // for the arrival test.
        if (TravelRequest::FacingKind(c->currentRequest) != 0) {
            CharacterComponent18::SetTravelResult(c);
            CharacterComponent18::EnterStopping(c);
            return;
        }
        CharacterComponent18::EnterDirectStartState(c, clip);
    }
};

class StoppingState : public TravelState {
public:
    bool Tick() override {
        CharacterComponent18::DecideFromGraph(Component());
        return true;
    }
};

// Plays the closing clip towards the end of the path. It finishes in holding, either directly or
// through the final turn when the owner still faces too far from the requested orientation.
class DirectStartState : public TravelState {
public:
    void Enter(const void* argument) override {
        CharacterComponent18* c = Component();
        Check(argument != nullptr, "argument != nullptr", "a direct start without its clip");
        const AnimClip* clip = nullptr;
        // The argument points at a clip pointer, not at a clip, so the pointer's bytes are copied
        // out. The argument itself is therefore non-null even when the clip is null.
        std::memcpy(&clip, argument, sizeof(clip));
        Transform end = OwnerTransform(c);
        float time = 0.0f;
        if (clip != nullptr) {
            if (PathFollowState::IsReady(&c->activePath)) {
                const float distance =
                    HorizontalDistance(CharacterComponent18::Position(c), c->activePath.lastPoint);
                const float found = AnimClip::FindTimeAtDistance(RigOf(c), clip, distance,
                                                                 {kAlignTrack, 0.0f, 1.0f, 1.0f, nullptr});
                // A negative result means no matching time was found, and the clip is then used
                // from its beginning.
                time = found >= 0.0f ? found : 0.0f;
            }
            Transform moved;
            if (AnimClip::SampleRootMotion(RigOf(c), clip, time, end, CharacterComponent18::kRootTrack,
                                           &moved))
                end = moved;
            Entity::PrepareAnimation(c->entity, clip->key, 0);
        } else {
            // Without a clip the default key is prepared, the time stays 0 and the target stays
            // the owner's current transform.
            Entity::PrepareAnimation(c->entity, kDefaultClipKey, 0);
        }
        AnimActionPlayer::ConstructPlain(&player);
        AnimActionPlayer::Signal(&player, AnimationOf(c), kDirectStartSignal, 1, 0, time, 0);
        AnimActionPlayer::SetTarget(&player, end);
        arrived = 0;
    }
    bool Tick() override {
        CharacterComponent18* c = Component();
        AnimActionPlayer::Update(&player);
        const AnimState* node = AnimActionPlayer::GetActiveNode(&player);
        const bool aligned = node != nullptr && (node->flags & 2u) != 0;
        if (AnimActionPlayer::HasAlignment(&player) && aligned) {
            // The node's clip has to resolve before it is blended. If it does not, the travel is
            // abandoned for holding without a result being set here.
            if (ResolveClip(c, node->clipKey) == nullptr) {
                CharacterComponent18::EnterHoldingState(c);
                return true;
            }
            const Vec4 aim = PathFollowState::IsReady(&c->activePath) ? c->activePath.lastPoint
                                                                      : CharacterComponent18::Position(c);
            // Aims at the end of the path with the rotation the request asks for. Without a ready
            // path the owner is kept where it stands and is merely turned.
            const Transform target{aim, AsQuat(TravelRequest::Orientation(c->currentRequest))};
            AnimActionPlayer::SetBlend(&player, AnimState::GetBlendRecord(node, 1.0f, SpeedValue(c)), target,
                                       1.0f);
        }
        if (player.state != AnimActionPlayer::kPlaying) {
            if (CharacterComponent18::NeedsFinalTurn(c)) {
                CharacterComponent18::EnterFinalTurnState(c);
            } else {
                CharacterComponent18::SetTravelResult(c);
                // The path and desired direction are cleared before the switch, because holding
                // copies the desired direction into the heading when it is entered.
                PathFollowState::Clear(&c->activePath);
                c->desiredDirection = Vec4{};
                CharacterComponent18::EnterHoldingState(c);
            }
        }
        // The arrived flag keeps this from reporting again on later ticks while the clip stays at
        // its end.
        if (arrived == 0 && aligned && node->normalisedTime >= 1.0f) CheckClipArrival(c, node);
        return true;
    }
    // A clip whose root has nearly come to rest, turned as the request asks, ends the travel.
    void CheckClipArrival(CharacterComponent18* c, const AnimState* node) {
        const AnimClip* clip = ResolveClip(c, node->clipKey);
        Transform now;
        Transform end;
        const uint32_t rig = RigOf(c);
        // Both samples start from the identity, so they compare two moments of the clip itself.
        // The owner's place in the world and the request's orientation do not enter into it.
        if (clip == nullptr ||
            !AnimClip::SampleRootMotion(rig, clip, node->normalisedTime, Transform{},
                                        CharacterComponent18::kRootTrack, &now) ||
            !AnimClip::SampleRootMotion(rig, clip, 1.0f, Transform{}, CharacterComponent18::kRootTrack, &end))
            return;
        const float facing = Dot3(Transform::Forward(&now), Transform::Forward(&end));
        // Both conditions must hold: less than one unit between the two samples and a facing
        // within about ten degrees at the default gArrivalCos.
        if (Distance3(now.position, end.position) >= 1.0f || facing <= TravelTuning::gArrivalCos) return;
        arrived = 1;
        CharacterComponent18::SetTravelResult(c);
    }
    static float SpeedValue(const CharacterComponent18* c) {
        const AnimParameter* speed = AnimationComponent::FindParameter(AnimationOf(c), kSpeedParameter);
        // An absent speed parameter reads as standing still.
        return speed != nullptr ? speed->value : 0.0f;
    }
    void Exit() override { AnimActionPlayer::Stop(&player); }

    AnimActionPlayer player;
    uint8_t arrived = 0;
};

// Turns the owner on the spot to the requested orientation after a direct start has left it facing
// elsewhere.
class FinalTurnState : public TravelState {
public:
    void Enter(const void* /*argument*/) override {
        CharacterComponent18* c = Component();
        const AnimClip* clip = CharacterComponent18::ChooseFinalClip(c);
        const Transform owner = OwnerTransform(c);
        if (clip != nullptr) Entity::PrepareAnimation(c->entity, clip->key, 0);
        AnimActionPlayer::ConstructPlain(&player);
        AnimActionPlayer::Signal(&player, AnimationOf(c), kFinalTurnSignal, 1, 0, -1.0f, 0);
        AnimActionPlayer::SetTarget(&player, owner);
        // Keeps the owner's position and replaces just the rotation, so the blend adds no travel.
        // It lasts as long as the clip, or 1.0 when no clip suits the turn.
        const Transform turned{owner.position, AsQuat(TravelRequest::Orientation(c->currentRequest))};
        AnimActionPlayer::SetBlend(&player, turned, clip != nullptr ? AnimClip::GetDuration(clip) : 1.0f);
    }
    bool Tick() override {
        AnimActionPlayer::Update(&player);
        // Any end of the action counts, whether it played out or stopped early: the result is set
        // and the owner goes to holding.
        if (AnimActionPlayer::IsPlaying(&player)) return true;
        CharacterComponent18::SetTravelResult(Component());
        CharacterComponent18::EnterHoldingState(Component());
        return true;
    }
    void Exit() override { AnimActionPlayer::Stop(&player); }

    AnimActionPlayer player;
};

class SupportWaitState : public TravelState {
public:
    // The spawn is tried again each frame until the engine can make the object.
    bool Tick() override {
        // Entering the support state tries the spawn again. If that is deferred once more, its
        // Enter leads straight back here, so the two states alternate until the spawn is settled.
        // The block is a default one, so blend values given on the first attempt are not carried
        // over.
        CharacterComponent18::EnterWithSupportState(Component(), TravelSupportBlock{});
        return true;
    }
};

class WithSupportState : public TravelState {
public:
    void Enter(const void* argument) override {
        CharacterComponent18* c = Component();
        Check(argument != nullptr, "argument != nullptr", "support travel without its block");
        TravelSupportBlock block;
        std::memcpy(&block, argument, sizeof(block));
        // Both are reset first, because Enter can return early. Tick and StepB then do nothing,
        // and Exit finds no support to stop.
        valid = 0;
        support = nullptr;
        // A support object the owner already has is reused if it is alive and passes the test.
        // Otherwise it is released before a replacement is spawned, so that the later search by
        // kind does not find the old one.
        SupportObject* object = SupportObject::FindChildOfType(c->entity, CharacterComponent18::kSupportKind);
        if (object != nullptr) {
            if (SupportObject::IsAlive(object) && SupportObject::Test(object, kSupportTestKey)) {
                SupportObject::AttachComponent(object, CharacterComponent18::kTravelLinkType);
            } else {
                SupportObject::Release(object);
                object = nullptr;
            }
        }
        if (object == nullptr) {
            SupportObject::SpawnRecord spawn;
            SupportObject::InitSpawn(&spawn, CharacterComponent18::kSupportKind, c->entity);
            spawn.componentType = CharacterComponent18::kTravelLinkType;
            spawn.timeA = -1.0f;
            spawn.blendMode = 2;
            const Character* owner = OwnerCharacterOf(c->entity);
            // The blend values are chosen in three layers, each overriding the one before: the
            // defaults above, the character's settings, then the block if its blend is not
            // negative.
            if (const TransitionSettings* settings =
                    owner != nullptr ? TransitionSettingsOf(owner) : nullptr) {
                spawn.timeA = settings->blendIn;
                spawn.blendMode = settings->mode;
            }
            if (block.blend >= 0.0f) {
                spawn.timeA = block.blend;
                spawn.blendMode = block.mode;
            }
            // Deferred means try again later, by way of the wait state. A spawn that is not
            // deferred but gives no object is treated as a failure below and ends in holding.
            if (SupportObject::Spawn(&spawn, CharacterComponent18::kSupportKind, c->entity, &object) ==
                SupportObject::kSpawnDeferred) {
                CharacterComponent18::EnterSupportWait(c);
                return;
            }
        }
        if (object == nullptr) {
            CharacterComponent18::EnterHoldingState(c);
            return;
        }
        support = object;
        valid = 1;
        counter = c->requestCounter;
        // Copied, and copied again on each tick, so the radius and angle limit follow changes in
        // the support's own list.
        points = *SupportObject::GetPointList(object);
        UpdatePoints();
        // Gives the first StepB a rotation to compare with. Without it, the first turn rate would
        // be measured against an unrelated rotation.
        lastRotation = OwnerTransform(c).rotation;
        if (TravelLink* link = Link()) {
            link->position = CharacterComponent18::Position(c);
            link->progress = 0.0f;
        }
    }
    bool Tick() override {
        CharacterComponent18* c = Component();
        if (valid == 0) return true;
        // Losing the support fails the request before anything reads through the pointer.
        if (!SupportAlive()) {
            CountResult(c, TravelRequest::kStatusFailed);
            CharacterComponent18::EnterHoldingState(c);
            return true;
        }
        // A switch already on its way means this state is about to end, so it must not activate a
        // path or count a further result.
        if (c->stateRunner.HasPendingSwitch()) return true;
        CharacterComponent18::ActivatePendingPath(c);
        points = *SupportObject::GetPointList(support);
        UpdatePoints();
        if (CharacterComponent18::HasDestination(c) && IsListEnd())
            CountResult(c, TravelRequest::kStatusSucceeded);
        return true;
    }
    // The support arrival check.
    void StepB() override {
        CharacterComponent18* c = Component();
        if (valid == 0 || !SupportAlive()) return;
        const float speed = TravelLink::ComputeSpeed(Link());
        const bool within = CharacterComponent18::IsPathWithinReach(c, points.radius);
        // Clear means that no blocking nodes are counted at this speed and that a ready path, if
        // there is one, lies within reach. Having no ready path does not count against it.
        const bool clear = !(PathFollowState::IsReady(&c->activePath) && !within) &&
                           CharacterComponent18::CountBlockingNodes(c, speed) == 0;
        const Quat now = OwnerTransform(c).rotation;
        // A quaternion and its negative describe the same rotation, so the sign is dropped.
        // Otherwise a mere change of sign would look like a full turn.
        const float dot = std::fabs(now.x * lastRotation.x + now.y * lastRotation.y + now.z * lastRotation.z +
                                    now.w * lastRotation.w);
        // Stored before the early return below, so that the next comparison spans one step even if
        // there was no destination this time.
        lastRotation = now;
        if (!CharacterComponent18::HasDestination(c)) return;
        float frameTime = GetFrameTime(c);
        // A frame time of about zero would blow up the division, so the turn is then taken as if
        // it had lasted one second.
        if (frameTime < kMinClipSpan) frameTime = 1.0f;
        // The dot product of two unit quaternions is the cosine of half the angle, hence the
        // factor of two. A turn of 0.5 degrees in 0.02 seconds is 25 degrees per second and
        // passes; 1 degree in that time is 50 and does not.
        const float yaw = std::acos(std::clamp(dot, -1.0f, 1.0f)) * 2.0f * kRadToDeg / frameTime;
        // Succeeds when the owner faces the target, has almost stopped turning and has a clear
        // way. A path request must also have its path within reach, even when the path is not
        // ready.
        if ((c->currentRequest.mode != TravelRequest::kModePath || within) &&
            CharacterComponent18::IsFacingTarget(c) && yaw < kMaxYawRate && clear)
            CountResult(c, TravelRequest::kStatusSucceeded);
    }
    // The link's position while it resolves.
    Vec4 StatePoint(const Vec4& position) const override {
        const TravelLink* link = Link();
        return link != nullptr ? link->position : position;
    }
    void Exit() override {
        // A support that has already gone is left alone. This also covers entries that ended
        // before a support was found.
        if (SupportAlive()) SupportObject::StopObject(support, 0, 1);
    }

    static float GetFrameTime(const CharacterComponent18* c) {
        return static_cast<float>(ClockOf(c->entity)->elapsed) * kClockToSeconds;
    }
    bool SupportAlive() const {
        if (support == nullptr) return false;
        // Resolved each time through the engine: a released object is gone.
        const SupportObject* found =
            SupportObject::FindChildOfType(Component()->entity, CharacterComponent18::kSupportKind);
        // The order matters: the stored pointer is read only once the engine has returned the same
        // object for this owner.
        return found == support && SupportObject::IsAlive(support) &&
               support->reportKind != kSupportEndedReport;
    }
    TravelLink* Link() const {
        // Null when the support is gone or carries a different kind of link, so callers have to
        // test the result.
        return SupportAlive() ? dynamic_cast<TravelLink*>(SupportObject::GetLink(support)) : nullptr;
    }
    // Counts a miss when the path's segment under the owner turns away from where it heads by
    // more than the list allows.
    void UpdatePoints() {
        CharacterComponent18* c = Component();
        const PathObject& path = c->activePath.path;
        if (!PathFollowState::IsReady(&c->activePath) || path.count < 2) return;
        const int32_t segment = PathOps::FindNearestSegment(&path, CharacterComponent18::Position(c));
        // The last point starts no segment, and segment + 1 is read below, so with three points
        // just 0 and 1 are accepted.
        if (segment < 0 || segment >= path.count - 1) return;
        const Vec4 along =
            NormalizeOr(Horizontal(path.points[segment + 1] - path.points[segment]), kForwardVector);
        // The first usable segment sets the direction, so it is compared with itself and a
        // positive limit counts no miss.
        if (Dot3(direction, direction) <= kNormalizeEpsilon) direction = along;
        if (AngleBetween(along, direction) > points.angleLimit) ++misses;
        // Updated after the comparison, so a bend counts once. With a limit of 45, a corner of 90
        // degrees adds one miss, and the next tick on the same segment measures zero.
        direction = along;
    }
    // The path's end lies within the list's radius of the owner.
    bool IsListEnd() const {
        const CharacterComponent18* c = Component();
        if (!PathFollowState::IsReady(&c->activePath)) return false;
        return HorizontalDistance(CharacterComponent18::Position(c), c->activePath.lastPoint) <=
               points.radius;
    }

    SupportObject* support = nullptr;
    SupportPointList points{};
    Vec4 direction;
    Quat lastRotation;
    uint32_t counter = 0;
    uint32_t misses = 0;
    uint8_t valid = 0;
};

}  // namespace

// The Enter functions pass these by address. A descriptor's nameHash also identifies the running
// state, as in ProvideMotionTarget, which compares it with the current state's id.
const StateDescriptor TravelStates::kInactive = MakeStateDescriptor<InactiveState>("TravelInactive");
const StateDescriptor TravelStates::kTransition = MakeStateDescriptor<TransitionState>("TravelTransition");
const StateDescriptor TravelStates::kHolding = MakeStateDescriptor<HoldingState>("TravelHolding");
const StateDescriptor TravelStates::kPathStart = MakeStateDescriptor<PathStartState>("TravelPathStart");
const StateDescriptor TravelStates::kPathMoving = MakeStateDescriptor<PathMovingState>("TravelPathMoving");
const StateDescriptor TravelStates::kStopping = MakeStateDescriptor<StoppingState>("TravelStopping");
const StateDescriptor TravelStates::kDirectStart = MakeStateDescriptor<DirectStartState>("TravelDirectStart");
const StateDescriptor TravelStates::kFinalTurn = MakeStateDescriptor<FinalTurnState>("TravelFinalTurn");
const StateDescriptor TravelStates::kSupportWait = MakeStateDescriptor<SupportWaitState>("TravelSupportWait");
const StateDescriptor TravelStates::kWithSupport = MakeStateDescriptor<WithSupportState>("TravelWithSupport");

size_t TravelStates::LargestState() {
    // A new state class has to be added here as well as to the descriptors, or the reported size
    // may be too small for it.
    return std::max({sizeof(InactiveState), sizeof(TransitionState), sizeof(HoldingState),
                     sizeof(PathStartState), sizeof(PathMovingState), sizeof(StoppingState),
                     sizeof(DirectStartState), sizeof(FinalTurnState), sizeof(SupportWaitState),
                     sizeof(WithSupportState)});
}

size_t TravelStates::LargestArgument() {
    // Covers the three arguments the Enter functions pass: the transition's record, the direct
    // start's clip pointer and the support block. A new argument type belongs in this list too.
    return std::max({sizeof(MotionRecord), sizeof(const AnimClip*), sizeof(TravelSupportBlock)});
}

// ---- transitions ----

void CharacterComponent18::EnterInactive(CharacterComponent18* c) {
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kInactive);
}
void CharacterComponent18::EnterTransition(CharacterComponent18* c, const MotionRecord& record) {
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kTransition, &record, sizeof(record));
}
void CharacterComponent18::EnterHoldingState(CharacterComponent18* c) {
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kHolding);
}
void CharacterComponent18::EnterPathStartState(CharacterComponent18* c) {
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kPathStart);
}
void CharacterComponent18::EnterPathMoving(CharacterComponent18* c) {
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kPathMoving);
}
void CharacterComponent18::EnterStopping(CharacterComponent18* c) {
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kStopping);
}
void CharacterComponent18::EnterDirectStartState(CharacterComponent18* c, const AnimClip* clip) {
    // Passes the address and size of the pointer variable, so the pointer itself is what the state
    // copies in Enter.
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kDirectStart, &clip, sizeof(clip));
}
void CharacterComponent18::EnterFinalTurnState(CharacterComponent18* c) {
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kFinalTurn);
}
void CharacterComponent18::EnterSupportWait(CharacterComponent18* c) {
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kSupportWait);
}
void CharacterComponent18::EnterWithSupportState(CharacterComponent18* c, const TravelSupportBlock& block) {
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kWithSupport, &block, sizeof(block));
}

// ---- actions ----

void CharacterComponent18::PlayTravelAction(CharacterComponent18* c, uint64_t actionKey) {
    float blendIn = kActionBlendIn;
    float blendOut = kActionBlendOut;
    uint8_t mode = 2;
    const Character* owner = OwnerCharacterOf(c->entity);
    const TransitionSettings* settings = owner != nullptr ? TransitionSettingsOf(owner) : nullptr;
    // The character's settings replace all three defaults together. A character without settings,
    // or an entity without a character, keeps 0.2, 0.3 and mode 2.
    if (AnimState::IsSpecial(0) && settings != nullptr) {
        blendIn = settings->blendIn;
        blendOut = settings->blendOut;
        mode = settings->mode;
    }
    AnimGraph::RequestState(AnimationComponent::GetGraph(AnimationOf(c)), actionKey, blendIn, blendOut, mode);
}

void CharacterComponent18::PlayIdleAction(CharacterComponent18* c) {
    AnimGraph::RequestState(AnimationComponent::GetGraph(AnimationOf(c)), kIdleAction, 0.0f, kActionBlendOut,
                            2);
}

void CharacterComponent18::RefreshVariantParameter(CharacterComponent18* c) {
    AnimationComponent* animation = AnimationOf(c);
    const Character* owner = OwnerCharacterOf(c->entity);
    // Returns without touching the variant that is already set.
    if (animation == nullptr || owner == nullptr || EntityOf(owner)->componentTable == nullptr) return;
    const char* name = NameTextOf(owner);
    // Holds 7 characters of prefix, up to 118 of name, 2 of suffix and the terminator, 128 in all.
    // snprintf cuts off anything longer, and the hash covers the text as cut. A character named x
    // with the flag set gives travel/x/a.
    char text[128];
    std::snprintf(text, sizeof(text), "%s%s%s", kVariantFormat, name != nullptr ? name : "",
                  c->settingsFlag != 0 ? kVariantSuffixA : kVariantSuffixB);
    AnimationComponent::SetVariant(animation, HashName64(text, std::strlen(text)));
}

const AnimClip* CharacterComponent18::ChooseStartClip(const CharacterComponent18* c) {
    const Transform owner = OwnerTransform(c);
    // Brings the desired direction into the owner's frame, because the clips are sampled from the
    // identity. The score is then the cosine between the clip's displacement and that direction. A
    // clip that does not move, or a zero desired direction, scores 0 and selects nothing.
    const Vec4 target = Transform::InverseRotate(&owner, c->desiredDirection);
    return BestClip(c, kStartClips, 5,
                    [&](const Transform& end) { return Dot3(NormalizeOr(end.position, Vec4{}), target); });
}

const AnimClip* CharacterComponent18::ChooseDirectClip(const CharacterComponent18* c,
                                                       const PathFollowState& path, float* outDistance) {
    const Transform owner = OwnerTransform(c);
    const Vec4 position = Position(c);
    // The fallback when the path is not ready or the owner stands on its last point.
    Vec4 direction = Transform::Forward(&owner);
    *outDistance = 0.0f;
    if (PathFollowState::IsReady(&path)) {
        direction = NormalizeOr(Horizontal(path.lastPoint - position), direction);
        // A longer path is approached along its last segment, so that segment's direction replaces
        // the straight line from the owner. If its two points coincide, the straight line is kept.
        if (path.path.count > 2)
            direction =
                NormalizeOr(Horizontal(path.lastPoint - path.path.points[path.path.count - 2]), direction);
    }
    // The direction as the request's orientation sees it.
    const Transform orientation{Vec4{}, AsQuat(TravelRequest::Orientation(c->currentRequest))};
    const Vec4 target = Transform::InverseRotate(&orientation, direction);
    const AnimClip* best = BestClip(
        c, kDirectClips, 5, [&](const Transform& end) { return Dot3(Transform::Forward(&end), target); });
    // How far the chosen clip carries the owner across the ground: the moving state starts it
    // once no more than that remains.
    Transform end;
    // Without a chosen clip the distance stays at the zero written at the start, and HasArrived
    // falls back on the pass tolerance.
    if (best != nullptr && EndSample(c, best, &end)) *outDistance = HorizontalDistance(end.position, Vec4{});
    return best;
}

const AnimClip* CharacterComponent18::ChooseFinalClip(const CharacterComponent18* c) {
    const Transform owner = OwnerTransform(c);
    const Transform orientation{Vec4{}, AsQuat(TravelRequest::Orientation(c->currentRequest))};
    // The requested facing as seen from the owner, scored against the facing at each clip's end. A
    // request further than ninety degrees from both clips gives null, and the final turn then
    // blends without a clip.
    const Vec4 target = Transform::InverseRotate(&owner, Transform::Forward(&orientation));
    return BestClip(c, kFinalClips, 2,
                    [&](const Transform& end) { return Dot3(Transform::Forward(&end), target); });
}

bool CharacterComponent18::NeedsFinalTurn(const CharacterComponent18* c) {
    const Transform owner = OwnerTransform(c);
    const Transform orientation{Vec4{}, AsQuat(TravelRequest::Orientation(c->currentRequest))};
    // The bound is included, so exactly 20 degrees still asks for a turn. Smaller errors are left
    // as they are.
    return AngleBetween(Transform::Forward(&owner), Transform::Forward(&orientation)) >= kFinalTurnAngle;
}

// Without support travel it plays the start action and rests in holding, whose Enter picks up a
// request that is still open.
void CharacterComponent18::StartOrSupport(CharacterComponent18* c) {
    if (TravelTuning::gUseSupportTravel) {
        EnterWithSupportState(c, TravelSupportBlock{});
        return;
    }
    PlayTravelAction(c, kStartAction);
    EnterHoldingState(c);
}

void CharacterComponent18::StopOrSupport(CharacterComponent18* c) {
    if (TravelTuning::gUseSupportTravel) {
        EnterWithSupportState(c, TravelSupportBlock{});
        return;
    }
    PlayTravelAction(c, kStopAction);
    EnterStopping(c);
}

void CharacterComponent18::PathStartOrSupport(CharacterComponent18* c) {
    if (TravelTuning::gUseSupportTravel) {
        EnterWithSupportState(c, TravelSupportBlock{});
        return;
    }
    EnterPathStartState(c);
}

void CharacterComponent18::DecideFromGraph(CharacterComponent18* c) {
    // Comes first, so the readiness test in the stop branch already sees a path that was pending.
    // A transition record then takes precedence over whatever the graph is playing.
    ActivatePendingPath(c);
    MotionRecord record;
    if (Entity::GetTransitionRecord(c->entity, &record)) {
        EnterTransition(c, record);
        return;
    }
    const uint64_t id = AnimationComponent::GetGraphBStateId(AnimationOf(c));
    // A stop action does not end the travel while a path is ready: the owner goes back to moving
    // along it.
    if (id == kStopAction) {
        if (TravelTuning::gUseSupportTravel)
            EnterWithSupportState(c, TravelSupportBlock{});
        else if (PathFollowState::IsReady(&c->activePath))
            EnterPathMoving(c);
        else
            EnterStopping(c);
        return;
    }
    // A graph state that is neither the stop nor one of the two start actions is reported through
    // OnIdle, and no state is entered here.
    if (id != kStartAction && id != kOtherStartAction) {
        c->OnIdle(1);
        return;
    }
    EnterHoldingState(c);
}

// ---- the link ----

ClassDescriptor TravelLink::descriptor{};

void* TravelLink::Create(void* /*ignored*/, void* place) {
    // Builds the link in the caller's storage if there is any, and otherwise allocates. Storage
    // allocated here comes from aligned_alloc, so it has to be destroyed explicitly and given back
    // with free, not delete.
    void* block = place;
    if (block == nullptr) {
        block = std::aligned_alloc(alignof(TravelLink), sizeof(TravelLink));
        if (block == nullptr) return nullptr;
    }
    std::memset(block, 0, sizeof(TravelLink));
    return new (block) TravelLink();
}

CharacterComponent18* TravelLink::GetTravelComponent(const TravelLink* link) {
    if (link == nullptr) return nullptr;
    return CharacterComponent18::Of(DynamicCastToCharacter(link->owner));
}

float TravelLink::UpdateProgress(TravelLink* link, const LinkSample& sample) {
    // A length of about zero gives a ratio of 0 instead of a division by zero.
    const float ratio =
        sample.length > kMinClipSpan ? std::clamp(sample.distance / sample.length, 0.0f, 1.0f) : 0.0f;
    // Progress does not go backwards: after 3 of 4 it is 0.75, and a later sample of 2 of 4 leaves
    // it there. The position follows each sample regardless.
    link->progress = std::max(link->progress, ratio);
    link->position = sample.position;
    return link->progress;
}

float TravelLink::ComputeSpeed(const TravelLink* link) {
    const float progress = GetProgress(link);
    // Progress scales the speed down from the full scale, with the minimum as a floor, so a link
    // at progress 0 still has a speed. Negative progress stands for no usable value and gives the
    // full scale.
    if (progress >= 0.0f)
        return std::max(TravelTuning::gSupportSpeedScale * progress, TravelLinkTuning::kMinSupportSpeed);
    return std::max(TravelTuning::gSupportSpeedScale, TravelLinkTuning::kMinSupportSpeed);
}

void TravelLink::FillLocomotion(const TravelLink* link, LocomotionRequest* out) {
    const CharacterComponent18* c = GetTravelComponent(link);
    // The request is left exactly as the caller passed it when the link has no travel component.
    if (c == nullptr) return;
    Vec4 facing;
    CharacterComponent18::GetFacingDirection(c, &facing);
    out->secondVector = kForwardVector;
    out->target = facing;
    out->directionValid = 1;
    out->clip = kDefaultLocomotionKey;
    // Just an active request gets a direction and a move target provider. Otherwise both are set
    // to nothing, so values from an earlier fill do not linger, while the facing is still
    // supplied.
    const bool underWay = c->currentRequest.status == TravelRequest::kStatusActive;
    out->direction = underWay ? c->desiredDirection : Vec4{};
    out->provider = underWay ? LocomotionRequest::kMoveTargetProvider : LocomotionRequest::kNoProvider;
    out->rate = 1.0f;
    out->kind = kRequestKind;
}

void TravelLink::ProvideMotionTarget(LocomotionMoveTarget* out, WorldEntity* entity, float recordSpeed) {
    *out = LocomotionMoveTarget{};
    const CharacterComponent18* c = CharacterComponent18::Of(DynamicCastToCharacter(entity));
    // The output was reset before this test, so each refusal hands back an empty target. The
    // component must be in the support state with an active request that is not direct and with a
    // ready path.
    if (c == nullptr || c->currentRequest.status != TravelRequest::kStatusActive ||
        c->currentRequest.mode == TravelRequest::kModeDirect ||
        CharacterComponent18::CurrentStateId(c) != TravelStates::kWithSupport.nameHash ||
        !PathFollowState::IsReady(&c->activePath))
        return;
    const PathObject& path = c->activePath.path;
    out->pointCount = path.count;
    for (int32_t i = 0; i < path.count; ++i) out->points[i] = path.points[i];
    out->rotation = AsQuat(TravelRequest::Orientation(c->currentRequest));
    // Set when the request has no facing kind of its own.
    out->reverse = TravelRequest::FacingKind(c->currentRequest) == 0 ? 1 : 0;
    out->index = path.index;
    out->stopDistance = std::max(c->currentRequest.radius * TravelLinkTuning::kTargetRadiusScale,
                                 TravelLinkTuning::kMinSupportSpeed);
    out->speed = recordSpeed > 0.0f ? recordSpeed : c->currentRequest.radius;
    if (!CharacterComponent18::HasDestination(c)) return;
    // The last point of the path object, which is compared with the follow state's lastPoint. Near
    // needs the two to be close both on the ground and in height, so points on different floors do
    // not match.
    const Vec4 last = path.points[path.count - 1];
    out->near = HorizontalDistance(c->activePath.lastPoint, last) < out->stopDistance &&
                        std::fabs(c->activePath.lastPoint.y - last.y) < TravelLinkTuning::kMaxHeightDifference
                    ? 1
                    : 0;
}
