// The characters' action-node, ride and item mode components in a whole run of the program on
// the default start-up data: every character's slots 7 and 27 are updated each frame with no
// item mode and no node running, the data gives no pair count, so slots 28 to 31 stay empty,
// and no watcher can ride.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "components/character_component27.h"
#include "components/character_component7.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/world/world_build.h"

namespace {

// Used both for the switch and for the expected totals, so the two cannot drift apart.
constexpr int32_t kFrames = 30;

class ActionNodesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        // The run counts outlive a single run, so they are cleared before the program starts;
        // otherwise earlier updates would add to the totals compared below.
        ActionNodeRunCounts::Reset();
        ItemModeRunCounts::Reset();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(ActionNodesRunTest, EveryCharactersSlotsSevenAndTwentySevenAreUpdatedEachFrameWithNothingRunning) {
    // Capturing starts before the run, because the summary lines checked at the end are logged
    // during it.
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    int32_t characters = 0;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        const Character* character = Character::Cast(handle.Resolve());
        // The report lists entities of other kinds too; those are passed over and not counted.
        if (character == nullptr) continue;
        ++characters;
        LogicComponent* slot27 = Character::GetComponentOfOwner(character, 27);
        // A fatal check, since the component is used through this pointer right after it.
        ASSERT_NE(slot27, nullptr);
        const ActionNodeComponent* node = ActionNodeComponent::FromTableInterface(slot27);
        EXPECT_EQ(node->GetKey(), ActionNodeComponent::kDefaultGraph);
        EXPECT_FALSE(node->IsActive());
        for (int32_t slot = 28; slot <= 31; ++slot)
            EXPECT_EQ(Character::GetComponentOfOwner(character, slot), nullptr) << slot;
        if (CharacterVariantA::CastAny(handle.Resolve()) != nullptr) {
            EXPECT_EQ(Character::GetComponentOfOwner(character, 15), nullptr) << "the watchers cannot ride";
        }
        const CharacterComponent7* item =
            CharacterComponentTable::GetItemModeComponent(character->GetComponentTable());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->mode, CharacterComponent7::kNoMode);
        EXPECT_EQ(item->transitionMode, CharacterComponent7::kNoMode);
    }
    // Without a character the loop would have checked nothing and both totals would be 0, so an
    // empty world has to fail here.
    ASSERT_GT(characters, 0);
    // The total is one update per character and frame: with 2 characters and 30 frames the line
    // must begin "action nodes: 60 node updates".
    const std::string line = "action nodes: " + std::to_string(kFrames * characters) +
                             " node updates, 0 nodes started, 0 ends reported, 0 limb passes";
    const std::vector<LogLine> lines = capture.Lines();
    // The whole line has to match, so any node started, end reported or limb pass fails the test;
    // the current counts are then printed to show the difference.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == line; }))
        << ActionNodeRunCounts::Describe();
    const std::string itemLine =
        "item modes: " + std::to_string(kFrames * characters) + " updates, 0 mode changes, 0 transitions";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == itemLine; }))
        << ItemModeRunCounts::Describe();
}

}  // namespace
