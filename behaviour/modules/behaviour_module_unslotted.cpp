/*
 * Runs a variant-E module with two states: activation enters the main state, and a stop request
 * leads to the stop state. The request itself only sets a bit in moduleFlags; the next Update
 * reads that bit and asks the runner for the switch, so a stop takes effect only if Update is
 * called again. Update's answer is the module's idle test, which the main state is written to pass
 * and the stop state to fail.
 */
#include "behaviour/modules/behaviour_module_unslotted.h"

#include <algorithm>

#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

class MainStateObject : public RunnerState {
public:
    bool IsIdle() const override { return true; }
};

// Entering the stop tells the action component; the module then ends.
class StopStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        const auto* module = static_cast<const BehaviourModuleUnslotted*>(owner);
        if (CharacterComponent22* actions = VariantESteps::GetActionComponent(VariantESteps::Owner(module)))
            actions->Notify();
    }
    bool IsIdle() const override { return false; }
};

}  // namespace

const StateDescriptor BehaviourModuleUnslotted::kMainState = MakeStateDescriptor<MainStateObject>("main");
// The stop state is known by its name hash.
const StateDescriptor BehaviourModuleUnslotted::kStopState = {&CreateStateInPlace<StopStateObject>, "stop",
                                                              kStopStateHash, sizeof(StopStateObject)};

// The runner's block must hold either state object, so a state added to this module has to be
// counted here too.
size_t BehaviourModuleUnslotted::GetLargestStateSize() const {
    return std::max(sizeof(MainStateObject), sizeof(StopStateObject));
}

// outValue is left unwritten, so a caller must not read a result from it.
bool BehaviourModuleUnslotted::CanActivate(Character* character, uint64_t* /*outValue*/) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return false;
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(e);
    if (VariantESteps::IsRecordActive(primary) || VariantESteps::PassesSecondTest(primary)) return false;
    return e->IsVetoed();
}

void BehaviourModuleUnslotted::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    if (e->activityMode != 2) Character::SetActivityMode(e, 2, -1);
    if (e->behaviourState != nullptr) e->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    // A stop bit left from an earlier run would send the first Update straight to the stop state.
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    StateRunner::SwitchTo(&runner, &kMainState);
}

bool BehaviourModuleUnslotted::Update(Character* character) {
    if (CharacterVariantE::Cast(character) == nullptr) return false;
    const StateDescriptor* state = runner.GetCurrentDescriptor();
    // The stop bit stays set until the next Activate, so without the hash check each later Update
    // would request the stop state again.
    if ((moduleFlags & kStopRequested) != 0 && (state == nullptr || state->nameHash != kStopStateHash))
        StateRunner::SwitchTo(&runner, &kStopState);
    return IsIdle(this);
}

uint64_t BehaviourModuleUnslotted::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                                   const char* /*second*/) {
    RequestStop();
    return 0;
}
