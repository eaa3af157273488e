/*
 * Runs a route task on the reference object held in the character's behaviour state record,
 * sometimes after a turn towards a linked character. Activate picks one of two states; the facing
 * state hands over to the reference state, which pushes the task and watches it through Tick. The
 * record is shared state: a finished task clears its reference, and HasRouteReference then fails.
 * That check gates activation, PermitsAction and each Update that has no stop pending. Ending goes
 * through the stopRequested flag, which Update reads first and Activate resets.
 */
#include "behaviour/modules/behaviour_module58.h"

#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/override_source.h"
#include "character/class/pose_values.h"
#include "character/variants/character_variants.h"
#include "engine/navigation/nav_graph.h"
#include "engine/render/debug_draw.h"
#include "engine/tasks/task_node.h"
#include "engine/world/messages.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/task259c.h"

namespace {

using Module = BehaviourModule58;

// Null means either no record or a record without a reference; callers can't tell which.
const EngineObject* ReferenceOf(const Character* character) {
    return character->behaviourState != nullptr ? character->behaviourState->referenceObject : nullptr;
}

// A missing task counts as finished, so a push that left no task is handled like one that has run
// out.
bool IsFinished(const TaskNode* task) {
    return task == nullptr || !ModuleSteps::IsRunning(task);
}

// Runs the route task and ends when the task does, or when the record's reference is no longer the
// one seen on entry.
class UseReferenceStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        TheModule()->PushUseTask(c);
        // With no running task after the push there is nothing to wait for, so the module asks
        // itself to stop and the next Update returns false.
        if (IsFinished(ModuleSteps::CurrentTask(c))) TheModule()->OnSwitchRequest(c, "", "");
        TheModule()->startedReference = ReferenceOf(c);
    }
    // The tick's answer is kept in goOn so that IsIdle reports the same result between ticks.
    bool Tick() override { return goOn = UseTick(); }
    bool IsIdle() const override { return goOn; }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }

private:
    bool UseTick() {
        Character* c = Owner();
        const EngineObject* started = TheModule()->startedReference;
        // A null start reference can't be compared, so it counts as unchanged and the task alone
        // decides.
        if (started == nullptr || started == ReferenceOf(c)) {
            // Refreshed on each tick, since the source's current entry may differ from the last
            // one. Without a source or entry the earlier id stays set until End clears it.
            if (const OverrideSource* source = Character::GetOverrideSource(c)) {
                if (const OverrideSourceEntry* entry = source->GetCurrent())
                    Character::SetOverrideId(c, entry->id);
            }
            Character::EvaluateSelectionSet(c);
            const TaskNode* task = ModuleSteps::CurrentTask(c);
            if (task == nullptr) return false;
            if (ModuleSteps::IsRunning(task)) return true;
            // The finished task uses up the reference. Left in place, it would still satisfy
            // HasRouteReference and the module could activate again for the same object.
            c->behaviourState->referenceObject = nullptr;
            return false;
        }
        if (Module::developerDisplay != 0)
            DebugDraw::ShowDebugText(c, "reference changed", Module::kChangedTextLifetime);
        return false;
    }

    bool goOn = true;
};

// Turns the character with a task while slot one keeps its look on the linked character's head,
// then passes control to the reference state. Without a linked character it turns to the fallback
// point.
class FaceLinkedStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        if (const CharacterVariantA* linked = Module::GetLinkedCharacter(c)) {
            params.target = Character::GetMarkedPoint(linked);
            params.requestId = linked->GetHandle().id;
        } else {
            params.target = Character::GetFallbackPoint(c);
        }
        params.requestValue = Module::kFaceRequestValue;
        params.options = Module::kFaceOptions;
        ModuleSteps::PushTask(c, Module::kFaceTask, params);
    }
    bool Tick() override {
        Character* c = Owner();
        // A turn that never started also counts as done, so the route is still taken up.
        if (IsFinished(ModuleSteps::CurrentTask(c))) {
            TheModule()->EnterUseReferenceState();
            return true;
        }
        if (const CharacterVariantA* linked = Module::GetLinkedCharacter(c)) {
            Vec4 look;
            // Read anew each tick so the look follows a moving head.
            Character::GetHeadPosition(linked, &look);
            ControllerRequest request;
            request.type = Module::kLookController;
            request.hasParams = 1;
            std::memcpy(request.params, &look, sizeof look);
            ModuleSteps::ActivateSlotOne(c, request, Module::kLookSeconds);
        }
        return true;
    }
    bool IsIdle() const override { return true; }
    void Exit() override {
        ModuleSteps::CancelTask(Owner());
        Character::ResetControllerSlot(Owner(), 1);
    }
};

}  // namespace

uint8_t BehaviourModule58::developerDisplay = 0;

const StateDescriptor BehaviourModule58::kUseReferenceState =
    MakeStateDescriptor<UseReferenceStateObject>("BehaviourModule58::UseReferenceState");
const StateDescriptor BehaviourModule58::kFaceLinkedState =
    MakeStateDescriptor<FaceLinkedStateObject>("BehaviourModule58::FaceLinkedState");

// The list is written by hand: a state added to this module must be added here too, or its size is
// left out of the maximum.
size_t BehaviourModule58::GetLargestStateSize() const {
    return ModuleSteps::LargestState({kUseReferenceState, kFaceLinkedState});
}

// Needs three things at once: no primary knowledge record, a reference, and a node for that
// reference in the global navigation graph. The null test stands before the lookup, so FindNode
// gets a real object.
bool BehaviourModule58::HasRouteReference(const Character* character) {
    const EngineObject* reference = ReferenceOf(character);
    return Character::GetPrimaryKnowledgeRecord(character) == nullptr && reference != nullptr &&
           NavGraph::FindNode(NavGraph::Global(), reference, 0) != nullptr;
}

// Null when the character is not a CharacterVariantC, or when its link handle does not lead to a
// CharacterVariantA.
CharacterVariantA* BehaviourModule58::GetLinkedCharacter(Character* character) {
    const CharacterVariantC* variant = CharacterVariantC::CastAny(character);
    return variant != nullptr ? CharacterVariantA::CastAny(variant->linkObjectHandle.Resolve()) : nullptr;
}

bool BehaviourModule58::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return HasRouteReference(character);
}

bool BehaviourModule58::PermitsAction() {
    return owner != nullptr && HasRouteReference(owner);
}

bool BehaviourModule58::Update(Character* character) {
    if (stopRequested != 0) return false;
    if (!HasRouteReference(character)) {
        // Losing the reference latches the stop: even if a reference is back by the next frame,
        // Update keeps returning false until Activate runs again.
        OnSwitchRequest(character, "", "");
        return false;
    }
    return IsIdle(this);
}

void BehaviourModule58::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    if (character->behaviourState != nullptr) character->behaviourState->flags |= kRecordRan;
    int32_t code = 0;
    Character::SetModeCode(character, *Character::GetModeCodeFor(character, &code, 0, nullptr), -1);
    // Must come before a state is entered, because the reference state's Enter may raise the flag
    // again and a later reset would lose that stop.
    stopRequested = 0;
    // The runner keeps the first of several requests, so the module chooses once: a character
    // lately in touch with its linked character faces it first, and that state hands over to
    // the reference when its turn is done.
    const CharacterVariantA* linked = GetLinkedCharacter(character);
    const GameTime now = GetOwnerClock(this)->now;
    // Stamps below the threshold are ruled out before the subtraction. The age limit is strict: a
    // stamp exactly kLinkRecent old goes straight to the reference.
    if (linked != nullptr && linked->linkStamp >= kNeverThreshold && now - linked->linkStamp < kLinkRecent) {
        EnterFaceLinkedState();
        return;
    }
    EnterUseReferenceState();
}

// Undoes what the states left on the character, including the override id that the reference
// state's ticks set and its Exit does not clear.
void BehaviourModule58::End(Character* character) {
    ModuleSteps::CancelTask(character);
    startedReference = nullptr;
    Character::ClearOverrideId(character);
    SetEntityPoseScalarOne(character);
}

// Only raises the flag; the task keeps running until a state's Exit or End cancels it.
uint64_t BehaviourModule58::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

void BehaviourModule58::OnMessage(Character* character, NamedMessage* message) {
    if (message->id == kReferenceChanged) {
        PushUseTask(character);
        return;
    }
    if (message->id != kNearRouteQuery) return;
    // The answer is set to false first, so the sender gets a definite result when there is no
    // task, when the task is of another type such as the turn, or when the route is too far. The
    // type test must precede the cast.
    message->result = TypedValue::MakeBool(false);
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    if (task != nullptr && TaskNode::IsOfType(task, Task259C::StaticType()) &&
        static_cast<const Task259C*>(task)->DistanceToRoute() < kNearRoute)
        message->result = TypedValue::MakeBool(true);
}

void BehaviourModule58::EnterUseReferenceState() {
    StateRunner::SwitchTo(&runner, &kUseReferenceState);
}

void BehaviourModule58::EnterFaceLinkedState() {
    StateRunner::SwitchTo(&runner, &kFaceLinkedState);
}

// Does nothing without a record, which leaves the current task as it was. Otherwise it builds the
// task from the record's present reference, so a changed reference is picked up by calling it
// again.
void BehaviourModule58::PushUseTask(Character* character) {
    BehaviourStateRecord* record = character->behaviourState;
    if (record == nullptr) return;
    Task259CParams params;
    Task259CParams::Init(&params);
    params.anchorObject = record->referenceObject;
    // Only the lowest bit counts: secondFlags of 0x03 gives 1, 0x02 gives 0.
    params.startReversed = record->secondFlags & 0x01;
    record->referenceIndex = -1;
    ModuleSteps::PushTask(character, kRouteTask, params);
}

// Filed under its slot, so a character whose type lists slot 58 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule58>(58);
