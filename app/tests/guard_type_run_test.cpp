// The second character type of the default start-up data in a whole run: the guards among the
// watchers list the default module and modules 14, 20, 31, 33, 34, 37, 45, 50, 52, 53 and 60;
// their tables build them all, selection asks every one of them in every frame and none starts,
// and every module goes with its character when the game build is released.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/class/character_run_counts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/tick/tick_scheduler.h"
#include "tools/summary_line.h"

namespace {

constexpr uint32_t kFrames = 30;
constexpr int32_t kGuardKinds[] = {14, 20, 31, 33, 34, 37, 45, 50, 52, 53, 60};
constexpr int32_t kAimKinds[] = {22, 26, 56, 59, 61};
// The first type's point and area kinds.
constexpr int32_t kWatchKinds[] = {15, 17, 18, 19, 23, 24, 27, 28, 29, 30, 46, 51, 58};

class GuardTypeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        CharacterRunCounts::Reset();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(GuardTypeRunTest, TheSecondTypeBuildsItsKindsThatSelectionAsksAndTheReleaseDestroys) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const uint64_t characters = static_cast<uint64_t>(BuiltCharacterCount());
    const uint64_t guards = static_cast<uint64_t>(BuiltCharactersOfType("guard"));
    ASSERT_GT(guards, 0u);
    ASSERT_GT(characters, guards);
    const uint64_t aims = static_cast<uint64_t>(BuiltCharactersOfType("aim"));
    const uint64_t seekers = static_cast<uint64_t>(BuiltCharactersOfType("seek"));
    const uint64_t watchers = static_cast<uint64_t>(BuiltCharactersOfType("watch"));
    const uint64_t carriers = static_cast<uint64_t>(BuiltCharactersOfType("carrier"));
    const uint64_t keepers = static_cast<uint64_t>(BuiltCharactersOfType("keeper.entry"));
    const uint64_t hiders = static_cast<uint64_t>(BuiltCharactersOfType("hider"));
    // The game build's release destroys the characters, and their modules with them.
    ReleaseGameBuild();
    const CharacterRunCounts::Counts counts = CharacterRunCounts::Read();

    EXPECT_EQ(counts.modulesBuilt[0], characters);
    // Through their coordinator entries the guards may act. Every kind is asked while no
    // module but the default runs; a guard whose group gave it a target may take group cover
    // (or the engage role), and then the others wait while it runs. The guard that heads the
    // data's pair follows its pair's request back to its mate (module 50).
    for (int32_t kind : kGuardKinds) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(counts.modulesBuilt[kind], guards);
        EXPECT_GT(counts.moduleQuestions[kind], 0u);
        EXPECT_LE(counts.moduleQuestions[kind], kFrames * guards);
        if (kind != 14 && kind != 31 && kind != 50) {
            EXPECT_EQ(counts.moduleActivations[kind], 0u);
        }
        EXPECT_EQ(counts.modulesDestroyed[kind], guards) << "destroyed with its character";
    }
    for (int32_t kind : kAimKinds) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(counts.modulesBuilt[kind], aims);
        EXPECT_EQ(counts.modulesDestroyed[kind], aims) << "the aim watchers' modules go with them";
    }
    EXPECT_EQ(counts.modulesDestroyed[0], characters);
    EXPECT_EQ(TickScheduler::Count(), 0u) << "every runner went with its owner";

    const std::string line = SummaryLine(capture.Lines(), "modules: ");
    // The first type's, the aim watchers', the guards', the seek type's, the carrier type's, the
    // keeper's and the hider's kinds stand in slot order.
    std::map<int32_t, uint64_t> builtKinds;
    for (int32_t kind : kWatchKinds) builtKinds[kind] += watchers;
    for (int32_t kind : kAimKinds) builtKinds[kind] += aims;
    for (int32_t kind : kGuardKinds) builtKinds[kind] += guards;
    for (int32_t kind : {13, 16, 36, 38, 39, 41, 42, 54, 57}) builtKinds[kind] += seekers;
    builtKinds[44] += carriers;
    builtKinds[9] += keepers;
    builtKinds[55] += hiders;
    std::string built = "built: module 0: " + std::to_string(characters);
    for (const auto& [kind, count] : builtKinds)
        built += ", module " + std::to_string(kind) + ": " + std::to_string(count);
    EXPECT_NE(line.find(built), std::string::npos) << line;
    EXPECT_NE(line.find("asked: module 0: " + std::to_string(counts.moduleQuestions[0])), std::string::npos)
        << line;
}

// Longer on, a watcher that its pair sends at a character bound to it in its own pair group
// follows that character as a companion (module 50), and the release still destroys every
// module and runner.
TEST_F(GuardTypeRunTest, APairSendsAWatcherAfterItsBoundCharacterAsACompanion) {
    ASSERT_EQ(RunProgram({"game", "-engineframes=200", "-framestep=0.0333", "-workers", "1"}), 0);
    const uint64_t guards = static_cast<uint64_t>(BuiltCharactersOfType("guard"));
    ReleaseGameBuild();
    const CharacterRunCounts::Counts counts = CharacterRunCounts::Read();
    EXPECT_GE(counts.moduleActivations[50], 1u);
    EXPECT_GE(counts.moduleUpdates[50], counts.moduleActivations[50]) << "it updates while it runs";
    EXPECT_EQ(counts.modulesDestroyed[50], guards);
    EXPECT_EQ(TickScheduler::Count(), 0u);
}

}  // namespace
