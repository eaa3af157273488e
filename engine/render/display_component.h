#pragma once

// The display component of an entity: the parts it draws and which of them are ready (loaded
// and bound). The all-ready test asks about one part, or with -1 about every part.

#include <cstdint>

struct DisplayComponent {
    static constexpr int32_t kAllParts = -1;

    int32_t partCount;
    uint32_t readyParts;    // bit i: part i is ready
    uint32_t hiddenFlags;   // what the owner asked the display to hide
    int32_t playbackValue;  // the last playback request

    static void Hide(DisplayComponent* display, uint32_t flags) { display->hiddenFlags |= flags; }
    static void SetPlayback(DisplayComponent* display, int32_t value) { display->playbackValue = value; }

    static bool AllReady(const DisplayComponent* display, int32_t part);
};
