// What the default data's characters do as they enter the world in the program as users run
// it: the second watcher's description names a start clip and hook, gives an identity and asks
// to be filed by its script id and to announce itself; every animated character registers the
// enter parameter.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/program_output.h"

namespace {

TEST(CharacterEntriesRunTest, TheSecondWatcherTakesWhatItsDescriptionAsksAsItEnters) {
    const ProgramOutput run = RunProgramCommand(std::string(GAME_BINARY) + " -engineframes=30");
    ASSERT_EQ(run.exitValue, 0) << run.output;
    long long spawned = -1;
    size_t at = run.output.find("characters: ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(run.output.c_str() + at, "characters: %lld spawned", &spawned), 1);
    long long entered = -1, clips = -1, clipParameters = -1, hooks = -1, fired = -1, identities = -1;
    long long refused = -1, parameters = -1, entries = -1, nearest = -1, announced = -1, labelled = -1;
    at = run.output.find("character entries: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(
        std::sscanf(run.output.c_str() + at,
                    "character entries: %lld entered; %lld named a start clip (%lld set its parameter), "
                    "%lld named a start hook (%lld fired), %lld took their description's identity, %lld "
                    "kept from a stored placement, %lld registered the enter parameter, %lld record "
                    "registry entries, %lld took the nearest interaction point, %lld announced "
                    "themselves, %lld labelled",
                    &entered, &clips, &clipParameters, &hooks, &fired, &identities, &refused, &parameters,
                    &entries, &nearest, &announced, &labelled),
        12)
        << run.output.substr(at, 400);
    ASSERT_GT(spawned, 0);
    EXPECT_EQ(entered, spawned);
    EXPECT_EQ(clips, 1);
    EXPECT_EQ(clipParameters, 0) << "offline the clip only marks the life";
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(fired, 0) << "no script registers the hook it names";
    EXPECT_EQ(identities, 1);
    EXPECT_EQ(refused, 0) << "no placement settings, nothing stored";
    EXPECT_GT(parameters, 0);
    EXPECT_LE(parameters, entered) << "only characters with an animation component";
    EXPECT_EQ(entries, 1) << "filed by its script id; its tuning id is 0, so not by that";
    EXPECT_EQ(nearest, 0);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(labelled, 0) << "the developer labels are off";
}

}  // namespace
