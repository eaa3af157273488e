#include "behaviour/default_states/default_module_state.h"

namespace DefaultModuleStates {
namespace {

// 31: the module is done.
class DoneState : public DefaultModuleState {};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<DoneState>("done");
const DefaultStateRegistration kFiled{31, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
