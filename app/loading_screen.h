#pragma once

// The loading screen: a thread of its own that shows numbered still images one after
// another until the main routine sets its stop flag, drawing only from the loading heap.

#include <cstdint>

// Thread body (the argument is unused): makes the loading heap current and runs the
// slideshow, or the animated sprite sheet when the mode flag is set.
void LoadingScreenThreadMain(void* argument);

// Shows the images under the data root in the order of their numbers, gaps and all, from a
// start chosen by the tick count, each for the slide interval; ends once the stop flag is set
// and a multiple of three frames was shown. With no images it ends at once.
void LoadingSlideshow();
// Plays the cells of the sprite sheet "<base name>.jpg" under the data root, one frame
// every 15 ms, until the stop flag is set. A missing or unreadable sheet shows nothing.
void LoadingAnimation(const char* sheetBaseName);

// The slideshow's files: "loading/slide_0.jpg", "loading/slide_1.jpg", ... under the data
// root of file storage. The build's image generator writes the same names.
inline constexpr const char* kSlideNameFormat = "%s_%u.jpg";
inline constexpr const char* kSlideBaseName = "loading/slide";
constexpr int32_t kSlideWidth = 1920;
constexpr int32_t kSlideHeight = 1080;
constexpr int32_t kSlideBytesPerPixel = 4;
constexpr uint32_t kSlideBytes = 8294400;
constexpr uint32_t kDefaultSlideIntervalMs = 5000;

// The console lines naming an image that could not be read or decoded (its full path).
inline constexpr const char* kImageUnreadableFormat = "loading screen: %s could not be read";
inline constexpr const char* kImageUndecodableFormat = "loading screen: %s could not be decoded";

// Settings of the loading screen. The slide interval is a setting so tests can run the
// slideshow quickly without changing its order.
inline constexpr const char* kLoadingSheetBaseName = "loading/sheet";
inline constexpr const char* kLoadingSheetNameFormat = "%s.jpg";

struct LoadingScreenSettings {
    uint8_t animationMode = 0;  // set: the sprite sheet instead of the slideshow
    uint32_t slideIntervalMs = kDefaultSlideIntervalMs;
    // The sprite sheet: its frames lie row after row in `rowCount` rows.
    float frameCount = 16.0f;
    float rowCount = 4.0f;
    float framesPerSecond = 8.0f;
};
LoadingScreenSettings& GetLoadingScreenSettings();
void ResetLoadingScreenSettings();

// Four floats as IEEE half-precision values, the first in the low 16 bits. Small values
// flush to zero, large ones (and NaN) become infinity; the sign is kept.
uint64_t HalfFromFloat4(const float (&values)[4]);

// The sheet cell shown `elapsedSeconds` after the animation began: the frame within the
// cycle, and its column and row.
struct LoadingCell {
    float frame;
    float column;
    float row;
};
LoadingCell LoadingAnimationCell(float elapsedSeconds, const LoadingScreenSettings& settings);

struct LoadingSize {
    float width;
    float height;
};

class CommandRecord;
struct GpuBuffer;

// Lays the sheet cell out centred in a window, scaled by the window height over the
// reference height: writes the four corner positions (32 bytes of half floats) to
// `destination` and records their copy into the position buffer.
void LayoutLoadingQuad(LoadingSize cell, LoadingSize window, uint8_t* destination, CommandRecord* record,
                       GpuBuffer* positionBuffer);
