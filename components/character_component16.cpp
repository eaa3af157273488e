/*
 * Drives a carrier character's interaction points: each update it checks how far the active
 * point's animation clip has played, keeps or ends that point, then searches for another to begin
 * or defer. The search runs over point kinds 0 to 5 and keeps a single best candidate in the
 * component, which the update consumes in the same pass. Per-frame requests such as the speed
 * floor and direction override are stored with a frame stamp and lapse by themselves. Bind must
 * have set the owner before an update does any work. The run counters are shared by all components
 * and are therefore atomic.
 */
#include "components/character_component16.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "components/component_frame_work.h"
#include "engine/animation/animation.h"
#include "engine/animation/look.h"
#include "engine/core/assert.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/sync/sync.h"
#include "engine/world/entity_state.h"
#include "engine/world/keyed_values.h"
#include "engine/world/world.h"
#include "options/game_clock.h"

// Acts once per pending object: the final clear makes a second call return at the first test,
// until something fills pending again. The callback runs before the clear, so it still receives a
// live object.
void CharacterComponent16::HandOverObject(CharacterComponent16* component, int32_t /*a*/, int32_t /*b*/,
                                          uint64_t value) {
    if (!component->pending.IsLive()) return;
    component->OnHandOver(component->pending, value);
    component->lastHanded = component->pending;
    ++component->handedCount;
    component->pending.Clear();
}

namespace {

// Components tick on the frame's workers: the run's counts are atomic.
struct AtomicPointCounts {
    std::atomic<int32_t> riddenUpdates, searches, found, begun, ended, heldFrames, deferred;
};
AtomicPointCounts g_pointCounts;

// Relaxed order is enough because the counters are plain totals and no other data is published
// through them.
void Count(std::atomic<int32_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

std::string DescribePoints() {
    const CharacterComponent16::PointCounts c = CharacterComponent16::GetPointCounts();
    return std::to_string(c.riddenUpdates) + " updates with a front rider, " + std::to_string(c.searches) +
           " searches (" + std::to_string(c.found) + " found), " + std::to_string(c.begun) +
           " points begun, " + std::to_string(c.ended) + " ended, " + std::to_string(c.heldFrames) +
           " held frames, " + std::to_string(c.deferred) + " deferred";
}
const RunSummary::Registration kPointSummary{"carrier points", &DescribePoints};

}  // namespace

// Loads the counters one by one, so while workers are ticking the values may come from slightly
// different moments.
CharacterComponent16::PointCounts CharacterComponent16::GetPointCounts() {
    const AtomicPointCounts& c = g_pointCounts;
    return {c.riddenUpdates.load(), c.searches.load(),   c.found.load(),   c.begun.load(),
            c.ended.load(),         c.heldFrames.load(), c.deferred.load()};
}

void CharacterComponent16::ResetPointCounts() {
    for (std::atomic<int32_t>* counter :
         {&g_pointCounts.riddenUpdates, &g_pointCounts.searches, &g_pointCounts.found, &g_pointCounts.begun,
          &g_pointCounts.ended, &g_pointCounts.heldFrames, &g_pointCounts.deferred})
        counter->store(0);
}

// The dynamic cast gives null when slot 16 is empty or holds another type, so callers must test
// the result.
CharacterComponent16* Character::GetComponent16(const Character* character) {
    return dynamic_cast<CharacterComponent16*>(GetComponentOfOwner(character, 16));
}

CharacterComponent16* CharacterComponent16::Create() {
    void* block = MemAlloc(sizeof(CharacterComponent16));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent16));
    return new (block) CharacterComponent16();
}

uint8_t CharacterComponent16::kindGate = 0;

namespace {

int64_t Frame() {
    return static_cast<int64_t>(GetFrameCounter());
}

// A stamp holds for its own frame and the next one: a stamp of 100 is current in frames 100 and
// 101 and stale from 102. A reader that ticks before the writer therefore still sees last frame's
// value.
bool Current(int64_t stamp) {
    return Frame() <= stamp + 1;
}

bool HasRider(const CharacterComponent16* component) {
    return component->owner != nullptr &&
           CharacterVariantB::GetOccupantOfTypeX(component->owner, 0) != nullptr;
}

// Takes the point as the candidate at distance d.
void Take(CharacterComponent16* c, CarrierInteractionPoint* point, float d, float* best, bool waiting) {
    *best = d;
    c->candidatePoint = point;
    c->candidateWaiting = waiting ? 1 : 0;
}

}  // namespace

// Puts the component in its idle state for a carrier. The frame stamps start at -1000 so that no
// request reads as current in the first frames, and the nearest distance starts near the float
// maximum so that any real distance replaces it.
void CharacterComponent16::Bind(CharacterComponent16* c, CharacterVariantB* carrier) {
    c->owner = carrier;
    c->activePoint = nullptr;
    c->candidatePoint = nullptr;
    c->interruptFrame = -1000;
    c->startedThisFrame = c->pointHeld = c->beforeMidMark = c->beforeEarlyMark = 0;
    for (uint8_t& flag : c->areaFlags) flag = 0;
    c->candidateWaiting = c->candidateFound = c->anyKindMatched = 0;
    CarrierInteractionPointSet::Bind(&c->pointSet, carrier);
    c->activeNodeKey = 0;
    PointDrive::Reset(&c->pointDrive);
    ResetPending(c);
    c->nearestQueryDistance = 3.4e38f;
    c->queryRecordCount = 0;
    c->requestFrame = c->speedFloorFrame = c->directionOverrideFrame = c->targetTransformFrame = -1000;
    // Creates only the processors that are absent, so binding again reuses the existing ones
    // instead of leaking them. The destructor destroys them.
    for (CarrierPointProcessor*& processor : c->pointProcessors)
        if (processor == nullptr) processor = CarrierPointProcessor::Create();
}

CharacterComponent16::~CharacterComponent16() {
    CarrierInteractionPointSet::Release(&pointSet);
    CarrierPointProbe::Release(&pendingPoint.probe);
    for (CarrierPointProcessor*& processor : pointProcessors) {
        CarrierPointProcessor::Destroy(processor);
        processor = nullptr;
    }
}

// An entity that is not a carrier leaves the binding untouched, yet the attach is still counted.
void CharacterComponent16::OnAttach(WorldEntity* entity, int32_t /*a*/, int32_t /*x*/) {
    if (CharacterVariantB* carrier = CharacterVariantB::CastAny(entity)) Bind(this, carrier);
    ++attaches;
}

// True during an interrupt and for the settings' number of frames after the last stamp. With
// interruptFrames 10 and a stamp of 100, it holds through frame 110. Without settings the window
// is zero frames long.
bool CharacterComponent16::IsWithinInterruptWindow(const CharacterComponent16* c) {
    if (IsInterruptingNow(c)) return true;
    const CharacterVariantB::Settings::SubRecord* sub =
        c->owner != nullptr ? CharacterVariantB::GetSettingsSubRecord(c->owner) : nullptr;
    const int64_t frames = sub != nullptr ? sub->interruptFrames : 0;
    return Frame() - frames <= c->interruptFrame;
}

// Two sources count as an interrupt: the carrier's own motion object, or the presence of
// kInterruptKey among the front rider's keyed values. Only the key's presence matters; its value
// isn't read.
bool CharacterComponent16::IsInterruptingNow(const CharacterComponent16* c) {
    if (c->owner == nullptr) return false;
    if (c->owner->motionObject != nullptr && c->owner->motionObject->interrupting != 0) return true;
    const WorldEntity* rider = CharacterVariantB::GetOccupantOfTypeX(c->owner, 0);
    EntityKeyedValues* values = rider != nullptr ? rider->GetKeyedValues() : nullptr;
    if (values == nullptr) return false;
    // The shared lock must last until the entry's key has been compared, since the entry points
    // into the guarded array.
    RwSharedHold hold(&values->lock);
    const KeyedValueEntry* entry = EntityKeyedValues::LowerBound(values, kInterruptKey);
    // A lower bound gives the first entry not below the key, which may be the end or a different
    // key, so both tests are needed, with the end test first to avoid reading past the array.
    return entry != values->entries + values->count && entry->key == kInterruptKey;
}

// Returns true while the clip is still before the point's end mark, which is what Update treats as
// held. It also rewrites both mark flags on every call, clearing them first so that a missing
// point or clip leaves them at 0.
bool CharacterComponent16::EvaluatePhase(CharacterComponent16* c, const AnimGraph::ClipNode** earliest) {
    c->beforeMidMark = 0;
    c->beforeEarlyMark = 0;
    if (earliest != nullptr) *earliest = nullptr;
    const CarrierInteractionPoint* point = c->activePoint;
    if (point == nullptr) return false;
    const AnimGraph::ClipNode* clip = EarliestListedClip(c);
    if (earliest != nullptr) *earliest = clip;
    if (clip == nullptr) return false;
    const float p = clip->phase;
    c->beforeMidMark = point->midMark > p ? 1 : 0;
    c->beforeEarlyMark = point->earlyMark > p ? 1 : 0;
    return point->endMark > p;
}

// Gives 1 when no point is being held. Before the early mark the weight falls linearly to 0: with
// earlyMark 0.4 and phase 0.1 it is 0.3 / 0.4 = 0.75. Calling this also refreshes the mark flags
// through EvaluatePhase.
float CharacterComponent16::ApproachWeight(CharacterComponent16* c) {
    const AnimGraph::ClipNode* clip = nullptr;
    if (!EvaluatePhase(c, &clip)) return 1.0f;
    const CarrierInteractionPoint* point = c->activePoint;
    const float p = clip->phase;
    float weight = 1.0f;
    if (point->earlyMark > p) {
        weight = point->earlyMark > 0.0f ? (point->earlyMark - p) / point->earlyMark : 1.0f;
    } else {
        const float divisor = (1.0f - point->endMark) * kPhaseTuning;
        weight = divisor > 0.0f ? (p - point->endMark) / divisor : 1.0f;
    }
    return std::clamp(weight, 0.0f, 1.0f);
}

// Only kinds 0 to 2 are gated; they need an interrupt window or a nonzero kindGate, which is
// static and so opens the gate for every component at once.
bool CharacterComponent16::IsKindGateOpen(const CharacterComponent16* c, int32_t kind) {
    return kindGate != 0 || kind < 0 || kind > 2 || IsWithinInterruptWindow(c);
}

// Applies the gate first, then the kind's own condition. Kinds 0 and 3 share one condition and
// kinds 1 and 4 another, but 3 and 4 skip the gate. Kind 2 needs only the gate, and kinds 5 to 7
// always pass.
bool CharacterComponent16::IsKindAllowed(const CharacterComponent16* c, int32_t kind, bool bypass) {
    if (bypass) return true;
    if (!IsKindGateOpen(c, kind)) return false;
    switch (kind) {
        case 0:
        case 3:
            return IsContinuing(c);
        case 1:
        case 4:
            return c->owner == nullptr || !CharacterVariantB::IsAlternateLocomotion(c->owner);
        default:
            Check(kind >= 0 && kind <= 7, "kind >= 0 && kind <= 7",
                  "an interaction-point kind outside 0 to 7");
            return true;
    }
}

// Weighs one kind's points against the candidate left by earlier kinds, so best and the candidate
// fields must carry over between calls. The result says whether any point was usable, even when
// the kind isn't allowed; in that case no candidate is taken.
bool CharacterComponent16::EvaluatePointsOfKind(CharacterComponent16* c, const Vec4& direction, int32_t kind,
                                                float* best, bool allowed) {
    const CharacterVariantB* carrier = c->owner;
    // Measures from where this step will carry the carrier horizontally, leaving its height
    // unchanged.
    const Vec4 position = carrier->transform.position +
                          Vec4{carrier->stepDisplacement.x, 0.0f, carrier->stepDisplacement.z, 0.0f};
    bool any = false;
    for (int32_t i = 0; i < c->pointSet.counts[kind]; ++i) {
        CarrierInteractionPoint* point = c->pointSet.points[kind][i];
        if (point->enabled == 0) continue;
        float d = 0.0f;
        const int32_t e = point->Evaluate(carrier, position, direction, 1.0f, &d);
        if (e == CarrierInteractionPoint::kNotUsable) continue;
        any = true;
        if (!allowed) continue;
        const bool startable = e == CarrierInteractionPoint::kStartable;
        const bool waiting = c->candidateWaiting != 0;
        const CarrierInteractionPoint* candidate = c->candidatePoint;
        if (candidate == nullptr) {
            Take(c, point, d, best, !startable);
            continue;
        }
        // A farther point is dropped before priority is looked at, unless the gap is within
        // kTolerance. Priority therefore decides only among points that are nearer or about as
        // near as the current best.
        if (d > *best && std::fabs(*best - d) > kTolerance) continue;
        // A higher priority (or an equal one, failing the kind rule) replaces only a waiting
        // candidate by a startable one close to it.
        const auto replaceWaiting = [&] {
            if (waiting && startable && std::fabs(*best - d) < kTolerance) Take(c, point, d, best, false);
        };
        // The lower number wins: a point of priority 1 replaces a candidate of priority 2 even if
        // the new point can only wait.
        if (point->priority < candidate->priority) {
            Take(c, point, d, best, !startable);
        } else if (point->priority > candidate->priority) {
            replaceWaiting();
        } else if (startable && waiting) {
            Take(c, point, d, best, false);
        } else if (point->kind < candidate->kind && (waiting || startable)) {
            Take(c, point, d, best, !startable);
        } else {
            replaceWaiting();
        }
    }
    const WorldEntity* player = GetPlayerCharacter();
    // The tag on the player discards the whole candidate, including one found by an earlier kind,
    // and reports no match.
    if (player != nullptr && HasTag(player, kNoCandidateTag)) {
        c->candidatePoint = nullptr;
        c->candidateWaiting = 0;
        return false;
    }
    return any;
}

// Succeeds only if the final candidate can start now. A waiting candidate stays in candidatePoint
// with candidateWaiting set, but the result is false.
bool CharacterComponent16::SearchCandidates(CharacterComponent16* c) {
    c->nearestQueryDistance = 3.4e38f;
    if (!HasRider(c)) return false;
    c->candidatePoint = nullptr;
    c->candidateWaiting = 0;
    ControllerLink* link = ControllerLinks::Get(CharacterVariantB::GetOccupantOfTypeX(c->owner, 0));
    if (link == nullptr || link->offersQuery == 0) return false;
    ControllerLink::QueryRecord records[ControllerLink::kQueryCapacity];
    const int32_t count =
        ControllerLink::Query(link, records, ControllerLink::kQueryCapacity, 0x2000000, kSearchRadius);
    if (count == 0) return false;
    // The nearest distance is worked out before the area and link state tests, so it is up to date
    // even when those tests stop the search.
    for (int32_t i = 0; i < count; ++i)
        c->nearestQueryDistance =
            std::min(c->nearestQueryDistance, Distance3(records[i].position, c->owner->transform.position));
    if (c->areaFlags[4] != 0 || link->stateA != 0 || link->stateB != 0) return false;
    Vec4 direction{};
    CharacterVariantB::GetTravelDirection(c->owner, &direction);
    float best = kInitialBestDistance;
    c->anyKindMatched = 0;
    bool found = false;
    for (int32_t kind = 0; kind <= 5; ++kind) {
        const bool allowed = IsKindAllowed(c, kind, false);
        if (!EvaluatePointsOfKind(c, direction, kind, &best, allowed)) continue;
        // Recorded for kinds that aren't allowed too, which separates "nothing usable nearby" from
        // "usable but not permitted".
        c->anyKindMatched = 1;
        if (allowed) found = true;
    }
    return found && c->candidateWaiting == 0 && c->candidatePoint != nullptr;
}

// Setting startedThisFrame keeps Update from starting a second point until its next run clears the
// flag. The point must not be null.
void CharacterComponent16::BeginPoint(CharacterComponent16* c, CarrierInteractionPoint* point) {
    if (AnimationRecord* record =
            AnimationComponent::GetAnimationRecord(Entity::GetAnimationComponent(c->owner)))
        AnimationRecord::SetPointValues(record, point->GetAnimByte(c->owner), point->GetAnimFloat());
    point->Begin(c->owner);
    Count(g_pointCounts.begun);
    c->activePoint = point;
    c->startedThisFrame = 1;
    if (ControllerLink* link = ControllerLinks::Get(CharacterVariantB::GetOccupantOfTypeX(c->owner, 2)))
        ControllerLink::GiveControllerValue(link, point->GetControllerValue(), 0);
}

// Can be called with no active point, as Update does on each frame without a held one. End is
// skipped for a point that has already finished, though it still counts as ended. The drive is
// left running, unlike in ResetActive.
void CharacterComponent16::EndActivePoint(CharacterComponent16* c) {
    if (c->activePoint != nullptr) Count(g_pointCounts.ended);
    if (c->activePoint != nullptr && !c->activePoint->IsFinished()) c->activePoint->End();
    c->activeNodeKey = 0;
    c->activePoint = nullptr;
    c->pointHeld = 0;
}

// Drops the active point without calling End or counting it, and resets the drive as well.
void CharacterComponent16::ResetActive(CharacterComponent16* c) {
    c->activePoint = nullptr;
    c->activeNodeKey = 0;
    c->pointHeld = 0;
    PointDrive::Reset(&c->pointDrive);
}

void CharacterComponent16::ResetAllKinds(CharacterComponent16* c) {
    for (int32_t kind = 0; kind < CarrierInteractionPointSet::kKindCount; ++kind)
        for (int32_t i = 0; i < c->pointSet.counts[kind]; ++i) c->pointSet.points[kind][i]->Reset();
}

void CharacterComponent16::MarkRequest(CharacterComponent16* c) {
    c->requestFrame = Frame();
}

// The stored value is never below kSpeedFloor, which is also what the getter returns once the
// stamp lapses. To keep a higher floor, call this again while the stamp is current.
void CharacterComponent16::SetSpeedFloor(CharacterComponent16* c, float value) {
    c->speedFloorFrame = Frame();
    c->speedFloor = std::max(value, kSpeedFloor);
}

float CharacterComponent16::GetSpeedFloor(const CharacterComponent16* c) {
    return Current(c->speedFloorFrame) ? c->speedFloor : kSpeedFloor;
}

// Keeps only the horizontal part at unit length: (3, 5, 4) becomes (0.6, 0, 0.8). A purely
// vertical input would divide by zero, so it is stored as a zero vector that still counts as an
// override.
void CharacterComponent16::SetDirectionOverride(CharacterComponent16* c, const Vec4& direction) {
    c->directionOverrideFrame = Frame();
    const Vec4 flat{direction.x, 0.0f, direction.z, 0.0f};
    const float length = Length3(flat);
    c->directionOverride = length > 1.0e-6f ? flat * (1.0f / length) : Vec4{};
}

// The second field tells a lapsed override from an active one whose direction is zero.
CharacterComponent16::DirectionOverride CharacterComponent16::GetDirectionOverride(
    const CharacterComponent16* c) {
    if (!Current(c->directionOverrideFrame)) return {Vec4{}, 0};
    return {c->directionOverride, 1};
}

// The order matters: the phase is evaluated first, the active point is then held or ended, and
// only afterwards may a new one start. Without an owner or front rider, or when the carrier is the
// player's steering target, only startedThisFrame is cleared.
void CharacterComponent16::Update(CharacterComponent16* c) {
    ComponentFrameWork::Note(kSlot);
    c->startedThisFrame = 0;
    if (c->owner == nullptr || CharacterVariantB::IsPlayerSteeringTarget(c->owner) || !HasRider(c)) return;
    ++c->updates;
    Count(g_pointCounts.riddenUpdates);
    ProbeAreas(c);
    RefreshInterruptStamp(c);
    FinishProbe(c);
    const AnimGraph::ClipNode* earliest = nullptr;
    const bool held = EvaluatePhase(c, &earliest);
    AlignDrive(c, earliest);
    if (held) {
        c->pointHeld = 1;
        Count(g_pointCounts.heldFrames);
        if (!CharacterVariantB::IsModeOneOrBusy(c->owner))
            PointDrive::SetTarget(&c->pointDrive, AlignTransformFor(c, earliest));
    } else {
        EndActivePoint(c);
    }
    // Ticks whether or not a point is held, after any new target has been set, so the drive uses
    // this frame's target.
    PointDrive::Tick(&c->pointDrive, GetFrameDeltaTime());
    // ApproachWeight has to come first in the chain, because it refreshes beforeEarlyMark, which
    // is read after it. A point still waiting on its probe blocks any new start.
    const auto mayStart = [c] {
        return ApproachWeight(c) > 0.0f && c->startedThisFrame == 0 && c->beforeEarlyMark == 0 &&
               c->pendingPoint.point == nullptr;
    };
    if (mayStart()) {
        c->candidateFound = SearchCandidates(c) ? 1 : 0;
        Count(g_pointCounts.searches);
        if (c->candidateFound != 0) Count(g_pointCounts.found);
        if (c->candidateFound != 0 && mayStart()) {
            // Cleared once the candidate is used, so the flag stays 1 after an update only if a
            // candidate was found but could not be started.
            c->candidateFound = 0;
            if (c->candidatePoint->NeedsDeferral()) {
                DeferPoint(c, c->candidatePoint);
                Count(g_pointCounts.deferred);
            } else {
                BeginPoint(c, c->candidatePoint);
            }
        }
    }
    RunKindSixAndSeven(c);
    if (c->pendingPoint.point == nullptr) RefreshPoints(c);
}
