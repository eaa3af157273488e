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

// The channel's 272-byte record of one bone: the bone and what the channel keeps for it.
struct MotionChannelBoneRecord {
    uint64_t bone = 0;
    Transform transform{};
    uint8_t data[232] = {};
};
static_assert(sizeof(MotionChannelBoneRecord) == 272, "the channel's bone records are 272 bytes");

struct MotionChannel {
    static constexpr int32_t kMaxEntries = 8;
    static constexpr int32_t kMaxBoneRecords = 2;
    int32_t mode = 0;
    int32_t entryCount = 0;
    MotionChannelEntry entries[kMaxEntries];
    uint32_t finishes = 0;  // the engine's finishing calls after a set-up
    MotionChannelBoneRecord boneRecords[kMaxBoneRecords];
    int32_t boneRecordCount = 0;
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
    // The record of that bone, or null (also for a null channel).
    static const MotionChannelBoneRecord* FindBoneRecord(const MotionChannel* channel, uint64_t bone) {
        if (channel == nullptr) return nullptr;
        for (int32_t i = 0; i < channel->boneRecordCount && i < kMaxBoneRecords; ++i)
            if (channel->boneRecords[i].bone == bone) return &channel->boneRecords[i];
        return nullptr;
    }
};
