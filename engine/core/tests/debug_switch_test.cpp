/*
 * Runs a table of switch, selection and entity values through DebugSwitch::RunsFor. The switch and
 * selection are global, so the start-up selection is checked before the loop changes it, and both
 * are put back at the end.
 */
#include <gtest/gtest.h>

#include "engine/core/debug_switch.h"

namespace {

TEST(DebugSwitch, AHookRunsWhileTheSwitchIsOnForTheSelectionOrForEveryoneWithoutOne) {
    struct Case {
        bool on;
        int32_t selected;
        int32_t entity;
        bool runs;
    };
    EXPECT_EQ(DebugSwitch::GetSelectedId(), 0) << "no selection at start-up";
    const Case cases[] = {
        {false, 0, 7, false}, {false, 7, 7, false}, {true, 0, 7, true},
        {true, 7, 7, true},   {true, 8, 7, false},
    };
    for (const Case& c : cases) {
        DebugSwitch::SetOn(c.on);
        DebugSwitch::SetSelectedId(c.selected);
        EXPECT_EQ(DebugSwitch::RunsFor(c.entity), c.runs) << c.on << " " << c.selected;
    }
    // Leaves the hooks off and nothing selected for tests that run later in the same process.
    DebugSwitch::SetOn(false);
    DebugSwitch::SetSelectedId(0);
}

}  // namespace
