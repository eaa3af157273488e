#pragma once

// Image decode and encode through TurboJPEG. Decoded pixels come from the current heap, so
// a thread with its own heap scope (the loading screen) keeps them in its own memory.

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes a JPEG to exactly width x height pixels of 4 bytes (RGBA). Null when the data is
// not a JPEG, is damaged, has another size or a side past kMaxImageSide, or the pixels cannot
// be allocated.
uint8_t* DecodeImage(const void* data, size_t size, int32_t width, int32_t height, int32_t bytesPerPixel);
// The same decode into `pixels` (width x height x 4 bytes), allocating nothing. False on the
// same faults; a damaged stream may have written part of the picture by then.
bool DecodeImageInto(const void* data, size_t size, int32_t width, int32_t height, int32_t bytesPerPixel,
                     uint8_t* pixels);
// Gives back the pixels of DecodeImage (the same current heap and the size decoded).
void ReleaseImagePixels(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel);

// Pixel formats the decoder gives (numbered as the render layer numbers them).
constexpr int32_t kPixelFormatRgba8Srgb = 29;
constexpr int32_t kPixelFormatBc1Typeless = 70;  // asked for: 4x4 blocks of 8 bytes
constexpr int32_t kPixelFormatBc1Srgb = 72;      // what a block-compressed decode reports

// The widest and tallest image decoded: a header of a few bytes may claim any size, and the
// pixels are allocated before the data shows whether it holds them.
constexpr int32_t kMaxImageSide = 8192;

struct DecodedImage {
    uint8_t* pixels;
    size_t bytes;
    int32_t width;
    int32_t height;
    int32_t format;
};

// Decodes a JPEG of any size into the requested format: RGBA (29), or block-compressed
// (70, half a byte a pixel, reported as 72) when both sides are multiples of 4. False (and
// nothing kept) for other formats and for data that does not decode.
bool DecodeImageAs(const void* data, size_t size, int32_t requestedFormat, DecodedImage* out);
void ReleaseDecodedImage(DecodedImage* image);

// Encodes width x height RGBA pixels as a JPEG of the given quality (1 to 100); false when
// the encoder refuses. Used by the image generator and by tests that need real files.
bool EncodeJpeg(const uint8_t* rgba, int32_t width, int32_t height, int32_t quality,
                std::vector<uint8_t>* out);
