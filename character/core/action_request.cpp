/*
 * Writes a new request into a character's control record and switches the external override on and
 * off. A request is a kind, a time and cleared fields, announced by the posted bit in
 * controlFlags. The override lives in two places, a bit in those flags and the activation request
 * of module 0, and it counts as active only when both agree.
 */
#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module0.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "engine/core/log.h"
#include "engine/world/entity_now.h"

namespace {

// Null when the table has no module at index 0; the callers check for that.
BehaviourModule* DefaultModuleOf(const Character* character) {
    return BehaviourModuleTable::GetModule(character->behaviourModules, 0);
}

// The complement is cast back to eight bits because ~ works on int: for bit 0x04 the mask is 0xfb,
// and flags 0x07 become 0x03.
void SetRequestFlag(Character* character, uint8_t bit, bool on) {
    character->controlFlags =
        on ? character->controlFlags | bit : character->controlFlags & static_cast<uint8_t>(~bit);
}

}  // namespace

void Character::PostActionRequest(Character* character, int32_t kind, const WorldEntity* target,
                                  bool withTarget) {
    constexpr uint8_t kHeld = BehaviourModule0::kRequestPosted | BehaviourModule0::kRequestInProgress;
    // Must test the flags before the next line clears the in-progress bit, or the target of a
    // request under way would not be released.
    if ((character->controlFlags & kHeld) != 0) ReleaseRequestTarget(character);
    SetRequestFlag(character, BehaviourModule0::kRequestInProgress, false);
    character->controlSaved.reason = 0;
    character->control.aimFlags[0] = character->control.aimFlags[1] = 0;
    character->control.requestTime = NowOf(character);
    character->control.duration = 0;
    character->control.reason = kind;
    character->control.flagBits = 0;
    character->control.handled = 0;
    character->control.range = -1.0f;
    SetRequestFlag(character, BehaviourModule0::kRequestPosted, true);
    // Written after the release above, which works on the old request. Without a target the handle
    // is not written here.
    if (withTarget && target != nullptr) character->controlHandle = target->GetHandle();
}

bool Character::IsExternalOverrideActive(const Character* character) {
    const BehaviourModule* module = DefaultModuleOf(character);
    return module != nullptr &&
           (module->flags & (BehaviourModule::kRequestA | BehaviourModule::kRequestB)) != 0 &&
           (character->controlFlags & BehaviourModule0::kExternalOverride) != 0;
}

// The argument decides only the character's bit; the module is asked to activate for either value.
void Character::SetExternalOverride(Character* character, bool on) {
    if (BehaviourModule* module = DefaultModuleOf(character)) {
        BehaviourModule::SetActivationRequestA(module, true);
        module->flags |= BehaviourModule::kRequestADefault;
    }
    SetRequestFlag(character, BehaviourModule0::kExternalOverride, on);
    Log::Begin(kWarningLevel + 1);
    Log::Printf("%s: external override set (%d)", character->GetNameText(), on ? 1 : 0);
}

// The module's request is withdrawn in every case, while both character bits take the values
// passed in.
void Character::ClearExternalOverride(Character* character, bool on, bool mode) {
    if (BehaviourModule* module = DefaultModuleOf(character)) {
        BehaviourModule::SetActivationRequestA(module, false);
        module->flags &= static_cast<uint8_t>(~BehaviourModule::kRequestADefault);
    }
    SetRequestFlag(character, BehaviourModule0::kExternalOverride, on);
    SetRequestFlag(character, BehaviourModule0::kOverrideMode, mode);
    Log::Begin(kWarningLevel + 1);
    Log::Printf("%s: external override cleared", character->GetNameText());
}
