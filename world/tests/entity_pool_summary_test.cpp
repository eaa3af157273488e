#include <gtest/gtest.h>

#include <memory>

#include "world/entity_pool.h"
#include "world/tests/world_fixture.h"

namespace {

using EntityPoolSummaryTest = WorldFixture;

// A record whose entity went away without its removal finishing is held but names nothing:
// the end-of-run count tells it from the records of live entities.
TEST_F(EntityPoolSummaryTest, RecordsOfEntitiesThatWentAwayAreHeldButNotWhole) {
    EXPECT_EQ(CountEntityPoolRecords(manager_).records, 0u);
    EnterAt(0.0f);
    EnterAt(2.0f);
    auto gone = std::make_unique<WorldEntity>();
    EnterRecord(gone.get());
    EXPECT_EQ(CountEntityPoolRecords(manager_).records, 3u);
    EXPECT_EQ(CountEntityPoolRecords(manager_).whole, 3u);

    gone.reset();
    const EntityPoolCounts counts = CountEntityPoolRecords(manager_);
    EXPECT_EQ(counts.records, 3u);
    EXPECT_EQ(counts.whole, 2u);
    EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0);
}

}  // namespace
