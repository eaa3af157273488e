// The carrier's motion around the character's frame steps: its speed change and fast flag, the
// smoothed position and height, the lateral follow state, the ground probe, the move target,
// the boarding points, and the steps it adds to the pose, physics, post and snapshot steps.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component16.h"
#include "engine/animation/animation.h"
#include "engine/animation/character_pose.h"
#include "engine/bodies/shape_host.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/core/time.h"
#include "engine/data/curve.h"
#include "engine/navigation/travel_path.h"
#include "engine/players/controller_link.h"
#include "engine/spatial/body_ignore_pairs.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/boarding_point.h"
#include "options/game_clock.h"
#include "options/spring_damper.h"

namespace {

// The two states from TakeTransform that count as following. Every other value, including the 0
// used without a motion object, means not following.
constexpr uint8_t kFollowRight = 18;
constexpr uint8_t kFollowLeft = 20;
// The blend constant the height reference scales the shape by.
constexpr float kShapeBlend = 0.5f;
// The shortest step PostWorldStep divides by when it measures speed, which keeps a very short or
// zero frame from giving a huge or infinite result.
constexpr float kMinMeasureStep = 1.0f / 120.0f;
// The ground probe: from above the carrier to below it; answers under the threshold mean none.
constexpr float kGroundStartOffset = 1.0f;
constexpr float kGroundDepth = 4.0f;
// The probe's answer when no ground is known. It is an ordinary height difference too, so a caller
// can't tell it from ground one unit below the carrier.
constexpr float kGroundDefault = -1.0f;
// This stands for no hit and lies below the validity threshold, so -1000000 fails the test against
// -100000 while any real height above that threshold passes.
constexpr float kGroundLow = -1.0e6f;
constexpr float kGroundValidity = -1.0e5f;
constexpr uint32_t kGroundMask = 0x400;
constexpr uint32_t kWallMask = 0x2;
constexpr float kMoveTargetLift = 0.5f;
// The move target looks this far ahead per unit of speed, in the carrier's horizontal plane.
constexpr Vec4 kMoveTargetScale{1.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kHeldOffset{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kDefaultFacing{0.0f, 0.0f, 1.0f, 0.0f};
// The rider bones sit this far above and below the saddle bone when fully blended.
constexpr float kRiderBoneLift = 0.25f;
// Set in stampFlags while the carrier's body must not be woken for its rider.
constexpr uint8_t kRiderBodyStampBit = 0x10;
constexpr int32_t kWorldHoldingServiceId = 2;
// The side offset along a path: numerator over the path curve's value at the input, times the
// path's scale over the divisor; below the speed the carrier's forward is its travel.
constexpr float kLateralNumerator = 2.0f;
constexpr float kLateralCurveInput = 0.5f;
constexpr float kLateralDivisor = 4.0f;
constexpr float kLateralMinSpeed = 0.1f;

float FrameSeconds() {
    return GetFrameDeltaTime();
}

// The vertical part of the velocity counts as well, so a carrier that only rises or falls still
// has a speed here.
float SpeedMeasure(const CharacterVariantB* carrier) {
    Vec4 velocity{};
    carrier->GetVelocity(&velocity);
    return Length3(velocity);
}

Vec4 Horizontal(Vec4 v) {
    v.y = 0.0f;
    v.w = 0.0f;
    return v;
}

Vec4 ForwardOf(const WorldEntity* entity) {
    return Transform::Rotate(&entity->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

Vec4 NormalisedOr(const Vec4& v, const Vec4& fallback) {
    const float length = Length3(v);
    // Near-zero vectors take the fallback, which avoids dividing by a vanishing length. The
    // fallback is returned as given, so it must already have unit length.
    return length > 1.0e-5f ? v * (1.0f / length) : fallback;
}

// One critically damped step of a horizontal point toward the target at rate b.
void SmoothToward(Vec4* position, Vec4* velocity, const Vec4& target, float b, float dt) {
    // This is the exact solution over the step, not an approximation, so a long frame doesn't make
    // it unstable. With b 2, dt 0.5, an offset of 1 and no velocity, e is about 0.368 and t is 1;
    // the offset shrinks to about 0.736 and the velocity becomes about -0.736. A dt of 0 changes
    // nothing. Both results use d and t, taken from the old values, so those must be computed
    // before either is written.
    const float e = std::exp(-b * dt);
    const Vec4 d = *position - target;
    const Vec4 t = (d * b + *velocity) * dt;
    *velocity = (*velocity - t * b) * e;
    *position = target + (d + t) * e;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

bool HasBody(const Character* character) {
    return character->physicsBody.membership.index >= 0;
}

// The first match wins if a name occurs twice, and -1 means that the skeleton lacks the bone, so
// callers must test the result before indexing.
int32_t FindBone(const CharacterPose* pose, uint64_t name) {
    for (int32_t i = 0; i < pose->setup.boneCount; ++i)
        if (pose->setup.names[i] == name) return i;
    return -1;
}

float Seconds(GameTime t) {
    return static_cast<float>(TimeToSeconds(t));
}

// The side offset the path the carrier follows asks for, and the direction it travels: without
// a path (or with an empty one) no offset, and the forward is the travel direction; with one, the
// velocity's direction once the carrier moves. A curve that gives no positive value asks for none.
float LateralTarget(CharacterVariantB* carrier, const CharacterVariantB::Settings* settings, bool active,
                    Vec4* travel) {
    const TravelPath* path = carrier->GetCurrentPathObject();
    if (!TravelPath::IsOfKind(path) || path->count <= 0) return 0.0f;
    CharacterVariantB::GetMotionCounts().lateralFrames.fetch_add(1, std::memory_order_relaxed);
    Vec4 velocity{};
    carrier->GetVelocity(&velocity);
    // The velocity is rotated by the carrier's transform before use, so it is treated here as
    // being in the carrier's own frame.
    const Vec4 moving = Horizontal(Transform::Rotate(&carrier->transform, velocity));
    // Below the minimum speed the caller's direction stays as it was, since the direction of a
    // tiny velocity would jump about.
    if (const float length = Length3(moving); length > kLateralMinSpeed) *travel = moving * (1.0f / length);
    const float curveValue = Curve::Evaluate(kLateralCurveInput, path->curve);
    // Written as a negated comparison so that a NaN from the curve is turned away along with zero
    // and negative values, all before the division. The travel direction is already set by then,
    // so it holds even when not following.
    if (!active || !(curveValue > 0.0f)) return 0.0f;
    // With a curve value of 0.5, a path scale of 2 and a lateral scale of 1 this gives 2 / 0.5 * 2
    // / 4 = 2. A larger curve value gives a smaller offset.
    return kLateralNumerator / curveValue * path->scale / kLateralDivisor * settings->motion.lateralScale;
}

// Relaxed order is enough for tallies that are only reported; no other data is published through
// them.
uint64_t Read(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// "carrier motion: 1200 motion steps, 1198 ground hits, 1200 move targets, 0 fast changes,
// 0 follow frames"
std::string DescribeCarrierMotion() {
    const CharacterVariantB::MotionCounts& c = CharacterVariantB::GetMotionCounts();
    return std::to_string(Read(c.motionSteps)) + " motion steps, " + std::to_string(Read(c.groundHits)) +
           " ground hits, " + std::to_string(Read(c.moveTargets)) + " move targets, " +
           std::to_string(Read(c.fastChanges)) + " fast changes, " + std::to_string(Read(c.followFrames)) +
           " follow frames";
}

const RunSummary::Registration kCarrierMotionSummary{"carrier motion", &DescribeCarrierMotion};

// "carrier frame: 1200 named-time steps (2 told), 0 script ids listed, 2400 gait-test calls,
// 1200 visibility tellings (0 shown), 0 rider-bone blends, 0 ignore pairs, 1200 presence
// refreshes, 2 set-ups built"
std::string DescribeCarrierFrame() {
    const CharacterVariantB::MotionCounts& c = CharacterVariantB::GetMotionCounts();
    return std::to_string(Read(c.namedTimeSteps)) + " named-time steps (" +
           std::to_string(Read(c.namedTimeTellings)) + " told), " + std::to_string(Read(c.scriptIdsListed)) +
           " script ids listed, " + std::to_string(Read(c.gaitTestCalls)) + " gait-test calls, " +
           std::to_string(Read(c.visibilityTellings)) + " visibility tellings (" +
           std::to_string(Read(c.shownTellings)) + " shown), " + std::to_string(Read(c.boneBlends)) +
           " rider-bone blends, " + std::to_string(Read(c.ignorePairs)) + " ignore pairs, " +
           std::to_string(Read(c.presenceUpdates)) + " presence refreshes, " +
           std::to_string(Read(c.setupsBuilt)) + " set-ups built";
}

const RunSummary::Registration kCarrierFrameSummary{"carrier frame", &DescribeCarrierFrame};

// "carrier parts: 2 engine objects, 2 collision objects, 2 movement records, 2 animation sets;
// 0 interaction forwards, 0 lateral frames, 1200 updates answered"
std::string DescribeCarrierParts() {
    const CharacterVariantB::MotionCounts& c = CharacterVariantB::GetMotionCounts();
    return std::to_string(Read(c.engineObjects)) + " engine objects, " +
           std::to_string(Read(c.collisionObjects)) + " collision objects, " +
           std::to_string(Read(c.movementRecords)) + " movement records, " +
           std::to_string(Read(c.animationSets)) + " animation sets; " +
           std::to_string(Read(c.interactionForwards)) + " interaction forwards, " +
           std::to_string(Read(c.lateralFrames)) + " lateral frames, " +
           std::to_string(Read(c.updateAnswers)) + " updates answered";
}

const RunSummary::Registration kCarrierPartsSummary{"carrier parts", &DescribeCarrierParts};

}  // namespace

CharacterVariantB::MotionCounts& CharacterVariantB::GetMotionCounts() {
    // A function-local static is built on first use, so the counts are ready however early another
    // translation unit asks for them.
    static MotionCounts counts;
    return counts;
}

// The character's step runs first and the carrier's updates build on its result. The state that
// TakeTransform returns is handed straight to UpdateFollowState, so the transform has to be given
// to the motion object before the follow update.
void CharacterVariantB::UpdateMotion(CharacterVariantB* carrier) {
    carrier->Character::MotionStep();
    UpdateSpeedChange(carrier);
    UpdateFastFlag(carrier);
    UpdateHeightAndPosition(carrier);
    if (IsPlayerSteeringTarget(carrier)) {
        ClearSteeringLists(carrier);
        carrier->steeringWords[0] = carrier->steeringWords[1] = 0;
    }
    // Without a motion object the follow update still runs, with state 0, so an offset left from
    // earlier eases out and doesn't freeze.
    uint8_t state = 0;
    if (carrier->motionObject != nullptr)
        state = CarrierMotionObject::TakeTransform(carrier->motionObject, carrier->transform);
    UpdateFollowState(carrier, state);
    GetMotionCounts().motionSteps.fetch_add(1, std::memory_order_relaxed);
}

// Only the headers are zeroed; whatever else the two lists hold stays in place.
void CharacterVariantB::ClearSteeringLists(CharacterVariantB* carrier) {
    for (SteeringPointList* list : {&carrier->pointListA5, &carrier->pointListB5})
        std::fill(std::begin(list->header), std::end(list->header), 0);
}

void CharacterVariantB::UpdateSpeedChange(CharacterVariantB* carrier) {
    const float dt = FrameSeconds();
    // A frame without time keeps the last value and avoids dividing by zero.
    if (dt <= 0.0f) return;
    // A measured speed of 6 against a stored 5 over 0.05 seconds gives 20, which GetSteerRate
    // reports as 2. currentSpeed is only read here, so the value depends on when it was last
    // stored.
    carrier->steerValue = (SpeedMeasure(carrier) - carrier->currentSpeed) / dt;
}

// Two bounds keep the flag from flickering. With bounds of 8 and 5, it sets above 8 and clears
// below 5, while a speed of 6 leaves it as it was. The count goes up only when the flag flips.
void CharacterVariantB::UpdateFastFlag(CharacterVariantB* carrier) {
    const Settings* settings = GetSettings(carrier);
    if (settings == nullptr) return;
    const float measure = SpeedMeasure(carrier);
    const uint8_t before = carrier->carrierFlags;
    if (measure > settings->motion.upperBound)
        carrier->carrierFlags |= kFastFlag;
    else if (measure < settings->motion.lowerBound)
        carrier->carrierFlags &= ~kFastFlag;
    if (before != carrier->carrierFlags)
        GetMotionCounts().fastChanges.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantB::UpdateHeightAndPosition(CharacterVariantB* carrier) {
    const Settings* settings = GetSettings(carrier);
    if (settings == nullptr) return;
    const float dt = FrameSeconds();
    CharacterComponent16* component = Character::GetComponent16(carrier);
    const float input = settings->motion.blendInput;
    // The component turns the setting into the spring's rate; without a component the setting is
    // used directly.
    const float a = component != nullptr ? CharacterComponent16::BlendSpeed(component, input) : input;
    const float b = settings->motion.smoothingRate;
    SmoothedPosition& s = carrier->smoothedPosition;
    float shape = 0.0f;
    if (const ShapeHost* host = carrier->GetShapeHost()) shape = ShapeHost::Height(host);
    // The height aims at the middle of the shape: a carrier at 2 with a shape 1.8 high gives 2.9.
    // Without a shape host it is the carrier's own height.
    const float reference = carrier->transform.position.y + shape * kShapeBlend;
    const int16_t side = s.height <= reference ? 1 : 0;
    // When the smoothed height has changed sides of the reference since the last step, the
    // spring's velocity is dropped, so it doesn't carry on past the target. The previous side must
    // be compared before the two entries shift below.
    if (side != s.heightSide[1]) s.heightVelocity = 0.0f;
    s.heightSide[0] = s.heightSide[1];
    s.heightSide[1] = side;
    s.height = SpringDamperStep(&s.heightVelocity, &s.height, &reference, dt, a);
    // The target has its vertical part removed, so the smoothed position carries only the
    // horizontal place and the height lives in its own field.
    SmoothToward(&s.position, &s.velocity, Horizontal(carrier->transform.position), b, dt);
}

void CharacterVariantB::UpdateFollowState(CharacterVariantB* carrier, uint8_t state) {
    const Settings* settings = GetSettings(carrier);
    if (settings == nullptr) return;
    FollowState& f = carrier->followState;
    const float dt = FrameSeconds();
    const float rate = settings->motion.timeConstant;
    const GameTime now = GetGameClock().now;
    const bool active = state == kFollowRight || state == kFollowLeft;
    if (active) {
        // The side is written only while following, so an offset that is fading out stays on the
        // side it was built on.
        f.side = state == kFollowRight ? 1 : 0;
        GetMotionCounts().followFrames.fetch_add(1, std::memory_order_relaxed);
    }
    const float blendTarget = active ? 1.0f : 0.0f;
    f.blend = SpringDamperStep(&f.blendVelocity, &f.blend, &blendTarget, dt, rate);

    // The carrier's flattened forward is the starting direction, and a carrier pointing straight
    // up or down gets the default facing. LateralTarget may replace it with the direction of
    // movement.
    Vec4 travel = NormalisedOr(Horizontal(ForwardOf(carrier)), kDefaultFacing);
    const float lateralTarget = LateralTarget(carrier, settings, active, &travel);
    // Right of travel with y up is (z, 0, -x).
    const Vec4 right{travel.z, 0.0f, -travel.x, 0.0f};
    const Vec4 lateral = f.side != 0 ? right : right * -1.0f;
    f.lateralMagnitude = SpringDamperStep(&f.lateralVelocity, &f.lateralMagnitude, &lateralTarget, dt, rate);
    f.lateralOffset = lateral * f.lateralMagnitude;

    if (active) f.lastActiveTime = now;
    // While following, and for a short time after, the offset may not exceed the distance between
    // the follow point and the carrier: a magnitude of 2 with the point 1.5 away is cut to 1.5.
    // The follow point is still the previous step's, because it moves only afterwards.
    if (now - f.lastActiveTime < kFollowBound) {
        const float distance = Length3(f.followPoint - carrier->transform.position);
        if (f.lateralMagnitude > distance) {
            f.lateralMagnitude = distance;
            f.lateralOffset = lateral * distance;
        }
    }
    // The follow point chases the carrier plus the offset as already limited, so this has to come
    // after the cut above.
    SmoothToward(&f.followPoint, &f.followVelocity, carrier->transform.position + f.lateralOffset, rate, dt);

    // The ramp's start is stamped only on the step where following begins. That relies on
    // wasActive still holding the previous step's state, which is why it is updated last.
    if (active && f.wasActive == 0) f.rampStartTime = now;
    float rampTarget;
    if (active) {
        const float up = settings->motion.rampUp;
        // With a ramp-up of 0.5 seconds, 0.2 seconds after the start the target is 0.4. A zero or
        // negative ramp-up goes straight to 1.
        rampTarget = up > 0.0f ? Seconds(now - f.rampStartTime) / up : 1.0f;
    } else {
        const float down = settings->motion.rampDown;
        // The way down is timed from the last active step: with a ramp-down of 1 second, 0.25
        // seconds later the target is 0.75. A zero or negative ramp-down goes straight to 0.
        rampTarget = down > 0.0f ? 1.0f - Seconds(now - f.lastActiveTime) / down : 0.0f;
    }
    rampTarget = Clamp01(rampTarget);
    // The spring's result is clamped as well as its target, so the ramp stays between 0 and 1 even
    // if the spring overshoots.
    f.ramp = Clamp01(SpringDamperStep(&f.rampVelocity, &f.ramp, &rampTarget, dt, rate));
    f.wasActive = active ? 1 : 0;
}

bool CharacterVariantB::IsWorldHeld(const CharacterVariantB* carrier) {
    (void)carrier;
    // Service 2 holds the world while its special view mode is on (no entity ticks then).
    const auto* service = ServiceLocator::GetAs<EngineStartableService>(kWorldHoldingServiceId);
    if (service != nullptr && service->specialViewMode != 0) return true;
    const Character* player = Character::Cast(GetPlayerCharacter());
    // Any live carrier handle of the player counts, not just one naming this carrier.
    return player != nullptr && (player->carrierHandle.IsLive() || player->IsInRestrictedState());
}

// Each call reads the answer kept by the previous call and then makes the next cast, so the result
// is one call old. The return is the ground's height relative to the carrier, or -1 when there is
// no usable answer.
float CharacterVariantB::ProbeGroundHeight(CharacterVariantB* carrier) {
    GroundProbe& probe = carrier->groundProbe;
    float hitHeight = kGroundLow;
    // A fraction of 0 is treated as no ground: the cast then met something right at its start, and
    // the start height says nothing about the floor.
    if (probe.pending != 0 && probe.hit != 0 && probe.fraction > 0.0f) {
        // From a carrier at 10 the cast runs from 11 down to 6, a length of 5. A fraction of 0.2
        // puts the ground at 11 - 0.2 * 5 = 10.
        hitHeight = probe.startHeight - probe.fraction * probe.rayLength;
        GetMotionCounts().groundHits.fetch_add(1, std::memory_order_relaxed);
    }
    // The next query: straight down from above the carrier; its answer is read next frame.
    const Vec4 start = carrier->transform.position + Vec4{0.0f, kGroundStartOffset, 0.0f, 0.0f};
    const Vec4 end = carrier->transform.position - Vec4{0.0f, kGroundDepth, 0.0f, 0.0f};
    // The level answers at once; its answer is kept and read as the next frame's result.
    StaticLevelHit hit{};
    probe.pending = 1;
    // The start height and length are stored with the answer because the carrier may have moved by
    // the time it is read.
    probe.startHeight = start.y;
    probe.rayLength = start.y - end.y;
    probe.hit = StaticLevel::CastSphere(start, end, 0.0f, kGroundMask, &hit) ? 1 : 0;
    probe.fraction = probe.hit != 0 ? hit.fraction : 0.0f;
    probe.launchFrame = static_cast<int64_t>(GetFrameCounter());
    // The carrier's present height is subtracted, not the one at the cast, so vertical movement
    // since then shows in the result.
    if (hitHeight > kGroundValidity) return hitHeight - carrier->transform.position.y;
    return kGroundDefault;
}

bool CharacterVariantB::ProjectMoveTarget(CharacterVariantB* carrier) {
    // While the player is actively riding, the stored target is left alone, and the answer only
    // tells whether there is one.
    if (IsPlayerRidingActive(carrier)) return carrier->moveTargetSet != 0;
    Vec4 travel{};
    GetTravelDirection(carrier, &travel);
    const Vec4 start = carrier->transform.position;
    const float speed = SpeedMeasure(carrier);
    // The look-ahead is flat and grows with speed: at speed 5 along z the end lies 5 units ahead,
    // and at rest it is the carrier's own position.
    const Vec4 ahead{travel.x * speed * kMoveTargetScale.x, 0.0f, travel.z * speed * kMoveTargetScale.z,
                     0.0f};
    const Vec4 end = start + ahead;
    ProbeHit hit{};
    const Vec4 lift{0.0f, kMoveTargetLift, 0.0f, 0.0f};
    const bool blocked = SpatialScene::CastNearest(start + lift, end + lift, kWallMask, carrier, &hit);
    // The target entity is the carrier itself, and the point and the offset both receive the same
    // world position.
    carrier->moveTarget = carrier->GetHandle();
    carrier->moveTargetPoint = blocked ? hit.point : end;
    carrier->moveTargetOffset.position = carrier->moveTargetPoint;
    Quat::FromDirection(&carrier->moveTargetOffset.rotation, travel, Vec4{0.0f, 1.0f, 0.0f, 0.0f},
                        Quat::kAboutUp);
    carrier->moveTargetSet = 1;
    GetMotionCounts().moveTargets.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// The held entity is set one unit above the carrier. It faces as the player's linked entity does,
// or as the carrier does without one, and the facing is flattened so that a tilted source doesn't
// tip it over.
void CharacterVariantB::PlaceHeldEntity(CharacterVariantB* carrier) {
    WorldEntity* held = carrier->heldEntity.ResolveAndTouch();
    if (held == nullptr) return;
    const Character* player = Character::Cast(GetPlayerCharacter());
    const WorldEntity* linked = player != nullptr ? player->GetLinkedEntity() : nullptr;
    const WorldEntity* facingSource = linked != nullptr ? linked : carrier;
    const Vec4 facing = NormalisedOr(Horizontal(ForwardOf(facingSource)), kDefaultFacing);
    held->transform.position = carrier->transform.position + kHeldOffset;
    held->transform.rotation = Quat::FromForward(facing);
}

void CharacterVariantB::UpdateBoardingPoint(CharacterVariantB* carrier, BoardingPoint* point, int32_t index) {
    if (point == nullptr) return;
    point->changed = 1;
    // Points 0 and 1 are refreshed from reference point 0 and all later ones from reference point
    // 1.
    BoardingPoint::Refresh(point, GetReferencePoint(carrier, index < 2 ? 0 : 1));
}

void CharacterVariantB::UpdateBoardingPoints(CharacterVariantB* carrier) {
    // Empty entries in the array are allowed, since the per-point update returns on null.
    for (int32_t i = 0; i < kBoardingPointCount; ++i)
        UpdateBoardingPoint(carrier, carrier->boardingPoints[i], i);
}

void CharacterVariantB::PostWorldStep() {
    if (CharacterComponent16* component = Character::GetComponent16(this);
        component != nullptr && motionObject != nullptr)
        CharacterComponent16::OrientTowardTravel(component, motionObject->heading);
    // A pending transform is applied once, and before the character's own post step, so that step
    // and the refresh after it work from the new place.
    if (pendingTransformSet != 0) {
        transform = pendingTransform;
        pendingTransformSet = 0;
    }
    if (GetOccupantCharacter(this, 0) != nullptr) {
        const ControllerLink* link = ControllerLinks::Get(GetPlayerCharacter());
        if (link != nullptr && link->stateA != 0 && occupantLink != nullptr)
            OccupantLink::NotifyPrimaryChanged(occupantLink);
    }
    Character::PostWorldStep();
    RefreshAfterStep(0);
    // The displacement is meaningful only after SnapshotStep has taken a snapshot, which is what
    // this flag records.
    if (steerBlockSet != 0) {
        // A move of 0.05 in a 0.004 second frame is divided by 1/120 instead and gives 6, not
        // 12.5.
        const float step = std::max(kMinMeasureStep, FrameSeconds());
        measuredSpeed = Length3(stepDisplacement) / step;
    }
}

void CharacterVariantB::UpdatePhysicsPairing(CharacterVariantB* carrier) {
    // Slot 1 is considered only when slot 0 has no type Y occupant, so at most one rider is paired
    // at a time.
    Character* rider = GetOccupantOfTypeY(carrier, 0);
    if (rider == nullptr) rider = GetOccupantOfTypeY(carrier, 1);
    // A rider that left (or changed, or went) takes its pair with it: the table compares bodies
    // only, so a stale body must not stay in it.
    const bool paired = rider != nullptr && HasBody(carrier) && HasBody(rider);
    // Old pairs are dropped before the new one is made. This also covers a handle that no longer
    // resolves and a rider or carrier that has lost its body.
    if (carrier->pairedRider.IsSet() && (!paired || carrier->pairedRider.Resolve() != rider)) {
        BodyIgnorePairs::Forget(&carrier->physicsBody);
        carrier->pairedRider.Clear();
    }
    if (paired) {
        // Only a new pairing is counted, although the pair itself is set again on every step
        // below.
        if (!carrier->pairedRider.IsSet())
            GetMotionCounts().ignorePairs.fetch_add(1, std::memory_order_relaxed);
        // The pair is entered in both directions, with each body ignoring the other.
        BodyIgnorePairs::Ignore(&carrier->physicsBody, &rider->physicsBody);
        BodyIgnorePairs::Ignore(&rider->physicsBody, &carrier->physicsBody);
        carrier->pairedRider = rider->GetHandle();
        const CharacterComponent15* ride = CharacterComponent15::Of(rider);
        // The carrier's body is woken only while the rider is fully riding, not during mounting or
        // dismounting, and not while the stamp bit or a rider tag forbids it.
        if ((carrier->stampFlags & kRiderBodyStampBit) == 0 && ride != nullptr &&
            ride->IsRiding(false, false) && !IsRiderTagged(carrier))
            PhysicsBody::Wake(&carrier->physicsBody);
    }
    // The link's step and the boarding points are updated whether or not a rider is paired.
    if (carrier->occupantLink != nullptr) OccupantLink::StepPhysics(carrier->occupantLink);
    UpdateBoardingPoints(carrier);
}

void CharacterVariantB::AdjustRiderBones(CharacterVariantB* carrier) {
    AnimParameter* channel =
        AnimationComponent::FindParameter(Entity::GetAnimationComponent(carrier), kChannelParameter);
    CharacterPose* pose = carrier->pose;
    // The bones are moved only while the channel's current transition is the expected clip.
    if (channel == nullptr || channel->transition.name != kChannelClip || pose == nullptr) return;
    const int32_t saddle = FindBone(pose, kRiderSaddleBone);
    const int32_t second = FindBone(pose, kRiderBoneB);
    // The saddle and the second bone are required. The first rider bone may be missing, and the
    // loop then skips it and still moves the other.
    if (saddle < 0 || second < 0) return;
    Transform saddleModel;
    // The saddle's transform is read once, before either bone is changed, so both are placed from
    // the same reference.
    CharacterPose::GetBoneModelTransform(pose, saddle, &saddleModel);
    // The channel's value is the blend weight: 0 leaves a bone at its rest and 1 puts it on its
    // target.
    const float w = channel->value;
    const int32_t bones[2] = {FindBone(pose, kRiderBoneA), second};
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t bone = bones[i];
        if (bone < 0) continue;
        RiderBoneRest& kept = carrier->riderBoneRests[i];
        // The rest is captured the first time a bone is handled and then reused, so it must be
        // taken before this function has altered that bone.
        if (kept.kept == 0) {
            kept.rest = pose->setup.rest[bone];
            kept.kept = 1;
        }
        // Blend from the bone's own rest each frame, so the moves never add up.
        pose->setup.rest[bone] = kept.rest;
        Transform model;
        CharacterPose::GetBoneModelTransform(pose, bone, &model);
        const Vec4 lift{0.0f, i == 0 ? kRiderBoneLift : -kRiderBoneLift, 0.0f, 0.0f};
        const Vec4 target = saddleModel.position + Transform::Rotate(&saddleModel, lift);
        // With the target 0.4 above the bone and a weight of 0.5, the bone moves 0.2.
        const Vec4 moveInModel = (target - model.position) * w;
        Transform parentModel;
        // A bone without a parent keeps this identity, so its move is applied in model space
        // unchanged.
        Transform::InitIdentity(&parentModel);
        const int32_t parent = pose->setup.parents[bone];
        if (parent >= 0) CharacterPose::GetBoneModelTransform(pose, parent, &parentModel);
        Transform moved = kept.rest;
        // The rest is relative to the parent, so the move has to be turned into the parent's
        // frame. It is a displacement and not a point, so only the rotation is undone and the
        // parent's position plays no part.
        moved.position = moved.position + Transform::InverseRotate(&parentModel, moveInModel);
        pose->setup.rest[bone] = moved;
    }
    GetMotionCounts().boneBlends.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantB::PhysicsStep() {
    Character::PhysicsStep();
    UpdatePhysicsPairing(this);
}

void CharacterVariantB::PoseStep() {
    // The rest poses are adjusted before the character's pose step, so that step already works
    // from the moved bones.
    AdjustRiderBones(this);
    Character::PoseStep();
    Character* rider = GetOccupantOfTypeY(this, 0);
    if (rider == nullptr || occupantLink == nullptr) return;
    // The cast confirms that the component in that slot really is the expected type; anything else
    // counts as not riding.
    const auto* ride = dynamic_cast<const CharacterComponent15*>(
        Character::GetComponentOfOwner(rider, CharacterComponent15::kSlot));
    // Mounting and dismounting count as riding for the link, which is told on every step with a
    // rider in slot 0, also when the answer is false.
    const bool riding =
        ride != nullptr && (ride->IsMounting() || ride->IsRiding(false, false) || ride->IsDismounting());
    OccupantLink::TellRider(occupantLink, rider, riding);
}

void CharacterVariantB::SnapshotStep(int32_t a, int32_t b, int32_t c) {
    Character::SnapshotStep(a, b, c);
    if (!IsModeOneOrBusy(this) && motionObject != nullptr) ++motionObject->syncs;
    // The displacement must be taken before the snapshot is overwritten: from x 3 at the last
    // snapshot to 3.2 now gives 0.2. The first time there is no earlier snapshot, so it is zero
    // and not the distance from an unset transform. PostWorldStep turns it into the measured
    // speed.
    stepDisplacement = steerBlockSet != 0 ? transform.position - steerTransform.position : Vec4{};
    steerTransform = transform;
    steerBlockSet = 1;
    // A request kept by StoreRequest takes effect here, after the snapshot, so the recorded
    // transform is the one from before the occupants are ejected.
    if (pendingRequestSet != 0) EjectOccupants(this);
}
