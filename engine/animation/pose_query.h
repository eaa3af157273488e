#pragma once

// The query the engine's pose-match search reads: a header of search options and up to 16
// tracks, each with the position the matched pose should put it at.

#include <cstdint>

#include "engine/world/transform.h"

struct PoseQuery {
    static constexpr int32_t kMaxTracks = 16;
    struct Track {
        uint16_t valid;
        uint64_t track;
        Vec4 position;
        uint8_t reserved[16];
    };

    const void* source;
    uint64_t words[2];
    uint8_t enabled;
    uint8_t setting;
    uint16_t sampleCount;
    int32_t first;
    int32_t last;
    Vec4 vectorA;
    uint64_t moreWords[2];
    Vec4 vectors[5];
    Track tracks[kMaxTracks];

    PoseQuery();
};

// The engine's default vectors of a query and the setting its header takes.
namespace PoseQueryDefaults {
inline constexpr Vec4 kA{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Vec4 kB{1.0f, 1.0f, 1.0f, 0.0f};
inline constexpr Vec4 kC{0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr Vec4 kD{0.0f, 1.0f, 0.0f, 0.0f};
extern uint8_t g_setting;
}  // namespace PoseQueryDefaults
