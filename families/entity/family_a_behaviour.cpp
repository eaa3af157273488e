// The behaviour step of a family-A entity, once for every update it gets: its commands start,
// the steering context is filled, the steering mode of its movement mode hands the controller
// a heading and speed, the controller ticks, and the smaller duties follow: the hold, contact,
// the companion, the third target slot and what it sensed.

#include <algorithm>

#include "engine/platform/session.h"
#include "engine/render/proxy_set.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "families/entity/family_a_attachment.h"
#include "families/entity/family_a_component.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_idle_time.h"
#include "families/entity/family_a_profile.h"
#include "families/entity/family_a_registry.h"
#include "families/entity/family_b_companion.h"
#include "families/motion/family_a_heading.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/script/family_a_follower.h"
#include "families/steering/family_a_steering.h"
#include "families/steering/steering_behaviours.h"

namespace {

// Tested in UpdateBehaviour before WatchPlayer is called.
constexpr uint8_t kWatchesPlayer = 0x02;  // flagsC
constexpr uint8_t kPropertyRemoved = 0x04;
constexpr uint8_t kContactBits = 0x0c;
constexpr uint32_t kSuspendKindMask = 0x80;
// Floor for the reachScale that FillSteeringContext hands to steering, applied to each component
// on its own.
const Vec4 kMinimumReach = {0.1f, 0.1f, 0.1f, 0.1f};

Vec4 Max(const Vec4& a, const Vec4& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

// Quarter turn in the horizontal plane: forward (0, 0, 1) gives (1, 0, 0). Height and w are
// dropped, so a unit result needs a horizontal unit input.
Vec4 Right(const Vec4& v) {
    return {v.z, 0.0f, -v.x, 0.0f};
}

// Takes the mode as an argument instead of reading motionMode, because the caller may replace it
// with 0 for one update. An unlisted mode leaves the motion record as it was.
void RunSteering(FamilyAEntity* entity, SteeringContext* context, int32_t mode) {
    switch (mode) {
        case 0:
            FamilyAEntity::StopTargetSpeed(entity);
            break;
        case 1:
            FamilyASteering::FreeStep(entity, context);
            break;
        case 2:
            FamilyASteering::FollowStep(entity, context);
            break;
        case 3:
        case 4:
            FamilyASteering::SeekStep(entity, context);
            break;
        case 5:
            FamilyASteeringBehaviours::Get()->pathStep(entity, context);
            break;
        case 6: {
            FamilyASteering::SeekStep(entity, context);
            FamilyAEntity* target =
                FamilyAEntity::Cast(FamilyAMotionRecord::TouchTargetEntity(&entity->motionRecord));
            // Stamped on every update spent in mode 6, in the target's own time, so the claim
            // stays fresh as long as the seek goes on.
            if (target != nullptr) target->claimedTime = NowOf(target);
            break;
        }
        default:
            break;
    }
}

// A hold lasts while any one of three things is true: the entity is suspended, a suspend command
// is still waiting in the queue, or the definition asks for it.
void UpdateHold(FamilyAEntity* entity, const FamilyADefinition* definition) {
    const bool held = entity->motionMode == FamilyACommand::kSuspend ||
                      FamilyAEntity::FindQueuedCommand(entity, kSuspendKindMask) != nullptr ||
                      (definition != nullptr && definition->wakeSwitchA != 0);
    if (held) {
        // Copied on every held update, so the value given back at the end is the component's
        // latest one.
        if (entity->familyComponent != nullptr) entity->heldMotionType = entity->familyComponent->motionType;
    } else if ((entity->flagsC & FamilyAEntity::kHeld) != 0 && entity->motionController != nullptr) {
        // kHeld still carries the last update's answer here, so this runs on the first update
        // after a hold and not again until another hold has passed. Writing the flag earlier would
        // lose that edge.
        FamilyAMotionController::SetMotionType(entity->motionController, entity->heldMotionType);
    }
    entity->flagsC = static_cast<uint8_t>(held ? entity->flagsC | FamilyAEntity::kHeld
                                               : entity->flagsC & ~FamilyAEntity::kHeld);
}

void UpdateContact(FamilyAEntity* entity) {
    const RenderProxy* proxy = entity->renderProxy;
    // Both bits are needed: flags of 0x04 alone mask to 0x04, not 0x0c, and count as no contact.
    if (proxy == nullptr || (proxy->contactFlags & kContactBits) != kContactBits) {
        entity->contactObject = 0;
        return;
    }
    entity->contactObject = reinterpret_cast<uintptr_t>(proxy->contactObject);
    // Called again on every update while the contact lasts, not just when it begins.
    entity->OnContact(proxy->contactObject);
}

void UpdateTargetSlots(FamilyAEntity* entity) {
    // Only the third slot expires. It is emptied before the loop below, so the update that follows
    // already sees it cleared, and its timer goes back to the idle value.
    if (entity->thirdSlotExpiry <= NowOf(entity)) {
        FamilyATargetSlot& slot = entity->targetSlots[2];
        slot.active = 0;
        slot.target.Clear();
        slot.mode = FamilyATargetSlot::kDefaultMode;
        slot.index = -1;
        slot.callback = nullptr;
        slot.userData = 0;
        slot.Stop(entity, 0, 0);
        entity->thirdSlotExpiry = kIdleTimerValue;
    }
    for (FamilyATargetSlot& slot : entity->targetSlots) FamilyATargetSlot::Update(&slot, entity);
}

}  // namespace

// Touches the wanted speed alone; currentSpeed stays, so the entity isn't halted by this call
// itself.
void FamilyAEntity::StopTargetSpeed(FamilyAEntity* entity) {
    entity->motionRecord.targetSpeed = 0.0f;
}

void FamilyAEntity::FillSteeringContext(SteeringContext* context, bool debugSelected) {
    const FamilyADefinition* definition = Definition();
    context->owner = this;
    context->tuning = definition;
    context->region = region;
    // The gathering below is conditional, so the list must be emptied here or neighbours from an
    // earlier fill would remain.
    FamilyAGatherList::Clear(&context->neighbours);
    // The search is skipped when separation has no weight, unless the registry forces it. A forced
    // search without a definition uses radius 0.
    if ((definition != nullptr && definition->separationWeight > 0.0f) ||
        GetFamilyARegistry()->forceNeighbourSearch != 0)
        FamilyARegistry::GatherNearForEntity(&context->neighbours, this, transform.position,
                                             definition != nullptr ? definition->neighbourRadius : 0.0f);
    context->now = NowOf(this);
    context->position = transform.position;
    Vec4 facing = Transform::Rotate(&transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    // Filled before the facing is worked out, because the next step reads it.
    FamilyADirectionOfHeading(&motionRecord.currentHeading, &context->heading);
    const float heading = FamilyAHorizontalHeadingOf(facing, context->heading);
    // The facing is rebuilt from its horizontal heading, so any tilt of the transform is left out
    // of the steering vectors.
    FamilyADirectionOfHeading(&heading, &facing);
    context->facing = facing;
    context->facingRight = Right(facing);
    context->headingRight = Right(context->heading);
    context->reach = forwardStep;
    // A forward step of (0, 0, 0.05, 0) gives 0.1 in all four components here, while reach keeps
    // the raw step.
    context->reachScale = Max(forwardStep, kMinimumReach);
    context->baseSpeed = motionRecord.currentSpeed;
    const bool belowStop = motionController != nullptr && FamilyAMotionController::IsBelowStopSpeed(
                                                              motionController, motionRecord.currentSpeed);
    // Steering sees 0 below the controller's stop speed; baseSpeed still holds the unrounded
    // value.
    context->speed = belowStop ? 0.0f : motionRecord.currentSpeed;
    context->avoidanceEnabled = (flagsB & kAvoidance) != 0 ? 1 : 0;
    context->debugSelected = debugSelected ? 1 : 0;
    context->movementMode = motionMode;
}

void FamilyAEntity::UpdateBehaviour() {
    // An entity marked for removal does nothing else in this update: no command starts and the
    // controller doesn't tick.
    if ((flagsC & kToBeRemoved) != 0) {
        if (uint8_t* flags = GetPropertyRecordFlags()) *flags |= kPropertyRemoved;
        Entity::RequestRemoval(this);
        return;
    }
    FamilyAMotionController* controller = motionController;
    const FamilyADefinition* definition = Definition();
    // Must come before the context is filled, so that a command started now is steered by its own
    // mode in this same update.
    RunCommands();

    SteeringContext context;
    FamilyAGatherList::Clear(&context.neighbours);
    FillSteeringContext(&context, false);
    int32_t mode = context.movementMode;
    // Changes the local mode only. motionMode stays, so the entity goes on with its movement once
    // the controller stops holding.
    if (controller != nullptr && FamilyAMotionController::IsHoldingInUseState(controller)) mode = 0;
    FamilyAProfileScope steering(FamilyAProfileId::kSteering);
    RunSteering(this, &context, mode);
    // Placed after steering because it overrides the speed steering has just set. It applies when
    // the motion record and the controller name the same object and that object still resolves.
    if (controller != nullptr && controller->usePhase == 2 &&
        motionRecord.object != FamilyAMotionRecord::kNoObject) {
        const EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(motionRecord.object));
        if (object != nullptr && object == ObjectId::Resolve(static_cast<uint32_t>(controller->useObject)))
            motionRecord.targetSpeed = 0.0f;
    }
    if ((flagsC & kWatchesPlayer) != 0 &&
        (controller == nullptr || !FamilyAMotionController::IsAttached(controller)))
        WatchPlayer(0);
    // Closed by hand so that the steering profile doesn't include the duties below.
    steering.Close();

    if (attachment != nullptr) attachment->FrameStep();
    if (follower != nullptr && follower->Test()) follower->Step();
    OnBehaviourFrame();
    // Goes before the controller's tick, so a motion type given back at the end of a hold already
    // counts for that tick.
    UpdateHold(this, definition);
    if (controller != nullptr) FamilyAMotionController::Tick(controller);
    BehaviourStepComponents(this);
    if (const LocalPlayerRecord* player = GetLocalPlayerRecord())
        FamilyASteeringBehaviours::Get()->reactToApproach(this, player);
    UpdateGroundContact();
    UpdateContact(this);
    if (companion != nullptr && definition != nullptr && definition->optionalComponentA != 0)
        companion->FrameStep();
    UpdateTargetSlots(this);
    UpdateInterceptorProximity();
    // Shifted at the very end: the next update can compare with what was sensed in this one and
    // starts with nothing sensed.
    previousSensedEntity = sensedEntity;
    sensedEntity = nullptr;
}
