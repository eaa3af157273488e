/*
 * Lets the engine animate a character for as long as one condition holds: activation, the repeated
 * update check and the permission query all ask IsDrivenFromOutside. Activate opens the engine
 * override and raises an animation parameter; End lowers the parameter and closes the override, so
 * the two must run as a pair.
 */
#include "behaviour/modules/behaviour_module61.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "engine/animation/animation.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/entity_state.h"

namespace {

using Module = BehaviourModule61;

// May return null when the parameter isn't found; both callers test for that and skip the write.
AnimParameter* OverrideParameter(const Character* character) {
    return AnimationComponent::FindParameter(Entity::GetAnimationComponent(EntityOf(character)),
                                             Module::kOverrideParameter);
}

}  // namespace

bool BehaviourModule61::IsDrivenFromOutside(const Character* character) {
    return !IsCharacterInBlockingState(character) && !IsCharacterRunningOwnLogic(character);
}

bool BehaviourModule61::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return IsDrivenFromOutside(character);
}

bool BehaviourModule61::Update(Character* character) {
    return IsDrivenFromOutside(character);
}

bool BehaviourModule61::PermitsAction() {
    return owner != nullptr && IsDrivenFromOutside(owner);
}

void BehaviourModule61::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // GameTime counts 2^32 units to the second here, so 1.0 s becomes 4294967296.
    RequestFaceDefaultOf(character, static_cast<GameTime>(static_cast<double>(kFaceSeconds) * 4294967296.0));
    BeginEngineOverrideOf(character);
    if (AnimParameter* parameter = OverrideParameter(character))
        AnimParameter::SetFloat(parameter, kOnValue, kOnBlend, 1);
}

void BehaviourModule61::End(Character* character) {
    static ZoneRecord zone{"module 61 end", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    // A character blocked from acting keeps the value it had.
    if (!IsCharacterActBlocked(character)) {
        if (AnimParameter* parameter = OverrideParameter(character))
            AnimParameter::SetFloat(parameter, 0.0f, kOffBlend, 1);
    }
    // These two calls stand outside the blocked test: the override opened by Activate is closed
    // even when the parameter was left alone.
    RefreshEngineStateOf(character);
    EndEngineOverrideOf(character);
    ZoneScope::End(&scope);
}

// Filed under its slot, so a character whose type lists slot 61 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule61>(61);
