/*
 * Runs a single state that looks for a free interaction point, sends the character there once and
 * finishes when that move stops running. Activate enters the state, whose Tick calls back into
 * PointTick, and the result is kept in goOn for IsIdle to report. The entry time lives in the
 * module and the found point in the state, so PointTick needs both. A switch request only sets a
 * flag bit, which makes the next Update return false.
 */
#include "behaviour/modules/behaviour_module6.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/interaction/interaction.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "tasks/move_to_task.h"

namespace {

// The second argument is the character count of the text, so the two have to change together.
constexpr uint64_t kMoveParamsType = HashName64("go to a free point move", 23);

class PointStateObject : public RunnerState {
public:
    PointStateObject() { InteractionRecord::Init(&pointRecord); }
    void Enter(const void* /*argument*/) override {
        auto* module = static_cast<BehaviourModule6*>(owner);
        // Entering the state restarts the search time that PointTick measures.
        module->stateEnteredAt = VariantESteps::Now(module);
        pointTaken = 0;
    }
    bool Tick() override {
        goOn = static_cast<BehaviourModule6*>(owner)->PointTick();
        return goOn;
    }
    // Leaving the state also stops a walk that is still under way.
    void Exit() override {
        if (Character* character = static_cast<BehaviourModule6*>(owner)->owner)
            ModuleSteps::CancelTask(character);
    }
    // True means the last tick wanted to go on; goOn starts true so that the state does not look
    // finished before its first tick.
    bool IsIdle() const override { return goOn; }

    InteractionRecord pointRecord;
    uint8_t pointTaken = 0;
    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule6::kPointState = MakeStateDescriptor<PointStateObject>("point");

size_t BehaviourModule6::GetLargestStateSize() const {
    return sizeof(PointStateObject);
}

void BehaviourModule6::EnterPointState() {
    StateRunner::SwitchTo(&runner, &kPointState);
}

bool BehaviourModule6::Update(Character* character) {
    if (CharacterVariantE::Cast(character) == nullptr || (moduleFlags & kStopRequested) != 0) return false;
    return IsIdle(this);
}

void BehaviourModule6::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    if (CharacterVariantE::Cast(character) == nullptr) return;
    // An activation after a switch request runs again, as every module that keeps running does.
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    EnterPointState();
}

uint64_t BehaviourModule6::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                           const char* /*second*/) {
    RequestStop();
    return 0;
}

bool BehaviourModule6::PointTick() {
    // The cast holds because the point state's own Tick is the caller, so that state is the
    // current one.
    auto* state = static_cast<PointStateObject*>(runner.GetCurrent());
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return false;
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    if (task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType()) && ModuleSteps::IsRunning(task))
        return true;
    // A point was taken and no move runs any more, so the state ends whether or not the walk
    // arrived; without this check a second point would be sought.
    if (state->pointTaken != 0) return false;
    // A failed search is repeated on each tick: at 899 s the result is still true, at 901 s it is
    // false and the state ends.
    if (!Character::FindFreeInteractionPoint(character, kPointKind, &state->pointRecord, false, nullptr,
                                             false) ||
        !InteractionRecord::IsValid(&state->pointRecord))
        return VariantESteps::Now(this) - stateEnteredAt <= SecondsToWorldTime(kSearchSeconds);
    VariantESteps::MoveToPoint(character, state->pointRecord, kMoveParamsType, nullptr);
    state->pointTaken = 1;
    return true;
}

// Filed under its slot, so a variant-E character whose type lists slot 6 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule6>(6);
