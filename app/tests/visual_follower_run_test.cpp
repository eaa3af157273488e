// The visual followers in a whole run on the default data. Nothing in the default world makes
// one, so the frame loop checks the limits every frame over none. With a copy of each posed
// watcher spawned early in the run, every copy follows its watcher's pose each frame, and low
// limits trim the farthest copies away.

#include <gtest/gtest.h>

#include <cstdio>

#include "app/game_main.h"
#include "app/tests/world_step_run.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/world/world_build.h"
#include "entities/types/follower_visual_entity.h"

namespace {

struct FollowerLine {
    int32_t checks, spawned, refused, launched, copies, trimmed, released;
};

bool ReadFollowerLine(const ScopedLogCapture& capture, FollowerLine* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(
                line.text.c_str(),
                "visual followers: %d limit checks, %d spawned (%d refused), %d launched, %d pose copies, "
                "%d trimmed, %d released with their character",
                &out->checks, &out->spawned, &out->refused, &out->launched, &out->copies, &out->trimmed,
                &out->released) == 7)
            return true;
    }
    return false;
}

int32_t g_spawned = 0;

class VisualFollowerRunTest : public WorldStepRunTest {
protected:
    void SetUp() override {
        WorldStepRunTest::SetUp();
        ResetFollowerCounts();
        ResetFollowerSettings();
        g_spawned = 0;
    }
    void TearDown() override {
        ResetFollowerSettings();
        WorldStepRunTest::TearDown();
    }
};

// Once, a copy of every posed character of the build, standing where it stands; then limits
// of 1 and 2.
void SpawnCopiesOnce() {
    if (g_spawned != 0) return;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        WorldEntity* entity = handle.Resolve();
        if (entity == nullptr || Entity::GetPoseComponent(entity) == nullptr) continue;
        FollowerCreationRecord record{};
        record.character = handle;
        if (FollowerVisualEntity::Spawn(record, entity->transform) != nullptr) ++g_spawned;
    }
    FollowerVisualEntity::SetLimits(1, 2);
}

TEST_F(VisualFollowerRunTest, TheLimitsAreCheckedEveryFrameWithoutAnyCopy) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=60"}), 0);
    FollowerLine line{};
    ASSERT_TRUE(ReadFollowerLine(capture, &line));
    EXPECT_EQ(line.checks, 60);
    EXPECT_EQ(line.spawned, 0);
    EXPECT_EQ(line.trimmed, 0);
}

TEST_F(VisualFollowerRunTest, CopiesOfTheWatchersFollowTheirPosesAndAreTrimmedToTheHardLimit) {
    StepEachWorldUpdate(&SpawnCopiesOnce);
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=60"}), 0);
    FollowerLine line{};
    ASSERT_TRUE(ReadFollowerLine(capture, &line));
    ASSERT_GT(g_spawned, 2) << "the default world has several posed characters";
    EXPECT_EQ(line.spawned, g_spawned);
    EXPECT_EQ(line.launched, g_spawned) << "each copy is launched when the engine activates it";
    // No view runs, so no copy is seen: the next trim takes every copy but the nearest down to
    // the soft limit of 1.
    EXPECT_EQ(line.trimmed, g_spawned - 1);
    // Every copy copies at spawn; the one kept copies each later frame.
    EXPECT_GT(line.copies, g_spawned + 30);
    // The kept copy leaves with its character when the build is released.
    EXPECT_EQ(FollowerVisualEntity::LiveCount(), 1u);
    ReleaseGameBuild();
    Entity::FlushRemovalRequests();
    EXPECT_EQ(GetFollowerCounts().released, 1);
    EXPECT_EQ(FollowerVisualEntity::LiveCount(), 0u);
}

}  // namespace
