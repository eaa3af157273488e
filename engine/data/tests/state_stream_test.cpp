/*
 * Checks the bounds rules of the byte cursors and the frame cycle of StateStream. A frame is
 * sized, filled through ranges and appends, then flushed, after which its bytes can be inspected
 * but the frame is empty. Reading is a separate path: BeginRead succeeds on bytes handed in by
 * Receive, not on bytes the stream flushed itself.
 */
#include "engine/data/state_stream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(StreamCursor, AWriteOrReadPastItsRangeFailsWholeAndEveryLaterOneToo) {
    uint8_t bytes[6] = {};
    StreamWriter writer(bytes, sizeof(bytes));
    EXPECT_TRUE(writer.PutValue(uint32_t{0x11223344}));
    EXPECT_FALSE(writer.PutValue(uint32_t{0x55667788})) << "only two bytes are left";
    EXPECT_EQ(bytes[4], 0) << "nothing of the failed value is written";
    EXPECT_FALSE(writer.PutValue(uint8_t{1})) << "a failed cursor stays failed";
    // Two bytes were never written, yet a failed cursor reports no room, so a caller looping on
    // Remaining stops.
    EXPECT_EQ(writer.Remaining(), 0u);

    StreamReader reader(bytes, sizeof(bytes));
    uint32_t value = 0;
    EXPECT_TRUE(reader.TakeValue(&value));
    EXPECT_EQ(value, 0x11223344u);
    // Four of the six bytes are taken, so a part of four does not fit in the two left. The failure
    // marks the parent too, which is why skipping a single byte then fails.
    StreamReader part = reader.Split(4);
    EXPECT_FALSE(part.ok) << "a part longer than what is left";
    EXPECT_FALSE(reader.Skip(1));
}

TEST(StateStream, RangesLieInsideTheSetSizeAndAppendsFollowThem) {
    StateStream stream;
    stream.SetSize(8);
    // The range 6 + 4 ends at 10, past the size of 8. The next one is empty but starts at 9, and
    // is refused for its start alone.
    EXPECT_FALSE(stream.Range(6, 4).ok);
    EXPECT_FALSE(stream.Range(9, 0).ok);
    StreamWriter range = stream.Range(4, 4);
    range.PutValue(uint32_t{7});
    // The append starts at the set size, so the frame grows from 8 to 10 bytes.
    StreamWriter tail = stream.Append(2);
    tail.PutValue(uint16_t{9});
    EXPECT_EQ(stream.Size(), 10u);

    stream.Flush(0x4009, 6);
    ASSERT_EQ(stream.LastFlushedSize(), 10u);
    uint32_t at4 = 0;
    std::memcpy(&at4, stream.LastFlushed() + 4, sizeof(at4));
    EXPECT_EQ(at4, 7u);
    EXPECT_EQ(stream.Size(), 0u) << "the flush empties the frame";
    EXPECT_EQ(stream.FlushCount(), 1u);
    EXPECT_EQ(stream.LastFlags(), 0x4009u);
    EXPECT_EQ(stream.LastFlushed()[0], 0) << "reserved bytes nobody wrote are zero";

    stream.SetSize(3);
    stream.Flush(0x4009, 6);
    EXPECT_EQ(stream.LastFlushedSize(), 3u);
    EXPECT_EQ(stream.Size(), 0u) << "each flush empties the frame";
}

TEST(StateStream, AReceivedStreamIsReadOnceAndTheFramesOwnWritesNever) {
    StateStream stream;
    stream.SetSize(4);
    // The flush leaves four bytes behind as the last flushed data, and BeginRead must not offer
    // them.
    stream.Flush(0, 6);
    StreamReader reader;
    EXPECT_FALSE(stream.BeginRead(&reader)) << "nothing received";

    const uint8_t bytes[3] = {1, 2, 3};
    stream.Receive(bytes, sizeof(bytes));
    ASSERT_TRUE(stream.BeginRead(&reader));
    uint8_t first = 0;
    EXPECT_TRUE(reader.TakeValue(&first));
    EXPECT_EQ(first, 1);
    stream.EndRead();
    EXPECT_FALSE(stream.BeginRead(&reader)) << "taken by the first read";
}

}  // namespace
