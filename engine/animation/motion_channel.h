#pragma once

// The motion channel of an entity: the mode its motion plays in (4 seated, 5 free, 6 the
// player's team) and its entries, each a slot a value binding may feed, with a kind byte
// (kind 1 takes the entity's stored value).

#include <cstdint>

#include "engine/world/transform.h"

struct MotionChannelEntry {
    uint8_t kind = 0;
    Vec4 slot{};
};

struct MotionChannel {
    static constexpr int32_t kMaxEntries = 8;
    int32_t mode = 0;
    int32_t entryCount = 0;
    MotionChannelEntry entries[kMaxEntries];
    uint32_t finishes = 0;  // the engine's finishing calls after a set-up
    // The stop calls taken, with the mode and blend of the last.
    uint32_t stops = 0;
    int32_t stopMode = 0;
    float stopBlend = 0.0f;

    static void SetMode(MotionChannel* channel, int32_t mode) { channel->mode = mode; }
    static void Finish(MotionChannel* channel) { ++channel->finishes; }
    static void Stop(MotionChannel* channel, int32_t mode, float blend) {
        ++channel->stops;
        channel->stopMode = mode;
        channel->stopBlend = blend;
    }
};
