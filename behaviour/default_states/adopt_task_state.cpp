#include "behaviour/default_states/default_module_state.h"

namespace DefaultModuleStates {
namespace {

// 15 (kind 18): adopts the running task and ends the request when it is over; leaving ends the
// task it still owns. Posting kind 18 again re-enters without stopping the task.
class AdoptTaskState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        if (!IsRunning(CurrentTask(GetCharacter()))) {
            EndRequest();
            return;
        }
        GetModule()->moduleFlags |= Module::kAdoptedTask;
    }
    bool Tick() override {
        if (IsRunning(CurrentTask(GetCharacter())) && (GetModule()->moduleFlags & Module::kAdoptedTask) != 0)
            return true;
        EndRequest();
        return false;
    }
    void Exit() override {
        Module* module = GetModule();
        if ((module->moduleFlags & Module::kAdoptedTask) == 0) return;
        AbortAll(GetCharacter());
        module->moduleFlags &= static_cast<uint8_t>(~Module::kAdoptedTask);
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<AdoptTaskState>("adopt task");
const DefaultStateRegistration kFiled{15, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
