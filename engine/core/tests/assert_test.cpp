/*
 * Checks the order and content of the assertion chain: three pre-hooks, the message formatter,
 * then the report hook. The fixture swaps in hooks that append text to a shared list, which the
 * tests compare with the expected sequence. Further tests cover ScopedAssertThrow, which turns a
 * failed check into an exception, and the default chain, which ends the process.
 */
#include "engine/core/assert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by the hooks because they are plain function pointers and their lambdas can't capture the
// fixture; cleared before each fixture test.
std::vector<std::string> g_calls;

// Thrown by a test's report hook to leave a failed Check before whatever would follow the report.
struct Reported {};

// Installs recording hooks for one test and puts the previous ones back afterwards.
class AssertChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        // The current hooks are read before any are replaced, in the order TearDown puts them
        // back: index 0 is pre-hook 1.
        saved_ = {GetAssertPreHook1(), GetAssertPreHook2(), GetAssertPreHook3()};
        savedReport_ = GetAssertReportHook();
        savedFormatter_ = GetAssertMessageFormatter();
        SetAssertPreHook1([](int value) { g_calls.push_back("pre1:" + std::to_string(value)); });
        SetAssertPreHook2([](int value) { g_calls.push_back("pre2:" + std::to_string(value)); });
        SetAssertPreHook3([](int value) { g_calls.push_back("pre3:" + std::to_string(value)); });
        // The angle brackets show in the recorded text whether a message went through the
        // formatter.
        SetAssertMessageFormatter([](const char* message) { return std::string("<") + message + ">"; });
    }
    void TearDown() override {
        SetAssertPreHook1(saved_[0]);
        SetAssertPreHook2(saved_[1]);
        SetAssertPreHook3(saved_[2]);
        SetAssertReportHook(savedReport_);
        SetAssertMessageFormatter(savedFormatter_);
    }

    // Also checks that the file and function are those of the calling test, whose body googletest
    // names TestBody.
    static void RecordReport(const char* expression, const char* file, const char* function, int line,
                             const char* message) {
        g_calls.push_back(std::string("report:") + expression + "|" + message + "|" + std::to_string(line));
        EXPECT_NE(std::string(file).find("assert_test.cpp"), std::string::npos);
        EXPECT_NE(std::string(function).find("TestBody"), std::string::npos);
    }

private:
    std::vector<AssertPreHook> saved_;
    AssertReportHook savedReport_ = nullptr;
    AssertMessageFormatter savedFormatter_ = nullptr;
};

TEST_F(AssertChainTest, FailedCheckRunsPreHooksThenTheFormattedReport) {
    SetAssertReportHook(
        [](const char* expression, const char* file, const char* function, int line, const char* message) {
            RecordReport(expression, file, function, line, message);
            throw Reported{};
        });
    // The failing call must stay on the very next line, since the report is expected to carry that
    // line number.
    int line = __LINE__ + 1;
    EXPECT_THROW(Check(1 + 1 == 3, "1 + 1 == 3", "sums"), Reported);
    std::vector<std::string> expected = {"pre1:1", "pre2:1", "pre3:1",
                                         "report:1 + 1 == 3|<sums>|" + std::to_string(line)};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(AssertChainTest, PassingCheckCallsNothing) {
    SetAssertReportHook(&RecordReport);
    int before = GetAssertCount();
    EXPECT_TRUE(Check(true, "true"));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(GetAssertCount(), before);
}

TEST_F(AssertChainTest, MissingHooksAreSkipped) {
    // With the second pre-hook and the formatter gone, two pre-hook entries remain and the message
    // arrives without brackets.
    SetAssertPreHook2(nullptr);
    SetAssertMessageFormatter(nullptr);
    SetAssertReportHook(&RecordReport);
    int line = __LINE__ + 1;
    AssertReport("x", "plain");
    std::vector<std::string> expected = {"pre1:1", "pre3:1", "report:x|plain|" + std::to_string(line)};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(AssertChainTest, ReportDoesNotStopAndThrowingScopeOnlyCountsIt) {
    SetAssertReportHook(&RecordReport);
    AssertReport("a", "non-fatal");
    // Three pre-hooks and one report make four entries.
    EXPECT_EQ(g_calls.size(), 4u) << "a report returns after the whole chain";

    // Replaces the recording report hook until the test ends; the fixture's formatter stays, so
    // the failure below carries <why>.
    ScopedAssertThrow asserts;
    int before = GetAssertCount();
    EXPECT_NO_THROW(AssertReport("b", "counted"));
    EXPECT_EQ(GetAssertCount(), before + 1);
    try {
        Check(false, "false", "why");
        FAIL() << "a failed check inside ScopedAssertThrow must throw";
    } catch (const AssertionFailure& failure) {
        EXPECT_EQ(failure.expression, "false");
        EXPECT_EQ(failure.message, "<why>");
    }
}

TEST(ScopedAssertThrowTest, RestoresThePreviousReportHook) {
    AssertReportHook before = GetAssertReportHook();
    {
        ScopedAssertThrow asserts;
        EXPECT_NE(GetAssertReportHook(), before);
    }
    EXPECT_EQ(GetAssertReportHook(), before);
}

// Uses no fixture, so the hooks are the ones the binary runs with.
TEST(AssertHaltTest, DefaultChainStopsTheProgram) {
    // The threadsafe style runs the test binary again for the child process instead of only
    // forking, which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Check(false, "false", "halt"), "assertion failed: false");
}

}  // namespace
