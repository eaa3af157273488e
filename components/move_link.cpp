/*
 * Links a character's movement component with the engine's locomotion in both directions. Init
 * ties the link to an owner, and each Update stores the latest sample, raises the progress and
 * smooths the direction that FillLocomotion later sends out. The component is looked up from the
 * owner on every call and not stored, so most operations start with a null check and fall back to
 * a neutral answer. The move target and start target providers work from the entity passed in and
 * need no link state. Static initialisers at load time register the class with the type registry
 * and the foot target hooks with the pose pass.
 */
#include "components/move_link.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/movement_actions.h"
#include "components/movement_states.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_update.h"
#include "engine/animation/pose.h"
#include "engine/data/curve.h"
#include "engine/data/registry_entries.h"
#include "engine/world/entity_state.h"
#include "entities/base/class_registry.h"
#include "options/spring_damper.h"

// Used just when boost is on and the mode parameters hold no boost entry; an entry's own value
// replaces it.
float MoveLinkTuning::gBoostScale = 1.5f;
float MoveLinkTuning::gTargetSpring = 8.0f;
float MoveLinkTuning::gPassScale = 0.5f;
// Compared with the horizontal length of the guide segment. At or below this length the start
// target is not steered along the guide.
float MoveLinkTuning::gGuideMin = 0.5f;
float MoveLinkTuning::gGuideTurnRate = 180.0f;

using namespace Movement;

namespace {

constexpr float kTurnScale = 0.5f;
// Bit 6 of the same owner flag byte. It gives the widest turn limit whatever the stance is.
constexpr uint8_t kFastStateFlag = 1u << 6;
// Bit 7 of the owner's flag byte: it comes in at the locomotion's lowest speed.
constexpr uint8_t kSlowArrivalFlag = 1u << 7;
// What an arrival's stop distance gives up, and the height within which the path's end and
// the target's count as one place.
constexpr float kStopBias = 0.1f;
constexpr float kUnitVector = 1.0f;
// Segments meet at a corner when their directions' cosine falls below this.
constexpr float kCornerCos = 0.7f;

// Runs for its side effect during static initialisation; the bool exists only to give the call a
// place. Create is handed over as the factory, so its signature has to match what the registry
// calls.
[[maybe_unused]] const bool g_moveLinkRegistered =
    RegisterClass<MoveLink>(MoveLink::kTypeHash, kTypedValueType, sizeof(MoveLink), &MoveLink::Create);

}  // namespace

ClassDescriptor MoveLink::descriptor{};

// Yields a link with default members and no owner. Init has to follow before the owner-based
// operations give anything but their fallbacks.
void* MoveLink::Create(void* /*ignored*/, void* place) {
    void* block = place;
    if (block == nullptr) {
        // aligned_alloc wants a size that is a multiple of the alignment. alignas(32) on the class
        // guarantees that, because sizeof is rounded up to it.
        block = std::aligned_alloc(alignof(MoveLink), sizeof(MoveLink));
        if (block == nullptr) return nullptr;
    }
    std::memset(block, 0, sizeof(MoveLink));
    // Construction comes after the clearing, so the member initialisers win: boostFactor and
    // cosine end up as 1, not 0.
    return new (block) MoveLink();
}

// Pairs with the allocating path of Create. A link built in a caller's own block must not come
// here unless that block came from the malloc family, because free is called on it.
void MoveLink::Destroy(MoveLink* link) {
    link->~MoveLink();
    std::free(link);
}

// Starts a new travel: progress returns to 0, which is the only way it goes down, and the spring
// begins at rest facing kForward. boost, boostFactor and cosine are left as they are.
void MoveLink::Init(MoveLink* link, WorldEntity* owner) {
    link->storedPosition = Vec4{};
    link->progress = 0.0f;
    link->targetMode = 0;
    link->turnAmount = 0.0f;
    link->wantedTarget = kForward;
    link->smoothedDirection = kForward;
    link->smoothedRate = Vec4{};
    link->words[0] = link->words[1] = 0;
    link->owner = owner;
}

std::atomic<uint32_t> MoveLink::ownerClassIndex{0};

bool MoveLink::IsOwnerOfClass(const MoveLink* link) {
    // A relaxed load is enough, as the index is a single value and no other data is read on the
    // strength of it.
    const uint32_t bit = ownerClassIndex.load(std::memory_order_relaxed);
    const WorldEntity* owner = link->owner;
    return bit != 0 && owner != nullptr && owner->typeRecord != nullptr && owner->typeRecord->HasBit(bit);
}

namespace {

// A variant-B carrier with a controlled occupant in slot 0 and no travel path of its own
// starts off by the start target, which its guide steers.
bool StartsUnderRider(const CharacterVariantB* carrier) {
    return carrier != nullptr && CharacterVariantB::GetOccupantOfTypeX(carrier, 0) != nullptr &&
           carrier->path.count == 0;
}

// The direction the owner moved in the window [from, from + span] of its trail, from the
// window's first sample to its last; false with fewer than two samples or no horizontal motion.
bool ProbeMotion(const MovementTrail* trail, GameTime from, GameTime span, Vec4* out) {
    // kNeverTime marks a mode that has no start time, so there is no window to search.
    if (from == kNeverTime) return false;
    const TrailSample* first = nullptr;
    const TrailSample* last = nullptr;
    // Walks from the oldest sample to the newest, so the first match opens the window and the last
    // one closes it.
    for (int32_t age = trail->count - 1; age >= 0; --age) {
        const TrailSample* sample = MovementTrail::Recent(trail, age);
        // The test against from comes before the subtraction, so the difference is never taken for
        // a sample older than the window.
        if (sample == nullptr || sample->clock < from || sample->clock - from > span) continue;
        if (first == nullptr) first = sample;
        last = sample;
    }
    // With one match first and last are the same sample, which gives no direction.
    if (first == nullptr || last == first) return false;
    const Vec4 moved = last->transform.position - first->transform.position;
    const Vec4 flat{moved.x, 0.0f, moved.z, 0.0f};
    if (Length3(flat) <= kEpsilon) return false;
    *out = NormalizeOr(flat, kForward);
    return true;
}

// The slow-down of an arrival: the mode's curve at the remaining distance while a request runs
// and the distance lies below the curve's last key, else the lowest value.
float SlowDown(const CharacterComponent0* c) {
    const int32_t mode = c->activeMode.mode;
    // The mode indexes setRefs below, so values outside 0 to 3 have to leave here.
    if (!c->IsRunning() || mode < 0 || mode > 3) return kLowUnit;
    const auto* curve =
        RegistryRecord::As<Curve>(NameRegistry::FindIn(c->setRefs[mode], kCurveGroup, 0), kCurveRecordTag);
    if (curve == nullptr) return kLowUnit;
    const float distance = std::max(c->remainingDistance, 0.0f);
    // The count is tested first because the last key is read at count - 1. The negated comparison
    // also sends a NaN distance to the lowest value.
    if (curve->count < 1 || !(distance < curve->points[curve->count - 1].x)) return kLowUnit;
    return Curve::Evaluate(distance, curve);
}

}  // namespace

CharacterComponent0* MoveLink::GetMovementComponent(const MoveLink* link) {
    const Character* owner = Character::CastAny(link->owner);
    return owner != nullptr ? CharacterComponentTable::GetMotionComponent(owner->GetComponentTable())
                            : nullptr;
}

// Writes into a request the caller owns. Without a movement component it is left untouched, and
// fields set under a condition keep the caller's value when that condition fails.
void MoveLink::FillLocomotion(const MoveLink* link, LocomotionRequest* out) {
    CharacterComponent0* c = GetMovementComponent(link);
    if (c == nullptr) return;
    out->direction = c->ReferenceVector();
    out->directionValid = 1;
    bool boostSeen = false;
    if (const ModeParameters* parameters = c->GetModeParameters()) {
        // The angle comes from the link's cosine, clamped because acos is undefined outside its
        // domain. With the default cosine of 1 the angle is 0, so any turnLimit above 0 drops the
        // turn entry below.
        const float allowedTurn = std::acos(std::clamp(link->cosine, kLowUnit, kUnit)) * kAngleScale;
        for (int32_t i = 0; i < parameters->count && i < ModeParameters::kMaxEntries; ++i) {
            const ModeParameters::Entry& entry = parameters->entries[i];
            if (entry.key == 0) continue;
            float value = entry.value;
            if (entry.key == kBoostKey) {
                // Recorded even when boost is off and the entry is skipped, so that the fallback
                // after the loop knows the parameters cover boost.
                boostSeen = true;
                if (link->boost == 0) continue;
                value *= link->boostFactor;
            } else if (entry.key == kTurnKey && (link->boost != 0 || parameters->turnLimit > allowedTurn)) {
                continue;
            }
            LocomotionRequest::Put(out, entry.key, value);
        }
        Vec4 probed;
        // A negative probeTime turns the probe off. Otherwise the window starts at the mode's
        // timestamp, and real motion found there replaces the reference vector, with
        // directionValid cleared to tell the two apart.
        if (parameters->probeTime >= 0.0f &&
            ProbeMotion(&c->trail, c->modeTimestamp,
                        static_cast<GameTime>(parameters->probeTime * static_cast<float>(kSecondsToClock)),
                        &probed)) {
            out->direction = probed;
            out->directionValid = 0;
        }
    }
    // Also covers a component without mode parameters, since boostSeen is then still false.
    if (!boostSeen && link->boost != 0)
        LocomotionRequest::Put(out, kBoostKey, kLowUnit * MoveLinkTuning::gBoostScale * link->boostFactor);
    out->secondVector = link->smoothedDirection;
    // Cleared first, so outside the moving state the request carries no target from an earlier
    // use.
    out->target = Vec4{};
    if (c->IsInState(MovementStates::kMove.nameHash)) {
        out->clip = CharacterComponent0::GetLocomotionClip(c, c->activeMode);
        out->target = c->requestedMode.isExplicit != 0 ? c->desiredDirection : Vec4{};
        const AnimPlayback* playback =
            AnimationComponent::GetPlayback(Entity::GetAnimationComponent(link->owner));
        out->animValue = playback != nullptr ? playback->weight : 0.0f;
        const CharacterVariantB* carrier = CharacterVariantB::CastAny(link->owner);
        if (StartsUnderRider(carrier)) {
            out->provider = LocomotionRequest::kStartTargetProvider;
            // Replaces the playback weight set above, so this test has to come after it.
            if (carrier->guideRecord.passesEngineTest != 0)
                out->animValue = carrier->guideRecord.carrierValue;
        } else {
            out->provider = LocomotionRequest::kMoveTargetProvider;
        }
        out->footFlag = c->stride.footBlend > kMinDistance ? 1 : 0;
    }
    out->kind = kRequestKind;
    out->rate = c->stride.rateValid != 0 ? c->stride.playRate : kUnit;
    const int32_t stance = c->Owner()->GetStanceKind();
    // The flag is tested before the stance and overrides it. A stance other than 0, 1 or 2 leaves
    // turnLimit as the caller had it.
    if ((link->owner->flags & kFastStateFlag) != 0 || stance == 2) {
        out->turnLimit = 150.0f;
    } else if (stance == 1) {
        out->turnLimit = 90.0f;
    } else if (stance == 0) {
        out->turnLimit = 45.0f;
    }
    if (c->requestFlagC != 0) out->slowDown = SlowDown(c);
    if (c->IsMoving()) out->brake = 0.1f;
    if (c->speedFlag != 0) out->weight = 1.0f;
}

// The character's own target point is fetched first and serves as the answer unless a usable
// record replaces it. For example, a record of mode 1 gives mode 1 when the character is free and
// 2 when busy; a record of mode 2 gives 2 and 3.
Vec4 DesiredTarget(const Character* character, bool flag, uint8_t* mode) {
    Vec4 target;
    character->GetTargetPointValue(&target);
    *mode = 0;
    const CharacterTargetRecord* record = character->GetTargetRecord();
    if (flag && record != nullptr && record->mode != 0) {
        if (character->IsBusy()) {
            *mode = record->mode == 2 ? 3 : 2;
        } else {
            *mode = record->mode == 1 ? 1 : 2;
        }
        return Transform::Rotate(&character->transform, record->point);
    }
    if (character->IsBusy()) *mode = 2;
    return target;
}

// Takes one sample of the travel. Position and progress are kept even when the owner is no
// character; the target and direction need one.
void MoveLink::Update(MoveLink* link, const LinkSample& sample) {
    // The length test avoids dividing by almost nothing. The maximum keeps progress from falling:
    // 3 of 4 gives 0.75, and a later sample of 2 of 4 leaves it at 0.75.
    if (sample.length > kMinDistance)
        link->progress = std::max(link->progress, std::clamp(sample.distance / sample.length, 0.0f, kUnit));
    link->storedPosition = sample.position;
    const Character* owner = Character::CastAny(link->owner);
    if (owner == nullptr) return;
    const CharacterComponent0* c = GetMovementComponent(link);
    // Close to a pass-through end the record's target no longer counts.
    const bool flag = c == nullptr || !(c->remainingDistance < kHalfUnit && c->endMode == 0);
    link->wantedTarget = DesiredTarget(owner, flag, &link->targetMode);
    // A negative spring stops here, so smoothedDirection and turnAmount keep their last values
    // while wantedTarget still changes.
    if (MoveLinkTuning::gTargetSpring < 0.0f) return;
    // A critically damped spring: the direction follows the wanted point without overshoot.
    const float k = MoveLinkTuning::gTargetSpring;
    // Without a component no time passes for the spring.
    const float dt = c != nullptr ? c->FrameStepSeconds() : 0.0f;
    link->smoothedDirection = NormalizeOr(
        SpringDamperStep(&link->smoothedRate, link->smoothedDirection, link->wantedTarget, dt, k), kForward);
    const Vec4 side = Transform::Rotate(&owner->transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    // Rounding can push the dot product slightly past the domain of asin, which would give NaN.
    const float sine = std::clamp(Dot3(link->smoothedDirection, side), kLowUnit, kUnit);
    // Measures the turn away from the owner's fore-and-aft axis in radians, without telling left
    // from right. At 30 degrees to the side the sine is 0.5 and asin about 0.524, which kTurnScale
    // reduces to 0.262; mode 2 uses kUnit in its place. Straight ahead and straight behind both
    // give 0.
    link->turnAmount = std::fabs(std::asin(sine)) * (link->targetMode == 2 ? kUnit : kTurnScale);
}

// Scales the mode's speed by the progress so far. Right after Init progress is 0 and so is the
// product, so the floor kMinSpeedScale decides the answer.
float MoveLink::ComputeSpeed(const MoveLink* link) {
    const CharacterComponent0* c = GetMovementComponent(link);
    const ModeParameters* parameters = c != nullptr ? c->GetModeParameters() : nullptr;
    float speed = parameters != nullptr ? parameters->speedScale : gDefaultSpeedScale;
    if (link->progress >= 0.0f) speed *= link->progress;
    return std::max(speed, kMinSpeedScale);
}

float MoveLink::GetProgress(const MoveLink* link) {
    return link != nullptr ? link->progress : kLowUnit;
}

// The answer needs an explicit requested mode and a component that is moving or turning. On a
// two-point pass-through path with flag set, a point about as far away as the path's end is turned
// down.
bool MoveLink::AcceptsTarget(const MoveLink* link, float recordValue, bool flag, const Vec4& point) {
    const CharacterComponent0* c = GetMovementComponent(link);
    if (c == nullptr) return false;
    bool answer = c->requestedMode.isExplicit != 0;
    const PathObject* path = PathFollowState::IsReady(&c->path) ? &c->path.path : nullptr;
    if (flag && answer && path != nullptr && path->count == 2 && c->endMode == 0) {
        const float margin =
            recordValue > 0.0f ? recordValue : std::max(c->currentRequest.arriveRadius, c->OwnerRadius());
        // Compares the distance left with the distance to the point. With 5 left, a point 4.6 away
        // and a margin of 0.5, the gap of 0.4 is inside and the target is refused; a recordValue
        // of 0.3 would let it through.
        const float along = CharacterComponent0::DistanceOrFar(c) - Distance3(point, c->OwnerPosition());
        if (margin > std::fabs(along)) answer = false;
    }
    return (c->IsMoving() || c->IsTurning()) && answer;
}

namespace {

// The movement component of an agent that runs a move in its moving state, and that state's
// route path when it is ready; null otherwise.
const PathObject* MovingRoute(const CharacterComponent0* c) {
    if (c == nullptr || !c->IsInState(MovementStates::kMove.nameHash) ||
        c->currentRequest.kind == MovementRequest::kTurn)
        return nullptr;
    const MovementState* state = c->CurrentState();
    const PathObject* route = state != nullptr ? state->RoutePath() : nullptr;
    // A route counts only when all its points are ready, and at least two are needed to form a
    // segment. Callers rely on this when they read points[count - 1] or walk the segments.
    if (route == nullptr || route->count < 2 || PathFollowState::ReadyCount(route) < route->count)
        return nullptr;
    return route;
}

const CharacterComponent0* MovementOfAgent(WorldEntity* agent) {
    const Character* character = Character::CastAny(agent);
    return character != nullptr ? CharacterComponentTable::GetMotionComponent(character->GetComponentTable())
                                : nullptr;
}

// While a request runs, the larger of arrive radius and owner radius counts. With 0.5 and 0.3 that
// is 0.5, or 0.4 in end mode 1 after kStopBias is taken off, never below 0. Otherwise the owner's
// stop record decides, unless the active mode is explicit.
float StopDistance(const CharacterComponent0* c) {
    const float radius = c->OwnerRadius();
    if (c->IsRunning()) {
        const float distance = std::max(c->currentRequest.arriveRadius, radius);
        return c->endMode == 1 ? std::max(distance - kStopBias, 0.0f) : distance;
    }
    const CharacterStopRecord* record = c->activeMode.isExplicit == 0 ? c->Owner()->GetStopRecord() : nullptr;
    if (record == nullptr) return radius;
    // A negative preferred distance means none is set.
    return record->preferredDistance >= 0.0f ? record->preferredDistance : record->fallbackDistance;
}

}  // namespace

// Resets the output first, so each early return hands back the empty target. MovingRoute also
// returns null for a null component, which is why the component can be used freely once the route
// is known.
void MoveLink::ProvideMoveTarget(LocomotionMoveTarget* out, WorldEntity* agent, float recordValue) {
    *out = LocomotionMoveTarget{};
    const CharacterComponent0* c = MovementOfAgent(agent);
    const PathObject* route = MovingRoute(c);
    if (route == nullptr || (c->endMode == 1 && c->requestStatus == CharacterComponent0::kStatusSucceeded))
        return;
    // A route shorter than the owner's radius is not worth a target, except in end mode 1, where
    // the arrival itself still matters.
    if (c->endMode != 1 && PathOps::GetLength(route) < c->OwnerRadius()) return;
    out->pointCount = route->count;
    std::copy(route->points, route->points + route->count, out->points);
    out->rotation = c->targetFacing;
    out->reverse = c->endMode == 0 ? 1 : 0;
    out->index = c->CurrentState()->Divergence();
    if (c->currentRequest.flags[2] != 0 && c->endMode == 0 && route->count == 2)
        out->scale = MoveLinkTuning::gPassScale;
    const float radius = std::max(c->currentRequest.arriveRadius, c->OwnerRadius());
    // flags[0] of the request switches the slow arrival off. In the other branch a recordValue of
    // 0 or less falls back to the radius.
    if ((agent->flags & kSlowArrivalFlag) != 0 && c->currentRequest.flags[0] == 0) {
        out->speed = kLowUnit;
    } else {
        out->speed = recordValue > 0.0f ? recordValue : radius;
    }
    out->stopDistance = StopDistance(c);
    if (c->endMode == 1 && c->strideClip != 0 && c->stride.rateValid != 0)
        out->stopRate = c->stride.clipBDistance;
    // Stays 1 for an agent that is not moving. For a moving one it tells whether the route's last
    // point lies within the stop distance of the path's end, measured on the ground, with the
    // height checked separately.
    out->near = 1;
    if (c->IsMoving()) {
        const Vec4 end =
            c->path.path.count > 0 ? c->path.path.points[c->path.path.count - 1] : c->OwnerPosition();
        const Vec4 gap = end - out->points[out->pointCount - 1];
        const bool within =
            Length3(Vec4{gap.x, 0.0f, gap.z, 0.0f}) <= out->stopDistance && std::fabs(gap.y) <= kUnitVector;
        out->near = within ? 1 : 0;
    }
    if (c->PassesEnd()) {
        out->direction = c->ReferenceVector();
        out->directionValid = 1;
    }
}

namespace {

// The horizontal direction that turns from `from` towards `to` by at most `maxDegrees`.
Vec4 TurnTowards(const Vec4& from, const Vec4& to, float maxDegrees) {
    // The angle is measured from +z towards +x, which is why x is the first argument and why sin
    // gives x and cos gives z at the end.
    const float a = std::atan2(from.x, from.z);
    float delta = std::atan2(to.x, to.z) - a;
    // Two atan2 results differ by less than a full turn plus rounding, so one correction finds the
    // shorter way round. From 170 to -170 degrees the raw difference is -340, which becomes +20;
    // with a limit of 9 the result faces 179.
    if (delta > kPi) delta -= 2.0f * kPi;
    if (delta < -kPi) delta += 2.0f * kPi;
    const float limit = std::max(maxDegrees, 0.0f) * kAngleToRadians;
    const float h = a + std::clamp(delta, -limit, limit);
    return Vec4{std::sin(h), 0.0f, std::cos(h), 0.0f};
}

}  // namespace

void MoveLink::ProvideStartTarget(LocomotionStartTarget* out, WorldEntity* owner,
                                  const LocomotionStartRecord* record, float frameSpeed) {
    *out = LocomotionStartTarget{};
    CharacterVariantB* carrier = CharacterVariantB::CastAny(owner);
    const CharacterComponent0* c =
        carrier != nullptr ? CharacterComponentTable::GetMotionComponent(carrier->GetComponentTable())
                           : nullptr;
    if (c == nullptr || c->IsHolding()) return;
    out->start = 1;
    out->facing = c->FacingDirection();
    out->target = c->requestedMode.isExplicit != 0 ? c->desiredDirection : Vec4{};
    // A reference to the carrier's own record, not a copy: the write to givenDirection at the end
    // changes the carrier.
    CarrierGuideRecord& guide = carrier->guideRecord;
    out->kindFlags = guide.kindFlags;
    std::copy(std::begin(guide.distances), std::end(guide.distances), out->distances);
    std::copy(std::begin(guide.angles), std::end(guide.angles), out->angles);
    out->guideFrom = guide.guideFrom;
    out->guideTo = guide.guideTo;
    std::copy(std::begin(guide.values), std::end(guide.values), out->values);
    // A latched brake wins over the guide: the target is cleared and no steering follows, though
    // the guide's data above has already been passed on.
    if ((carrier->carrierFlags & CharacterVariantB::kBrakeLatchFlag) != 0) {
        out->target = Vec4{};
        return;
    }
    const Vec4 segment = guide.guideTo - guide.guideFrom;
    const Vec4 flat{segment.x, 0.0f, segment.z, 0.0f};
    // An aligned guide gives a zero direction, so it asks for no travel along the segment.
    const Vec4 direction = guide.aligned != 0 ? Vec4{} : NormalizeOr(flat, Vec4{});
    out->target = direction;
    const Vec4 position = carrier->transform.position;
    if (guide.aligned == 0 && Length3(flat) > MoveLinkTuning::gGuideMin) {
        // Towards the guide's hit when it has one, else along the guide; turned at a limited rate.
        Vec4 aim = direction;
        float reach[2] = {};
        Vec4 point;
        // point and reach are read only when Refine succeeds; otherwise aim stays along the guide.
        if (guide.guide != nullptr && guide.guide->Refine(position, direction, &point, reach)) {
            out->placement = point;
            out->reach = std::max(reach[0], reach[1]);
            aim = NormalizeOr(Vec4{point.x - position.x, 0.0f, point.z - position.z, 0.0f}, direction);
        }
        const Vec4 forward = Transform::Rotate(&carrier->transform, kForward);
        // The limit is a rate times the frame's time, so the turn does not depend on the frame
        // rate: at 180 degrees a second a step of 0.05 seconds allows 9 degrees.
        out->target = TurnTowards(forward, aim, MoveLinkTuning::gGuideTurnRate * c->FrameStepSeconds());
    } else if (guide.hasHeading != 0) {
        const Vec4 forward = Transform::Rotate(&carrier->transform, kForward);
        out->heading = guide.headingFixed != 0
                           ? guide.storedHeading
                           : NormalizeOr(Vec4{forward.x, 0.0f, forward.z, 0.0f}, kForward);
        out->headingFixed = guide.headingFixed;
    }
    // Stores a direction for the guide once what remains is within this frame's reach. A fixed
    // heading is left alone, and the record may be null.
    if (guide.headingFixed == 0 && record != nullptr &&
        guide.remainingDistance <= frameSpeed * kClockToSeconds)
        guide.givenDirection = NormalizeOr(record->direction, out->heading);
}

// Returns the given speed unchanged whenever there is no route, no nearest segment or no corner
// ahead, so the result never exceeds the input unless kMinSpeedScale is what remains after the
// cap.
float MoveLink::LimitSpeedAtCorner(const MoveLink* link, float speed, const LocomotionSpeedQuery& query) {
    const CharacterComponent0* c = GetMovementComponent(link);
    const PathObject* route = MovingRoute(c);
    if (route == nullptr) return speed;
    const Vec4 position = c->OwnerPosition();
    const int32_t nearest = PathOps::FindNearestSegment(route, position);
    if (nearest < 0) return speed;
    // Reads points i and i + 1, so i has to be below count - 1; the loop condition keeps to that.
    auto direction = [route](int32_t i, const Vec4& fallback) {
        const Vec4 d = route->points[i + 1] - route->points[i];
        return NormalizeOr(Vec4{d.x, 0.0f, d.z, 0.0f}, fallback);
    };
    const Vec4 d = direction(nearest, c->OwnerForward());
    for (int32_t j = nearest + 1; j + 1 < route->count; ++j) {
        // Each later segment is compared with the current one, not with its neighbour, so gentle
        // bends add up. Headings of 0, 30 and 60 degrees give cosines of about 0.87 and 0.5, and
        // the corner is found at the start of the third segment.
        if (Dot3(d, direction(j, Vec4{})) >= kCornerCos) continue;
        const Vec4 corner = Transform::Rotate(&c->entity->transform, route->points[j] - position);
        const float answer = query.SpeedAt(corner);
        // A negative answer means the query sets no limit. Any other is raised to at least
        // kMinSpeedScale before it caps the speed, so a corner cannot bring the cap down to 0.
        return answer >= 0.0f ? std::min(speed, std::max(answer, kMinSpeedScale)) : speed;
    }
    return speed;
}

const Pose* MoveLink::BlendFootTargets(const MoveLink* link, const Pose* pose) {
    return BlendFootTargetsOf(GetMovementComponent(link), pose);
}

namespace {

// The engine's pose pass reaches the foot targets of a character whose move runs.
class FootTargetHooks : public PoseHooks {
public:
    const Pose* AdjustPose(WorldEntity* entity, const Pose* pose) override {
        const Character* owner = Character::CastAny(entity);
        const CharacterComponent0* c =
            owner != nullptr ? CharacterComponentTable::GetMotionComponent(owner->GetComponentTable())
                             : nullptr;
        // Outside the moving state the pose goes back as it came, whatever foot blend the stride
        // block still holds.
        if (c == nullptr || !c->IsInState(MovementStates::kMove.nameHash)) return pose;
        return MoveLink::BlendFootTargetsOf(c, pose);
    }
};

// Has to be defined before the registration below: within one source file, dynamic initialisers
// run in order, and the pass is handed this object's address. Its static lifetime keeps that
// address good while the program runs.
FootTargetHooks g_footTargetHooks;
// The comma expression drops the result of the call and gives the bool a value.
[[maybe_unused]] const bool g_footTargetsRegistered =
    (AnimationUpdate::RegisterPoseHooks(&g_footTargetHooks), true);

}  // namespace

const Pose* MoveLink::BlendFootTargetsOf(const CharacterComponent0* c, const Pose* pose) {
    // Written as a negated comparison so that a NaN blend also counts as off.
    if (c == nullptr || !(c->stride.footBlend > kMinDistance)) return pose;
    Pose* blended = Pose::Clone(pose);
    if (blended == nullptr) return pose;
    const float k = c->stride.footBlend;
    // footTargets holds the two positions at 0 and 1 and the matching velocities at 2 and 3, hence
    // foot + 2 below.
    for (int32_t foot = 0; foot < 2; ++foot) {
        const PoseEffector* effector = Pose::GetEffector(blended, kFootEffectors[foot]);
        if (effector == nullptr) continue;
        const Vec4& position = c->stride.footTargets[foot];
        const Vec4& velocity = c->stride.footTargets[foot + 2];
        // Linear blend for both parts: with k at 0.25, an effector coordinate of 2 and a target of
        // 6 give 3. The input pose stays unchanged, and an effector the pose lacks is skipped
        // without stopping the other foot.
        Pose::SetEffector(blended, kFootEffectors[foot],
                          effector->position + (position - effector->position) * k,
                          effector->velocity + (velocity - effector->velocity) * k);
    }
    return blended;
}
