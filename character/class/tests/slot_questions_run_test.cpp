// The characters' questions about their slot components in the program as users run it, on the
// default start-up data: every character is asked, and the ride, step-aside and use point
// components the questions reach are the ones the component table ticks each frame.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/program_output.h"

namespace {

constexpr long long kFrames = 60;

// The ticks of one slot on the "components" line, -1 when the line does not name the slot.
long long TicksOfSlot(const std::string& output, int slot) {
    const size_t line = output.find("] components: ");
    if (line == std::string::npos) return -1;
    const size_t end = output.find('\n', line);
    const std::string text = output.substr(line, end - line);
    const size_t at = text.find("slot " + std::to_string(slot) + ": ");
    long long ticks = -1;
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at + 6 + std::to_string(slot).size(), "%lld ticked", &ticks) != 1)
        return -1;
    return ticks;
}

TEST(SlotQuestionsRunTest, EveryCharacterIsAskedAndTheQuestionsReachTheTickedComponents) {
    const ProgramOutput run = RunProgramCommand(std::string(GAME_BINARY) + " -engineframes=60");
    ASSERT_EQ(run.exitValue, 0) << run.output;
    long long spawned = -1;
    size_t at = run.output.find("characters: ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(run.output.c_str() + at, "characters: %lld spawned", &spawned), 1);

    long long asked = -1, rides = -1, holding = -1, front = -1, vetoes = -1;
    long long stepAsides = -1, words = -1, usePoints = -1, heldOff = -1;
    at = run.output.find("character slot questions: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(
        std::sscanf(run.output.c_str() + at,
                    "character slot questions: %lld characters asked; slot 15: %lld ride components, %lld "
                    "holding their character, %lld engaged from the front seat, %lld holding the module's "
                    "actions back; slot 17: %lld step-aside components, %lld words forwarded; slot 19: "
                    "%lld use point components, %lld kept from the next use",
                    &asked, &rides, &holding, &front, &vetoes, &stepAsides, &words, &usePoints, &heldOff),
        9);
    EXPECT_EQ(asked, spawned);
    EXPECT_EQ(rides * kFrames, TicksOfSlot(run.output, 15));
    EXPECT_EQ(stepAsides * kFrames, TicksOfSlot(run.output, 17));
    EXPECT_EQ(usePoints * kFrames, TicksOfSlot(run.output, 19));
    EXPECT_GT(rides, 0) << "the default data has a character that can ride";
    EXPECT_GT(stepAsides, 0);
    EXPECT_GT(usePoints, 0);
    EXPECT_LE(holding, rides);
    EXPECT_LE(front, rides);
    EXPECT_LE(vetoes, rides);
    EXPECT_LE(heldOff, usePoints);
    EXPECT_GE(words, 0);
}

}  // namespace
