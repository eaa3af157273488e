#pragma once

// What a variant-A character's cue player keeps: the record of the cue it has ready, and the
// last cue played to it with the stimulus and level it came with.

#include <cstdint>

#include "character/class/item_records.h"

struct CuePlayer {
    struct Played {
        uint64_t cue = 0;
        uint64_t stimulus = 0;
        int32_t level = 0;
    };

    static void Play(CuePlayer* player, uint64_t cue, uint64_t stimulus, int32_t level) {
        player->last = Played{cue, stimulus, level};
        ++player->playCount;
    }

    const CueRecord* current = nullptr;
    Played last;
    uint32_t playCount = 0;
};
