/*
 * Drives a query batch through its frame cycle on the job system: BeginFrame opens it, Reserve
 * hands out record space, Submit sends the records and closes it, and the following BeginFrame
 * makes the results readable. The fixture supplies the frame state the batch works against and
 * moves the frame counters by hand. Tests therefore call EndFrame between a Submit and the
 * BeginFrame that should show its results. The remaining cases cover the edges of that cycle: a
 * full batch, refused counts, pauses, stale results, the off switch and bad indices.
 */
#include "app/render/query_batch.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/jobs/jobs.h"
#include "engine/render/frame.h"
#include "options/frame_state.h"

namespace {

// Starts at x = 1 rather than 0, so the start point has to be subtracted: for dx = 3 the end lies
// at 4, and a length that ignored the start would come out wrong.
SegmentQueryRecord Segment(float dx, float dy, uint32_t tag) {
    SegmentQueryRecord record = {};
    record.from[0] = 1.0f;
    record.to[0] = 1.0f + dx;
    record.to[1] = dy;
    record.tag = tag;
    return record;
}

// A null result becomes an all-zero one here, so tests that must tell "no result" from "zero
// length" call GetResult directly.
SegmentQueryResult ResultAt(const QueryBatch* batch, int32_t index) {
    SegmentQueryResult result = {};
    const uint8_t* bytes = QueryBatch::GetResult(batch, index);
    if (bytes != nullptr) std::memcpy(&result, bytes, sizeof(result));
    return result;
}

// The frame state is registered before Init and unregistered only after Release, so the service is
// there for the batch's whole life. It is destroyed after its registration is cleared, which
// leaves no registered pointer to a dead object.
class QueryBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        JobSystem::Start();
        ResetFramesForTests();
        frame_ = FrameState::Construct(frameBlock_);
        frame_->frameStepSeconds = 1.0f / 30.0f;
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        QueryBatch::Init(&batch_);
    }

    void TearDown() override {
        QueryBatch::Release(&batch_);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        frame_->~FrameState();
        SetSecondQueryPassForTests(false);
        ResetFramesForTests();
    }

    // The frame ends: the frame number and, unless paused, the stepped count move on.
    void EndFrame() {
        EngineFrameEndStep();
        if (frame_->frameStepSeconds != 0.0f) frame_->steppedFrameCounter++;
    }

    int32_t ReserveSegments(const std::vector<SegmentQueryRecord>& segments) {
        // A refused reservation writes -1, so -2 still standing would show that Reserve never
        // wrote the index.
        int32_t first = -2;
        uint8_t* records = QueryBatch::Reserve(&batch_, static_cast<int32_t>(segments.size()), &first);
        if (records != nullptr)
            std::memcpy(records, segments.data(), segments.size() * sizeof(SegmentQueryRecord));
        return first;
    }

    // Turns a failed engine check into an AssertionFailure exception, which the EXPECT_THROW lines
    // rely on.
    ScopedAssertThrow assertThrow_;
    // Raw aligned storage, because the state is constructed in place; TearDown has to call the
    // destructor itself.
    alignas(FrameState) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
    QueryBatch batch_ = {};
};

TEST_F(QueryBatchTest, RecordsReservedInOneFrameAreReadBackInTheNext) {
    QueryBatch::BeginFrame(&batch_);
    const int32_t a = ReserveSegments({Segment(3.0f, 4.0f, 7)});
    const int32_t b = ReserveSegments({Segment(0.0f, 2.0f, 8), Segment(0.0f, 0.0f, 9)});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    QueryBatch::Submit(&batch_, GetCurrentFrameRecord(), 0);
    EXPECT_EQ(QueryBatch::GetResult(&batch_, a), nullptr);  // not before the next frame
    // Three records round up to one group of 64.
    EXPECT_EQ(batch_.groups[0], 1u);

    EndFrame();
    QueryBatch::BeginFrame(&batch_);
    // The offset (3, 4) gives length 5 and direction (3/5, 4/5).
    SegmentQueryResult first = ResultAt(&batch_, a);
    EXPECT_FLOAT_EQ(first.length, 5.0f);
    EXPECT_FLOAT_EQ(first.direction[0], 0.6f);
    EXPECT_FLOAT_EQ(first.direction[1], 0.8f);
    EXPECT_EQ(first.tag, 7u);
    EXPECT_EQ(ResultAt(&batch_, b).tag, 8u);
    EXPECT_FLOAT_EQ(ResultAt(&batch_, b).length, 2.0f);
    EXPECT_EQ(ResultAt(&batch_, b + 1).length, 0.0f);  // no length, no direction
    EXPECT_EQ(ResultAt(&batch_, b + 1).direction[0], 0.0f);
    // -1 is the index a refused reservation hands out, so reading it back yields null and not a
    // failed check.
    EXPECT_EQ(QueryBatch::GetResult(&batch_, -1), nullptr);
    EXPECT_EQ(batch_.submitFrame, -1);
}

// The second pass leaves the y offset out: (3, 4) measures 3 where the first pass gives 5.
// TearDown switches the pass off again for later tests.
TEST_F(QueryBatchTest, SecondPassMeasuresOnTheGroundPlane) {
    SetSecondQueryPassForTests(true);
    QueryBatch::BeginFrame(&batch_);
    const int32_t index = ReserveSegments({Segment(3.0f, 4.0f, 1)});
    QueryBatch::Submit(&batch_, GetCurrentFrameRecord(), 0);
    EndFrame();
    QueryBatch::BeginFrame(&batch_);
    EXPECT_FLOAT_EQ(ResultAt(&batch_, index).length, 3.0f);
}

TEST_F(QueryBatchTest, AFullBatchRefusesFurtherReservationsAndSendsOnlyItsCapacity) {
    QueryBatch::BeginFrame(&batch_);
    int32_t first = 0;
    EXPECT_NE(QueryBatch::Reserve(&batch_, 2999, &first), nullptr);
    EXPECT_NE(QueryBatch::Reserve(&batch_, 1, &first), nullptr);  // ends exactly at 3000
    EXPECT_EQ(first, 2999);
    EXPECT_EQ(QueryBatch::Reserve(&batch_, 1, &first), nullptr);
    EXPECT_EQ(first, -1);
    // A refused reservation still adds to the count: 3000 + 1 here, and 3001 + 499 = 3500 after
    // the next one. The total in the log thus tells how much was asked for.
    EXPECT_EQ(batch_.count, 3001);
    EXPECT_EQ(QueryBatch::Reserve(&batch_, 499, &first), nullptr);

    ScopedLogCapture log;
    QueryBatch::Submit(&batch_, GetCurrentFrameRecord(), 0);
    // Only the 3000 records that fit are sent: 3063 / 64 gives 47 groups, and the copy is 60000
    // bytes.
    EXPECT_EQ(batch_.groups[0], (3000u + 63u) / 64u);
    EXPECT_EQ(batch_.copyBytes, 3000u * 20u);
    EXPECT_TRUE(log.Contains("3500"));
    EXPECT_EQ(batch_.records, nullptr);
    EXPECT_EQ(batch_.count, 0);
    EXPECT_EQ(QueryBatch::Reserve(&batch_, 1, &first), nullptr);  // closed until the next frame
}

// A negative count is refused without moving the count, so no index is handed out twice.
TEST_F(QueryBatchTest, ANegativeReservationIsRefusedAndLeavesTheCount) {
    QueryBatch::BeginFrame(&batch_);
    int32_t first = 0;
    ASSERT_NE(QueryBatch::Reserve(&batch_, 2, &first), nullptr);
    // Had -2 been added, the count would fall from 2 to 0 and the next caller would receive index
    // 0 a second time.
    EXPECT_EQ(QueryBatch::Reserve(&batch_, -2, &first), nullptr);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(batch_.count, 2);
    EXPECT_NE(QueryBatch::Reserve(&batch_, 1, &first), nullptr);
    EXPECT_EQ(first, 2);
    QueryBatch::Submit(&batch_, GetCurrentFrameRecord(), 0);
}

TEST_F(QueryBatchTest, PauseKeepsResultsAndAFrameGapDropsThem) {
    QueryBatch::BeginFrame(&batch_);
    const int32_t index = ReserveSegments({Segment(1.0f, 0.0f, 5)});
    QueryBatch::Submit(&batch_, GetCurrentFrameRecord(), 0);
    // Set before EndFrame, so the frame number moves on while the stepped count stands still; that
    // difference is how a pause looks to the batch.
    frame_->frameStepSeconds = 0.0f;
    EndFrame();
    QueryBatch::BeginFrame(&batch_);
    EXPECT_EQ(ResultAt(&batch_, index).tag, 5u);
    int32_t first = 0;
    // While paused the batch keeps its old results and takes no new records.
    EXPECT_EQ(QueryBatch::Reserve(&batch_, 1, &first), nullptr);
    QueryBatch::Submit(&batch_, GetCurrentFrameRecord(), 0);
    EndFrame();
    QueryBatch::BeginFrame(&batch_);
    EXPECT_EQ(ResultAt(&batch_, index).tag, 5u);  // still paused: still readable

    frame_->frameStepSeconds = 1.0f / 30.0f;
    // Together with the step in EndFrame the count moves by 6 since the submit, where one step
    // would have kept the results readable.
    frame_->steppedFrameCounter += 5;  // the count jumped: the results are stale
    EndFrame();
    QueryBatch::BeginFrame(&batch_);
    EXPECT_EQ(QueryBatch::GetResult(&batch_, index), nullptr);
    EXPECT_NE(QueryBatch::Reserve(&batch_, 1, &first), nullptr);
}

TEST_F(QueryBatchTest, OffSwitchAndEmptyBatchSendNothing) {
    QueryBatch::BeginFrame(&batch_);
    QueryBatch::Submit(&batch_, GetCurrentFrameRecord(), 0);
    EXPECT_EQ(batch_.submits, 0);
    EXPECT_EQ(batch_.submitFrame, -1);

    QueryBatch::BeginFrame(&batch_);
    ReserveSegments({Segment(1.0f, 0.0f, 1)});
    // Switched off after the reservation, so Submit meets a batch that holds a record. The switch
    // goes back on before the checks, since TearDown does not restore it.
    SetQueryBatchOffForTests(true);
    QueryBatch::Submit(&batch_, GetCurrentFrameRecord(), 0);
    SetQueryBatchOffForTests(false);
    EXPECT_EQ(batch_.submits, 0);
    EXPECT_EQ(batch_.submitFrame, -1);
    // Closed all the same: nothing reserved this frame is sent or handed out later.
    EXPECT_EQ(batch_.records, nullptr);
    EXPECT_EQ(batch_.count, 0);
    int32_t first = 0;
    EXPECT_EQ(QueryBatch::Reserve(&batch_, 1, &first), nullptr);
}

// The last result sits at the block's end; the next index would read past it.
TEST_F(QueryBatchTest, AResultIndexPastTheBlockIsAFailedCheck) {
    QueryBatch::BeginFrame(&batch_);
    int32_t first = 0;
    uint8_t* records = QueryBatch::Reserve(&batch_, QueryBatch::kCapacity, &first);
    ASSERT_NE(records, nullptr);
    SegmentQueryRecord last = Segment(2.0f, 0.0f, 42);
    // Only the last of the 3000 records is written, as it is the only one read back.
    std::memcpy(records + (QueryBatch::kCapacity - 1) * sizeof(last), &last, sizeof(last));
    QueryBatch::Submit(&batch_, GetCurrentFrameRecord(), 0);
    EndFrame();
    QueryBatch::BeginFrame(&batch_);
    EXPECT_EQ(ResultAt(&batch_, QueryBatch::kCapacity - 1).tag, 42u);
    // Index 3000 is the first one past the end. INT32_MAX makes sure a huge index is refused as
    // well, before any byte offset worked out from it could wrap.
    EXPECT_THROW(QueryBatch::GetResult(&batch_, QueryBatch::kCapacity), AssertionFailure);
    EXPECT_THROW(QueryBatch::GetResult(&batch_, INT32_MAX), AssertionFailure);
}

}  // namespace
