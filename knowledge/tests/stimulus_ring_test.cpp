/*
 * Checks a ring buffer of stimuli: posting at the write end, retiring a marked run from the read
 * end, and copying the held records into snapshots. The test of the posting handler works on the
 * global ring and the global posted count, so it clears both before and after; the other ring
 * tests build a ring of their own. The snapshot test also steers the frame memory and a zone
 * scope, and its steps build on one another, so their order matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/memory/frame_memory.h"
#include "engine/memory/zone_scope.h"
#include "knowledge/stimulus_ring.h"

namespace {

// One ring state before retirement, with the read position and count wanted afterwards. The marked
// value goes into MarkCount as it stands, and -1 means that nothing is marked.
struct RetireCase {
    int32_t readIndex;
    int32_t count;
    int32_t marked;
    int32_t expectedReadIndex;
    int32_t expectedCount;
};

TEST(StimulusRingTest, RetireConsumedDropsTheMarkedHeadAndClearsTheMark) {
    const RetireCase cases[] = {
        {10, 5, 3, 13, 2},   // part of the ring was consumed
        {1020, 8, 6, 2, 2},  // the read position wraps at the capacity
        {4, 5, -1, 4, 5},    // nothing marked: nothing dropped
        {7, 3, 9, 10, 0},    // a mark beyond the count drops only what is there
        {0, 0, 0, 0, 0},
    };
    for (const RetireCase& c : cases) {
        auto ring = std::make_unique<StimulusRing>();
        ring->ReadIndex = c.readIndex;
        // The write position follows from the other two values. For read position 1020 and count 8
        // it is 1028 wrapped at 1024, which is 4; retiring 6 then takes the read position to 1026,
        // wrapped to 2, and leaves 2 records.
        ring->WriteIndex = (c.readIndex + c.count) % StimulusRing::kCapacity;
        ring->Count = c.count;
        // Only a positive mark has a start, and it starts at the read position.
        ring->MarkIndex = c.marked > 0 ? c.readIndex : -1;
        ring->MarkCount = c.marked;
        StimulusRing::RetireConsumed(ring.get());
        EXPECT_EQ(ring->ReadIndex, c.expectedReadIndex) << c.readIndex << " " << c.marked;
        EXPECT_EQ(ring->Count, c.expectedCount) << c.readIndex << " " << c.marked;
        // Retiring works on the read end alone, so the write position must not move. Both mark
        // fields end at -1 even when nothing was dropped, which keeps a mark from being applied a
        // second time.
        EXPECT_EQ(ring->WriteIndex, (c.readIndex + c.count) % StimulusRing::kCapacity);
        EXPECT_EQ(ring->MarkIndex, -1);
        EXPECT_EQ(ring->MarkCount, -1);
    }
}

TEST(StimulusRingTest, TheEngineHandlerPostsWhatItIsHandedAndOnlyHeldStimuliCount) {
    StimulusRing* ring = GetStimulusRing();
    StimulusRing::Clear(ring);
    StimulusRing::ResetPostedCount();
    const float extra = 0.5f;
    StimulusPostRequest request{0x77e7756cd557b406, {1.0f, 2.0f, 3.0f, 1.0f}, {}, 0.75f, &extra};
    StimulusRing::PostAtPosition(&request);
    // A null request posts nothing: the count below is 1 after both calls.
    StimulusRing::PostAtPosition(nullptr);
    ASSERT_EQ(ring->Count, 1);
    const StimulusRecord& held = ring->records[ring->ReadIndex];
    EXPECT_EQ(held.type, request.type);
    EXPECT_EQ(held.point.y, 2.0f);
    EXPECT_EQ(held.intensity, 0.75f);
    EXPECT_EQ(held.hasExtraFactor, 1);
    EXPECT_EQ(held.extraFactor, 0.5f);
    EXPECT_EQ(StimulusRing::PostedCount(), 1);

    // A full ring refuses the post and the count stays with what it holds.
    for (int32_t i = 1; i < StimulusRing::kCapacity; ++i)
        ASSERT_TRUE(StimulusRing::PostAtPosition(0x11, {}, {}, 1.0f, nullptr));
    // One stimulus was already held and the loop began at 1, so the ring is now exactly full and
    // this is the first post without room.
    EXPECT_FALSE(StimulusRing::PostAtPosition(0x11, {}, {}, 1.0f, nullptr));
    EXPECT_EQ(StimulusRing::PostedCount(), StimulusRing::kCapacity);
    StimulusRing::Clear(ring);
    StimulusRing::ResetPostedCount();
}

// Snapshots of the same records in one frame share one copy; a change of the records, a
// reset of the frame memory or a frame memory that has no room each give a copy of the records
// as they are now.
TEST(StimulusRingTest, SnapshotsShareOneCopyOnlyWhileTheRecordsAndTheFrameMemoryStand) {
    auto ring = std::make_unique<StimulusRing>();
    ZoneRecord zone{"ring test", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    // Each call fills a new snapshot object, so equal records pointers mean that the storage
    // itself is shared.
    const auto take = [&ring] {
        StimulusSnapshot snapshot;
        StimulusRing::Snapshot(ring.get(), &snapshot);
        return snapshot;
    };
    const auto types = [](const StimulusSnapshot& s) {
        std::vector<uint64_t> out;
        for (int32_t i = 0; i < s.count; ++i) out.push_back(s.records[i].type);
        return out;
    };
    FrameMemory::Reset();
    StimulusRecord record{};
    record.type = 1;
    StimulusRing::Post(ring.get(), record);
    const StimulusSnapshot first = take();
    EXPECT_EQ(take().records, first.records) << "the same records, one copy";

    record.type = 2;
    StimulusRing::Post(ring.get(), record);
    EXPECT_EQ(types(take()), (std::vector<uint64_t>{1, 2})) << "a post";
    // One marked record takes the head, type 1, and leaves type 2.
    ring->MarkCount = 1;
    StimulusRing::RetireConsumed(ring.get());
    EXPECT_EQ(types(take()), (std::vector<uint64_t>{2})) << "a retirement";
    // The ring again holds a single record, as it did for the first snapshot, so the count and the
    // place alone cannot show that the contents changed.
    StimulusRing::Clear(ring.get());
    record.type = 3;
    StimulusRing::Post(ring.get(), record);
    EXPECT_EQ(types(take()), (std::vector<uint64_t>{3})) << "as many records at the same place";

    // The next frame's blocks take the memory the last copy stood in.
    FrameMemory::Reset();
    // Overwrites the reused memory with 0xff, so a snapshot still pointing at the old copy would
    // read wrong types instead of 3.
    std::memset(FrameAlloc(4096, 0, 16), 0xff, 4096);
    EXPECT_EQ(types(take()), (std::vector<uint64_t>{3})) << "after a reset";

    FrameMemory::Reset();
    // Leaves too little frame memory for a copy. While the zone scope is open the snapshot still
    // gets its record; once the scope has ended its count is 0.
    FrameMemory::SetLimitForTests(1);
    EXPECT_EQ(types(take()), (std::vector<uint64_t>{3})) << "without frame memory";
    ZoneScope::End(&scope);
    EXPECT_EQ(take().count, 0) << "neither frame memory nor a scope";
    FrameMemory::SetLimitForTests(0);
    FrameMemory::Reset();
}

}  // namespace

namespace {

// The observer stands 2 above the line, and the nearest point stays at height 0. On the segment
// from x 0 to 10, an observer at x 14 gets 10 and one at -3 gets 0. Without the segment flag the
// stored end is ignored, so an observer at x 4 gets the point at 0.
TEST(StimulusRingTest, TheNearestPointOfASegmentIsClampedToItAndAPointIsItself) {
    StimulusRecord record{};
    record.point = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    record.segmentEnd = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    const struct {
        uint8_t isSegment;
        float observerX;
        float nearestX;
    } cases[] = {{0, 4.0f, 0.0f}, {1, 4.0f, 4.0f}, {1, -3.0f, 0.0f}, {1, 14.0f, 10.0f}};
    for (const auto& c : cases) {
        record.isSegment = c.isSegment;
        Vec4 out{};
        StimulusRecord::ClosestPoint(&record, &out, Vec4{c.observerX, 2.0f, 0.0f, 1.0f});
        EXPECT_FLOAT_EQ(out.x, c.nearestX) << int{c.isSegment} << " " << c.observerX;
        EXPECT_FLOAT_EQ(out.y, 0.0f);
    }
}

TEST(StimulusRingTest, ARingWithoutRoomRetiresWithoutMovingItsReadPosition) {
    auto ring = std::make_unique<StimulusRing>();
    // Wrapping a read position by a capacity of 0 would divide by zero, so this state needs its
    // own handling. The mark must still be cleared.
    ring->Capacity = 0;
    ring->MarkCount = 0;
    StimulusRing::RetireConsumed(ring.get());
    EXPECT_EQ(ring->ReadIndex, 0);
    EXPECT_EQ(ring->MarkCount, -1);
}

}  // namespace
