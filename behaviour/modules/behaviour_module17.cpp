/*
 * Runs a search loop with two states: one claims an interaction point, walks there and lingers,
 * the other investigates the stored point of interest. Activate enters the search state, and the
 * states then hand over to one another through SwitchTo, sharing the character's local target
 * point and current task. A state that is finished returns false from its tick, and IsIdle reports
 * that same answer afterwards. Update tests the stop flag and WantsActivation again before it asks
 * IsIdle. Activate needs a matching End, which drops the apply flag and resets controller slot 1.
 */
#include "behaviour/modules/behaviour_module17.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "engine/interaction/interaction.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/taske1f4.h"

namespace {

using Module = BehaviourModule17;

// Uses the character's position at the moment of the call, not the point it claimed, so it must
// run while the character still stands at the spot.
void RememberHere(Character* c) {
    RememberPositionOf(c, ModuleSteps::WorldPosition(EntityOf(c)), Module::kRememberRadius,
                       Module::kRememberSpan);
}

class SearchStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        // The investigate state reads this stored point back through LocalTargetPointOf, so it has
        // to be set before any switch there.
        SetLocalTargetPointOf(c, PointOfInterestOf(c), false);
        ResetInteractionListOf(c, Module::kPointKind);
        // The search can follow itself, so progress is cleared on entry: a leftover walkHanded of
        // 1 would skip claiming a new point.
        walkHanded = 0;
        secondStamp = kNeverTime;
        lingerStartStamp = kFarFuture;
    }
    bool Tick() override { return goOn = SearchTick(); }
    bool IsIdle() const override { return goOn; }
    void Exit() override {
        ClearLocalTargetHandleOf(Owner());
        ModuleSteps::CancelTask(Owner());
    }

    uint8_t walkHanded = 0;
    GameTime secondStamp = kNeverTime;
    GameTime lingerStartStamp = kFarFuture;

private:
    bool SearchTick() {
        Character* c = Owner();
        if (ItemHandler* handler = CharacterComponentTable::GetItemHandler(ComponentTableOf(c)))
            ItemHandler::Update(handler);
        if (walkHanded == 0) return ClaimPoint(c);
        // The outcome of the walk is not looked at: once the task no longer runs, lingering
        // begins.
        if (ModuleSteps::IsRunning(ModuleSteps::CurrentTask(c))) return true;
        const GameTime now = ModuleSteps::Now(TheModule());
        // kFarFuture means the stay has not begun. Stamping it before the subtraction below makes
        // the first difference 0, so a stay cannot be over on the tick it starts.
        if (lingerStartStamp == kFarFuture) lingerStartStamp = now;
        // A mark and the end of the stay in one tick: the later request, the search again,
        // is the one that stands.
        const bool marked = IsCharacterMarkARecent(c) || IsCharacterMarkBRecent(c);
        // The comparison is strict: a stay begun at 100 s is not over at exactly 1000 s, but is on
        // the first tick after that.
        const bool stayOver = now - lingerStartStamp > Module::kLingerSpan;
        if (stayOver) {
            RememberHere(c);
            TheModule()->SwitchTo(&Module::kSearchState);
        } else if (marked) {
            TheModule()->SwitchTo(&Module::kInvestigateState);
        }
        // A requested switch also returns true, since false would report the whole search as
        // finished.
        return true;
    }

    bool ClaimPoint(Character* c) {
        InteractionRecord point;
        InteractionRecord::Init(&point);
        // A false result leaves walkHanded at 0, so the next tick asks again. A true result with
        // an invalid record means there is no point to use, and that ends the state.
        if (!FindFreeInteractionPointOf(c, Module::kPointKind, &point, false, nullptr, false)) return true;
        if (!InteractionRecord::IsValid(&point)) {
            EventQueue::PostNamed(GetGlobalMessageQueue(), Module::kNoPointEvent);
            return false;
        }
        // The claimed point is recorded on the character before the walk starts, and walkHanded is
        // set last, so later ticks go on to watch the task.
        SetInteractionRecordOf(c, point, false);
        ModuleSteps::WalkToPoint(c, point);
        walkHanded = 1;
        return true;
    }

    bool goOn = true;
};

class InvestigateStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        TaskE1F4Params params;
        TaskE1F4Params::Init(&params);
        Transform world;
        Transform::GetWorld(&EntityOf(c)->transform, &world);
        // The stored point is in the character's own space, so it is converted with the world
        // transform held on entry. Setting w to 1 marks the result as a position.
        params.targetPoint = Transform::TransformPoint(&world, LocalTargetPointOf(c));
        params.targetPoint.w = 1.0f;
        ModuleSteps::PushTask(c, Module::kInvestigateTask, params);
        EventQueue::PostNamed(GetGlobalMessageQueue(), Module::kInvestigateEvent);
    }
    bool Tick() override { return goOn = InvestigateTick(); }
    bool IsIdle() const override { return goOn; }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }

private:
    bool InvestigateTick() {
        Character* c = Owner();
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        // The low two bits of the status decide: 0 and 1 keep waiting, 2 remembers the spot and
        // searches again, 3 posts the found event and ends. A missing task counts as 3, so the
        // state cannot wait forever on nothing.
        const uint32_t bits = task != nullptr ? TaskNode::GetStatus(task) & 3 : 3;
        if (bits == 2) {
            RememberHere(c);
            TheModule()->SwitchTo(&Module::kSearchState);
            return true;
        }
        if (bits < 2) return true;
        EventQueue::PostNamed(GetGlobalMessageQueue(), Module::kFoundEvent);
        return false;
    }

    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule17::kSearchState =
    MakeStateDescriptor<SearchStateObject>("BehaviourModule17::SearchState");
const StateDescriptor BehaviourModule17::kInvestigateState =
    MakeStateDescriptor<InvestigateStateObject>("BehaviourModule17::InvestigateState");

// A state added to this module must be listed here too, or its size is left out of the maximum.
size_t BehaviourModule17::GetLargestStateSize() const {
    return ModuleSteps::LargestState({kSearchState, kInvestigateState});
}

void BehaviourModule17::SwitchTo(const StateDescriptor* state) {
    StateRunner::SwitchTo(&runner, state);
}

// Serves both as the entry test and, through Update, as the condition to keep running: losing the
// primary record, becoming engaged or gaining a selected entry record stops a search already under
// way.
bool BehaviourModule17::WantsActivation(const Character* character) {
    if (SearchRequestedOf(character) == 0 || PrimaryKnowledgeRecordOf(character) == nullptr) return false;
    const CharacterComponentB* component =
        CharacterComponentTable::GetComponentB(ComponentTableOf(character));
    if (component != nullptr && component->IsEngaged()) return false;
    return SelectedEntryRecordOf(character) == nullptr;
}

bool BehaviourModule17::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return WantsActivation(character);
}

// Takes no character, so it tests the owner and refuses while there is none.
bool BehaviourModule17::PermitsAction() {
    return owner != nullptr && WantsActivation(owner);
}

bool BehaviourModule17::Update(Character* character) {
    if (stopRequested != 0 || !WantsActivation(character)) return false;
    return IsIdle(this);
}

void BehaviourModule17::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    ResetControllerSlotOf(character, 6);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, true);
    ControllerRequest request;
    request.type = kController;
    ModuleSteps::ActivateSlotOne(character, request, kControllerSeconds);
    // Cleared here because OnSwitchRequest sets it and nothing else resets it; a stale 1 would
    // make the first Update return false.
    stopRequested = 0;
    SwitchTo(&kSearchState);
}

void BehaviourModule17::End(Character* character) {
    lastEndStamp = ModuleSteps::Now(this);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, false);
    ResetControllerSlotOf(character, 1);
}

// Ends nothing by itself: the flag makes the next Update return false.
uint64_t BehaviourModule17::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 17 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule17>(17);
