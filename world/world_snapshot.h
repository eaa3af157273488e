#pragma once

// The player-centred world snapshot: at most 36 entries (the player's first, when asked for),
// at most 5 of them with an extended block of the character, and a block of keyed values.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"

// The header record handed with a world snapshot.
struct WorldSnapshotHeader {
    uint8_t mode;
    uint8_t second;
};

struct WorldSnapshotEntry {
    static constexpr uint32_t kShortFlag = 0x01;   // the kind key alone
    static constexpr uint32_t kPlayerFlag = 0x02;  // the player's entry
    static constexpr uint32_t kInteractionPointFlag = 0x04;
    static constexpr uint32_t kTargetPointFlag = 0x08;
    static constexpr int32_t kFlagGroups = 14;
    static constexpr int32_t kNoExtended = -1;

    uint64_t kindKey;
    Vec4 position;
    Quat rotation;
    float size;
    float radius;
    uint32_t flags;
    uint64_t nameKey;  // the entity's name hash, or its script id when it has no name
    Vec4 interactionPoint;
    Vec4 targetPoint;
    uint8_t flagGroups[kFlagGroups];
    uint64_t linkedRecord;  // the key of the item the entity holds
    uint8_t variantAnswer;
    int32_t extended;  // index of the entry's extended block, or kNoExtended
};

// A keyed value of the snapshot, as SetSnapshotRecord stores it.
struct SnapshotRecord {
    uint64_t key;
    uint64_t value;
    GameTime time;
    uint8_t set;
};

struct WorldSnapshot {
    static constexpr int32_t kEntryCapacity = 36;
    static constexpr int32_t kExtendedCapacity = 5;
    static constexpr int32_t kExtendedBlocks = 42;
    static constexpr int32_t kRecordCapacity = 9;
    static constexpr uint32_t kTrailingBytes = 288;
    // The two values of the player's position.
    static constexpr uint64_t kPlayerPlaneKey = 0x777cf6de483a9a25;  // x and z as two floats
    static constexpr uint64_t kPlayerHeightKey = 0xcd5ee89bc6d7a77b;

    int32_t entryCount;
    int32_t extendedCount;
    SnapshotRecord records[kRecordCapacity];  // the trailing block, cleared with the counts
    WorldSnapshotEntry entries[kEntryCapacity];
    Vec4 extended[kExtendedCapacity][kExtendedBlocks];
};
static_assert(sizeof(WorldSnapshot::records) == WorldSnapshot::kTrailingBytes);
