#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/jobs/jobs.h"
#include "navigation/perception/perception_state.h"
#include "world/tests/world_fixture.h"

namespace {

// Counts the issue loop's visits: the probe pass asks every character it handles what it holds.
class CountingCharacter : public Character {
public:
    void* GetHeldItem() const override {
        visits.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    mutable std::atomic<int32_t> visits{0};
};

class IssueLoopTest : public WorldFixture, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // With workers running, as in the program.
        JobSystem::Stop();
        JobSystemStartRecord record = {};
        record.workerCount = kWorkers;
        ASSERT_EQ(JobSystem::StartWith(record), kWorkers);
    }

    void TearDown() override {
        JobSystem::Stop();
        WorldFixture::TearDown();
    }

    static constexpr int32_t kWorkers = 4;
};

// The loop visits every acting character once, from one to a full pool.
TEST_P(IssueLoopTest, EveryActingCharacterIsIssuedForExactlyOnce) {
    const int32_t count = GetParam();
    std::vector<CountingCharacter*> entered;
    for (int32_t i = 0; i < count; ++i) {
        CountingCharacter* character = EnterAt<CountingCharacter>(static_cast<float>(i) * 2.0f);
        PerceptionState::Init(&character->perception, character->GetHandle());
        entered.push_back(character);
    }
    Settle();

    {
        const ScopedSharedLock hold(&manager_->worldLock);
        WorldEntityManager::RunIssueLoop(manager_);
    }

    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(entered[i]->visits.load(), 1) << "character " << i;
}

INSTANTIATE_TEST_SUITE_P(CharacterCounts, IssueLoopTest,
                         ::testing::Values(1, 64, 127, static_cast<int32_t>(kEntityPoolCapacity)));

}  // namespace
