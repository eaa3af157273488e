/*
 * Round-trips a generated picture through the JPEG encoder and the decoders, to raw pixels and to
 * block-compressed data. The fixture encodes the picture once per test and makes a private heap
 * current, which the decoders then allocate from. Tests that decode successfully release the
 * pixels and then expect zero bytes in use; tests of refused input expect the same without
 * releasing anything.
 */
#include "engine/render/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/memory/block_heap.h"
#include "engine/memory/memory.h"

namespace {

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;

// Red grows with x and green with y, so swapped axes or channels would show up in the comparison.
// The largest values are 47 * 5 = 235 and 31 * 7 = 217, so neither wraps in a byte.
std::vector<uint8_t> Gradient() {
    std::vector<uint8_t> rgba(kWidth * kHeight * 4);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t* pixel = &rgba[(y * kWidth + x) * 4];
            pixel[0] = static_cast<uint8_t>(x * 5);
            pixel[1] = static_cast<uint8_t>(y * 7);
            pixel[2] = 128;
            pixel[3] = 255;
        }
    }
    return rgba;
}

// Decoded pixels come from the current heap; a heap of our own shows every block returned.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        heap_.Init(memory_.get(), kHeapBytes);
        // The heap must be initialised before it becomes the current one, and it stays current
        // until TearDown pops it.
        HeapScope::Push(&heap_);
        ASSERT_TRUE(EncodeJpeg(Gradient().data(), kWidth, kHeight, 95, &jpeg_));
    }
    void TearDown() override {
        // Popped before its release, so that the heap is no longer current when it gives up its
        // memory.
        HeapScope::Pop();
        heap_.Release();
    }

    static constexpr size_t kHeapBytes = 1 << 20;
    // Declared before heap_, so it is destroyed after it: the heap's backing memory outlives the
    // heap object.
    std::unique_ptr<uint8_t[]> memory_ = std::make_unique<uint8_t[]>(kHeapBytes);
    BlockHeap heap_{"image test"};
    std::vector<uint8_t> jpeg_;
};

TEST_F(ImageTest, DecodesWhatWasEncodedToFourBytesAPixel) {
    uint8_t* pixels = DecodeImage(jpeg_.data(), jpeg_.size(), kWidth, kHeight, 4);
    ASSERT_NE(pixels, nullptr);
    std::vector<uint8_t> original = Gradient();
    int worst = 0;
    // Both bytes are promoted to int before the subtraction, so a negative difference is kept and
    // abs gives the true distance.
    for (size_t i = 0; i < original.size(); ++i) worst = std::max(worst, std::abs(pixels[i] - original[i]));
    EXPECT_LE(worst, 24) << "JPEG is lossy, but only a little at this quality";
    // JPEG stores no alpha, so the decoder has to fill in the fourth byte itself.
    EXPECT_EQ(pixels[3], 255);
    ReleaseImagePixels(pixels, kWidth, kHeight, 4);
    EXPECT_EQ(heap_.BytesInUse(), 0u);
}

TEST_F(ImageTest, RefusesOtherSizesDamagedDataAndOtherPixelWidths) {
    // Half of a valid stream begins with a proper header, so the failure has to be noticed later
    // than it is for the garbage bytes.
    std::vector<uint8_t> truncated(jpeg_.begin(), jpeg_.begin() + jpeg_.size() / 2);
    std::vector<uint8_t> garbage(jpeg_.size(), 0x33);
    // Here the data is good and only the expected width differs from the 48 pixels in the stream.
    EXPECT_EQ(DecodeImage(jpeg_.data(), jpeg_.size(), kWidth * 2, kHeight, 4), nullptr);
    EXPECT_EQ(DecodeImage(jpeg_.data(), jpeg_.size(), kWidth, kHeight, 3), nullptr);
    EXPECT_EQ(DecodeImage(truncated.data(), truncated.size(), kWidth, kHeight, 4), nullptr);
    EXPECT_EQ(DecodeImage(garbage.data(), garbage.size(), kWidth, kHeight, 4), nullptr);
    EXPECT_EQ(DecodeImage(nullptr, 0, kWidth, kHeight, 4), nullptr);
    EXPECT_EQ(heap_.BytesInUse(), 0u) << "a failed decode keeps nothing";
}

TEST_F(ImageTest, BlockCompressedDecodeGivesHalfAByteAPixel) {
    DecodedImage image = {};
    // The typeless format is asked for, and the image reports the sRGB one as its result.
    ASSERT_TRUE(DecodeImageAs(jpeg_.data(), jpeg_.size(), kPixelFormatBc1Typeless, &image));
    EXPECT_EQ(image.format, kPixelFormatBc1Srgb);
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    // A BC1 block holds 4 by 4 pixels in 8 bytes, so 48 * 32 pixels take 768 bytes.
    ASSERT_EQ(image.bytes, static_cast<size_t>(kWidth * kHeight / 2));
    // The first block covers x 0..3, y 0..3: red 0..15, green 0..21, blue 128. Its end
    // points (5:6:5) bracket that box.
    uint16_t high = 0;
    uint16_t low = 0;
    // A block opens with its two 16-bit end points, ahead of the colour indices. They are copied
    // out because a byte pointer promises no alignment for a 16-bit read.
    std::memcpy(&high, image.pixels, 2);
    std::memcpy(&low, image.pixels + 2, 2);
    EXPECT_GE(high, low) << "four-colour blocks put the larger end point first";
    // Blue is the low five bits; shifting by 3 brings it back to the 0..255 scale, where 128 is
    // stored as 16.
    EXPECT_NEAR((high & 31) << 3, 128, 12);
    // Red is the top five bits, so the darker end point may hold only 0 or 1 there.
    EXPECT_LE((low >> 11) << 3, 8);
    ReleaseDecodedImage(&image);

    ASSERT_TRUE(DecodeImageAs(jpeg_.data(), jpeg_.size(), kPixelFormatRgba8Srgb, &image));
    EXPECT_EQ(image.bytes, static_cast<size_t>(kWidth * kHeight * 4));
    ReleaseDecodedImage(&image);
    EXPECT_EQ(heap_.BytesInUse(), 0u);
}

TEST_F(ImageTest, BlockCompressedDecodeNeedsSidesInFoursAndAKnownFormat) {
    std::vector<uint8_t> odd;
    // A width of 46 is not a multiple of four, so the picture cannot be divided into whole blocks.
    // The encoder itself accepts it.
    ASSERT_TRUE(EncodeJpeg(Gradient().data(), kWidth - 2, kHeight, 95, &odd));
    DecodedImage image = {};
    EXPECT_FALSE(DecodeImageAs(odd.data(), odd.size(), kPixelFormatBc1Typeless, &image));
    EXPECT_FALSE(DecodeImageAs(jpeg_.data(), jpeg_.size(), 11, &image));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(heap_.BytesInUse(), 0u);
}

TEST_F(ImageTest, RefusesImagesPastTheLargestSide) {
    const int32_t wide = kMaxImageSide + 4;
    // Four rows of four-byte pixels in one flat grey. Both sides are multiples of four, so only
    // the width is out of bounds.
    const std::vector<uint8_t> row(static_cast<size_t>(wide) * 4 * 4, 200);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(row.data(), wide, 4, 50, &jpeg));
    DecodedImage image = {};
    EXPECT_FALSE(DecodeImageAs(jpeg.data(), jpeg.size(), kPixelFormatRgba8Srgb, &image));
    // The size passed in matches the stream, so the refusal comes from the side limit and not from
    // a mismatch.
    EXPECT_EQ(DecodeImage(jpeg.data(), jpeg.size(), wide, 4, 4), nullptr);
    EXPECT_EQ(heap_.BytesInUse(), 0u);
}

}  // namespace
