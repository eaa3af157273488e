#pragma once

// An entity's playback object: the engine's player of timed animation clips, known to the game
// by its state word (0: idle) and released through the engine before its memory is freed.
// The player plays one clip at a time; its clip state says whether a clip was taken (1) or
// not (0), and it continues for a given time when told to.

#include <cstdint>

struct PlaybackObject {
    uint32_t stateWord;
    uint8_t released;
    uint8_t playing;
    int32_t clipState;
    uint64_t clip;  // 0: none
    int32_t updateMode;
    float continueTime;
    int32_t continueValue;
    uint32_t starts;

    static void Release(PlaybackObject* player) { player->released = 1; }
    static void Continue(PlaybackObject* player, float seconds, int32_t value) {
        player->continueTime = seconds;
        player->continueValue = value;
    }
    static void Start(PlaybackObject* player, int32_t value) {
        player->playing = value != 0 ? 1 : 0;
        ++player->starts;
    }
};

namespace PlaybackService {
// Whether the playback service runs, and the global switch that suppresses playback.
bool IsAvailable();
void SetAvailable(bool available);
bool IsSuppressed();
void SetSuppressed(bool suppressed);
}  // namespace PlaybackService
