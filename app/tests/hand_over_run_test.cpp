// The marking native on the world the default start-up data builds: after a bounded run every
// live character has state flag bit 1 once a script marked them all.

#include <gtest/gtest.h>

#include <string>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/script/script_harness.h"

namespace {

constexpr uint64_t kMarkAllCharacters = 0xb9bb44421a06d27;
constexpr uint64_t kStateFlagBit1 = 0x2;

TEST(HandOverRun, MarkingAllCharactersSetsStateBitOneOnEveryCharacterOfTheDefaultData) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    ASSERT_EQ(RunProgram({"game", "-engineframes=10"}), 0);
    const std::vector<Character*> built = BuiltCharacters();
    ASSERT_GT(built.size(), 0u);
    for (Character* character : built) character->stateFlags &= ~kStateFlagBit1;
    const ScriptCallRecord call = ScriptHarness::Call(kMarkAllCharacters);
    ASSERT_TRUE(call.found);
    EXPECT_TRUE(call.reports.empty());
    for (const Character* character : built)
        EXPECT_NE(character->stateFlags & kStateFlagBit1, 0u) << character->scriptId;
    EndProgramRunForTests();
}

}  // namespace
