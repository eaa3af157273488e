// JPEG images as the loading screen reads them: a slide decoded to its fixed size, and the
// sprite sheet decoded at its own size, as pixels and as blocks.

#include <cstddef>
#include <cstdint>

#include "app/loading_screen.h"
#include "engine/render/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (uint8_t* pixels = DecodeImage(data, size, kSlideWidth, kSlideHeight, kSlideBytesPerPixel)) {
        ReleaseImagePixels(pixels, kSlideWidth, kSlideHeight, kSlideBytesPerPixel);
    }
    for (int32_t format : {kPixelFormatRgba8Srgb, kPixelFormatBc1Typeless}) {
        DecodedImage image = {};
        if (DecodeImageAs(data, size, format, &image)) ReleaseDecodedImage(&image);
    }
    return 0;
}
