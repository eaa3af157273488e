// The default data's response tables and kind table in a bounded run of the program: the events
// the run raises find their responses, the pause holds one chain back and lets it go on, the
// participants are handed the responses the chains end in, and a participant set up with a kind
// group takes one of its kinds.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "events/event_run_counts.h"

namespace {

struct EventsLine {
    uint64_t raised = 0, handled = 0, chosen = 0, paused = 0, started = 0;
    std::string outcomes;
    uint64_t instanceSteps = 0, wentOn = 0;
};

bool ReadEventsLine(const ScopedLogCapture& capture, EventsLine* out) {
    const std::regex line(
        "events: (\\d+) raised \\(\\d+ queued\\), (\\d+) handled; (\\d+) table choices, (\\d+) pauses, "
        "(\\d+) "
        "responses started; start requests ended: ([^;]*); flushes ran \\d+ starts, \\d+ raises and (\\d+) "
        "instance steps; (\\d+) paused responses went on");
    for (const LogLine& logged : capture.Lines()) {
        std::smatch found;
        if (!std::regex_search(logged.text, found, line)) continue;
        out->raised = std::stoull(found[1]);
        out->handled = std::stoull(found[2]);
        out->chosen = std::stoull(found[3]);
        out->paused = std::stoull(found[4]);
        out->started = std::stoull(found[5]);
        out->outcomes = found[6];
        out->instanceSteps = std::stoull(found[7]);
        out->wentOn = std::stoull(found[8]);
        return true;
    }
    return false;
}

class EventResponsesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetEventRunTotals();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

// The first volume exposure is answered by a pause of two seconds that redirects the chain to
// its own role: four seconds in, the paused response has gone on through the flush and its
// event was handled as well. Each chain of the data's tables takes one choice and ends in a
// pause or a response started; the participants take every response but, holding no
// definition (the data has no kind table), refuse each start for want of a definition key.
TEST_F(EventResponsesRunTest, TheRunsEventsFindTheirResponsesAndThePausedChainGoesOn) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=120", "-framestep=0.0333", "-workers", "1"}), 0);

    EventsLine line;
    ASSERT_TRUE(ReadEventsLine(capture, &line));
    EXPECT_GT(line.raised, 0u);
    EXPECT_GE(line.paused, 1u);
    EXPECT_EQ(line.wentOn, line.paused);
    EXPECT_EQ(line.instanceSteps, line.wentOn);
    EXPECT_GE(line.handled, 1u + line.wentOn) << "a paused chain's event is handled when it goes on";
    EXPECT_GE(line.started, 2u);
    EXPECT_EQ(line.chosen, line.paused + line.started);
    EXPECT_EQ(line.outcomes, "code 6: " + std::to_string(line.started));
}

// The notice board's participant is set up with the key of a kind group of the data's kind
// table, and takes one of the group's kinds as its definition.
TEST_F(EventResponsesRunTest, TheNoticeBoardTakesAKindOfItsGroup) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=2", "-framestep=0.0333", "-workers", "1"}), 0);

    const std::regex line("family-B carriers: (\\d+) set up \\((\\d+) given a kind\\)");
    bool found = false;
    for (const LogLine& logged : capture.Lines()) {
        std::smatch match;
        if (!std::regex_search(logged.text, match, line)) continue;
        found = true;
        EXPECT_GT(std::stoull(match[1]), 0u);
        EXPECT_EQ(match[2], match[1]);
    }
    EXPECT_TRUE(found);
}

}  // namespace
