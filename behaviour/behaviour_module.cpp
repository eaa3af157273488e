#include "behaviour/behaviour_module.h"

#include "character/class/character.h"

namespace {

void SetRequestBit(BehaviourModule* module, uint8_t bit, bool on) {
    if (!on) {
        module->flags &= static_cast<uint8_t>(~bit);
        return;
    }
    if (module->owner != nullptr && Character::GetModuleListing(module->owner, module->index) == 3)
        module->flags |= bit;
}

}  // namespace

void BehaviourModule::StopRunner(BehaviourModule* module) {
    if (module->runner.GetCurrent() != nullptr) StateRunner::Stop(&module->runner);
    module->runner.current = nullptr;
}

void BehaviourModule::SetActivationRequestA(BehaviourModule* module, bool on) {
    SetRequestBit(module, kRequestA, on);
}

void BehaviourModule::SetActivationRequestB(BehaviourModule* module, bool on) {
    SetRequestBit(module, kRequestB, on);
}
