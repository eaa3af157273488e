// Behaviour-module selection in a whole run of the program on the default start-up data: a
// request posted on every watcher in one frame makes each one's selection start the default
// module, whose update then runs in every frame it stays active.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/world_step_run.h"
#include "behaviour/behaviour_module0.h"
#include "character/class/character.h"
#include "character/class/character_run_counts.h"
#include "engine/core/log.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/world_build.h"

namespace {

constexpr uint32_t kPostFrame = 5;  // the frame of the world update that posts the requests
constexpr uint32_t kFrames = 30;
// A request whose state keeps the module active for the rest of the run.
constexpr int32_t kRequestKind = 2;

struct Watch {
    uint32_t frames = 0;
    std::vector<EntityHandle> posted;
    // Frames in which a watcher's default module was active at the start of the world update.
    uint64_t activeFrames = 0;
};
Watch* g_watch = nullptr;

void WatchStep() {
    Watch& w = *g_watch;
    ++w.frames;
    for (const EntityHandle& handle : w.posted) {
        const Character* c = Character::Cast(handle.Resolve());
        if (c != nullptr && c->activeModuleIndex == 0) ++w.activeFrames;
    }
    if (w.frames != kPostFrame) return;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        Character* c = Character::Cast(handle.Resolve());
        if (c == nullptr) continue;
        Character::PostActionRequest(c, kRequestKind, nullptr, false);
        w.posted.push_back(handle);
    }
}

class ModuleRunTest : public WorldStepRunTest {
protected:
    void SetUp() override {
        WorldStepRunTest::SetUp();
        CharacterRunCounts::Reset();
        TaskTypeRegistry::ResetCounts();
        g_watch = &watch_;
        StepEachWorldUpdate(&WatchStep);
    }
    void TearDown() override {
        WorldStepRunTest::TearDown();
        g_watch = nullptr;
    }

    Watch watch_;
};

TEST_F(ModuleRunTest, APostedRequestStartsTheDefaultModuleWhoseUpdateRunsEveryActiveFrame) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const uint64_t posted = watch_.posted.size();
    ASSERT_GT(posted, 0u);
    ASSERT_EQ(posted, static_cast<uint64_t>(BuiltCharacterCount()));
    // A character its placement holds chooses no module, so it never takes the request.
    const uint64_t taken = posted - static_cast<uint64_t>(HeldCharacterCount());
    for (const EntityHandle& handle : watch_.posted) {
        const Character* c = Character::Cast(handle.Resolve());
        ASSERT_NE(c, nullptr);
        if (c->IsActionBlocked()) {
            EXPECT_EQ(c->activeModuleIndex, -1);
            continue;
        }
        EXPECT_EQ(c->activeModuleIndex, 0);
        EXPECT_NE(dynamic_cast<const BehaviourModule0*>(c->activeModule), nullptr);
    }
    // Active from the late pass of the posting frame on: one update when it starts, then one
    // in each later frame. A guard that was running module 31's engage role (its group gave it
    // a target before the request) takes the request a frame later.
    EXPECT_LE(watch_.activeFrames, (kFrames - kPostFrame) * taken);
    EXPECT_GE(watch_.activeFrames, (kFrames - kPostFrame - 1) * taken);
    const CharacterRunCounts::Counts counts = CharacterRunCounts::Read();
    EXPECT_EQ(counts.moduleUpdates[0], watch_.activeFrames + taken);
    EXPECT_EQ(counts.selections, kFrames * posted) << "selection ran in every frame for each";
    EXPECT_LE(counts.moduleUpdates[31], kPostFrame * static_cast<uint64_t>(BuiltCharactersOfType("guard")))
        << "only the guards, only before the request";
    const std::string idle = taken < posted ? ", none: " + std::to_string(posted - taken) : "";
    const std::string line = "modules: " + std::to_string(counts.selections) +
                             " selections run; active: module 0: " + std::to_string(taken) + idle +
                             "; updates: module 0: " + std::to_string(counts.moduleUpdates[0]);
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text.rfind(line, 0) == 0;
    })) << line;
    // Each watcher's move state handed it one move-to task, still walking when the run ends;
    // before the request the pair's head may have walked back to its mate and the keeper
    // wandered on its everyday round, walks that ended.
    unsigned started = 0, ended = 0;
    const bool read = std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        const size_t at = l.text.find("MoveToTask ");
        return l.text.rfind("tasks: ", 0) == 0 && at != std::string::npos &&
               std::sscanf(l.text.c_str() + at, "MoveToTask %u started, %u ended", &started, &ended) == 2;
    });
    ASSERT_TRUE(read);
    EXPECT_EQ(started - ended, taken);
    EXPECT_LE(ended, 2u);
}

}  // namespace
