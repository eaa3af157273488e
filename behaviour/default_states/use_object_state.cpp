#include "behaviour/default_states/default_module_state.h"

namespace DefaultModuleStates {
namespace {

// 19 (kind 13): names no point-table entry this build holds, so the request ends at once.
class UseObjectState : public DefaultModuleState {
public:
    void Enter(const void*) override { EndRequest(); }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<UseObjectState>("use object");
const DefaultStateRegistration kFiled{19, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
