/*
 * Checks how finishing a request reports its outcome to three places: the completion's callback,
 * the engine request slot and the count per result code. The first test runs
 * CompletionRecord::Finish over a table of slot states, the second goes through Refuse. The slot
 * totals and result counts are shared between tests, so both tests reset them before use and again
 * at the end.
 */
#include "events/service/completion_record.h"

#include <gtest/gtest.h>

#include "engine/events/event_completion.h"
#include "engine/events/request_slot.h"
#include "engine/world/entity.h"

namespace {

// Globals, because the completion's callback is a plain function that carries no state of its own.
int32_t g_told = 0;
bool g_handled = false;

void Hear(bool handled, EventCompletion*) {
    ++g_told;
    g_handled = handled;
}

TEST(CompletionRecordTest, ARefusedRequestsArmedSlotReportsBackAndGoesIdleBeforeTheCompletionHears) {
    WorldEntity target;
    struct Case {
        const char* what;
        uint8_t handled;
        bool armed;
        bool targetLive;
        uint64_t refusals;
        bool armedAfter;
    };
    // A refusal is counted on the slot only when it is armed and its target is live; the other
    // three rows expect no refusal and an unchanged slot.
    const Case cases[] = {
        {"refused with an armed slot", 0, true, true, 1, false},
        {"handled: the slot keeps waiting", 1, true, true, 0, true},
        {"refused, but the slot's target is gone", 0, true, false, 0, true},
        {"refused with an idle slot", 0, false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRequestSlot::ResetTotals();
        ResetStartResultCounts();
        g_told = 0;
        EngineRequestSlot slot;
        // An empty handle plays the target that is gone, so the slot is armed yet has nobody to
        // report to.
        if (c.armed) EngineRequestSlot::Arm(&slot, c.targetLive ? target.GetHandle() : EntityHandle{}, 3);
        EventCompletion* completion = EventCompletion::Create();
        ASSERT_NE(completion, nullptr);
        completion->callback = &Hear;
        CompletionRecord record;
        record.completion = completion;
        record.eventKey = 0xe1;
        record.handled = c.handled;
        record.value = c.handled != 0 ? 0 : kStartNoTarget;
        record.slot = &slot;

        CompletionRecord::Finish(&record);
        EXPECT_EQ(EngineRequestSlot::GetTotals().refused, c.refusals);
        EXPECT_EQ(slot.IsArmed(), c.armedAfter);
        EXPECT_EQ(g_told, 1);
        EXPECT_EQ(g_handled, c.handled != 0);
        EXPECT_EQ(record.completion, nullptr) << "told once";
        EXPECT_EQ(StartResultCount(record.value), 1u);
    }
    ResetStartResultCounts();
    EngineRequestSlot::ResetTotals();
}

TEST(CompletionRecordTest, ARefusalFinishesAsNotHandledWhateverTheRecordSaidAndIsCountedByItsCode) {
    WorldEntity target;
    ResetStartResultCounts();
    EngineRequestSlot::ResetTotals();
    g_told = 0;
    EngineRequestSlot slot;
    EngineRequestSlot::Arm(&slot, target.GetHandle(), 1);
    CompletionRecord record;  // handled until told otherwise
    record.completion = EventCompletion::Create();
    ASSERT_NE(record.completion, nullptr);
    record.completion->callback = &Hear;
    record.slot = &slot;

    // The test did not set handled to 0, so the false heard below comes from Refuse itself.
    EXPECT_FALSE(CompletionRecord::Refuse(&record, kStartStopped));
    EXPECT_EQ(g_told, 1);
    EXPECT_FALSE(g_handled);
    EXPECT_EQ(EngineRequestSlot::GetTotals().refused, 1u);
    EXPECT_EQ(StartResultCount(kStartStopped), 1u);
    // Codes outside the table count nothing.
    EXPECT_EQ(StartResultCount(-1), 0u);
    // The code count is one past the last code, the first value outside the table at its upper
    // end.
    EXPECT_EQ(StartResultCount(kStartResultCodeCount), 0u);
    ResetStartResultCounts();
    EngineRequestSlot::ResetTotals();
}

}  // namespace
