// The run's command vocabulary: the words registered before main, in their order, and how a
// script's text is matched against them.

#include "app/measure/command_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

TEST(CommandRegistry, HoldsTheTwentyThreeWordsInTheirOrderWithNineSlotsFree) {
    const char* const expected[] = {"newrun",  "report",  "report3",  "skip",   "loopend", "loop",
                                    "iterend", "iterate", "timedend", "timed",  "route",   "visit",
                                    "end",     "goto",    "goto3",    "worker", "reset",   "text",
                                    "stop",    "finish",  "quit",     "name4",  "exit"};
    const CommandRegistry* registry = GetCommandRegistry();
    ASSERT_EQ(registry->count, 23u);
    EXPECT_EQ(CommandRegistry::kCapacity - registry->count, 9u);
    for (uint32_t i = 0; i < registry->count; ++i) {
        EXPECT_STREQ(registry->entries[i].name, expected[i]) << i;
        ASSERT_NE(registry->entries[i].handler, nullptr) << i;
    }
    // Five words end the script alike, each by its own word.
    const CommandHandler end = registry->entries[12].handler;
    for (uint32_t i : {18u, 19u, 20u, 22u}) EXPECT_EQ(registry->entries[i].handler, end) << i;
}

// The registry swapped for three words of the test's own, put back afterwards.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = *GetCommandRegistry();
        *GetCommandRegistry() = {};
        calls_.clear();
        RegisterCommand(nullptr, "go", &Go);
        RegisterCommand(nullptr, "go3", &Go3);
        RegisterCommand(nullptr, "", &Go);  // an empty name never matches
        RegisterCommand(nullptr, "halt", &Halt);
    }
    void TearDown() override { *GetCommandRegistry() = saved_; }

    static const char* Go(const char* text) {
        calls_.push_back("go");
        return NextCommand(text);
    }
    static const char* Go3(const char* text) {
        calls_.push_back("go3");
        return NextCommand(text);
    }
    static const char* Halt(const char*) {
        calls_.push_back("halt");
        return nullptr;
    }

    static inline std::vector<std::string> calls_;
    CommandRegistry saved_;
};

TEST_F(DispatchTest, MatchesWholeWordsFollowedByWhiteSpaceAndPassesOverCommentsAndUnknownWords) {
    struct Case {
        const char* text;
        const char* handler;  // "" when none runs
        const char* next;     // what follows the first line; null for none
        int32_t logged;       // unknown-command lines
    };
    const Case cases[] = {
        {"go a b\nhalt\n", "go", "halt\n", 0},
        {"go\tx\nhalt\n", "go", "halt\n", 0},
        {"go3 a b c\nhalt\n", "go3", "halt\n", 0},  // a longer word is its own
        {"gox a\nhalt\n", "", "halt\n", 1},         // nor does a shorter word shadow it
        {"Go a\nhalt\n", "", "halt\n", 1},          // capitals count
        {"halt", "", nullptr, 1},                   // a word at the very end has no white space
        {"halt \n", "halt", nullptr, 0},
        {"# a comment\nhalt\n", "", "halt\n", 0},
        {"; a comment\nhalt\n", "", "halt\n", 0},
        {"", "", nullptr, 0},
        {"go a", "go", nullptr, 0},  // no separator after it: the script ends after the command
        {"go a\n\n \t\r\nhalt", "go", "halt", 0},
        {" go a\nhalt\n", "", "halt\n", 1},  // the empty name matches nothing, not even white space
    };
    for (const Case& c : cases) {
        calls_.clear();
        ScopedLogCapture capture;
        const char* next = DispatchCommand(c.text);
        const std::string ran = calls_.empty() ? "" : calls_.front();
        EXPECT_EQ(ran, c.handler) << c.text;
        EXPECT_LE(calls_.size(), 1u) << c.text;
        if (c.next == nullptr) {
            EXPECT_EQ(next, nullptr) << c.text;
        } else {
            ASSERT_NE(next, nullptr) << c.text;
            EXPECT_STREQ(next, c.next) << c.text;
        }
        int32_t logged = 0;
        for (const LogLine& line : capture.Lines())
            logged += line.text.find("unknown command") != std::string::npos;
        EXPECT_EQ(logged, c.logged) << c.text;
    }
}

TEST_F(DispatchTest, AnUnknownCommandIsLoggedOnceByItsWordsUpToItsSeparator) {
    ScopedLogCapture capture;
    DispatchCommand("bogus 1 2\ngo\n");
    const std::vector<LogLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_NE(lines[0].text.find("'bogus 1 2'"), std::string::npos) << lines[0].text;
}

TEST_F(DispatchTest, TheRegistryTakesThirtyTwoCommandsAndRefusesTheNext) {
    ScopedAssertThrow assertThrow;
    while (GetCommandRegistry()->count < CommandRegistry::kCapacity) RegisterCommand(nullptr, "more", &Go);
    EXPECT_THROW(RegisterCommand(nullptr, "one too many", &Go), AssertionFailure);
    EXPECT_EQ(GetCommandRegistry()->count, CommandRegistry::kCapacity);
}

TEST(NextCommand, NeverTakesTheFirstCharacterAsTheSeparator) {
    EXPECT_STREQ(NextCommand("\nab\ncd"), "cd");
    EXPECT_STREQ(NextCommand("a\nb"), "b");
    // An empty text is not searched past its end.
    const char bytes[] = {'\0', '\n', 'x', '\0'};
    EXPECT_EQ(NextCommand(bytes), nullptr);
    EXPECT_EQ(NextCommand("\n"), nullptr);
    EXPECT_EQ(NextCommand(""), nullptr);
}

TEST(ScanCommandLine, ReadsOnlyTheCommandsOwnLineAndCutsALongOne) {
    char word[16] = {};
    EXPECT_EQ(ScanCommandLine("cmd\nnext", "cmd %15s", word), -1);
    EXPECT_EQ(ScanCommandLine("cmd it\nnext", "cmd %15s", word), 1);
    EXPECT_STREQ(word, "it");
    const std::string longLine = "cmd " + std::string(3000, 'w') + " tail\n";
    char last[8] = {};
    EXPECT_EQ(ScanCommandLine(longLine.c_str(), "cmd %*s %7s", last), -1);  // the tail lies past the cut
}

}  // namespace
