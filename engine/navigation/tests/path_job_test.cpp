/*
 * Takes a path query from an agent to a finished path through the job system, and checks the
 * stamps and submissions the agent registry keeps. A query is built first, started as a job once
 * it is known to be usable, and its path is read after the job's counter has been waited for. The
 * registries involved are global, so the fixture clears them around each test.
 */
#include "engine/navigation/path_job.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/jobs/jobs.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/path_service.h"

namespace {

class PathJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        NavMesh::AddArea({0, -1, 0, 0}, {10, 1, 10, 0});
        NavRegions::Add({{0, -1, 0, 0}, {10, 1, 10, 0}, nullptr, NavRegions::kAllObjects});
        owner_->transform.position = {1, 0, 1, 1};
        agent_ = NavAgentRegistry::Register(1, owner_->GetHandle(), {}, 1, 0, 0);
    }
    void TearDown() override { Clean(); }
    static void Clean() {
        NavMesh::Reset();
        NavRegions::Reset();
        NavAgentRegistry::Reset();
        PathService::Reset(PathService::Get());
        // Without this the count of started jobs would carry over, and a test expecting exactly
        // one would depend on what ran before.
        ResetPathJobs();
    }

    std::unique_ptr<WorldEntity> owner_ = std::make_unique<WorldEntity>();
    int32_t agent_ = -1;
};

TEST_F(PathJobTest, TheJobFillsThePathOnceItsCounterIsWaitedFor) {
    const PathQuery query = BuildPathQuery(agent_, LocationRef::FromPoint({8, 0, 8, 1}));
    ASSERT_EQ(query.usable, 1);
    PathObject path;
    // The job writes into this local path, so the test must not leave its scope before the wait
    // below.
    JobCounter* counter = StartPathJob(query, &path, owner_->GetHandle());
    ASSERT_NE(counter, nullptr);
    WaitAndReleaseCounter(&counter);
    EXPECT_NE(path.flags & PathObject::kProducedFlag, 0);
    EXPECT_GE(path.count, 2);
    EXPECT_GT(path.length, 0.0f);
    EXPECT_EQ(PathJobsStarted(), 1);
}

TEST_F(PathJobTest, AQueryWithoutAgentOrGoalIsNotUsable) {
    EXPECT_EQ(BuildPathQuery(-1, LocationRef::FromPoint({8, 0, 8, 1})).usable, 0);
    EXPECT_EQ(BuildPathQuery(agent_, LocationRef::Empty()).usable, 0);
}

TEST_F(PathJobTest, ASlotTakenAnewHasANewerStampAndSubmissionsAreKeptPerAgent) {
    const int64_t first = NavAgentRegistry::GetAgentStamp(agent_);
    EXPECT_GT(first, 0);
    NavAgentRegistry::Unregister(agent_);
    EXPECT_EQ(NavAgentRegistry::GetAgentStamp(agent_), 0);
    const int32_t again = NavAgentRegistry::Register(1, owner_->GetHandle(), {}, 1, 0, 0);
    ASSERT_EQ(again, agent_) << "the freed slot is taken again";
    EXPECT_GT(NavAgentRegistry::GetAgentStamp(again), first);

    NavParameters out;
    EXPECT_FALSE(NavAgentRegistry::GetSubmitted(again, &out));
    NavParameters parameters = NavAgentRegistry::BuildNavParameters(nullptr, Transform{}, {2, 0, 2, 1});
    // A mark to recognise this submission by when it is read back.
    parameters.modeHash = 7;
    NavAgentRegistry::SubmitAgentUpdate(again, parameters);
    NavAgentRegistry::SubmitAgentUpdate(again + 1, parameters);  // not in use: ignored
    ASSERT_TRUE(NavAgentRegistry::GetSubmitted(again, &out));
    EXPECT_EQ(out.modeHash, 7u);
    EXPECT_EQ(out.probePosition.x, 2.0f);
    // Two submissions were made, but the one for the unused slot left no entry.
    EXPECT_EQ(NavAgentRegistry::SubmissionCount(), 1);
}

}  // namespace
