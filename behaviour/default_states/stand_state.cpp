#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_flags.h"
#include "engine/script/script_wait_link.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

// 7 (kind 14): stands; with an aim byte it keeps the aim task until the request ends. Unless
// the request target waits for it the request ends at once.
class StandState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        Push(character, 1, Task1D63::kTypeId, nullptr, 0);
        if (!TargetWaits()) EndRequest();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        if (HasAimByte(character)) {
            KeepAimTask(character);
            if (IsRunning(CurrentTask(character))) return true;
            EndRequest();
            return false;
        }
        AbortAll(character);
        if (TargetWaits()) {
            // An override priority or the second override holds the stand as it is.
            const bool held =
                OverridePriorityOf(character) != kNoOverridePriority || IsHeldByOverrideOf(character);
            if (!held) Module::ReturnToDefault(GetModule(), character);
            return true;
        }
        EndRequest();
        return false;
    }
    void Exit() override { AbortAll(GetCharacter()); }

private:
    bool TargetWaits() const {
        const Character* character = GetCharacter();
        return ControlHandleOf(character).IsLive() && ScriptWaitLink::IsRegistered(RequestWaitOf(character));
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<StandState>("stand");
const DefaultStateRegistration kFiled{7, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
