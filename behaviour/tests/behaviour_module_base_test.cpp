#include <gtest/gtest.h>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"

namespace {

class NamedState : public RunnerState {};
constexpr StateDescriptor kNamedState = MakeStateDescriptor<NamedState>("named state");

class Prioritised : public BehaviourModule {
public:
    Prioritised() : BehaviourModule("prioritised") {}
    int32_t GetTickPriority() const override { return 7; }
};

// The first entry with the key wins; the word beside the text is never read, and the two
// fallbacks tell a missing table from a missing key.
TEST(RegisteredKeyText, TheFirstEntryWithTheKeyGivesTheText) {
    EXPECT_STREQ(GetRegisteredKeyText(3), kKeyTextsMissing) << "nothing registered";
    const KeyTextEntry entries[] = {
        {7, "seven", 0}, {-2, "minus two", 0}, {7, "second seven", 0}, {3, "three", 0}};
    KeyTextTable table{entries, 3};  // the last entry lies past the count
    NameRegistry::Register(kKeyTextsId, &table);
    struct Case {
        int32_t key;
        const char* text;
    };
    for (const Case& k :
         {Case{7, "seven"}, Case{-2, "minus two"}, Case{3, kKeyTextUnknown}, Case{0, kKeyTextUnknown}}) {
        SCOPED_TRACE(k.key);
        EXPECT_STREQ(GetRegisteredKeyText(k.key), k.text);
    }
    NameRegistry::Unregister(kKeyTextsId);
}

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
