#pragma once

// The engine's placement table: the records that say how an entity is placed and keeps its
// distance (a character reaches its own by index), and the placement flag bits the table
// refuses for entities being placed in the world. Nothing is refused until the table says so.

#include <cstdint>

struct PlacementRecord {
    static constexpr uint8_t kPlacedBySession = 0x01;  // flags: the session placed the entity

    uint8_t flags = 0;
    // Which distance band the placed character keeps: 1 a fixed band, 2 the first band of its
    // settings, 3 the second; any other value leaves the band as it was.
    uint8_t bandMode = 0;
    // 0: an active side step is dropped once it points towards the tracked entity.
    uint8_t freePlacement = 0;
};

namespace PlacementTable {

constexpr int32_t kCapacity = 256;

// True when `flags` holds a refused bit.
bool Rejects(uint32_t flags);
void SetRefusedBits(uint32_t bits);

// Files a copy of the record; its index, or -1 when the table is full.
int32_t AddRecord(const PlacementRecord& record);
// The record at `index`, or null for -1 and any index no record was filed under.
const PlacementRecord* GetRecord(int32_t index);
// Forgets every record.
void ResetRecords();

}  // namespace PlacementTable
