/*
 * Tests the display layer: command records that copy and draw textures, the checksum function,
 * upload blocks and the window check. A CommandRecord is begun, filled and finished, and each
 * finish leaves a PresentRecord whose checksum can be compared with the source bytes. The fixture
 * resets window and display before each test; the checksum tests touch neither and stand alone.
 */
#include "engine/render/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/memory.h"
#include "engine/platform/window.h"

namespace {

constexpr TextureCreateDesc kDesc = {23, 4, 4, 29, 0x41, 1};

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformWindow::Reset();
        Display::Reset();
    }
    // While this member lives a failed check throws AssertionFailure, which the EXPECT_THROW lines
    // depend on.
    ScopedAssertThrow assertThrow_;
};

TEST_F(DisplayTest, CopiesReadTheirSourceWhenTheRecordRuns) {
    Texture* texture = CreateTexture(kDesc);
    ASSERT_NE(texture, nullptr);
    std::vector<uint8_t> upload(64, 1);
    const uint32_t params[9] = {0, 0, 0, 1, 0, 1, 0, 1, 0};
    CommandRecord record;
    record.Begin(6, "test");
    record.CopyToTexture(texture, 0, upload.data(), upload.size());
    record.DrawFullScreenTexture(texture, params);
    std::memset(upload.data(), 2, upload.size());  // written after recording, before the run
    record.Finish();

    record.Clear();
    record.Begin(6, "empty");
    record.Finish();

    std::vector<Display::PresentRecord> presents = Display::Presents();
    ASSERT_EQ(presents.size(), 2u);
    // The buffer holds 2s by now, so the checksums agree only if the copy read it during Finish;
    // bytes taken at CopyToTexture would have been 1s.
    EXPECT_EQ(presents[0].checksum, ChecksumBytes(upload.data(), upload.size()));
    EXPECT_EQ(presents[0].drewTexture, 1);
    EXPECT_EQ(presents[1].drewTexture, 0) << "a record without a draw still puts a frame on screen";
    ReleaseTexture(texture);
    EXPECT_EQ(LiveTextureCount(), 0);
}

TEST(ChecksumBytes, AnyChangedByteOrLengthOrSeedChangesTheChecksum) {
    std::vector<uint8_t> bytes(1000);
    // The words swapped below must differ or the swaps would prove nothing: with this pattern
    // bytes 0, 8 and 64 are 7, 255 and 199.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    const uint64_t base = ChecksumBytes(bytes.data(), bytes.size());
    // Each word of the eight lanes, a block boundary, the middle, the bytes left over at the end.
    for (size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{16}, size_t{24}, size_t{31}, size_t{32},
                      size_t{40}, size_t{48}, size_t{56}, size_t{63}, size_t{64}, size_t{500}, size_t{959},
                      size_t{960}, size_t{999}}) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> changed = bytes;
        changed[at] ^= 0x10;
        EXPECT_NE(ChecksumBytes(changed.data(), changed.size()), base);
    }
    // Two words swapped between lanes, and the same two within a lane.
    std::vector<uint8_t> swapped = bytes;
    std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8);
    EXPECT_NE(ChecksumBytes(swapped.data(), swapped.size()), base);
    swapped = bytes;
    std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 64);
    EXPECT_NE(ChecksumBytes(swapped.data(), swapped.size()), base);
    // 999 drops only the last byte. 896 and 960 are 14 and 15 blocks of 64, so that pair differs
    // by one whole block with no leftover bytes.
    EXPECT_NE(ChecksumBytes(bytes.data(), 999), base);
    EXPECT_NE(ChecksumBytes(bytes.data(), 896), ChecksumBytes(bytes.data(), 960));
    EXPECT_NE(ChecksumBytes(bytes.data(), bytes.size(), 1), base);
    EXPECT_EQ(ChecksumBytes(bytes.data(), bytes.size()), base) << "the same bytes, the same checksum";
}

// A range inside a larger buffer is checked from its own bytes alone: what lies before or after
// it changes nothing, whatever lanes the range spans.
TEST(ChecksumBytes, BytesOutsideTheRangeChangeNothing) {
    std::vector<uint8_t> bytes(1200);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 17 + 3);
    // 100 is a multiple of neither 8 nor 64, so the range starts inside a word and a block of the
    // buffer. The longest range ends at 1100, leaving 100 bytes behind it to change.
    constexpr size_t kFrom = 100;
    for (size_t length : {size_t{5}, size_t{64}, size_t{200}, size_t{1000}}) {
        SCOPED_TRACE(length);
        const uint64_t inside = ChecksumBytes(bytes.data() + kFrom, length);
        std::vector<uint8_t> around = bytes;
        for (size_t i = 0; i < kFrom; ++i) around[i] ^= 0x5a;
        for (size_t i = kFrom + length; i < around.size(); ++i) around[i] ^= 0x5a;
        EXPECT_EQ(ChecksumBytes(around.data() + kFrom, length), inside);
    }
}

TEST_F(DisplayTest, RecordingIntoAFullOrClosedRecordIsAFailedCheck) {
    CommandRecord record;
    const uint32_t params[9] = {};
    // The loop fills the record exactly, so the next draw is the first to be refused, and it must
    // not raise the count. The record is never finished, so the null texture is only recorded.
    for (int32_t i = 0; i < CommandRecord::kCapacity; ++i) record.DrawFullScreenTexture(nullptr, params);
    EXPECT_THROW(record.DrawFullScreenTexture(nullptr, params), AssertionFailure);
    EXPECT_EQ(record.CommandCount(), CommandRecord::kCapacity);

    // Emptying the full record first means that the next refusal can only come from Close.
    record.Clear();
    record.Close();
    EXPECT_THROW(record.DrawFullScreenTexture(nullptr, params), AssertionFailure);
    record.Clear();
    record.DrawFullScreenTexture(nullptr, params);
    EXPECT_EQ(record.CommandCount(), 1) << "a cleared record records again";
}

TEST_F(DisplayTest, UploadBlocksGoBackToTheHeapTheyCameFrom) {
    constexpr size_t kBytes = 1 << 20;
    // Declared before the heap so that it is destroyed after it; the heap works inside these bytes
    // while the unique_ptr keeps ownership.
    auto memory = std::make_unique<uint8_t[]>(kBytes);
    BlockHeap heap{"upload test"};
    heap.Init(memory.get(), kBytes);
    HeapScope::Push(&heap);
    void* block = UploadAllocator::Allocate(16, 4096, 0x1000, "test");
    // Popped before the release, so the pending block has to go back to its own heap rather than
    // the current one.
    HeapScope::Pop();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 0x1000, 0u);
    EXPECT_GT(heap.BytesInUse(), 0u);
    UploadAllocator::ReleasePending();  // with another heap current
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_EQ(UploadAllocator::PendingCount(), 0);
    heap.Release();
}

TEST_F(DisplayTest, CheckNeedsAWindowWithAClientArea) {
    EXPECT_EQ(Display::Check(), 1);
    // A size of 0 by 0 takes away the client area without destroying the window, and that alone
    // makes Check return 0.
    OsMoveWindow(GetPlatformWindow(), 0, 0, 0, 0, false);
    EXPECT_EQ(Display::Check(), 0);
}

}  // namespace
