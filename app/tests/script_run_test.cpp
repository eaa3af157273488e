// The start-up script and family A in a bounded run of the program with the default data:
// the script's native calls are made in their frames, the family's entity is stepped in every
// frame, and the command the script queues on it is counted.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/script/startup_script.h"
#include "engine/tasks/task_type_registry.h"
#include "families/entity/family_a_run_counts.h"

namespace {

constexpr uint32_t kFrames = 30;
constexpr uint64_t kQueueHaltCommand = 0xd80dc4c05d01069e;
constexpr uint64_t kPushTask = 0xae1c925d426af0af;

class ScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        FamilyARunCounts::Reset();
    }
    void TearDown() override { EndProgramRunForTests(); }

    static int32_t Run(std::vector<std::string> arguments) { return RunProgram(std::move(arguments)); }

    ScopedAssertThrow assertThrow_;
};

struct NativeLine {
    uint64_t filed = 0, made = 0, unknown = 0, reported = 0;
};

bool ReadNativeLine(const ScopedLogCapture& capture, NativeLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(line.text.c_str(),
                                     "natives: %" SCNu64 " filed; the script made %" SCNu64 " calls (%" SCNu64
                                     " of unknown natives), %" SCNu64 " script errors reported",
                                     &out->filed, &out->made, &out->unknown, &out->reported);
        if (read == 4) return true;
    }
    return false;
}

TEST_F(ScriptRunTest, TheDefaultScriptsCallsAreMadeAndTheFamilyAEntityIsSteppedInEveryFrame) {
    ScopedLogCapture capture;
    ASSERT_EQ(Run({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    // What the default data asks for: its calls within the run, and those that queue a command.
    uint64_t due = 0;
    uint64_t queued = 0;
    for (const StartupScript::Call& call : StartupScript::Calls()) {
        if (call.frame > static_cast<int64_t>(kFrames)) continue;
        ++due;
        if (call.native == kQueueHaltCommand) ++queued;
    }
    ASSERT_GT(due, 0u) << "the default data has a script";
    ASSERT_GT(queued, 0u);

    NativeLine natives;
    ASSERT_TRUE(ReadNativeLine(capture, &natives));
    EXPECT_GT(natives.filed, 100u);
    EXPECT_EQ(natives.made, due);
    EXPECT_EQ(natives.unknown, 0u);
    EXPECT_EQ(natives.reported, 0u);

    // The data's one family-A object is stepped in every frame (the first has no time step
    // yet, so it decides nothing), and the script's group keeps its set while it lives.
    const std::string family = "family A: 1 registered (1 now); " + std::to_string(kFrames) +
                               " frames stepped " + std::to_string(kFrames) + " entities, " +
                               std::to_string(kFrames - 1) +
                               " updated and 0 left asleep; 0 round-robin steps; " + std::to_string(queued) +
                               " commands queued; 1 group sets in use";
    EXPECT_TRUE(capture.Contains(family)) << family;
}

// The script pushes the keep-near task on one watcher: the controller takes it, and it is
// still running at the end.
TEST_F(ScriptRunTest, TheDefaultScriptsPushedTaskRunsToTheEnd) {
    constexpr uint32_t kPushRunFrames = 110;
    ScopedLogCapture capture;
    TaskTypeRegistry::ResetCounts();
    ASSERT_EQ(Run({"game", "-engineframes=" + std::to_string(kPushRunFrames)}), 0);
    uint32_t pushes = 0;
    for (const StartupScript::Call& call : StartupScript::Calls())
        if (call.native == kPushTask && call.frame + 30 < kPushRunFrames) ++pushes;
    ASSERT_EQ(pushes, 1u) << "the default data pushes one task early enough to watch it";

    NativeLine natives;
    ASSERT_TRUE(ReadNativeLine(capture, &natives));
    EXPECT_EQ(natives.reported, 0u) << "the push was taken";
    bool seen = false;
    for (const LogLine& line : capture.Lines()) {
        if (line.text.rfind("tasks: ", 0) != 0) continue;
        seen = true;
        EXPECT_NE(line.text.find("TaskECC2 1 started, 0 ended"), std::string::npos) << line.text;
    }
    EXPECT_TRUE(seen);
}

}  // namespace
