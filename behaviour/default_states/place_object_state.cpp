#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/actors/held_item.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

// The class whose characters skip placing an object while they hold one of their own.
ClassDescriptor* kTaskFC99SkipClass() {
    return CharacterVariantC::Descriptor();
}

// Characters of the skip class that hold an item of their own place nothing.
bool HoldsOwnItem(const Character* character) {
    if (!IsOfClass(character->typeRecord, kTaskFC99SkipClass())) return false;
    const auto* item = static_cast<const HeldItem*>(character->GetHeldItem());
    return item != nullptr && item->holder.Resolve() == character;
}

// 8 (kind 19): places the request's object at the module's request transform.
class PlaceObjectState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        if (HoldsOwnItem(GetCharacter())) return;
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        params.target = GetModule()->requestTransform.position;
        params.actionKind = ScriptWaitLink::IsRegistered(&GetCharacter()->requestWait) ? 2 : 1;
        PushTask(GetCharacter(), params);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        if (IsRunning(CurrentTask(character)) && !HoldsOwnItem(character)) return true;
        ActivateController(character, kActionSlot, kActionController);
        EndRequest();
        return false;
    }
    void Exit() override { AbortAll(GetCharacter()); }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<PlaceObjectState>("place object");
const DefaultStateRegistration kFiled{8, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
