/*
 * Runs a four-state sequence that walks a character to a target, plays a main action there steered
 * by buffered direction samples, and closes with an end action. SetTarget and RequestStop only set
 * flags; Step reads them and writes requestedState, and the next Update calls Enter before storing
 * the new state. In state 2, PushSample fills a ring whose oldest sample drives SteerHeading and
 * then ChooseClip, which signals the main player. ApplyAlignment is a separate call that takes its
 * weight from the animation nodes now playing, not from the state number. Run totals are kept in
 * counters shared by all instances.
 */
#include "components/character_component21.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/data/named_records.h"
#include "engine/memory/memory.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/move_settings.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"
#include "engine/world/location_ref.h"
#include "engine/world/messages.h"
#include "options/frame_state.h"
#include "tasks/controller_slots.h"

using namespace ApproachPerform;

// One flag shared by all instances; ApplyAlignment hands it to AlignmentPair::Apply unchanged.
bool ApproachPerform::gAlignFlag = true;

namespace {

// Atomic, so instances updated on different threads can count without a lock. Each total is read
// and reset on its own, so the four together are not one consistent snapshot.
std::atomic<uint64_t> g_attached{0};
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_approaches{0};
std::atomic<uint64_t> g_performs{0};

std::string DescribeApproachPerform() {
    return std::to_string(g_attached.load()) + " attached; " + std::to_string(g_updates.load()) +
           " updates, " + std::to_string(g_approaches.load()) + " approaches, " +
           std::to_string(g_performs.load()) + " performs";
}

// Constructed during static initialisation, so the summary has this entry without an explicit call
// from the component.
const RunSummary::Registration kApproachPerformSummary{"approach and perform", &DescribeApproachPerform};

AnimationComponent* AnimationOf(const WorldEntity* owner) {
    return owner != nullptr ? Entity::GetAnimationComponent(owner) : nullptr;
}

AnimState* ActiveNode(const WorldEntity* owner) {
    return AnimGraph::GetActiveState(AnimationComponent::GetGraph(AnimationOf(owner)));
}

bool HasAlignmentBits(const AnimState* state) {
    return state != nullptr && (state->flags & kAlignmentBits) != 0;
}

// The nodes the alignment looks through: the active state and those of the request layers.
template <typename Visit>
void VisitNodes(const WorldEntity* owner, Visit&& visit) {
    // A visitor that returns true ends the whole walk, so the active state wins over the layers
    // and lower layers win over higher ones. Both loops are bounded by the stored count and by the
    // array size, and empty layer or state slots are skipped.
    const AnimGraph* graph = AnimationComponent::GetGraph(AnimationOf(owner));
    if (graph == nullptr) return;
    if (graph->activeState != nullptr && visit(graph->activeState)) return;
    for (int32_t l = 0; l < graph->layerCount && l < AnimGraph::kMaxLayers; ++l) {
        const AnimGraphLayer* layer = graph->layers[l];
        if (layer == nullptr) continue;
        for (int32_t s = 0; s < layer->count && s < AnimGraphLayer::kMaxStates; ++s)
            if (layer->states[s] != nullptr && visit(layer->states[s])) return;
    }
}

// The main action passes by name even when it carries no alignment bits; other nodes need at least
// one of the bits.
bool AcceptsAlignedNode(const AnimState* state) {
    if (state == nullptr) return false;
    if (HasAlignmentBits(state)) return true;
    return state->nameHash == kMainAction;
}

// fmod keeps the sign of its input and leaves a value within one turn either way, so a single
// correction is enough to reach the range from minus pi to pi. For example 4.0 stays 4.0 after
// fmod, is above pi, and becomes about -2.28.
float WrapAngle(float angle) {
    float wrapped = std::fmod(angle, kTwoPi);
    if (wrapped < kMinusPi) wrapped += kTwoPi;
    if (wrapped > kPi) wrapped -= kTwoPi;
    return wrapped;
}

// A player accepts a signal while its action plays.
bool Accepts(const AnimActionPlayer* player) {
    return player->state == AnimActionPlayer::kPlaying;
}

}  // namespace

void ApproachPerformCounts::Reset() {
    g_attached = 0;
    g_updates = 0;
    g_approaches = 0;
    g_performs = 0;
}
uint64_t ApproachPerformCounts::Attached() {
    return g_attached.load();
}
uint64_t ApproachPerformCounts::Updates() {
    return g_updates.load();
}
uint64_t ApproachPerformCounts::Approaches() {
    return g_approaches.load();
}
uint64_t ApproachPerformCounts::Performs() {
    return g_performs.load();
}

CharacterComponent21::CharacterComponent21() {
    AlignmentTrack::Construct(&alignTrack);
    AnimActionPlayer::ConstructPlain(&mainPlayer);
    AnimActionPlayer::ConstructPlain(&endPlayer);
    Transform::InitIdentity(&target);
}

CharacterComponent21::~CharacterComponent21() {
    AlignmentTrack::Destroy(&alignTrack);
    // The size passed must match the allocation, so ringCapacity may change only together with
    // ring.
    if (ring != nullptr) MemFree(ring, sizeof(DirectionSample) * ringCapacity);
}

CharacterComponent21* CharacterComponent21::Create() {
    void* block = MemAlloc(sizeof(CharacterComponent21));
    if (block == nullptr) return nullptr;
    // Zeroed before construction; a failed allocation returns null, which the caller has to check.
    std::memset(block, 0, sizeof(CharacterComponent21));
    return new (block) CharacterComponent21();
}

CharacterComponent21* CharacterComponent21::Of(const Character* character) {
    if (character == nullptr || EntityOf(character)->componentTable == nullptr) return nullptr;
    // The dynamic_cast gives null when slot 21 holds a component of another type, so callers need
    // only one null check.
    return dynamic_cast<CharacterComponent21*>(ComponentTable::Get(EntityOf(character)->componentTable, 21));
}

void CharacterComponent21::OnAttach(WorldEntity* owner) {
    entity = owner;
    startRequested = 0;
    stopRequested = 0;
    approachActive = 0;
    busyOut = 0;
    goalPoint = Vec4{};
    state = 0;
    requestedState = 0;
    clipChoice = 0;
    clipFlag = 0;
    clipIndex = -1;
    progress = 0.0f;
    // A ring kept from an earlier attach is reused. If the allocation fails the capacity stays 0,
    // PushSample then drops its input, and Step never finds a full ring, so the modulo by
    // ringCapacity is not reached.
    if (ring == nullptr) {
        ring = static_cast<DirectionSample*>(MemAlloc(sizeof(DirectionSample) * kRingCapacity));
        ringCapacity = ring != nullptr ? kRingCapacity : 0;
    }
    heading = 0.0f;
    headingRate = 0.0f;
    AlignmentPair::Bind(owner, &alignTrack, &alignSolver, kAlignKey);
    ++g_attached;
}

void CharacterComponent21::Relocate(ptrdiff_t delta, const void* oldLow, const void* oldHigh) {
    TableComponent::Relocate(delta, oldLow, oldHigh);
    // The ring pointer is shifted only when it lies inside the moved range, low end included and
    // high end excluded. A ring allocated elsewhere did not move, and shifting it would leave a
    // wild pointer.
    const auto* at = reinterpret_cast<const uint8_t*>(ring);
    if (ring != nullptr && at >= static_cast<const uint8_t*>(oldLow) &&
        at < static_cast<const uint8_t*>(oldHigh))
        ring = reinterpret_cast<DirectionSample*>(reinterpret_cast<uint8_t*>(ring) + delta);
    // The track names its owner by handle; only the solver could hold a pointer.
    alignSolver.Relocate(delta, oldLow, oldHigh);
}

void CharacterComponent21::SetTarget(const Transform& transform, const EntityHandle& value) {
    // Only state 0 consumes the start flag, so a request made in another state stays pending until
    // then unless RequestStop clears it. The target itself is replaced at once, and state 1
    // follows it from its next Step. The newest call wins: a start cancels a pending stop, and a
    // stop cancels a pending start.
    startRequested = 1;
    stopRequested = 0;
    target = transform;
    targetValue = value;
}

void CharacterComponent21::SetTarget(const Vec4& point, float a, float b) {
    Transform at;
    Transform::InitIdentity(&at);
    at.position = Vec4{point.x, point.y, point.z, 1.0f};
    pointValues[0] = a;
    pointValues[1] = b;
    // A bare point has identity rotation and no entity behind it, so the progress message of state
    // 2 is later given a default handle.
    SetTarget(at, EntityHandle{});
}

void CharacterComponent21::RequestStop() {
    startRequested = 0;
    stopRequested = 1;
}

bool CharacterComponent21::IsBusy() const {
    // A start that is only requested does not count yet. The first Update after SetTarget merely
    // asks for state 1; the second enters it, and from then on this is true.
    return IsBaseBusy() || state != 0;
}

void CharacterComponent21::PushSample(const Vec4& direction, float magnitude, float parameter) {
    // Samples count only during state 2; those pushed earlier are dropped, so the ring always
    // belongs to the current performance.
    if (state != 2 || ring == nullptr || ringCapacity <= 0) return;
    const float length = std::sqrt(Dot3(direction, direction));
    // Written as a negated range test so that a NaN length is refused as well, since comparisons
    // with NaN are false.
    if (!(length >= 0.0f && length <= kMaxSampleLength) || !std::isfinite(magnitude)) return;
    // When full, the oldest sample is given up. With a capacity of 4, head and tail both at 1:
    // head moves to 2, the new sample overwrites slot 1, tail moves to 2 and the count is 4 again.
    if (ringCount == ringCapacity) {
        --ringCount;
        ringHead = (ringHead + 1) % ringCapacity;
    }
    ring[ringTail] = DirectionSample{direction, magnitude, parameter};
    ringTail = (ringTail + 1) % ringCapacity;
    ++ringCount;
}

// The offset is turned by the target's rotation before it is added, so the goal keeps its place
// relative to the target when the target turns.
Vec4 CharacterComponent21::GoalFor(const Transform& transform) const {
    return transform.position + Transform::Rotate(&transform, kApproachGoalOffset);
}

void CharacterComponent21::StartApproach(const Vec4& goal) {
    Character* owner = CastAnyToCharacter(entity);
    if (owner == nullptr) return;
    const Vec4 facing =
        Transform::Rotate(&EntityOf(owner)->transform, Transform::Rotate(&target, kFacingAxis));
    MoveSettings move;
    move.direction = facing;
    move.hasDirection = 1;
    move.intSettingA = -1;
    move.floatSetting = kMoveRequestA;
    move.floatSettingB = kDefaultBlendTime;
    Locomotion::MoveToLocationWithin(EntityOf(owner), LocationRef::At(goal), kApproachRadius, move);
    // Step measures both arrival and target drift against this stored goal, so it must be the
    // point the move request was given.
    goalPoint = goal;
    if (ControllerSlots* slots = ControllerSlotsOf(owner)) ControllerSlots::SetApplyFlag(slots, false);
    // This local hides the member `state`; the flag is set on the owner's behaviour record, not on
    // the component.
    if (BehaviourStateRecord* state = BehaviourStateOf(owner))
        state->flags |= BehaviourStateRecord::kModuleRan;
    ++g_approaches;
}

void CharacterComponent21::Enter(int32_t next) {
    AnimationComponent* animation = AnimationOf(entity);
    switch (next) {
        case 1:
            StartApproach(GoalFor(target));
            approachActive = 1;
            break;
        // Everything the steering carries over is cleared here. The emptied ring holds steering
        // back until it has filled again, the zero lastMagnitude makes the first moving sample set
        // the heading outright, and the zero progress lets the messages start from the beginning.
        case 2: {
            TargetParams request{};
            TargetParams::Init(&request);
            request.target = target;
            request.switches[TargetParams::kHasTarget] = 1;
            request.blendIn = kPerformBlendIn;
            AnimActionPlayer::Play(&mainPlayer, animation, kMainAction, &request, 5);
            clipIndex = -1;
            ringHead = ringTail = ringCount = 0;
            clipFlag = 0;
            progress = 0.0f;
            lastMagnitude = 0.0f;
            clipChoice = 0;
            heading = headingRate = 0.0f;
            const uint64_t subject = entity != nullptr ? entity->scriptId : 0;
            EventQueue::PostNamed(GetGlobalMessageQueue(), kStartedEvent, TypedValue::MakeKey(subject));
            ++g_performs;
            break;
        }
        case 3:
            // In a blocking state the end action is aborted rather than played; state 3 ends once
            // the end player is no longer playing.
            if (Entity::IsInBlockingState(entity)) {
                AnimActionPlayer::Abort(&endPlayer);
            } else {
                TargetParams request{};
                TargetParams::Init(&request);
                request.blendIn = kPerformBlendIn;
                AnimActionPlayer::Play(&endPlayer, animation, kEndAction, &request, 2);
            }
            break;
        default:
            break;
    }
}

void CharacterComponent21::Update() {
    ++g_updates;
    ComponentFrameWork::Note(kSlot);
    // Enter runs before Step, so the new state's set-up is done when its first Step runs in the
    // same Update. A state that Step asks for waits for the next Update.
    if (requestedState != state) {
        Enter(requestedState);
        state = requestedState;
    }
    Step();
    // Narrower than IsBusy: walking and the main action do not count here, only the base's own
    // reason or a playing end action. It is taken before the players advance, so it reflects their
    // state from before this Update's advance.
    busyOut = (IsBaseBusy() || endPlayer.state == AnimActionPlayer::kPlaying) ? 1 : 0;
    AnimActionPlayer::Update(&mainPlayer);
    AnimActionPlayer::Update(&endPlayer);
}

void CharacterComponent21::Step() {
    switch (state) {
        case 0:
            // A stop that arrives while idle is discarded each step, so it cannot cancel an
            // approach started later.
            stopRequested = 0;
            if (startRequested != 0) {
                requestedState = 1;
                startRequested = 0;
                approachActive = 0;
            }
            return;
        case 1: {
            if (approachActive != 0) {
                if (stopRequested != 0) Locomotion::Stop(entity, kDefaultBlendTime);
                const int32_t walk = Locomotion::GetMoveState(entity);
                const bool running = walk == Locomotion::kPreparing || walk == Locomotion::kMoving;
                // Arrival needs both: the walk has ended and the owner stands close to the goal.
                // Passing near the goal while still moving does not start the action.
                if (!running && Distance3(entity->transform.position, goalPoint) < kArriveDistance) {
                    requestedState = 2;
                } else {
                    const Vec4 goal = GoalFor(target);
                    // Small target movements are ignored, so the walk is not requested again each
                    // frame; the limit is a squared distance.
                    if (DistanceSquared3(goal, goalPoint) > kRetargetDistanceSq) StartApproach(goal);
                }
            }
            // Checked last on purpose: a stop overrides the state 2 that an arrival in the same
            // step may have requested.
            if (stopRequested != 0) {
                requestedState = 0;
                stopRequested = 0;
            }
            return;
        }
        case 2: {
            const AnimState* node = ActiveNode(entity);
            float value = 0.0f;
            if (node != nullptr && node->nameHash == kDoneNode) value = kUnit;
            if (node != nullptr && node->nameHash == kProgressNode) value = node->normalisedTime;
            // Only growth is reported. Times of 0.2, 0.5, 0.5 and 0.1 on successive steps send
            // messages for 0.2 and 0.5 alone. Reaching the done node reports kUnit but does not
            // leave state 2; only a stop does.
            if (value > progress) {
                progress = value;
                TypedValue answer;
                const uint64_t subject = entity != nullptr ? entity->scriptId : 0;
                SendNamedMessage(&answer, EntityHandle{}, kProgressMessage, targetValue,
                                 TypedValue::MakeKey(subject), TypedValue::MakeFloat(value));
            }
            if (stopRequested != 0) {
                requestedState = 3;
                stopRequested = 0;
                return;
            }
            // Until the ring is full this stays a sample of zero magnitude, which means no
            // movement. Afterwards the oldest entry is used, so steering trails the input by a
            // full ring of samples.
            DirectionSample sample{Vec4{}, 0.0f, kUnit};
            if (ringCount >= kRingCapacity) sample = ring[ringHead % ringCapacity];
            uint64_t type = 0;
            const auto* set = static_cast<const DirectionalActionSet*>(
                NameRegistry::FindIn(kActionSetKey, kActionSetGroup, 0, &type));
            // Without the action set the heading and clip stay as they are; progress and stop
            // requests were already handled above.
            if (set == nullptr) return;
            SteerHeading(set, sample);
            ChooseClip(set, heading, sample.magnitude, sample.parameter);
            return;
        }
        case 3:
            if (endPlayer.state != AnimActionPlayer::kPlaying) requestedState = 0;
            return;
        default:
            return;
    }
}

void CharacterComponent21::SteerHeading(const DirectionalActionSet* set, const DirectionSample& sample) {
    Vec4 f = Transform::Rotate(&target, kFacingAxis);
    f.y = 0.0f;
    const float lengthSq = Dot3(f, f);
    // A target facing almost straight up or down has no usable horizontal part, so the default
    // axis stands in and the division by a near-zero length is avoided.
    f = lengthSq <= kTinyLengthSq ? kFacingAxis : f * (1.0f / std::sqrt(lengthSq));
    const float a = SignedYawBetween(sample.direction, f);
    // Returning here leaves lastMagnitude untouched, so a pending first-sample snap still happens
    // on the next usable sample.
    if (!std::isfinite(a)) return;
    // When movement begins the heading jumps to the sample's angle with no leftover rate;
    // otherwise it would swing over from the previous movement's heading.
    if (lastMagnitude == 0.0f && sample.magnitude > 0.0f) {
        heading = a;
        headingRate = 0.0f;
    }
    const float wrappedHeading = WrapAngle(heading);
    float wrapped = WrapAngle(a);
    // Moves the goal angle by one turn so that the damping takes the short way round. From heading
    // 3.0 to angle -3.0 the difference is -6.0, so the goal becomes about 3.28 and the heading
    // moves 0.28 forward instead of 6 back. The result may pass pi; the next call wraps it.
    if (wrapped - wrappedHeading > kPi) wrapped -= kTwoPi;
    if (wrapped - wrappedHeading < kMinusPi) wrapped += kTwoPi;
    const float next =
        DampedAngleStep(&headingRate, wrappedHeading, wrapped, GetFrameDeltaTime(), set->stiffness, 0);
    if (!std::isfinite(next)) return;
    heading = next;
    lastMagnitude = sample.magnitude;
}

void CharacterComponent21::PlayChoice(const DirectionalClipTable* const pair[2],
                                      const DirectionalClipChoice& choice, float parameter, uint64_t signal) {
    const DirectionalClipEntry* entry = DirectionalClips::Entry(pair[0], pair[1], choice);
    if (PoseRecord* pose = AnimationComponent::GetPoseRecord(AnimationOf(entity), 0)) {
        // The clip and scalar are stored before the signal goes out, so they are in place when the
        // player gets it. Without an entry the clip is 0.
        pose->values[0] = entry != nullptr ? entry->clip : 0;
        pose->scalar = parameter;
    }
    AnimActionPlayer::Signal(&mainPlayer, signal, 5, nullptr);
}

void CharacterComponent21::ChooseClip(const DirectionalActionSet* set, float h, float magnitude,
                                      float parameter) {
    // The previous choice is handed to Select along with the heading, and comparing against it
    // shows below whether anything changed.
    const DirectionalClipChoice stored{clipChoice, clipFlag, clipIndex};
    if (magnitude > 0.0f) {
        // A turn table takes precedence: while the player accepts signals, the move-start tables
        // below are not consulted.
        if (set->turn[0] != nullptr && Accepts(&mainPlayer)) {
            const DirectionalClipChoice chosen =
                DirectionalClips::Select(set->turn[0], set->turn[1], h, stored);
            clipChoice = chosen.choice;
            clipFlag = chosen.flag;
            clipIndex = chosen.index;
            return PlayChoice(set->turn, chosen, parameter, kTurnSignal);
        }
        const DirectionalClipChoice candidate =
            DirectionalClips::Select(set->moveStart[0], set->moveStart[1], h, stored);
        const AnimSubGraph* sub = AnimationComponent::FindSubGraph(AnimationOf(entity), mainPlayer.action);
        const uint64_t current = sub != nullptr ? sub->stateName : 0;
        const bool differs = !(candidate == stored);
        // Outside the progress and loop nodes an unchanged choice returns early, so the same
        // signal is not repeated each frame. b is a special case of a and only selects which
        // signal is sent.
        const bool a = (differs || current == kProgressNode || current == kLoopNode) && Accepts(&mainPlayer);
        const bool b = differs && current == kProgressNode && Accepts(&mainPlayer);
        if (!a && !b) return;
        // In the progress node only the clip is issued again; the stored choice stays.
        const DirectionalClipChoice kept = current == kProgressNode && a ? stored : candidate;
        clipChoice = kept.choice;
        clipFlag = kept.flag;
        clipIndex = kept.index;
        return PlayChoice(set->moveStart, kept, parameter, b ? kMoveAgainSignal : kMoveSignal);
    }
    // With no movement, only a stored choice of 1 has something to stop. If the player does not
    // accept a signal now, the choice is kept and the stop is tried again on a later step.
    if (clipChoice != 1) return;
    if (set->stop[0] != nullptr && Accepts(&mainPlayer)) {
        const DirectionalClipChoice chosen = DirectionalClips::Select(set->stop[0], set->stop[1], h, stored);
        clipChoice = chosen.choice;
        clipFlag = chosen.flag;
        clipIndex = chosen.index;
        return PlayChoice(set->stop, chosen, parameter, kStopSignal);
    }
    if (!Accepts(&mainPlayer)) return;
    AnimActionPlayer::Signal(&mainPlayer, kHaltSignal, 5, nullptr);
    // Back to the values Enter sets for state 2, so further steps without movement return early
    // and the halt signal is sent once.
    clipChoice = 0;
    clipFlag = 0;
    clipIndex = -1;
}

void CharacterComponent21::ApplyAlignment() {
    ComponentFrameWork::NoteLate(kSlot);
    float weight = 0.0f;
    bool found = false;
    VisitNodes(entity, [&](const AnimState* node) {
        if (node->nameHash != kMainAction) return false;
        // Fades in with the main action's normalised time: 0 at its start, half of kUnit midway
        // through kAlignFadeTime, and kUnit from there on.
        weight = RemapClamped(0.0f, kAlignFadeTime, 0.0f, kUnit, node->normalisedTime);
        found = true;
        return true;
    });
    if (!found) {
        const AnimState* active = ActiveNode(entity);
        if (active == nullptr) return;
        const uint64_t name = active->nameHash;
        // Reached only when the main action is on neither the active state nor a layer. These
        // nodes hold full weight; a node not named in this chain returns without applying any
        // alignment.
        if (name == kLoopNode || name == kProgressNode || name == kDoneNode || name == kHoldNode) {
            weight = kUnit;
        } else if (name == kEndAction) {
            const float t = active->normalisedTime;
            // The end action fades the weight out over the same span; past it nothing is applied
            // at all.
            if (t > kAlignFadeTime) return;
            weight = RemapClamped(0.0f, kAlignFadeTime, kUnit, 0.0f, t);
        } else if (name == kShapedEndNode) {
            bool aligned = false;
            // The assignment is intended: the walk stops at the first node with alignment bits and
            // leaves `aligned` true.
            VisitNodes(entity, [&](const AnimState* node) { return aligned = HasAlignmentBits(node); });
            if (!aligned) return;
            const float u = active->normalisedTime;
            // A clip without a duration falls back to the normalised time, which avoids dividing
            // by zero. The smaller of the two progresses is used, so the weight falls with the
            // slower one; with an exponent of 2, a progress of 0.5 would give 0.75.
            const float v = active->clipDuration > 0.0f ? active->playTime / active->clipDuration : u;
            weight = std::clamp(kUnit - std::pow(std::min(u, v), kEndShape), 0.0f, kUnit);
        } else {
            return;
        }
    }
    AlignmentPair::Apply(entity, target, &alignTrack, &alignSolver, weight, &AcceptsAlignedNode, gAlignFlag);
}

bool CharacterComponent21::IsInOwnAction() const {
    const Character* owner = CastAnyToCharacter(entity);
    if (owner == nullptr) return false;
    // Judged by the owner's current action key and not by `state`, so the answer can differ from
    // IsBusy.
    const uint64_t key = CurrentActionKeyOf(owner);
    for (const uint64_t own : {kEndAction, kLoopNode, kProgressNode, kMainAction, kDoneNode, kHoldNode})
        if (key == own) return true;
    return false;
}
