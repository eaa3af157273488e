/*
 * Checks the two callbacks that QueryBatch::Init hands to the engine, and the answer of the target
 * flag test itself. The first case reads the pointers back from the engine's callback record after
 * Init. The second registers references to objects on its own stack and walks a table of calls
 * over them.
 */
#include <gtest/gtest.h>

#include "app/frame/frame_record.h"
#include "app/render/query_batch.h"
#include "engine/jobs/jobs.h"
#include "engine/startup/build_objects.h"

namespace {

TEST(QueryBatchCallbacksTest, InitStoresTheTargetTestAndTheFrameDriverCallback) {
    JobSystem::Start();
    // Reset before Init, so the pointers compared below come from this Init and not from an
    // earlier test.
    ResetBuildObjectsForTests();
    QueryBatch batch = {};
    QueryBatch::Init(&batch);
    EXPECT_EQ(GetEngineQueryCallbacks()->targetFlagTest, &TargetFlagTest);
    EXPECT_EQ(GetEngineQueryCallbacks()->frameCallback, &RenderFrameBeginCallback);
    QueryBatch::Release(&batch);
    ResetBuildObjectsForTests();
}

// The test passes only through both resolvers to a target whose flag byte is set; the second
// argument plays no part and both values select the reference's entry.
TEST(QueryBatchCallbacksTest, TargetFlagTestNeedsAnObjectATargetAndItsFlag) {
    ResetBuildObjectsForTests();
    EngineTarget flagged = {1};
    EngineTarget unflagged = {0};
    EngineReferencedObject withFlag = {&flagged};
    EngineReferencedObject withoutFlag = {&unflagged};
    EngineReferencedObject noTarget = {nullptr};
    ASSERT_TRUE(EngineReferences::AddForTests(10, 1, 2, &withFlag));
    ASSERT_TRUE(EngineReferences::AddForTests(11, 1, 2, &withoutFlag));
    ASSERT_TRUE(EngineReferences::AddForTests(12, 1, 2, &noTarget));
    struct Case {
        uint64_t reference;
        uint64_t ignored;
        uint32_t x;
        uint32_t y;
        bool expected;
    };
    // The pair must match in order: entry 10 was filed under (1, 2), so (2, 1) finds nothing.
    // Entry 12 has an object without a target, and 13 was never added.
    const Case cases[] = {
        {10, 0, 1, 2, true},  {10, 99, 1, 2, true}, {10, 0, 2, 1, false},
        {11, 0, 1, 2, false}, {12, 0, 1, 2, false}, {13, 0, 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(TargetFlagTest(c.reference, c.ignored, c.x, c.y), c.expected);
    }
    ResetBuildObjectsForTests();
}

}  // namespace
