#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/character_records.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

// 0: the default state without a target (or a target whose selector is not 0): keeps the
// request's aim with an aim task, or a turn while only the second aim byte is set, and has the
// table's aim component refresh while either is.
class DefaultState : public DefaultModuleState {
public:
    void Enter(const void*) override { ActivateNavAgentController(GetCharacter()); }
    bool Tick() override {
        Character* character = GetCharacter();
        const CharacterControlRecord* control = ControlOf(character);
        if (control->aimOverride.overrideActive != 0) {
            KeepAimTask(character);
        } else if (control->aimOverride.overrideTargeted != 0) {
            if (!RunsTask(character, Task5E3E::kTypeId)) {
                Task5E3EParams params;
                Task5E3EParams::Init(&params);
                params.point = control->aimPosition;
                PushTask(character, params);
            }
        } else if (CurrentTask(character) != nullptr) {
            AbortAll(character);
        }
        if (HasAimByte(character)) RefreshAimComponent(character);
        return DefaultAnswer(GetModule(), character);
    }
    bool IsIdle() const override { return DefaultAnswer(GetModule(), GetCharacter()); }

private:
    static void RefreshAimComponent(const Character* character) {
        const CharacterComponentTable* table = ComponentTableOf(character);
        if (TableComponent* aim = table != nullptr ? table->GetAimComponent() : nullptr) aim->Refresh();
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<DefaultState>("default");
const DefaultStateRegistration kFiled{0, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
