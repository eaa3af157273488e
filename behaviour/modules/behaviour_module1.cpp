#include "behaviour/modules/behaviour_module1.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/core/random.h"
#include "engine/tasks/task_controller_base.h"
#include "tasks/task_controller.h"

namespace {

class WaitStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        auto* module = static_cast<BehaviourModule1*>(owner);
        module->stateEnteredAt = VariantESteps::Now(module);
        waitDuration = SecondsToClockTicks(BehaviourModule1::kBaseWaitSeconds * (1.0f + RandomFloat01()));
        flags &= static_cast<uint8_t>(~0x01);
    }
    void Exit() override {
        if (CharacterVariantE* e = VariantESteps::Owner(static_cast<BehaviourModule1*>(owner)))
            e->activityFlags &= static_cast<uint8_t>(~CharacterVariantE::kWaitFlag);
    }
    bool IsIdle() const override {
        const auto* module = static_cast<const BehaviourModule1*>(owner);
        const CharacterVariantE* e = VariantESteps::Owner(module);
        return e != nullptr && (e->activityFlags & CharacterVariantE::kWaitFlag) != 0 &&
               VariantESteps::Now(module) - module->stateEnteredAt < waitDuration;
    }

    GameTime waitDuration = 0;
    uint8_t flags = 0;
};

}  // namespace

const StateDescriptor BehaviourModule1::kWaitState = MakeStateDescriptor<WaitStateObject>("wait");

size_t BehaviourModule1::GetLargestStateSize() const {
    return sizeof(WaitStateObject);
}

void BehaviourModule1::EnterWaitState() {
    StateRunner::SwitchTo(&runner, &kWaitState);
}

GameTime BehaviourModule1::GetWaitDuration() const {
    const RunnerState* state = runner.GetCurrent();
    return ModuleSteps::IsInState(runner, &kWaitState)
               ? static_cast<const WaitStateObject*>(state)->waitDuration
               : 0;
}

bool BehaviourModule1::CanActivate(Character* character, uint64_t* /*outValue*/) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    return e != nullptr && e->GetHeldItem() == nullptr &&
           (e->activityFlags & CharacterVariantE::kWaitFlag) != 0;
}

void BehaviourModule1::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    if (CharacterVariantE::Cast(character) == nullptr) return;
    EnterWaitState();
    StateRunner::Sync(&runner);
}

bool BehaviourModule1::Update(Character* character) {
    if (CharacterVariantE::Cast(character) == nullptr) return false;
    return IsIdle(this);
}

void BehaviourModule1::OnMessage(Character* character, NamedMessage* message) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    CharacterVariantE::GetRequiredEntry(e);
    if (e->taskController != nullptr) TaskControllerBase::DeliverMessage(e->taskController, message);
}

float BehaviourModule1::GetTimeFactor() const {
    const CharacterVariantE* e = VariantESteps::Owner(this);
    return e != nullptr ? CharacterVariantE::ComputeTimeFactor(e) : 1.0f;
}

// Filed under its slot, so a variant-E character whose type lists slot 1 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule1>(1);
