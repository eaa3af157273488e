/*
 * Runs an engagement with the subject of the character's primary knowledge record as a chain of
 * five states held by one runner. Activate prepares the character and enters Hold, Fire or,
 * through ChooseNextState, TakePoint or Advance; Hold also moves on through ChooseNextState,
 * TakePoint can lead to Approach, and Approach and Advance lead to Fire. The states share the
 * module's group-hold time and count one another through coordinator slots, which they join in
 * Enter and leave in Exit. TakePoint, Approach and Fire can finish the chain: once GroupIsClear
 * passes they mark the subject for the group and clear goOn. Update keeps the cover role and posts
 * the alert once, and its result tells whether the module carries on.
 */
#include "behaviour/modules/behaviour_module14.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_aim_record.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/interaction/interaction.h"
#include "engine/spatial/volume_sets.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/transform.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule14;

// The hold lasts a random second beyond this; a record below the threat threshold sends a
// busy character straight to firing.
constexpr double kHoldSeconds = 6.0;
constexpr int32_t kThreatThreshold = 2;
// The record kind whose subject is a place rather than an entity.
constexpr int32_t kPositionalRecordKind = 4;
constexpr int32_t kMoveMode = 2;
constexpr float kMoveFloatOption = 1.0f;
// Progress counts once the move has more than the minimum left and covered this share.
constexpr float kMotionMinimum = 1.0f;
constexpr float kProgressFraction = 0.5f;
// Squared, so the test needs no square root: 100 stands for a gap of 10 units.
constexpr float kNearSubjectDistanceSq = 100.0f;
// How far the second aim point lies from the target, measured back towards the aim origin.
constexpr float kAimOffset = 0.5f;
// In Approach, a running move whose movement value is below this and which does not report itself
// as moving no longer holds the state.
constexpr float kMovingLimit = 0.5f;

// GameTime is fixed point with 32 fraction bits, so one second is 2^32 and 1.5 seconds become
// 6442450944. The cast drops what is smaller than one unit.
GameTime Seconds(double seconds) {
    return static_cast<GameTime>(seconds * 4294967296.0);
}

// A definition's float seconds, the unset duration when negative.
GameTime DefinitionDuration(float seconds) {
    // Zero is a real duration that has elapsed at once; only a negative value means that none is
    // set.
    return seconds < 0.0f ? Module::kUnsetDuration : Seconds(seconds);
}

Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

// The place held in the record, which can differ from where the subject entity stands now;
// StartAdvanceMove compares the two.
Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform place;
    record->GetPosition(&place);
    return place.transform.position;
}

// Null means either no current task or one of another type, so callers that pushed a move read
// null as a move that is no longer current.
TaskNode* CurrentOfType(const Character* character, const TaskTypeDescriptor* type) {
    TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, type) ? task : nullptr;
}

// Only a current target of kind 0 counts. Hold and Fire choose their tasks by this, and AimUpdate
// leaves the aim record alone while it holds.
bool HasDirectTarget(const Character* character) {
    const auto* target = static_cast<const EngineObject*>(EntityOf(character)->GetCurrentTarget());
    return target != nullptr && target->kind == 0;
}

ItemHandler* HandlerOf(const Character* character) {
    return CharacterComponentTable::GetItemHandler(
        static_cast<const CharacterComponentTable*>(EntityOf(character)->componentTable));
}

// Pushes a move to the point's position. The point's object goes along only when giveObject is set
// and the point has one; otherwise the task gets ObjectId::kNone and has the position alone to go
// by.
void PushMoveToPoint(Character* character, const InteractionRecord& point, int32_t thirdOption, uint64_t key,
                     bool giveObject) {
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    Transform destination;
    InteractionRecord::GetTransform(&point, &destination);
    params.destination = LocationRef::At(destination.position);
    EngineObject* object = InteractionRecord::GetObject(&point);
    params.destinationObject = giveObject && object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
    params.settings.moveMode = kMoveMode;
    params.settings.intSettingA = 1;
    params.settings.intSettingB = 1;
    params.settings.groupValue = thirdOption;
    params.settings.engineKey = key;
    params.limitA = params.limitB = params.verticalTolerance = kMoveFloatOption;
    params.controllerRequest.hasParams = 0;
    params.controllerRequest.type = Module::kMoveController;
    ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, params);
}

// Enters the character in a coordinator slot under its member number. Each state that joins a slot
// leaves the same one in Exit, so CountSlot reflects who is in those states now.
int32_t JoinSlot(Character* character, uint64_t slot) {
    ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr) return 0;
    int32_t out[3] = {};
    const WorldEntity* entity = EntityOf(character);
    ActorCoordinator::JoinSlot(coordinator, entity->GetHandle(), slot,
                               ActorCoordinator::GetMemberNumber(coordinator, entity), 2, out);
    return out[0];
}

void LeaveSlot(Character* character, uint64_t slot) {
    ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr) return;
    int32_t out[3] = {};
    ActorCoordinator::LeaveSlot(coordinator, EntityOf(character)->GetHandle(), slot, out);
}

// Without a coordinator the count is 0, which callers read as nobody taking a point or advancing.
int32_t CountSlot(const Character* character, uint64_t slot) {
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr) return 0;
    int32_t out[4] = {};
    return ActorCoordinator::CountSlot(coordinator, slot, out);
}

// The parameter a state is entered with; missing or short stops with an assertion.
GameTime ReadParameter(const StateRunner& runner) {
    // Approach and Fire are entered with a GameTime. If the block is absent or too small, the
    // unset duration is returned in its place, so no bytes beyond the block are read.
    const void* block = runner.GetParameterBlock();
    if (!Check(block != nullptr, "block != nullptr", "the state needs its duration"))
        return Module::kUnsetDuration;
    if (!Check(runner.enteredArgumentSize >= sizeof(GameTime), "enteredArgumentSize >= sizeof(GameTime)",
               "the state's duration is too short"))
        return Module::kUnsetDuration;
    GameTime value;
    // Copied bytewise, so the block needs no particular alignment.
    std::memcpy(&value, block, sizeof value);
    return value;
}

// ---- states ----

class StateBase : public ModuleSteps::ModuleState<Module> {
public:
    // Stays true until a state clears goOn. Hold and Advance never clear it, so they can only hand
    // over to another state.
    bool IsIdle() const override { return goOn; }
    // Only the advance state answers messages.
    virtual void OnMessage(NamedMessage* /*message*/) {}

protected:
    // Each Enter calls this first; without it startedAt would stay 0 and ElapsedInState would
    // measure from the start of the clock.
    void MarkStart() { startedAt = ModuleSteps::Now(TheModule()); }
    // Measures from MarkStart and includes the boundary: a state entered at 10 s has 6 s elapsed
    // at exactly 16 s.
    bool ElapsedInState(GameTime duration) const {
        const GameTime stamp = startedAt;
        return Module::HasElapsedSince(this, &duration, &stamp);
    }
    GameTime startedAt = 0;
    bool goOn = true;
};

// A pause before the character commits itself: it turns towards the recorded place, or runs
// Task12C1 when it has a direct target, and then lets ChooseNextState decide.
class HoldStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        MarkStart();
        Character* c = Owner();
        const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(c);
        if (!HasDirectTarget(c)) {
            Task5E3EParams params;
            Task5E3EParams::Init(&params);
            params.mode = Task5E3EParams::kTurnToPoint;
            if (record != nullptr) {
                const Vec4 at = RecordPosition(record);
                const Vec4 own = PositionOf(EntityOf(c));
                // The turn task is given an offset from the character, not a world position, hence
                // w = 0: own (2, 0, 0) and record (5, 4, 0) give (3, 4, 0). Without a record the
                // point stays as Init left it.
                params.point = Vec4{at.x - own.x, at.y - own.y, at.z - own.z, 0.0f};
            }
            params.runAction = 1;
            ModuleSteps::PushTask(c, Task5E3EParams::kTypeId, params);
            RequestFaceDefaultOf(c, Module::kFireBurst);
        } else {
            Task12C1Params params;
            Task12C1Params::Init(&params);
            params.useFirst = 1;
            params.enabled = 1;
            params.allowPause = 1;
            ModuleSteps::PushTask(c, Task12C1Params::kTypeId, params);
        }
        // Drawn anew on each entry, so characters that start together do not all move on together.
        // A draw of 0.25 gives 6.25 s.
        holdTime = Seconds(RandomFloat01() + kHoldSeconds);
    }
    bool Tick() override {
        // The switch comes last: after it this object's fields are not read again in the tick. The
        // other states that switch keep to the same order.
        if (ElapsedInState(holdTime)) TheModule()->ChooseNextState(Owner());
        return true;
    }

    GameTime holdTime = 0;
};

// Finds a free point, walks there and can finish on arrival. No point, a move that did not
// complete, an arrival before takeUntil or a group that is not clear all lead to Approach.
class TakePointStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        MarkStart();
        Character* c = Owner();
        ResetInteractionListOf(c, Module::kTakePointKind);
        JoinSlot(c, Module::kPointSlot);
        moveFlags = 0;
        const CharacterDefinition* definition = DefinitionOf(c);
        // A missing definition or a negative wait counts as zero, which makes takeUntil the moment
        // of entry.
        const float wait = definition != nullptr ? std::max(0.0f, definition->coverWaitTime) : 0.0f;
        takeUntil = ModuleSteps::Now(TheModule()) + Seconds(wait);
    }
    bool Tick() override {
        Character* c = Owner();
        // Bit 0 records that the move was pushed. It splits the tick in two: search until a point
        // is found, then watch the move.
        if ((moveFlags & 1) != 0) {
            const TaskNode* move = CurrentOfType(c, MoveToTask::StaticType());
            if (move != nullptr && ModuleSteps::IsRunning(move)) return true;
            // All three must hold on the tick that finds the move ended. Arriving 4 s before
            // takeUntil is not waited out here; Approach takes over with the time that is left.
            if (move != nullptr && TaskNode::GetStatus(move) == kTaskCompleted &&
                ModuleSteps::Now(TheModule()) >= takeUntil && TheModule()->GroupIsClear(c)) {
                Module::MarkSubjectForGroup(c);
                goOn = false;
                return false;
            }
            // Hands over the absolute deadline, not a span; Approach subtracts the current time
            // itself.
            Module::EnterApproachState(TheModule(), &takeUntil);
            return true;
        }
        InteractionRecord point;
        InteractionRecord::Init(&point);
        // A false return leaves bit 0 clear, so the search runs again on the next tick. A true
        // return with an invalid record is the answer that there is no point.
        if (!FindFreeInteractionPointOf(c, Module::kTakePointKind, &point, false, nullptr, false))
            return true;
        if (!InteractionRecord::IsValid(&point)) {
            Module::EnterApproachState(TheModule(), &takeUntil);
            return true;
        }
        // The point is recorded on the character before the move starts. Approach and End later
        // replace it with an empty record.
        SetInteractionRecordOf(c, point, false);
        PushMoveToPoint(c, point, 1, 0, true);
        moveFlags |= 1;
        return true;
    }
    void Exit() override { LeaveSlot(Owner(), Module::kPointSlot); }

    uint8_t moveFlags = 0;
    GameTime takeUntil = 0;
};

// Gives up any point and walks straight to the recorded place. When the walk ends, stalls or would
// cross the zone volumes, it goes on to Fire or finishes.
class ApproachStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        MarkStart();
        approachUntil = ReadParameter(TheModule()->runner);
        Character* c = Owner();
        // The same slot as TakePoint, so characters in this state still count as taking when
        // others choose a state or decide whether to stop firing.
        JoinSlot(c, Module::kPointSlot);
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        SetInteractionRecordOf(c, empty, false);
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        // Without a record the destination stays as Init set it.
        if (const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(c))
            params.destination = LocationRef::At(RecordPosition(record));
        params.settings.moveMode = kMoveMode;
        params.settings.intSettingA = 1;
        params.settings.intSettingB = 1;
        params.settings.groupValue = 0;
        params.limitA = params.limitB = params.verticalTolerance = kMoveFloatOption;
        params.controllerRequest.hasParams = 0;
        params.controllerRequest.type = Module::kMoveController;
        ModuleSteps::PushTask(c, MoveToTaskParams::kTypeId, params);
    }
    bool Tick() override {
        Character* c = Owner();
        if (const auto* move = static_cast<const MoveToTask*>(CurrentOfType(c, MoveToTask::StaticType()));
            move != nullptr && ModuleSteps::IsRunning(move)) {
            uint8_t moving = 0;
            const float value = move->QueryMovementValue(&moving);
            // The move holds the state while it reports moving or its value is at least 0.5. A
            // running move with moving 0 and a value of 0.3 falls through to the hand-over below.
            if (moving != 0 || value >= kMovingLimit) {
                // The segment test is made only for a character with a navigation agent; without
                // one a moving character simply keeps going.
                if (NavigationAgentOf(c) == nullptr) return true;
                LocationRef ahead;
                move->GetDestination(&ahead);
                // A hit on the straight line from the character to the move's destination ends the
                // approach although the move still runs.
                if (!TestSegmentAgainstVolumeSet(Module::kZoneVolumeSet, PositionOf(EntityOf(c)),
                                                 LocationRef::GetPosition(ahead)))
                    return true;
            }
        }
        // Turns the deadline into the span Fire expects, since Fire counts from its own entry: a
        // deadline at 100 s reached at 90 s gives 10 s. Past the deadline the value is negative
        // and fails the test below.
        const GameTime left = approachUntil - ModuleSteps::Now(TheModule());
        if (left > Module::kApproachHandOff) {
            Module::EnterFireState(TheModule(), &left);
            return true;
        }
        if (TheModule()->GroupIsClear(c)) {
            Module::MarkSubjectForGroup(c);
            goOn = false;
            return false;
        }
        // Little time is left but the group is not clear, so Fire gets a fixed span in place of
        // the remainder.
        const GameTime fire = Module::kApproachFire;
        Module::EnterFireState(TheModule(), &fire);
        return true;
    }
    void Exit() override { LeaveSlot(Owner(), Module::kPointSlot); }

    GameTime approachUntil = 0;
};

// Moves to an advance point, can announce progress on the way, and answers whether the character
// is near the subject's cover. It goes to Fire when the move is over or there is no point.
class AdvanceStateObject : public StateBase {
public:
    static constexpr uint8_t kMoveIssued = 0x01;
    static constexpr uint8_t kProgressAnnounced = 0x02;
    static constexpr uint8_t kNearSubjectCover = 0x04;

    void Enter(const void* /*argument*/) override {
        MarkStart();
        moveFlags = 0;
        // Limits how long the near-cover answer can be true; it does not cut the move short.
        advanceUntil = ModuleSteps::Now(TheModule()) + Module::kAdvanceSpan;
        ResetInteractionListOf(Owner(), Module::kAdvancePointKind);
        JoinSlot(Owner(), Module::kAdvanceSlot);
    }
    bool Tick() override {
        Character* c = Owner();
        const auto* move = static_cast<const MoveToTask*>(CurrentOfType(c, MoveToTask::StaticType()));
        // Once the move is issued, this branch runs until the move stops running or is no longer
        // the current task; the code below then goes to Fire whether or not the point was reached.
        if ((moveFlags & kMoveIssued) != 0 && move != nullptr && ModuleSteps::IsRunning(move)) {
            if ((moveFlags & kProgressAnnounced) == 0 && (TheModule()->flags14 & Module::kAlertPosted) != 0 &&
                IsCharacterLinkReady(c)) {
                const float m = move->DistanceToDestination(c);
                // From 20 units away, 8 left gives 12 / 20 = 0.6 and passes; 10 left gives exactly
                // 0.5 and does not. As more than 1 unit must remain, a move that starts 2 units
                // away or less never passes. The check on startDistance prevents a division by
                // zero.
                if (m > kMotionMinimum && startDistance > 0.0f &&
                    (startDistance - m) / startDistance > kProgressFraction) {
                    const ActorCoordinator* coordinator = CoordinatorOf(c);
                    if (coordinator != nullptr &&
                        ActorCoordinator::HasRole(coordinator, EntityOf(c), Module::kCoverRole))
                        AnnounceProgress(c);
                    // Set even when the character lacks the cover role and no event was raised, so
                    // the decision is made once per stay in this state.
                    moveFlags |= kProgressAnnounced;
                }
            }
            if (ModuleSteps::Now(TheModule()) >= advanceUntil)
                moveFlags &= static_cast<uint8_t>(~kNearSubjectCover);
            return true;
        }
        // True means that a move was issued or that the search has no answer yet; either way the
        // state stays. Only a search that ends without a valid point goes on to Fire from here.
        if ((moveFlags & kMoveIssued) == 0 && StartAdvanceMove(c)) return true;
        // The unset duration lets Fire take its time from the character's definition.
        const GameTime unset = Module::kUnsetDuration;
        Module::EnterFireState(TheModule(), &unset);
        return true;
    }
    void Exit() override { LeaveSlot(Owner(), Module::kAdvanceSlot); }
    // Answers one query and leaves other messages as they came.
    void OnMessage(NamedMessage* message) override {
        if (message->id != Module::kNearCoverQuery) return;
        message->result = TypedValue::MakeBool((moveFlags & kNearSubjectCover) != 0);
    }

    uint8_t moveFlags = 0;
    float startDistance = 0.0f;
    GameTime advanceUntil = 0;

private:
    static void AnnounceProgress(Character* c) {
        EventContextWithNearby context;
        EventContext::ConstructWithNearby(&context, EntityOf(c)->GetHandle(), 0, 1, nullptr);
        EventService::RaiseFromContext(EventService::Get(), Module::kProgressEvent, &context, nullptr,
                                       nullptr, 0);
    }
    bool StartAdvanceMove(Character* c) {
        InteractionRecord point;
        InteractionRecord::Init(&point);
        if (!FindFreeInteractionPointOf(c, Module::kAdvancePointKind, &point, false, nullptr, true))
            return true;
        if (!InteractionRecord::IsValid(&point)) return false;
        SetInteractionRecordOf(c, point, false);
        const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(c);
        // If the search lasted past advanceUntil, the near flag stays clear, as Enter left it.
        if (record != nullptr && ModuleSteps::Now(TheModule()) < advanceUntil) {
            const WorldEntity* subject = record->GetSubjectEntity();
            const Vec4 at = RecordPosition(record);
            const LocationRef section = LocationRef::FromPoint(at);
            bool near = (section.polygonRef & 0x2) != 0;
            // The second way to count as near: the record passes TestReach and the subject stands
            // within 10 units of its recorded place. A gap of (6, 8, 0) gives 36 + 64 = 100 and
            // still counts.
            if (!near && subject != nullptr && record->TestReach()) {
                const Vec4 s = PositionOf(subject);
                const float dx = s.x - at.x, dy = s.y - at.y, dz = s.z - at.z;
                near = dx * dx + dy * dy + dz * dz <= kNearSubjectDistanceSq;
            }
            moveFlags =
                static_cast<uint8_t>((moveFlags & ~kNearSubjectCover) | (near ? kNearSubjectCover : 0));
        }
        const EngineObject* object = InteractionRecord::GetObject(&point);
        // An object of kind 0 with several user slots and bit 0x10 set is kept out of the move,
        // which then aims at the point's position only. With a single slot the object is passed.
        const bool sharedObject =
            object != nullptr && object->kind == 0 && object->userSlots > 1 && (object->useFlags & 0x10) != 0;
        const uint64_t key = (moveFlags & kNearSubjectCover) != 0 ? 0 : Module::kFarMoveKey;
        PushMoveToPoint(c, point, 1, key, !sharedObject);
        Vec4 target{};
        InteractionRecord::GetPosition(&point, &target);
        // The navigation distance is preferred, and the straight line stands in when there is
        // none. Tick needs a start distance to work out the share covered.
        if (!NavTryDistanceOf(c, target, &startDistance)) {
            const Vec4 own = PositionOf(EntityOf(c));
            const float dx = target.x - own.x, dy = target.y - own.y, dz = target.z - own.z;
            startDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        moveFlags |= kMoveIssued;
        return true;
    }
};

// Fires until the group is clear and the time and slot conditions in Tick allow an end. It joins
// no slot itself, so a lone character does not keep itself here.
class FireStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        MarkStart();
        Character* c = Owner();
        if (!HasDirectTarget(c)) {
            RequestFaceDefaultOf(c, Module::kFireBurst);
        } else {
            SetModeCodeOf(c, 5, -1);
            Task12C1Params params;
            Task12C1Params::Init(&params);
            ModuleSteps::PushTask(c, Task12C1Params::kTypeId, params);
        }
        const CharacterDefinition* definition = DefinitionOf(c);
        // The least time to stay; unset means there is no minimum.
        fireTimeA =
            definition != nullptr ? DefinitionDuration(definition->fireTimeA) : Module::kUnsetDuration;
        // The caller's span comes first and the definition's fireTimeB is used only if that is
        // unset. If both are unset, the state can end only when nobody is advancing or taking a
        // point.
        fireTimeB = ReadParameter(TheModule()->runner);
        if (fireTimeB == Module::kUnsetDuration && definition != nullptr && definition->fireTimeB >= 0.0f)
            fireTimeB = Seconds(definition->fireTimeB);
        modeAStart = modeBStart = kNeverTime;
        // Fills the aim record on entry, so it does not wait for the first tick.
        AimUpdate();
    }
    bool Tick() override {
        Character* c = Owner();
        // While a member is busy, or was so too recently, no timer can end the state.
        if (TheModule()->GroupIsClear(c)) {
            if (fireTimeA != Module::kUnsetDuration && !ElapsedInState(fireTimeA)) {
                AimUpdate();
                return true;
            }
            const int32_t advancing = CountSlot(c, Module::kAdvanceSlot);
            const int32_t taking = CountSlot(c, Module::kPointSlot);
            // With fireTimeB at 10 s and 12 s elapsed, one member advancing and none taking ends
            // the state, but one taking keeps it going. With both counts at 0 it ends whatever
            // fireTimeB says.
            if ((fireTimeB != Module::kUnsetDuration && ElapsedInState(fireTimeB) && taking == 0) ||
                advancing + taking == 0) {
                Module::MarkSubjectForGroup(c);
                goOn = false;
                return false;
            }
        }
        AimUpdate();
        return true;
    }
    // Clears only the aiming bit; the other flags and the two points stay as they are.
    void Exit() override { AimRecordOf(Owner()).flags &= static_cast<uint8_t>(~CharacterAimRecord::kAiming); }

    GameTime fireTimeA = 0;
    GameTime fireTimeB = 0;
    GameTime modeAStart = kNeverTime;
    GameTime modeBStart = kNeverTime;

private:
    // Publishes two aim points and, if the flags allow it, fires. With a direct target it does
    // nothing, because Enter pushed Task12C1 for that case.
    void AimUpdate() {
        Character* c = Owner();
        ItemHandler* handler = HandlerOf(c);
        if (HasDirectTarget(c) || handler == nullptr) return;
        Vec4 origin;
        AimOriginOf(c, &origin);
        Transform world;
        Transform::GetWorld(&EntityOf(c)->transform, &world);
        // The aim origin is given relative to the character and must be in world space before the
        // world-space target is subtracted.
        origin = Transform::TransformPoint(&world, origin);
        Vec4 target;
        TargetPointValueOf(c, &target);
        const Vec4 d{origin.x - target.x, origin.y - target.y, origin.z - target.z, 0.0f};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // An origin exactly on the target has no direction, and the divisions below would be by
        // zero.
        if (length <= 0.0f) return;
        CharacterAimRecord& aim = AimRecordOf(c);
        aim.points[0] = target;
        // Target (10, 0, 0) and origin (0, 0, 0) give d = (-10, 0, 0), so the second point is
        // (9.5, 0, 0), on the origin's side of the target.
        aim.points[1] = Vec4{target.x + d.x / length * kAimOffset, target.y + d.y / length * kAimOffset,
                             target.z + d.z / length * kAimOffset, 1.0f};
        // Set before the kMayFire check, so the aim is published even while firing is not allowed.
        aim.flags |= CharacterAimRecord::kAiming;
        if ((aim.flags & CharacterAimRecord::kMayFire) == 0) return;
        const bool modeB = (aim.flags & CharacterAimRecord::kSecondMode) != 0;
        const GameTime now = ModuleSteps::Now(TheModule());
        // Each mode has its own start time. Starting one resets the other to kNeverTime, so a
        // return to the earlier mode begins a new count.
        GameTime& start = modeB ? modeBStart : modeAStart;
        if (start == kNeverTime) {
            start = now;
            (modeB ? modeAStart : modeBStart) = kNeverTime;
        }
        // A burst lasts 300 s; a state that has run that long fires again only once the burst is over.
        if (ElapsedInState(Module::kFireBurst) && now - start < Module::kFireBurst) return;
        if (modeB)
            ItemHandler::OperationB(handler, Module::kFireBurst);
        else
            ItemHandler::OperationA(handler, Module::kFireBurst);
    }
};

// The Enter functions index this table with the state constants, so its order must match theirs.
// OnMessage also relies on each entry deriving from StateBase.
const StateDescriptor kStates[] = {
    MakeStateDescriptor<HoldStateObject>("BehaviourModule14::HoldState"),
    MakeStateDescriptor<TakePointStateObject>("BehaviourModule14::TakePointState"),
    MakeStateDescriptor<ApproachStateObject>("BehaviourModule14::ApproachState"),
    MakeStateDescriptor<AdvanceStateObject>("BehaviourModule14::AdvanceState"),
    MakeStateDescriptor<FireStateObject>("BehaviourModule14::FireState"),
};

constexpr const char* kNoStateText = "BehaviourModule14";

}  // namespace

const StateDescriptor* BehaviourModule14::GetStateDescriptor(int32_t state) {
    return ModuleSteps::StateAt(kStates, state);
}

// Worked out from the table, so a state added there is taken into account.
size_t BehaviourModule14::GetLargestStateSize() const {
    return ModuleSteps::LargestState(kStates);
}

// Needs both a descriptor and a live state object; otherwise it gives the module's own name.
const char* BehaviourModule14::GetStateName() const {
    const StateDescriptor* state = runner.GetCurrentDescriptor();
    return state != nullptr && runner.GetCurrent() != nullptr ? state->name : kNoStateText;
}

void BehaviourModule14::EnterHoldState(BehaviourModule14* module) {
    StateRunner::SwitchTo(&module->runner, &kStates[kHoldState]);
}
void BehaviourModule14::EnterTakePointState(BehaviourModule14* module) {
    StateRunner::SwitchTo(&module->runner, &kStates[kTakePointState]);
}
void BehaviourModule14::EnterAdvanceState(BehaviourModule14* module) {
    StateRunner::SwitchTo(&module->runner, &kStates[kAdvanceState]);
}
// The argument is a point in time, unlike the span that EnterFireState takes.
void BehaviourModule14::EnterApproachState(BehaviourModule14* module, const GameTime* until) {
    StateRunner::SwitchTo(&module->runner, &kStates[kApproachState], until, sizeof *until);
}
void BehaviourModule14::EnterFireState(BehaviourModule14* module, const GameTime* fireTimeB) {
    StateRunner::SwitchTo(&module->runner, &kStates[kFireState], fireTimeB, sizeof *fireTimeB);
}

bool BehaviourModule14::InState(int32_t state) const {
    return ModuleSteps::IsInState(runner, GetStateDescriptor(state));
}

bool BehaviourModule14::HasElapsedSince(const RunnerState* state, const GameTime* duration,
                                        const GameTime* stamp) {
    const auto* module = static_cast<const BehaviourModule*>(state->owner);
    return GetOwnerClock(module)->now - *stamp >= *duration;
}

// True when at least one volume of the zone set contains the record's place; the first parameter
// has no effect.
bool BehaviourModule14::InVolumeOfKind(const void* /*ignored*/, const KnowledgeEntryBase* record) {
    return VolumeSets::CountContaining(kZoneVolumeSet, RecordPosition(record)) > 0;
}

// Runs when the alert posted by Update is answered. On success the message carries the subject's
// id, or an empty value if the subject's handle no longer resolves.
void BehaviourModule14::AlertCallback(void* /*ignored*/, bool failed, const GroupAlertRequest* request) {
    if (failed) return;
    const WorldEntity* subject = request->subject.Resolve();
    const TypedValue first =
        subject != nullptr ? TypedValue::MakeKey(subject->id, ValueTag::Key) : TypedValue{};
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, kAlertMessage, request->sender, first);
}

// ---- conditions ----

bool BehaviourModule14::CanEngage(const Character* character) {
    // A record and a coordinator are the minimum, and callers rely on this: after a true result
    // they use both without a null check.
    KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    if (record == nullptr || CoordinatorOf(character) == nullptr) return false;
    if (!record->MayEngage() && !record->IsAlertable()) return false;
    if (!IsCharacterCombatReady(character) || IsEngagementCandidateFor(character)) return false;
    // A record that is not known, or an idle character, passes without a look at what else is
    // sensed.
    if (!record->IsKnown() || IsCharacterIdle(character)) return true;
    PointerList64 sensed;
    if (KnowledgeOf(character) == nullptr) return true;
    KnowledgeOf(character)->QueryRecords(&sensed);
    // Fails only when some sensed record is busy and at least one is flagged; either condition
    // alone still lets the character engage.
    return !PointerList64::AnyBusy(&sensed) || PointerList64::NoneFlagged(&sensed);
}

// Not a pure test: finding a busy member pushes groupHoldUntil forward, so the group must stay
// quiet for the whole of kGroupHold after the last time a call saw one busy. The character itself
// is not skipped if it is in the member set.
bool BehaviourModule14::GroupIsClear(const Character* character) {
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    const GameTime now = ModuleSteps::Now(this);
    if (coordinator != nullptr) {
        for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
             h != MemberSet::End(&coordinator->members); ++h) {
            const Character* member = CastToCharacter(h->Resolve());
            if (member == nullptr) continue;
            const CharacterComponentC* component = CharacterComponentTable::GetComponentC(
                static_cast<const CharacterComponentTable*>(EntityOf(member)->componentTable));
            if (component != nullptr && component->IsBusy(0)) {
                groupHoldUntil = now + kGroupHold;
                return false;
            }
        }
    }
    // kNeverTime means that no busy member was seen since Activate. The comparison is strict, so
    // at exactly groupHoldUntil the group is not clear yet.
    return groupHoldUntil == kNeverTime || groupHoldUntil < now;
}

void BehaviourModule14::ChooseNextState(Character* character) {
    ActorCoordinator* coordinator = CoordinatorOf(character);
    // Refreshed first, because the role number read below decides between the two states.
    if (coordinator != nullptr) ActorCoordinator::RefreshRole(coordinator, kCoverRole);
    const int32_t limit = GetSharedSettingsRecord()->memberLimit;
    const int32_t taking = CountSlot(character, kPointSlot);
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    // A record of a place outside the zone volumes sends the character to Advance whatever the
    // counts are.
    const bool openPlace =
        record != nullptr && record->Kind == kPositionalRecordKind && !InVolumeOfKind(nullptr, record);
    // With a limit of 2, role number 1 and one member taking lead to TakePoint; role number 2, or
    // two members already taking, lead to Advance.
    if (openPlace || ActorCoordinator::GetRoleNumber(coordinator, EntityOf(character), kCoverRole) >= limit ||
        taking >= limit)
        EnterAdvanceState(this);
    else
        EnterTakePointState(this);
}

// Marks the record in the character's own knowledge, then the entry with the same Key in that of
// each other member. Members that have no such entry are passed over and none is created for them.
void BehaviourModule14::MarkSubjectForGroup(Character* character) {
    KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    if (record == nullptr || KnowledgeOf(character) == nullptr) return;
    KnowledgeOf(character)->MarkCode2(record);
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr) return;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        Character* member = CastToCharacter(h->Resolve());
        ActorKnowledge* knowledge = KnowledgeOf(member);
        if (member == nullptr || member == character || knowledge == nullptr) continue;
        if (KnowledgeEntryBase* entry = knowledge->FindByKey(record->Key)) knowledge->MarkCode2(entry);
    }
}

// ---- module operations ----

bool BehaviourModule14::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (!CanEngage(character) || !TeamRelations::Test(EntityOf(character)->team, 2)) return false;
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    return ActorCoordinator::IsEngageableRecord(coordinator, PrimaryKnowledgeRecordOf(character)) &&
           ActorCoordinator::IsRoleWanted(coordinator, EntityOf(character), kCoverRole);
}

bool BehaviourModule14::Update(Character* character) {
    ActorCoordinator* coordinator = CoordinatorOf(character);
    // The stop request and the engagement conditions are checked on each update, so losing the
    // record or the coordinator ends the module in whatever state it is.
    if ((flags14 & kStopRequested) != 0 || !CanEngage(character) || coordinator == nullptr) return false;
    ActorCoordinator::TakeRole(coordinator, EntityOf(character), kCoverRole, 0);
    // The flag is set only if posting succeeded, so a refused alert is tried again on the next
    // update. It also gates the progress event in Advance.
    if ((flags14 & kAlertPosted) == 0 &&
        ActorCoordinator::PostAlert(&coordinator->alert, EntityOf(character),
                                    PrimaryKnowledgeRecordOf(character), &AlertCallback, nullptr, false))
        flags14 |= kAlertPosted;
    return IsIdle(this);
}

void BehaviourModule14::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    ResetControllerSlotOf(character, 6);
    ResetControllerSlotOf(character, 1);
    SetModeCodeOf(character, 2, -1);
    // The same operation that fires a burst, here with a zero duration.
    if (ItemHandler* handler = HandlerOf(character)) ItemHandler::OperationA(handler, 0);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, true);
    SetArmedStateOf(character, 1, false);
    EquipFirstItemOfKind4Of(character, 0);
    const GameTime now = ModuleSteps::Now(this);
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    const GameTime vetoStamp = VetoStampOf(character);
    // A veto within kVetoWindow forces the pause, ahead of the straight-to-fire case and the
    // random choice.
    if (IsCharacterVetoed(character) && vetoStamp != kNeverTime && now - vetoStamp < kVetoWindow) {
        EnterHoldState(this);
    } else if (!IsCharacterIdle(character) && record != nullptr && record->Level < kThreatThreshold) {
        const GameTime unset = kUnsetDuration;
        EnterFireState(this, &unset);
    } else if ((RandomUInt() & 1) != 0) {
        // The low random bit gives an even chance of pausing first or choosing a state at once.
        EnterHoldState(this);
    } else {
        ChooseNextState(character);
    }
    // Cleared after the first state is entered, which is early enough because no Enter reads these
    // flags or groupHoldUntil. A stop request left from before is dropped, and the alert is posted
    // anew for each activation.
    flags14 &= static_cast<uint8_t>(~(kAlertPosted | kStopRequested));
    groupHoldUntil = kNeverTime;
}

void BehaviourModule14::End(Character* character) {
    flags14 &= static_cast<uint8_t>(~kStopRequested);
    if (ActorCoordinator* coordinator = CoordinatorOf(character))
        ActorCoordinator::DropRole(coordinator, EntityOf(character), kCoverRole);
    // An empty record takes the place of the point held on the character, so none stays claimed
    // after the module ends.
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    SetInteractionRecordOf(character, empty, false);
}

uint64_t BehaviourModule14::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Nothing stops here: the bit makes the next Update return false, and End or Activate clears
    // it.
    flags14 |= kStopRequested;
    return 0;
}

void BehaviourModule14::OnMessage(Character* /*character*/, NamedMessage* message) {
    // With no current state the message goes unanswered.
    if (auto* state = static_cast<StateBase*>(runner.GetCurrent())) state->OnMessage(message);
}

// Filed under its slot, so a character whose type lists slot 14 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule14>(14);
