/*
 * Turns JPEG data into RGBA or BC1 pixels and RGBA pixels back into JPEG, with a TurboJPEG handle
 * made and destroyed inside each call. Decoding reads the header first, and pixels are written
 * only once the picture's size is known to match the buffer. The BC1 path decodes to a temporary
 * RGBA buffer, packs it block by block and then releases it. Pixel buffers are freed with the size
 * and alignment they were allocated with, so callers must keep the dimensions or byte count
 * unchanged until release.
 */
#include "engine/render/image.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/memory/memory.h"

namespace {

constexpr size_t kPixelAlignment = 16;

// Each factor is widened before multiplying, so the product is formed in size_t rather than
// int32_t.
size_t PixelBytes(int32_t width, int32_t height, int32_t bytesPerPixel) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPixel);
}

// Reads the header and checks the size, so a mismatched image never writes past the buffer.
bool HeaderMatches(tjhandle decoder, const void* data, size_t size, int32_t width, int32_t height) {
    int imageWidth = 0;
    int imageHeight = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(decoder, static_cast<const unsigned char*>(data),
                            static_cast<unsigned long>(size), &imageWidth, &imageHeight, &subsampling,
                            &colourspace) != 0) {
        return false;
    }
    // TurboJPEG can scale a picture to fit the size it is given; demanding equality keeps the
    // decode at one to one.
    return imageWidth == width && imageHeight == height;
}

// Bounds the allocation as well: at 8192 x 8192 x 4 the pixels take 268435456 bytes.
bool SizeAccepted(int32_t width, int32_t height, int32_t bytesPerPixel) {
    return width > 0 && height > 0 && bytesPerPixel == 4 && width <= kMaxImageSide && height <= kMaxImageSide;
}

// False for no destination; the caller has checked the header, so the picture fits it.
bool DecodeWith(tjhandle decoder, const void* data, size_t size, int32_t width, int32_t height,
                int32_t bytesPerPixel, uint8_t* pixels) {
    // A damaged stream may decode part of the picture with a warning: that is a failure too.
    return pixels != nullptr &&
           tjDecompress2(decoder, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size),
                         pixels, width, width * bytesPerPixel, height, TJPF_RGBA, 0) == 0;
}

}  // namespace

bool DecodeImageInto(const void* data, size_t size, int32_t width, int32_t height, int32_t bytesPerPixel,
                     uint8_t* pixels) {
    if (data == nullptr || size == 0 || pixels == nullptr || !SizeAccepted(width, height, bytesPerPixel))
        return false;
    tjhandle decoder = tjInitDecompress();
    if (decoder == nullptr) return false;
    // The order matters: the header test must pass before the decoder may write to the caller's
    // buffer. Both results meet here so that the handle is destroyed on success and on failure.
    const bool decoded = HeaderMatches(decoder, data, size, width, height) &&
                         DecodeWith(decoder, data, size, width, height, bytesPerPixel, pixels);
    tjDestroy(decoder);
    return decoded;
}

uint8_t* DecodeImage(const void* data, size_t size, int32_t width, int32_t height, int32_t bytesPerPixel) {
    if (data == nullptr || size == 0 || !SizeAccepted(width, height, bytesPerPixel)) return nullptr;
    tjhandle decoder = tjInitDecompress();
    if (decoder == nullptr) return nullptr;
    uint8_t* pixels = nullptr;
    // Memory is taken only after the header agrees with the requested size, so data of another
    // size costs no allocation.
    if (HeaderMatches(decoder, data, size, width, height)) {
        pixels =
            static_cast<uint8_t*>(MemAllocAligned(PixelBytes(width, height, bytesPerPixel), kPixelAlignment));
    }
    // A failed decode may already have written some rows, so the whole buffer is given back and
    // the caller sees null instead of a partial picture.
    if (pixels != nullptr && !DecodeWith(decoder, data, size, width, height, bytesPerPixel, pixels)) {
        ReleaseImagePixels(pixels, width, height, bytesPerPixel);
        pixels = nullptr;
    }
    tjDestroy(decoder);
    return pixels;
}

// The size is recomputed from the dimensions, so they must be the ones passed to DecodeImage.
void ReleaseImagePixels(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel) {
    MemFreeAligned(pixels, PixelBytes(width, height, bytesPerPixel), kPixelAlignment);
}

namespace {

// Signed and wider than a byte, so channel differences may go negative and their squares still
// fit: the largest distance is 3 x 255 x 255 = 195075.
struct Rgb {
    int32_t r, g, b;
};

// Keeps the top 5, 6 and 5 bits of red, green and blue, with red highest. The low bits are
// dropped, not rounded: red 200 becomes 25.
uint16_t To565(const Rgb& c) {
    return static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

// Repeats the top bits in the freed low bits so that the full range is reached: 31 becomes 248 | 7
// = 255 and 0 stays 0. Red 25 comes back as 206.
Rgb From565(uint16_t v) {
    int32_t r = (v >> 11) & 31;
    int32_t g = (v >> 5) & 63;
    int32_t b = v & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

int32_t DistanceSquared(const Rgb& a, const Rgb& b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// One 4x4 block: the corners of the block's colour box as end points, each pixel the
// nearest of the four palette colours.
void CompressBlock(const uint8_t* rgba, int32_t stride, uint8_t* out) {
    // Starts inverted, so the first pixel sets both corners. Alpha, the fourth byte, is never
    // read.
    Rgb low = {255, 255, 255};
    Rgb high = {0, 0, 0};
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t* p = rgba + y * stride + x * 4;
            low = {std::min<int32_t>(low.r, p[0]), std::min<int32_t>(low.g, p[1]),
                   std::min<int32_t>(low.b, p[2])};
            high = {std::max<int32_t>(high.r, p[0]), std::max<int32_t>(high.g, p[1]),
                    std::max<int32_t>(high.b, p[2])};
        }
    }
    uint16_t c0 = To565(high);
    uint16_t c1 = To565(low);
    if (c0 < c1) std::swap(c0, c1);
    // The palette is built from the end points as a BC1 reader will expand them, so pixels are
    // matched against colours after the 565 loss.
    const Rgb e0 = From565(c0);
    const Rgb e1 = From565(c1);
    // BC1 uses this four-colour layout when the first end point is numerically greater than the
    // second. For white and black the entries are 255, 0, 170 and 85, so a grey of 100 takes index
    // 3.
    const Rgb palette[4] = {e0,
                            e1,
                            {(2 * e0.r + e1.r) / 3, (2 * e0.g + e1.g) / 3, (2 * e0.b + e1.b) / 3},
                            {(e0.r + 2 * e1.r) / 3, (e0.g + 2 * e1.g) / 3, (e0.b + 2 * e1.b) / 3}};
    uint32_t indices = 0;
    // With equal end points BC1 switches to its three-colour mode, where index 3 is transparent
    // black. Skipping the loop leaves all indices 0, which picks the first end point for the whole
    // block.
    for (int32_t i = 0; i < 16 && c0 != c1; ++i) {
        const uint8_t* p = rgba + (i / 4) * stride + (i % 4) * 4;
        const Rgb colour = {p[0], p[1], p[2]};
        uint32_t best = 0;
        for (uint32_t k = 1; k < 4; ++k) {
            // The strict comparison keeps the lower index on a tie.
            if (DistanceSquared(colour, palette[k]) < DistanceSquared(colour, palette[best])) best = k;
        }
        // Two bits a pixel, row by row from the lowest bits: the pixel at x 1, y 2 is number 9 and
        // lands in bits 18 and 19.
        indices |= best << (2 * i);
    }
    // The 8-byte block is two end points and then the indices, copied in host byte order; BC1
    // expects little-endian.
    std::memcpy(out, &c0, 2);
    std::memcpy(out + 2, &c1, 2);
    std::memcpy(out + 4, &indices, 4);
}

// Reads only the header and sets no upper limit; DecodeImage applies kMaxImageSide afterwards.
bool JpegSize(const void* data, size_t size, int32_t* width, int32_t* height) {
    tjhandle decoder = tjInitDecompress();
    if (decoder == nullptr) return false;
    int subsampling = 0;
    int colourspace = 0;
    bool read =
        tjDecompressHeader3(decoder, static_cast<const unsigned char*>(data),
                            static_cast<unsigned long>(size), width, height, &subsampling, &colourspace) == 0;
    tjDestroy(decoder);
    return read && *width > 0 && *height > 0;
}

// Expects both sides to be multiples of 4, since it reads whole blocks. It fills the pixels, byte
// count and format but not the dimensions, and on a failed allocation leaves the byte count set
// for the caller to clear.
bool CompressImage(const uint8_t* rgba, int32_t width, int32_t height, DecodedImage* out) {
    // A block of 16 pixels takes 8 bytes, so 256 x 128 pixels need 16384 bytes.
    out->bytes = static_cast<size_t>(width) * static_cast<size_t>(height) / 2;
    out->pixels = static_cast<uint8_t*>(MemAllocAligned(out->bytes, kPixelAlignment));
    if (out->pixels == nullptr) return false;
    uint8_t* block = out->pixels;
    for (int32_t y = 0; y < height; y += 4) {
        for (int32_t x = 0; x < width; x += 4, block += 8) {
            CompressBlock(rgba + (static_cast<size_t>(y) * width + x) * 4, width * 4, block);
        }
    }
    out->format = kPixelFormatBc1Srgb;
    return true;
}

}  // namespace

bool DecodeImageAs(const void* data, size_t size, int32_t requestedFormat, DecodedImage* out) {
    *out = {};
    int32_t width = 0;
    int32_t height = 0;
    if (data == nullptr || size == 0 || !JpegSize(data, size, &width, &height)) return false;
    const bool compress = requestedFormat == kPixelFormatBc1Typeless;
    if (!compress && requestedFormat != kPixelFormatRgba8Srgb) return false;
    if (compress && (width % 4 != 0 || height % 4 != 0)) return false;
    // Oversized pictures are refused here, before any pixels are allocated.
    uint8_t* rgba = DecodeImage(data, size, width, height, 4);
    if (rgba == nullptr) return false;
    // Set before compressing because CompressImage leaves these two fields alone.
    out->width = width;
    out->height = height;
    if (!compress) {
        *out = {rgba, PixelBytes(width, height, 4), width, height, kPixelFormatRgba8Srgb};
        return true;
    }
    const bool compressed = CompressImage(rgba, width, height, out);
    // The RGBA copy is temporary on this path and is released whether or not compression
    // succeeded. On the uncompressed path it passes to the caller instead.
    ReleaseImagePixels(rgba, width, height, 4);
    if (!compressed) *out = {};
    return compressed;
}

// Frees by the stored byte count, which fits both formats. Clearing the record makes a second
// release do nothing.
void ReleaseDecodedImage(DecodedImage* image) {
    if (image->pixels != nullptr) MemFreeAligned(image->pixels, image->bytes, kPixelAlignment);
    *image = {};
}

bool EncodeJpeg(const uint8_t* rgba, int32_t width, int32_t height, int32_t quality,
                std::vector<uint8_t>* out) {
    if (rgba == nullptr || width <= 0 || height <= 0 || quality < 1 || quality > 100) return false;
    tjhandle encoder = tjInitCompress();
    if (encoder == nullptr) return false;
    // A null buffer lets TurboJPEG allocate the output itself, which is why it must go back
    // through tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    bool encoded = tjCompress2(encoder, rgba, width, width * 4, height, TJPF_RGBA, &jpeg, &jpegSize,
                               TJSAMP_420, quality, 0) == 0;
    // Copies the bytes before the encoder's buffer is freed; on failure the caller's vector keeps
    // its old contents.
    if (encoded) out->assign(jpeg, jpeg + jpegSize);
    tjFree(jpeg);
    tjDestroy(encoder);
    return encoded;
}
