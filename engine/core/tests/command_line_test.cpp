/*
 * Checks the switch helpers on single strings, then CommandLine over an argument array. The
 * helpers accept null arguments and report no match, which lets an array with a null entry in the
 * middle be searched. ParseInt32 reports success separately from the value, so a failed parse
 * leaves the caller's default in place.
 */
#include "engine/core/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Switch, MatchesExactlyIgnoringCaseOrByPrefixAndNeverANullArgument) {
    struct Case {
        bool matched;
        bool expected;
    };
    const Case cases[] = {
        {Switch::Is("-dev", "-dev"), true},
        {Switch::Is("-DEV", "-dev"), false},
        {Switch::Is(nullptr, "-dev"), false},
        {Switch::IsIgnoringCase("-DEV", "-dev"), true},
        {Switch::IsIgnoringCase(nullptr, "-dev"), false},
        {Switch::StartsWith("-logsizes", "-logsize"), true},
        {Switch::StartsWith("-logsi", "-logsize"), false},
        {Switch::StartsWith("-capturefile", "-capture=", 8), true},  // only the first 8 count
        {Switch::StartsWith(nullptr, "-log"), false},
    };
    // The case number in the message is the index in the table, counted from 0.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].matched, cases[i].expected) << "case " << i;
}

TEST(Switch, ValueAfterIsTheTextPastThePrefixOrNull) {
    EXPECT_STREQ(Switch::ValueAfter("-engineframes=600", "-engineframes="), "600");
    // An empty value is an empty string, distinct from the null that means the prefix did not
    // match.
    EXPECT_STREQ(Switch::ValueAfter("-engineframes=", "-engineframes="), "");
    EXPECT_EQ(Switch::ValueAfter("-engine", "-engineframes="), nullptr);
    EXPECT_EQ(Switch::ValueAfter(nullptr, "-engineframes="), nullptr);
}

TEST(Switch, ParseInt32TakesOnlyAWholeNumberThatFitsAndKeepsTheOutOtherwise) {
    int32_t value = 7;
    EXPECT_TRUE(Switch::ParseInt32("-12", &value));
    EXPECT_EQ(value, -12);
    EXPECT_TRUE(Switch::ParseInt32("+2147483647", &value));
    EXPECT_EQ(value, 2147483647);
    // 2147483648 is one above the largest int32_t; the others are empty, have trailing or leading
    // extra characters, or hold no digits.
    for (const char* bad : {"", "2147483648", "12x", " 3", "-", "x"}) {
        // Set again for each input so a write by an earlier one can't hide.
        value = 7;
        EXPECT_FALSE(Switch::ParseInt32(bad, &value)) << bad;
        EXPECT_EQ(value, 7) << bad;
    }
    EXPECT_FALSE(Switch::ParseInt32(nullptr, &value));
}

TEST(CommandLine, SwitchesStartAfterTheProgramPathAndMaySkipTheirValue) {
    // The program path is spelled like a switch on purpose, so a search that began at index 0
    // would find it.
    char program[] = "-workers";
    char first[] = "-workers";
    char number[] = "4";
    char last[] = "-dev";
    char* arguments[] = {program, first, nullptr, number, last};
    const CommandLine line(5, arguments);

    EXPECT_TRUE(line.HasArgument("-workers"));
    EXPECT_TRUE(line.HasSwitch("-dev"));
    // A count of 2 covers indexes 0 and 1 only, so -dev at index 4 is out of reach.
    EXPECT_FALSE(CommandLine(2, arguments).HasSwitch("-dev"));
    EXPECT_FALSE(CommandLine(1, arguments).HasSwitch("-workers"));  // the path is no switch
    EXPECT_TRUE(line.HasArgumentStartingWith("-work"));
    EXPECT_EQ(line.At(5), nullptr);
    EXPECT_EQ(line.At(-1), nullptr);

    int32_t workers = 0;
    // The index names the argument before the number: 2 is the null entry and the number 4 stands
    // at 3.
    EXPECT_TRUE(line.NumberAfter(2, &workers));
    EXPECT_EQ(workers, 4);
    EXPECT_FALSE(line.NumberAfter(4, &workers));  // nothing after the last argument

    std::vector<int32_t> visited;
    // The visitor returns the last index it used. It sees 1, the null at 2 is passed over, and at
    // 3 it returns 4, so -dev is not visited.
    line.ForEachSwitch([&](int32_t index) {
        visited.push_back(index);
        return index == 3 ? index + 1 : index;  // the switch at 3 takes the argument after it
    });
    EXPECT_EQ(visited, (std::vector<int32_t>{1, 3}));
}

}  // namespace
