#pragma once

// The platform-framework text chosen by the platform switches of the command line.

#include <cstdint>

// Process-wide bytes the command-line pre-parse sets. The first switch sets two bytes; the
// application main clears the second again when it reads the language file.
struct PlatformSwitchBytes {
    uint8_t first;
    uint8_t firstSecond;
    uint8_t second;
    uint8_t third;
};

PlatformSwitchBytes& GetPlatformSwitchBytes();
void ResetPlatformSwitchBytes();

inline constexpr const char* kPlatformTexts[3] = {"standard", "compact", "extended"};

// Text 0 when the second switch byte is set, else 1 when the third is, else 2 when the
// first is, else 0.
const char* PlatformTextSelector();
