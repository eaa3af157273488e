/*
 * Turns a steering context into one heading and one speed for the entity's motion controller. Each
 * step function gathers outputs from the replaceable behaviours table, adds their forces, bends
 * the heading held in the motion record by the sum and passes the result on through Hand. SeekStep
 * and FollowStep build the speed from the context's base speed plus corrections, while FreeStep
 * starts from the wanted speed and may cut it to zero. The motion record carries state between
 * steps: arrived is only read here, reached is set when the arrival test succeeds, and targetKind
 * is set when an object use begins.
 */
#include "families/steering/family_a_steering.h"

#include <algorithm>
#include <cmath>

#include "character/core/interactive_entity.h"
#include "engine/animation/target_params.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_registry.h"
#include "families/motion/family_a_heading.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/steering/family_a_awareness.h"
#include "families/steering/steering_behaviours.h"
#include "families/steering/steering_constants.h"
#include "options/frame_state.h"

namespace {

using FamilyASteering::Divided;
using FamilyASteering::kSharedScale;
using FamilyASteering::kSharedThreshold;
using FamilyASteering::Normalised;

// The follow range: the far distance times this.
constexpr float kFollowRangeFactor = 2.0f;
// SeekStep uses the negative of this as a speed term that means "stop", so an ordinary speed term
// has to stay above it.
const float kHuge = UnsetVector.x;
constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kYellow = 0xff00ffff;
constexpr uint32_t kGreen = 0xff00ff00;
constexpr uint32_t kGrey = 0xff7f7f7f;

// normalize(force / reachScale + F): the force bends the present heading.
Vec4 BentHeading(const FamilyAEntity* entity, const SteeringContext* context, const Vec4& force) {
    // The division takes out the reachScale that seek, align and separation put into their forces.
    // With an align weight of 1, and the recorded heading equal to the context's, (wanted -
    // heading) + heading gives exactly the wanted direction; a weight of 0.5 goes half way before
    // normalising.
    Vec4 heading;
    FamilyADirectionOfHeading(&entity->motionRecord.currentHeading, &heading);
    return Normalised(Divided(force, context->reachScale) + heading, heading);
}

const FamilyASteeringSwitches& Switches() {
    return GetFamilyARegistry()->steering;
}

void Hand(FamilyAEntity* entity, const Vec4& direction, float speed) {
    if (entity->motionController != nullptr)
        FamilyAMotionController::SetTargetHeadingSpeed(entity->motionController, direction, speed);
}

// An entity without a controller counts as stopped, so callers need no null test of their own and
// leave out the forces for it.
bool BelowStopSpeed(const FamilyAEntity* entity, float speed) {
    return entity->motionController == nullptr ||
           FamilyAMotionController::IsBelowStopSpeed(entity->motionController, speed);
}

// The placement goal's offset from the entity, level when the goal is only a little off.
Vec4 GoalOffset(const FamilyAEntity* entity, const SteeringContext* context) {
    Vec4 offset = FamilyAMotionRecord::GetPlacement(&entity->motionRecord)->position - context->position;
    // Both bounds are exclusive: a goal 1.5 above the entity is treated as level, one exactly 2.0
    // above keeps its height. Seek and the arrival test are both given this adjusted offset.
    if (offset.y > FamilyASteering::kVerticalLowerBound && offset.y < FamilyASteering::kVerticalUpperBound)
        offset.y = 0.0f;
    offset.w = 0.0f;
    return offset;
}

// Passes the entity's own script id first and the other's second, with 0 when there is no other.
// The reply is received because the call needs a place for it, but it is not read.
void SendSensing(FamilyAEntity* entity, uint64_t message, const WorldEntity* other) {
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, message, entity->GetHandle(),
                     TypedValue::MakeKey(entity->scriptId),
                     TypedValue::MakeKey(other != nullptr ? other->scriptId : 0));
}

float CorridorOuter(const FamilyADefinition* tuning, const SteeringContext* context) {
    // A positive tuning value wins. Otherwise the radius comes from the context's width factor,
    // with kSharedThreshold as its lower limit so that a narrow width cannot shrink the corridor
    // to nothing.
    if (tuning->corridorOuter > 0.0f) return tuning->corridorOuter;
    return std::max(kSharedScale * context->widthFactor.x, kSharedThreshold);
}

// A free-moving entity that stands at a region point with a usable object starts using it,
// unless it already has an object or is using one.
void UseObjectAtPoint(FamilyAEntity* entity, const SteeringContext* context) {
    const NavigationAgent* agent = entity->navAgent;
    FamilyAMotionRecord& record = entity->motionRecord;
    if (agent == nullptr || record.object != FamilyAMotionRecord::kNoObject) return;
    const FamilyAMotionController* controller = entity->motionController;
    // An id that no longer resolves does not count as an object in use, so a leftover id in the
    // controller cannot block a new use. The record's own object is stricter: any value but
    // kNoObject ends the attempt above.
    if (controller != nullptr && controller->useObject != -1 &&
        ObjectId::Resolve(static_cast<uint32_t>(controller->useObject)) != nullptr)
        return;
    const int32_t point = NavigationAgent::GetPointIndex(agent);
    if (point == -1) return;
    uint64_t value = 0;
    // The object is looked up at the point ahead in the direction of travel. From point 4 a
    // forward route asks for index 5, a reversed one for index 4.
    const int32_t index = point + (entity->routeReverse == 0 ? 1 : 0);
    if (!NavRegions::FindObjectValue(context->region, FamilyASteering::kPointObjectKey, index, &value))
        return;
    EngineObject* object = FindInteractiveEntityKind2(value);
    if (object == nullptr) return;
    const int32_t id = static_cast<int32_t>(ObjectId::Make(object));
    // The kind is changed only when the use was accepted. SeekStep later tests this same bit to
    // decide whether an arrived entity stops.
    if (entity->TryBeginUse(id, record.rangeValue2, 2, record.range, 0, 0)) record.targetKind = 2;
}

// The region and the goal point ahead on the route, for the align, corridor and follow
// pictures.
void DrawRegionAndGoalPoint(const SteeringContext* context) {
    NavRegions::Draw(context->region, kGrey);
    DebugDraw::Sphere(context->goalPoint, 0.0f, kGreen);
}

}  // namespace

namespace FamilyASteering {

float WantedSpeed(const FamilyAEntity* entity) {
    if (entity->motionController != nullptr &&
        FamilyAMotionController::IsHoldingStill(entity->motionController))
        return 0.0f;
    // The two scales multiply, so either one at 0 is enough to bring the wanted speed to 0.
    return entity->speedScaleA * entity->speedScaleB;
}

void SeekStep(FamilyAEntity* entity, SteeringContext* context) {
    const FamilyASteeringBehaviours* behaviours = FamilyASteeringBehaviours::Get();
    const FamilyASteeringSwitches& switches = Switches();
    const FamilyADefinition* tuning = context->tuning;
    FamilyAMotionRecord& record = entity->motionRecord;
    const float wanted = WantedSpeed(entity);

    SteeringOutput avoidance;
    // The output must be initialised even when the behaviour is skipped, because its strength and
    // turn rate are read below either way. The neutral values are strength 0 and turn rate 1.
    SteeringOutput::Init(&avoidance);
    if (context->avoidanceEnabled != 0) behaviours->avoidance(entity, context, false, &avoidance);
    const float s = avoidance.strength.x;

    SteeringOutput separation;
    SteeringOutput::Init(&separation);
    if (tuning != nullptr && switches.disableSeparation == 0 && tuning->separationWeight != 0.0f)
        behaviours->separation(entity, context, tuning->separationWeight, tuning->separationOuter,
                               tuning->separationInner, &separation);

    const Vec4 goal = GoalOffset(entity, context);
    SteeringOutput seek;
    SteeringOutput::Init(&seek);
    float speedTerm = 0.0f;
    if (tuning != nullptr && switches.disableSeek == 0 && tuning->seekWeight != 0.0f) {
        if (record.arrived != 0) {
            // An arrived entity is stopped unless bit 2 of its target kind is set; with that bit
            // it gets no correction and goes on at the base speed, changed only by separation.
            speedTerm = (record.targetKind & 0x2) == 0 ? -kHuge : 0.0f;
        } else {
            behaviours->seek(entity, context, context->position + goal, tuning->seekAngle, tuning->seekWeight,
                             &seek);
            // Avoidance takes over from seek completely while the entity moves: with any nonzero
            // strength the seek force is dropped, unless the base speed is already below the stop
            // speed. The seek turn rate survives this.
            if (!(s == 0.0f || BelowStopSpeed(entity, context->baseSpeed))) seek.force = Vec4{};
            if (behaviours->arrival(entity, context, goal)) {
                record.reached = 1;
                speedTerm = -kHuge;
            } else {
                // A difference, not a speed, because the base speed is added back below. With
                // wanted 3, current 2 and base 2 the term is 1 and the result 3.
                speedTerm = wanted - context->speed;
            }
            if (context->debugSelected != 0 && switches.drawSeek != 0) DrawGoalOverlay(entity, context);
        }
    }

    float speed = 0.0f;
    // The stop value must be caught before the sum. With seek switched off the term is 0, which is
    // not a stop: the entity keeps its base speed plus the separation change.
    if (speedTerm > -kHuge) {
        speed = std::clamp(separation.speedChange.x + speedTerm + context->baseSpeed, 0.0f, kMaxSpeed);
    } else if (entity->motionController != nullptr) {
        FamilyAMotionController::StopTargetSpeed(entity->motionController);
    }

    Vec4 force;
    // The avoidance strength s fades the other two: at 0 they count in full, at 1 only the
    // avoidance force is left. Below the stop speed the blend is skipped altogether.
    if (!BelowStopSpeed(entity, speed))
        force = separation.force * (1.0f - s) + avoidance.force + seek.force * (1.0f - s);
    float turnRate = std::max(avoidance.turnRate.x, seek.turnRate.x);
    // Once arrived, the blended force is replaced by the level direction to the linked entity, so
    // the entity turns to face it even while standing. This has to follow the blend, and it also
    // puts the turn rate back to 1.
    if (record.arrived != 0) {
        if (const WorldEntity* linked = entity->linkedEntity.Resolve()) {
            Vec4 toward = linked->transform.position - context->position;
            toward.y = 0.0f;
            force = Normalised(toward);
            turnRate = 1.0f;
        }
    }
    Hand(entity, BentHeading(entity, context, force), speed);
    if (entity->motionController != nullptr)
        FamilyAMotionController::SetTurnRateFactorA(entity->motionController, turnRate);
}

void FollowStep(FamilyAEntity* entity, SteeringContext* context) {
    // Without a region nothing is handed over, so the controller is left with whatever it was
    // given before.
    if (context->region == nullptr) return;
    const FamilyASteeringBehaviours* behaviours = FamilyASteeringBehaviours::Get();
    const FamilyASteeringSwitches& switches = Switches();
    const FamilyADefinition* tuning = context->tuning;
    if (tuning == nullptr) return;
    const float wanted = WantedSpeed(entity);
    WorldEntity* target = FamilyAMotionRecord::TouchTargetEntity(&entity->motionRecord);
    const Vec4 targetPosition = target != nullptr ? target->transform.position : Vec4{};
    const auto* familyTarget = target != nullptr ? FamilyAEntity::Cast(target) : nullptr;
    const bool targetHasRegion = familyTarget != nullptr && familyTarget->region != nullptr;
    const float distance = Distance3(context->position, targetPosition);
    // Without a target the distance above is measured to the origin and means nothing;
    // targetHasRegion is then false and keeps it from being used. With followFar at 5, pace
    // matching runs at distances below 10.
    const bool matching = switches.disableFollowSpeed == 0 && tuning->followWeight != 0.0f &&
                          targetHasRegion && distance < tuning->followFar * kFollowRangeFactor;

    SteeringOutput align;
    SteeringOutput::Init(&align);
    if (switches.disableAlign == 0 && tuning->followAlignWeight != 0.0f)
        behaviours->align(entity, context, tuning->followAlignAngle, tuning->followAlignWeight, &align);

    SteeringOutput follow;
    SteeringOutput::Init(&follow);
    float speedTerm = wanted - context->speed;
    if (matching) {
        // The engine's lane distance between the two stands in for their distance apart.
        behaviours->followSpeed(entity, context, distance, &follow);
        // While matching, the follow behaviour's change replaces the wanted-speed correction
        // rather than adding to it.
        speedTerm = follow.speedChange.x;
    }

    SteeringOutput steer;
    SteeringOutput::Init(&steer);
    // Avoidance and corridor share one output and exclude each other, so s and the turn rate below
    // come from whichever ran. With neither, they keep the neutral 0 and 1.
    if (context->avoidanceEnabled != 0) {
        behaviours->avoidance(entity, context, matching, &steer);
    } else if (switches.disableCorridor == 0 && tuning->corridorWeight != 0.0f) {
        // The tuning's inner radius is used only together with the tuning's outer radius. Paired
        // with a derived outer radius it could be the larger of the two and turn the band inside
        // out.
        const float inner = tuning->corridorOuter > 0.0f ? tuning->corridorInner : 0.0f;
        behaviours->corridor(entity, context, inner, CorridorOuter(tuning, context), &steer);
    }
    const float s = steer.strength.x;

    SteeringOutput separation;
    SteeringOutput::Init(&separation);
    if (switches.disableSeparation == 0 && tuning->separationWeight != 0.0f)
        behaviours->separation(entity, context, tuning->separationWeight, tuning->separationOuter,
                               tuning->separationInner, &separation);

    const float speed =
        std::clamp(separation.speedChange.x + speedTerm + context->baseSpeed, 0.0f, kMaxSpeed);
    const FrameState* clock = GetFrameState();
    // A missing clock or a zero step counts as one second, which keeps the division below valid.
    const float frameSeconds =
        clock != nullptr && clock->frameStepSeconds > 0.0f ? clock->frameStepSeconds : 1.0f;
    Vec4 force;
    // The stop test here uses the distance covered per frame, not the speed about to be handed
    // over. A reach of 0.05 in a frame of 0.025 seconds is a speed of 2, which RateForSpeed
    // converts before the comparison.
    const bool stopped =
        entity->motionController == nullptr ||
        FamilyAMotionController::IsBelowStopSpeed(
            entity->motionController,
            FamilyAMotionController::RateForSpeed(entity->motionController, context->reach.x / frameSeconds));
    if (!stopped) force = align.force * (1.0f - s) + steer.force + separation.force * (1.0f - s);
    if (context->debugSelected != 0 && switches.drawFollowForce != 0) {
        const Vec4 from = context->position + Vec4{0.0f, FamilyASteering::kDebugRise, 0.0f, 0.0f};
        DebugDraw::Line(from, from + context->heading * FamilyASteering::kDebugLength, kWhite);
        DebugDraw::Line(from, from + Divided(force, context->reachScale) * FamilyASteering::kDebugLength,
                        kYellow);
    }
    Hand(entity, BentHeading(entity, context, force), speed);
    if (entity->motionController != nullptr)
        FamilyAMotionController::SetTurnRateFactorA(entity->motionController, steer.turnRate.x);
    if (context->debugSelected != 0 && (switches.drawAlign != 0 || switches.drawCorridor != 0))
        DrawRegionAndGoalPoint(context);
}

void FreeStep(FamilyAEntity* entity, SteeringContext* context) {
    if (context->region == nullptr) return;
    const FamilyASteeringBehaviours* behaviours = FamilyASteeringBehaviours::Get();
    const FamilyASteeringSwitches& switches = Switches();
    const FamilyADefinition* tuning = context->tuning;
    if (tuning == nullptr) return;
    // One bit per source: 1 for the player, 2 for the world, 4 for neighbours. Player and
    // neighbours together give 5.
    const int32_t sources = (tuning->sensePlayer != 0 ? 1 : 0) | (tuning->senseWorld != 0 ? 2 : 0) |
                            (tuning->senseNeighbours != 0 ? 4 : 0);
    float speed = WantedSpeed(entity);

    // Sensing also runs with no source chosen when the entity is moving and has to stop for what
    // it finds; the query then falls back to 3, player and world.
    if ((tuning->keepMovingWhenSensing == 0 && speed > kSensingSpeed) || sources != 0) {
        int32_t kind = 0;
        WorldEntity* found = behaviours->sense(entity, context, sources != 0 ? sources : 3, &kind);
        if (found != nullptr) {
            SendSensing(entity, kSensedMessage, found);
            // Another family A entity is reported but does not stop this one; other kinds do,
            // unless the tuning says to keep moving.
            if (tuning->keepMovingWhenSensing == 0 && kind != SenseQuery::kFamilyAKind) speed = 0.0f;
        } else if (entity->previousSensedEntity != nullptr) {
            SendSensing(entity, kSensedLostMessage, entity->previousSensedEntity);
        }
        entity->sensedEntity = found;
    }
    UseObjectAtPoint(entity, context);

    if (speed > 0.0f) {
        if (SteersStraight(tuning)) {
            Hand(entity, context->desiredDirection, speed);
        } else {
            SteeringOutput align;
            SteeringOutput::Init(&align);
            if (switches.disableAlign == 0 && tuning->freeAlignWeight != 0.0f)
                behaviours->align(entity, context, tuning->freeAlignAngle, tuning->freeAlignWeight, &align);
            SteeringOutput corridor;
            SteeringOutput::Init(&corridor);
            if (switches.disableCorridor == 0 && tuning->corridorWeight != 0.0f)
                behaviours->corridor(entity, context, 0.0f, CorridorOuter(tuning, context), &corridor);
            Hand(entity, BentHeading(entity, context, align.force + corridor.force), speed);
            // The blended path starts both spring velocities from zero at each step, while the
            // straight path above leaves them as they are.
            entity->springVelocityA = Vec4{};
            entity->springVelocityB = Vec4{};
        }
        FamilyAMotionRecord& record = entity->motionRecord;
        if (record.object != FamilyAMotionRecord::kNoObject &&
            ObjectId::Resolve(static_cast<uint32_t>(record.object)) != nullptr && record.arrived == 0) {
            // This has to come after Hand: the stop then overrides the speed that was just handed
            // over.
            if (behaviours->arrival(entity, context, GoalOffset(entity, context))) {
                if (entity->motionController != nullptr)
                    FamilyAMotionController::StopTargetSpeed(entity->motionController);
                record.reached = 1;
            }
            if (context->debugSelected != 0 && switches.drawSeek != 0) DrawGoalOverlay(entity, context);
        }
    } else {
        // A standing entity still gets its desired direction, so it can be told where to face at
        // speed 0.
        Hand(entity, context->desiredDirection, speed);
    }
    if (context->debugSelected != 0 &&
        (switches.drawAlign != 0 || switches.drawCorridor != 0 || switches.drawFollow != 0))
        DrawRegionAndGoalPoint(context);
}

}  // namespace FamilyASteering
