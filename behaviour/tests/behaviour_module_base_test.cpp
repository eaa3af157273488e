#include <gtest/gtest.h>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "engine/core/assert.h"

namespace {

class NamedState : public RunnerState {};
constexpr StateDescriptor kNamedState = MakeStateDescriptor<NamedState>("named state");

class Prioritised : public BehaviourModule {
public:
    Prioritised() : BehaviourModule("prioritised") {}
    int32_t GetTickPriority() const override { return 7; }
};

TEST(BehaviourModuleBase, TheRunnerRegistersAtTheKindsPriorityAndNamesItsState) {
    ScopedAssertThrow assertThrow;
    Character character;
    Prioritised module;
    ASSERT_TRUE(BehaviourModule::Init(&module, &character, 5));
    EXPECT_EQ(module.runner.priority, 7);
    EXPECT_STREQ(module.GetStateName(), "no state");
    StateRunner::SwitchTo(&module.runner, &kNamedState);
    StateRunner::Sync(&module.runner);
    EXPECT_STREQ(module.GetStateName(), "named state");
    StateRunner::Destroy(&module.runner);
}

}  // namespace
