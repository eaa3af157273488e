#pragma once

// An entity's playback object: the engine's player of timed animation clips, known to the game
// by its state word (0: idle) and released through the engine before its memory is freed.

#include <cstdint>

struct PlaybackObject {
    uint32_t stateWord;
    uint8_t released;

    static void Release(PlaybackObject* player) { player->released = 1; }
};
