/*
 * Checks how a command line is sorted into known and unknown arguments, when it asks for help, and
 * what the help text holds. Each case is turned into a count and an array of writable pointers,
 * with a program name in front, and handed to the function under test. The last test instead
 * compares the help text with the table of switch descriptions.
 */
#include "app/switch_help.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A command line of the program with these arguments, as main receives it.
struct CommandLineCopy {
    // The pointers are taken only after the program name is inserted, because the insertion moves
    // the strings. They point into texts, which must not change afterwards. No null pointer
    // follows the last one, so a reader has to stop at Count().
    explicit CommandLineCopy(std::vector<std::string> arguments) : texts(std::move(arguments)) {
        texts.insert(texts.begin(), "game");
        for (std::string& text : texts) pointers.push_back(text.data());
    }
    int32_t Count() const { return static_cast<int32_t>(pointers.size()); }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// The result holds its own strings, so it stays valid when the local command line is destroyed on
// return.
std::vector<std::string> Unknown(std::vector<std::string> arguments) {
    CommandLineCopy line(std::move(arguments));
    return UnknownArguments(line.Count(), line.pointers.data());
}

// Each switch is recognised the way the phase that reads it does; anything else is named.
TEST(SwitchHelp, ArgumentsNoPhaseReadsAreNamedInOrder) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> unknown;
    };
    // In the fourth row "3" is taken as the value of -workers and so is not named, while
    // -engineframes without its "=N" is. With -logsize only the unusable value "many" is named,
    // not the switch.
    const Case cases[] = {
        {{"-engineframes=600", "-datapath=/tmp/d", "-rpcport=0", "-initonly", "-strictstart"}, {}},
        {{"-workers", "4", "-startentry=town", "-SecondPool", "2", "-SETTINGA"}, {}},
        {{"-logsize", "12", "-logsync", "-capturefile", "-option", "-anything"}, {}},
        {{"-bogus", "-workers", "3", "stray", "-engineframes"}, {"-bogus", "stray", "-engineframes"}},
        {{"-Workers", "4"}, {"-Workers", "4"}},  // read exactly, so neither is used
        {{"-logsize", "many"}, {"many"}},
        {{"-initonlyx", "-gpuadapter=x"}, {"-initonlyx"}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) line += argument + " ";
        EXPECT_EQ(Unknown(c.arguments), c.unknown) << line;
    }
}

TEST(SwitchHelp, EachWayOfAskingForHelpIsTakenAlone) {
    // The match is on the whole argument and its exact case, at any position: "-h" counts after
    // another switch, "-helpme" and "-H" do not.
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{"-help"}, true},
        {{"--help"}, true},
        {{"-engineframes=5", "-h"}, true},
        {{"-helpme", "help"}, false},
        {{"-H"}, false},
        {{}, false},
    };
    for (const auto& [arguments, asks] : cases) {
        CommandLineCopy line(arguments);
        // The last case has no arguments, and back() on an empty vector is undefined.
        EXPECT_EQ(AsksForHelp(line.Count(), line.pointers.data()), asks)
            << (arguments.empty() ? "" : arguments.back());
    }
}

// The help lists every switch that has a line, once, and the switches a user needs first.
TEST(SwitchHelp, TheHelpListsEachDescribedSwitchOnce) {
    const std::string help = SwitchHelpText();
    std::set<std::string> seen;
    for (const SwitchDescription& description : SwitchDescriptions()) {
        // Runs before the skip below, so a switch without a help line must be unique as well.
        EXPECT_TRUE(seen.insert(description.text).second) << description.text << " is listed twice";
        if (description.help == nullptr) continue;
        EXPECT_NE(help.find(std::string("  ") + description.text), std::string::npos) << description.text;
    }
    // Written out here rather than taken from the table, so that dropping one of these from the
    // table fails the test.
    for (const char* needed : {"-engineframes=N", "-datapath=PATH", "-rpcport=PORT", "-initonly",
                               "-strictstart", "-workers N", "-startentry=NAME"}) {
        EXPECT_NE(help.find(needed), std::string::npos) << needed;
    }
}

}  // namespace
