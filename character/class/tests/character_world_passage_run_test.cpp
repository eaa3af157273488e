// Characters entering and leaving the world in the program as users run it, on the default
// start-up data: each loads its keyed parameters at spawn, asks the rule on teams as it moves,
// steps its module target every frame, posts its enter event as it enters, and at the
// program's end each leaves with nothing of it kept by the world pool, the navigation agents,
// the coordinators or the area volumes.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/program_output.h"

namespace {

TEST(WorldPassageRunTest, EveryCharacterEntersWithItsEventAndLeavesNothingHeldAtTheEnd) {
    const ProgramOutput run = RunProgramCommand(std::string(GAME_BINARY) + " -engineframes=60");
    ASSERT_EQ(run.exitValue, 0) << run.output;
    long long spawned = -1, entered = -1, events = -1, ended = -1, left = -1;
    size_t at = run.output.find("characters: ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(run.output.c_str() + at, "characters: %lld spawned", &spawned), 1);
    at = run.output.find("character passage: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(
        std::sscanf(run.output.c_str() + at,
                    "character passage: %lld entered the world (%lld enter events delivered), %lld lives "
                    "ended, %lld left it",
                    &entered, &events, &ended, &left),
        4);
    long long gone = -1, agentsBefore = -1, membersBefore = -1, areasBefore = -1;
    long long pool = -1, agents = -1, members = -1, areas = -1;
    at = run.output.find("characters at shutdown: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(
        std::sscanf(run.output.c_str() + at,
                    "characters at shutdown: %lld left the world with %lld navigation agents, %lld "
                    "coordinator members and %lld areas; still held: %lld in the pool, %lld navigation "
                    "agents, %lld coordinator members, %lld area members",
                    &gone, &agentsBefore, &membersBefore, &areasBefore, &pool, &agents, &members, &areas),
        8);
    long long loaded = -1, missing = -1, asked = -1, passed = -1, gateAsked = -1, gateOpened = -1;
    at = run.output.find("character rules: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + at,
                          "character rules: %lld keyed parameters loaded, %lld missing; the rule on teams "
                          "asked %lld times, %lld passed; the feature gate asked %lld times, %lld opened",
                          &loaded, &missing, &asked, &passed, &gateAsked, &gateOpened),
              6);
    EXPECT_LE(gateOpened, gateAsked);
    long long steps = -1, gated = -1;
    at = run.output.find("character requests: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + at,
                          "character requests: %lld module target steps (%lld with the action gate held)",
                          &steps, &gated),
              2);
    ASSERT_GT(spawned, 0);
    EXPECT_EQ(steps, 60 * spawned) << "each character's physics step drives its module target once a frame";
    EXPECT_LE(gated, steps);
    EXPECT_EQ(loaded, 15 * spawned) << "every keyed parameter of every character loads at its spawn";
    EXPECT_EQ(missing, 0);
    EXPECT_GT(asked, 0) << "the characters' navigation asks the rule on teams";
    EXPECT_GT(passed, 0) << "the fixed team passes it";
    EXPECT_LT(passed, asked) << "the other teams take the developer byte, 0 by default";
    EXPECT_EQ(entered, spawned);
    EXPECT_EQ(events, spawned) << "one enter event each, delivered";
    EXPECT_EQ(left, 0) << "nobody leaves before the end";
    EXPECT_EQ(gone, spawned);
    EXPECT_EQ(agentsBefore, spawned) << "each had its navigation agent to give back";
    EXPECT_GT(membersBefore, 0);
    EXPECT_EQ(pool, 0);
    EXPECT_EQ(agents, 0);
    EXPECT_EQ(members, 0);
    EXPECT_EQ(areas, 0);
}

}  // namespace
