// Writes the loading-screen images: numbered 1920 x 1080 JPEGs, each a gradient of its own
// colours, and the sprite sheet of the animated variant (16 cells in 4 rows), named as the
// loading screen looks for them.
//
//   make_loading_images <directory> <count>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/image.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kQuality = 85;
constexpr int32_t kMaxCount = 64;

struct Colour {
    int32_t r, g, b;
};

// Two corner colours per image, picked from the number so every image differs.
Colour CornerColour(int32_t number, int32_t corner) {
    // Consecutive seeds keep the two corners of an image apart and never overlap the next image:
    // number 3 uses seeds 6 and 7. The multipliers below are odd, so seeds under 256 give distinct
    // values in each channel.
    int32_t seed = number * 2 + corner;
    return {(seed * 97 + 40) % 256, (seed * 57 + 90) % 256, (seed * 31 + 150) % 256};
}

// Multiplies before dividing, since step / steps alone would be 0 in integers until the last step.
// From 40 to 137 at step 1459 of 2998, 97 * 1459 / 2998 is 47, which gives 87.
int32_t Mix(int32_t a, int32_t b, int32_t step, int32_t steps) {
    return a + (b - a) * step / steps;
}

std::vector<uint8_t> GradientPixels(int32_t number) {
    Colour from = CornerColour(number, 0);
    Colour to = CornerColour(number, 1);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            int32_t step = x + y;
            // The largest x + y, 1919 + 1079 = 2998, so the top left pixel is exactly `from` and
            // the bottom right one exactly `to`.
            int32_t steps = kWidth + kHeight - 2;
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            pixel[0] = static_cast<uint8_t>(Mix(from.r, to.r, step, steps));
            pixel[1] = static_cast<uint8_t>(Mix(from.g, to.g, step, steps));
            pixel[2] = static_cast<uint8_t>(Mix(from.b, to.b, step, steps));
            pixel[3] = 255;
        }
    }
    return pixels;
}

constexpr int32_t kSheetSide = 1024;
constexpr int32_t kSheetRows = 4;

// Each cell a colour of its own, with a bar that grows from cell to cell.
std::vector<uint8_t> SheetPixels() {
    const int32_t cell = kSheetSide / kSheetRows;
    std::vector<uint8_t> pixels(static_cast<size_t>(kSheetSide) * kSheetSide * 4);
    for (int32_t y = 0; y < kSheetSide; ++y) {
        for (int32_t x = 0; x < kSheetSide; ++x) {
            // Cells are numbered row by row: with cells of 256 pixels, x = 300 and y = 600 fall in
            // column 1 of row 2, which is cell 9.
            const int32_t number = (y / cell) * kSheetRows + x / cell;
            // The bar gains 16 pixels a cell, from 16 in cell 0 to the full 256 in cell 15, and
            // fills the rows after 192 of each cell.
            const bool bar = (x % cell) < (number + 1) * cell / 16 && (y % cell) > cell * 3 / 4;
            Colour colour = bar ? Colour{250, 250, 250} : CornerColour(number, 0);
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * kSheetSide + x) * 4];
            pixel[0] = static_cast<uint8_t>(colour.r);
            pixel[1] = static_cast<uint8_t>(colour.g);
            pixel[2] = static_cast<uint8_t>(colour.b);
            pixel[3] = 255;
        }
    }
    return pixels;
}

// Written beside the target and renamed over it, so a reader never sees half a file.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression so the file is closed even after a short write. Its
    // result counts because buffered bytes may only fail to reach the disk here.
    written = std::fclose(file) == 0 && written;
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    // Reached when the write, the close or the rename fails, so no partial file stays behind.
    std::remove(temporary.c_str());
    return false;
}

bool ParseCount(const char* text, int32_t* out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // Rejects text without digits, trailing characters such as "12x", and values out of range. On
    // overflow strtol returns the largest or smallest long, which the range test also refuses.
    if (end == text || *end != '\0' || value < 1 || value > kMaxCount) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t count = 0;
    if (argc != 3 || !ParseCount(argv[2], &count)) {
        std::fprintf(stderr, "usage: make_loading_images <directory> <count 1 to %d>\n", kMaxCount);
        return 2;
    }
    std::string directory = argv[1];
    // A directory that already exists is fine, so the tool can run again over its own output. Only
    // the last path component is created, so the parent must exist.
    if (mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_loading_images: cannot make %s: %s\n", directory.c_str(),
                     std::strerror(errno));
        return 1;
    }
    for (int32_t number = 0; number < count; ++number) {
        std::vector<uint8_t> jpeg;
        std::string path = directory + "/slide_" + std::to_string(number) + ".jpg";
        // The pixel vector is a temporary that lives until the whole condition is evaluated, so
        // its data stays valid during the encoding. A failure ends the run, and images already
        // written stay.
        if (!EncodeJpeg(GradientPixels(number).data(), kWidth, kHeight, kQuality, &jpeg) ||
            !WriteWhole(path, jpeg)) {
            std::fprintf(stderr, "make_loading_images: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> sheet;
    std::string sheetPath = directory + "/sheet.jpg";
    if (!EncodeJpeg(SheetPixels().data(), kSheetSide, kSheetSide, kQuality, &sheet) ||
        !WriteWhole(sheetPath, sheet)) {
        std::fprintf(stderr, "make_loading_images: cannot write %s\n", sheetPath.c_str());
        return 1;
    }
    return 0;
}
