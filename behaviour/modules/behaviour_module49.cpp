/*
 * Supplies the condition under which the shared carrier walk goes on, read afresh from the
 * carrier's flags and link on each call.
 */
#include "behaviour/modules/behaviour_module49.h"

#include "behaviour/behaviour_module_registry.h"
#include "character/variants/character_variants.h"

bool BehaviourModule49::IsCarrierReady(const BehaviourModule49* module, Character* character) {
    if (module->blocked != 0) return false;
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(character);
    if (carrier == nullptr) return false;
    // The ready flag suffices alone; otherwise both the ownership flag and a ready link are
    // needed, and a missing link gives false.
    if ((carrier->carrierFlags & CharacterVariantB::kReadyFlag) != 0) return true;
    return (carrier->carrierFlags & CharacterVariantB::kOwnedByDistinguished) != 0 &&
           carrier->link != nullptr && carrier->link->IsReady();
}

// Filed under its slot, so a character whose type lists slot 49 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule49>(49);
