// The command queue of a family-A entity and the carrying out of its commands: queued
// records (node commands planned already when queued) start in order once live, set the
// movement mode and the route, reset the motion record and aim the entity; hits disable it.

#include <cmath>

#include "engine/animation/animation.h"
#include "engine/animation/playback_object.h"
#include "engine/core/fixed_string.h"
#include "engine/core/log.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/route_follower.h"
#include "engine/render/display_component.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "entities/events/event_message.h"
#include "events/entity_id_set.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_math.h"
#include "families/entity/family_a_registry.h"
#include "families/entity/family_a_run_counts.h"
#include "families/motion/family_a_heading.h"
#include "families/motion/family_a_motion_controller.h"
#include "options/frame_state.h"
#include "options/game_clock.h"

namespace {

constexpr uint64_t kDisabledEvent = 0x5517da557793e69a;
constexpr uint64_t kSwitchParameter = 0x81b46a69304ee2c9;
constexpr float kParameterBlend = 0.2f;
constexpr float kDisabledPlaybackSeconds = 2.0f;
// Below this speed AimAtPoint turns the entity's current heading at once.
constexpr float kTurnAtOnceSpeed = 0.1f;
constexpr float kNoStopProgress = -1.0f;
constexpr uint32_t kDisplayDisableA = 512;
constexpr uint32_t kDisplayDisableB = 0x48000;
// Squared length, so directions of 0.001 or shorter count as having none and are never normalised.
constexpr float kMinDirectionSquared = 1.0e-6f;
const Vec4 kEventFallbackDirection = {0.0f, 0.0f, 1.0f, 0.0f};

// With the command trace on, one line describes the command of an entity the debug filter
// allows.
void TraceCommand(const FamilyAEntity* entity, const FamilyACommand& command) {
    if (GetFamilyARegistry()->commandTrace == 0 || !EntityIdSet::Allows(entity->GetHandle())) return;
    FixedStringOf<256> text;
    FamilyACommand::Describe(&command, &text);
    LogToChannel(1, "family A entity %s: %s", entity->GetDisplayName(), text.Text());
}

// Node references are resolved against the global graph at each use, and callers must expect null.
const RouteNode* NodeOf(const NodeRef& ref) {
    return NavGraph::ResolveNodeRef(NavGraph::Global(), ref);
}

// Callers must use the returned pointer, not their buffer, which stays unwritten for a null node.
// The key takes 16 hex digits and a terminator, so 24 characters are enough.
const char* NodeName(const RouteNode* node, char* text, size_t size) {
    if (node == nullptr) return "(no node)";
    std::snprintf(text, size, "%016llx",
                  static_cast<unsigned long long>(NavGraph::KeyOf(NavGraph::Global(), node)));
    return text;
}

Vec4 FacingAxis(const FamilyAEntity* entity) {
    return Transform::Rotate(&entity->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

// The newest queued command of kind 1 or 2, or null.
const FamilyACommand* LatestNodeCommand(const FamilyAEntity* entity) {
    const FamilyACommand* latest = nullptr;
    FamilyAEntity::GetNewestMoveNode(entity, false, &latest);
    return latest;
}

const RouteNode* CurrentNode(const FamilyAEntity* entity) {
    return entity->routeFollower != nullptr ? RouteFollower::CurrentNode(entity->routeFollower) : nullptr;
}

// Plans the node command's route; false when it is to be dropped.
bool PlanNodeCommand(FamilyAEntity* entity, FamilyACommand* command, const RouteNode* target, int32_t mode) {
    RouteFollower* follower = entity->routeFollower;
    const FamilyACommand* latest = LatestNodeCommand(entity);
    // The new route begins where the last queued node command will end, not where the entity is
    // now. With a command to node B waiting, a command to node C is planned from B. Only without
    // one does the current node serve as the start.
    const RouteNode* start = latest != nullptr ? NodeOf(latest->node) : CurrentNode(entity);
    if (follower == nullptr) return false;
    follower->flags = static_cast<uint8_t>(command->kind == FamilyACommand::kNodeB
                                               ? follower->flags | RouteFollower::kGivenByKindTwo
                                               : follower->flags & ~RouteFollower::kGivenByKindTwo);
    if (RouteFollower::PlanRoute(follower, &command->node, target, mode, start)) return true;
    // Being at the target already is no error, so the command is dropped without a log line. The
    // same holds when both nodes are null.
    if (start == target) return false;
    char startText[24];
    char targetText[24];
    LogToChannel(1, "family A entity %s: no route from node %s to node %s", entity->GetDisplayName(),
                 NodeName(start, startText, sizeof(startText)),
                 NodeName(target, targetText, sizeof(targetText)));
    return false;
}

void StartRoute(FamilyAEntity* entity, const FamilyACommand& command) {
    RouteFollower* follower = entity->routeFollower;
    // Read before SetRoute replaces the route, for the comparison further down.
    const RouteNode* oldNode = CurrentNode(entity);
    const RouteNode* newNode = NodeOf(command.node);
    if (follower == nullptr || newNode == nullptr) return;
    RouteFollower::SetRoute(follower, newNode, 0);
    // Brings the progress to the entity's position on the new route before the direction is asked
    // for.
    RouteFollower::UpdateProgress(follower, entity->transform.position);
    int32_t direction = command.nodeParam;
    // A nodeParam of 2 lets the entity choose the way it already faces: facing (0, 0, 1) on a
    // route running (0, 0, -1) gives a dot product of -1 and so 1, reverse. A product of exactly 0
    // goes forward.
    if (direction == 2)
        direction = Dot3(FacingAxis(entity), RouteFollower::Direction(follower)) < 0.0f ? 1 : 0;
    // Being sent along the same node in the same direction isn't a route change: the springs keep
    // their velocity and an end already reported isn't reported again.
    if (oldNode != newNode || direction != entity->routeReverse) {
        entity->flagsC &= static_cast<uint8_t>(~FamilyAEntity::kRouteEndReported);
        entity->routeChangeTime = NowOf(entity);
        entity->springVelocityA = Vec4{};
        entity->springVelocityB = Vec4{};
    }
    entity->routeReverse = direction;
}

void LeaveRelativeMode(FamilyAEntity* entity) {
    WorldEntity* linked = entity->linkedEntity.ResolveAndTouch();
    if (linked == nullptr) return;
    entity->linkedEntity.Clear();
    // The link object of the other entity lets go of this entity's representative.
    entity->engineRecordB.target.Clear();
}

// An entity without a controller has no clip to sample and approaches with a displacement of 0.
float ApproachDisplacement(FamilyAEntity* entity) {
    FamilyAMotionController* controller = entity->motionController;
    if (controller == nullptr) return 0.0f;
    return FamilyAMotionController::SampleClipDisplacement(controller, entity->GetClipKey(2, 0), nullptr);
}

// Heads for the command's point in the horizontal plane: from (2, 0, 2) to (2, 5, 5) the
// difference flattens to (0, 0, 3), its squared length is 9, and the direction becomes (0, 0, 1).
void AimAtPoint(FamilyAEntity* entity, const FamilyACommand& command, float displacement) {
    entity->linkedEntity = command.other;
    Vec4 direction = command.target - entity->transform.position;
    direction.y = 0.0f;
    direction.w = 0.0f;
    const float lengthSquared = Dot3(direction, direction);
    // A point straight above, below or at the entity gives no direction, so the present facing is
    // kept instead of dividing by zero.
    direction = lengthSquared > kMinDirectionSquared ? direction * (1.0f / std::sqrt(lengthSquared))
                                                     : FacingAxis(entity);
    FamilyAMotionRecord& record = entity->motionRecord;
    const float heading = FamilyAHeadingOf(nullptr, direction);
    // A nearly standing entity, say at speed 0.05, takes the new heading immediately. A faster one
    // gets only the target heading and has to turn toward it.
    if (record.currentSpeed < kTurnAtOnceSpeed) record.currentHeading = heading;
    record.targetHeading = heading;
    Transform goal;
    Transform::InitIdentity(&goal);
    goal.position = command.target;
    goal.position.w = 1.0f;
    entity->ApproachPoint(goal, command.object, command.mode, command.scalar, displacement);
}

// Starts one command taken off the queue.
void StartCommand(FamilyAEntity* entity, const FamilyACommand& command) {
    // The previous command's player binding goes first, so a command that names no player, or one
    // that no longer resolves, leaves the entity unbound.
    if ((entity->engineRecordA.flags & FamilyABindingRecord::kBound) != 0) {
        entity->engineRecordA.target.Clear();
        entity->engineRecordA.index = -1;
        entity->engineRecordA.flags &= static_cast<uint8_t>(~FamilyABindingRecord::kBound);
    }
    // Kept for the transitions below and for putting the mode back when an object can't be used.
    const int32_t previous = entity->motionMode;
    entity->motionMode = command.kind;
    entity->commandStartTime = NowOf(entity);
    entity->flagsE &= static_cast<uint8_t>(~FamilyAEntity::kNoAnchorCorrection);
    entity->speedScaleB = 1.0f;
    if (command.player.Resolve() != nullptr) {
        entity->engineRecordA.target = command.player;
        entity->engineRecordA.index = command.playerIndex;
        entity->engineRecordA.flags |= FamilyABindingRecord::kBound;
    }
    // Leaving suspension runs the resume handler directly, before the new route or goal is set up.
    // One suspend command after another sends no resume.
    if (previous == FamilyACommand::kSuspend && command.kind != FamilyACommand::kSuspend) {
        NamedMessage resume;
        resume.id = FamilyAEntityBase::kResumeMessage;
        resume.SetFourArgs(EmptyTypedValue(), EmptyTypedValue(), EmptyTypedValue(),
                           TypedValue::MakeKey(0, 2));
        FamilyAEntityBase::HandleResume(entity, &resume);
    } else if (previous == FamilyACommand::kRelative) {
        // Also done when the new command is relative too. The old link must be gone before the new
        // one is stored further down.
        LeaveRelativeMode(entity);
    }
    if (command.kind == FamilyACommand::kNodeA || command.kind == FamilyACommand::kNodeB) {
        StartRoute(entity, command);
    } else {
        // Any command other than the two node kinds gives up the route, so the follower has no
        // stale one to steer by.
        entity->routeReverse = 0;
        if (entity->routeFollower != nullptr) RouteFollower::SetRoute(entity->routeFollower, nullptr, 0);
    }
    // The record and the controller's goal are cleared after the route is chosen and before a
    // target is set. Done later, this would wipe the new target.
    FamilyAMotionRecord::Reset(&entity->motionRecord);
    if (entity->motionController != nullptr) FamilyAMotionController::ResetGoal(entity->motionController);
    // Kinds without a case need no more than the mode and the resets above; kNodeA travels by its
    // route alone, while kNodeB also gets a target.
    switch (entity->motionMode) {
        case FamilyACommand::kNodeB:
        case FamilyACommand::kValue:
            FamilyAMotionRecord::SetTargetById(&entity->motionRecord, command.value, command.mode,
                                               command.scalar, ApproachDisplacement(entity));
            break;
        case FamilyACommand::kPoint:
        case FamilyACommand::kRelative:
        case FamilyACommand::kPointAlternate: {
            const float displacement = ApproachDisplacement(entity);
            // Without an object id the entity walks to the bare point. With one, the object itself
            // must accept the use, and the link to the other entity is stored only then.
            if (command.objectId == FamilyACommand::kNoObjectId) {
                AimAtPoint(entity, command, displacement);
            } else if (entity->TryBeginUse(command.objectId, displacement, command.mode, command.scalar,
                                           command.objectFlag, 0)) {
                entity->linkedEntity = command.other;
            } else {
                // The object refused, so the mode returns to that of the command before. With the
                // trace on, the command appears a second time, which marks the refusal.
                entity->motionMode = previous;
                TraceCommand(entity, command);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Stores a stamped copy, so the caller's command may go away afterwards. Commands start later, in
// RunCommands.
void FamilyAEntity::QueueCommand(const FamilyACommand& command) {
    if (command.kind == FamilyACommand::kNoCommand) return;
    FamilyACommand record = command;
    record.stamp = GetFrameCounter();
    // Resolved before the record's own reference is cleared, since PlanRoute gets the cleared
    // reference along with this target.
    const RouteNode* target = NodeOf(record.node);
    const int32_t nodeMode = record.nodeMode;
    record.node = NodeRef{};
    record.nodeMode = 0;
    // Planning comes before the queue is touched: a node command without a route costs no older
    // command its place.
    if ((record.kind == FamilyACommand::kNodeA || record.kind == FamilyACommand::kNodeB) &&
        !PlanNodeCommand(this, &record, target, nodeMode))
        return;
    FamilyACommandQueue& queue = commandQueue;
    // When full, the newest command wins. With capacity 8 and count 8, the count drops to 7, the
    // head moves on by one, and the new record brings the count back to 8.
    if (queue.count >= queue.capacity) {
        LogToChannel(1, "family A entity %s: command queue full, the oldest command is dropped",
                     GetDisplayName());
        queue.count -= 1;
        queue.head = FamilyAMath::Wrap(queue.head + 1, queue.capacity);
    }
    queue.items[FamilyAMath::Wrap(queue.tail, queue.capacity)] = record;
    // The tail names the next free place: with capacity 8, a tail of 7 goes back to 0.
    queue.tail = queue.tail + 1 == queue.capacity ? 0 : queue.tail + 1;
    queue.count += 1;
    FamilyARunCounts::NoteCommandQueued();
    lastQueuedTime = NowOf(this);
    // Asks for an update, as commands are started only from there.
    flagsD |= kForcedUpdate;
    TraceCommand(this, record);
}

// Says whether a queued command may start now. A node command needs a follower that stands on its
// node or still accepts its reference; other kinds wait until the controller is no longer
// attached.
bool FamilyAEntity::IsCommandLive(const FamilyAEntity* entity, const FamilyACommand& command) {
    if (command.kind == FamilyACommand::kNoCommand) return false;
    if (command.kind == FamilyACommand::kNodeA || command.kind == FamilyACommand::kNodeB) {
        const RouteFollower* follower = entity->routeFollower;
        if (follower == nullptr) return false;
        const RouteNode* current = RouteFollower::CurrentNode(follower);
        return (current != nullptr && current == NodeOf(command.node)) ||
               RouteFollower::IsValidRef(follower, command.node);
    }
    return entity->motionController == nullptr ||
           !FamilyAMotionController::IsAttached(entity->motionController);
}

// Shows what RunCommands would take next without removing it; null means an empty queue or a head
// that has to wait.
const FamilyACommand* FamilyAEntity::PeekCommand(const FamilyAEntity* entity) {
    const FamilyACommandQueue& queue = entity->commandQueue;
    if (queue.count <= 0 || queue.head < 0) return nullptr;
    const FamilyACommand& head = queue.items[FamilyAMath::Wrap(queue.head, queue.capacity)];
    return IsCommandLive(entity, head) ? &head : nullptr;
}

void FamilyAEntity::RunCommands() {
    // Renewed on each update spent suspended, before a waiting command can end the suspension.
    if (motionMode == FamilyACommand::kSuspend) suspendFrame = GetFrameCounter();
    FamilyACommandQueue& queue = commandQueue;
    while (queue.count >= 1 && queue.head >= 0) {
        const FamilyACommand& head = queue.items[FamilyAMath::Wrap(queue.head, queue.capacity)];
        // A head that can't start yet holds back everything behind it, which keeps the commands in
        // the order they were queued.
        if (!IsCommandLive(this, head)) return;
        // Copied because its place is released on the next lines, and a command queued while this
        // one starts could overwrite it.
        const FamilyACommand command = head;
        queue.count -= 1;
        queue.head = FamilyAMath::Wrap(queue.head + 1, queue.capacity);
        // After Disable, commands are still taken off the queue but thrown away; only a suspend
        // command gets through.
        if ((flagsB & kEventsBlocked) != 0 && command.kind != FamilyACommand::kSuspend) continue;
        TraceCommand(this, command);
        StartCommand(this, command);
    }
}

// Places the stop on the node of the newest queued node command, or on the current node if none
// waits. True means that a stop was stored.
bool FamilyAEntity::SetRouteStop(float progress, const WorldEntity* other, int32_t value) {
    if (routeFollower == nullptr) return false;
    const FamilyACommand* latest = LatestNodeCommand(this);
    const RouteNode* node = latest != nullptr ? NodeOf(latest->node) : CurrentNode(this);
    // On the node being travelled, the stop must lie ahead: with progress 0.6, a stop at 0.4 or at
    // 0.6 is refused and any earlier stop is erased. Other nodes aren't checked, as the entity has
    // yet to get there.
    if (node != nullptr && node == CurrentNode(this) &&
        !(progress > RouteFollower::Progress(routeFollower, node, 1))) {
        stopProgress = kNoStopProgress;
        stopNode = NodeRef{};
        return false;
    }
    if (node == nullptr) return false;
    stopProgress = progress;
    stopNode = NavGraph::RefOf(NavGraph::Global(), node);
    // Kept as a handle, not a pointer, so the other entity may disappear before the stop is
    // reached.
    stopEntity = other != nullptr ? other->GetHandle() : EntityHandle{};
    stopValue = value;
    return true;
}

// The two places exclude each other: storing one zeroes the other.
void* FamilyAEntity::SetCommandAux(void* pointer, bool second) {
    commandAux[second ? 1 : 0] = reinterpret_cast<uintptr_t>(pointer);
    commandAux[second ? 0 : 1] = 0;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(commandAux[1]));
}

// Filters the event by definition, team and kind, then plays a reaction to the hit and disables
// the entity. A missing definition filters nothing.
void FamilyAEntity::HandleEvent(const EventMessage* event) {
    const FamilyADefinition* definition = Definition();
    if (definition != nullptr && definition->ignoreEvents != 0) return;
    const WorldEntity* source = event->source.Resolve();
    // Team 3 tests bit 8 of the mask. The limit of 32 keeps the shift within the mask's width, so
    // higher teams are never filtered out, nor are events without a source.
    if (definition != nullptr && definition->eventTeamMask != 0 && source != nullptr && source->team < 32 &&
        (definition->eventTeamMask & (uint32_t{1} << source->team)) != 0)
        return;
    bool blocking = false;
    if (event->kind == kEventKindCharacter) {
        blocking = (event->flags & 0x01) != 0;
    } else if (event->kind != 5) {
        return;
    }
    // Defaults for an event without hit points. A point with too short a direction still supplies
    // its position but keeps this direction.
    Vec4 direction = kEventFallbackDirection;
    Vec4 position = transform.position;
    if (event->hit.pointCount > 0) {
        const HitPoint& point = event->hit.points[0];
        position = point.position;
        const float lengthSquared = Dot3(point.direction, point.direction);
        if (lengthSquared > kMinDirectionSquared)
            direction = point.direction * (1.0f / std::sqrt(lengthSquared));
    }
    // The reaction is asked for first, because Disable hides display parts and stops the body.
    PlayDirectionalReaction(direction, position, blocking, event->kind);
    Disable(source != nullptr ? source->scriptId : 0);
}

bool FamilyAEntity::Disable(uint64_t causer) {
    // From here on RunCommands discards every command except suspend.
    flagsB |= kEventsBlocked;
    if (display != nullptr) {
        DisplayComponent::Hide(display, kDisplayDisableA);
        DisplayComponent::Hide(display, kDisplayDisableB);
    }
    if (physicsBody != nullptr) PhysicsBody::Stop(physicsBody);
    if (AnimParameter* parameter = AnimationComponent::FindParameter(animation, kSwitchParameter))
        AnimParameter::SetFloat(parameter, 0.0f, kParameterBlend, 0);
    if (player != nullptr && PlaybackService::IsAvailable() && !PlaybackService::IsSuppressed()) {
        // Playback already running on clip 0 is just continued for two seconds. One in state 0 is
        // set up and started first, and any other state is left alone.
        if (player->playing != 0 && player->clipState == 1 && player->clip == 0) {
            PlaybackObject::Continue(player, kDisabledPlaybackSeconds, -1);
        } else if (player->clipState == 0) {
            player->updateMode = 3;
            player->clip = 0;
            player->stateWord = 3;
            player->clipState = 1;
            PlaybackObject::Start(player, 1);
            if (display != nullptr) DisplayComponent::SetPlayback(display, 1);
            if (physicsBody != nullptr) PhysicsBody::Stop(physicsBody);
            PlaybackObject::Continue(player, kDisabledPlaybackSeconds, -1);
        }
    }
    // Listeners get the entity's script id first and the causer's second; the causer is 0 when the
    // event had no source that resolved.
    EventQueue::PostNamed(GetGlobalMessageQueue(), kDisabledEvent,
                          TypedValue::MakeKey(scriptId, ValueTag::Key),
                          TypedValue::MakeKey(causer, ValueTag::Key));
    return FamilyAEntityBase::DisableStep(this, 1);
}
