#pragma once

// The engine's placement table: the records that say how an entity is placed and keeps its
// distance (a character reaches its own by index), and the placement flag bits the table
// refuses for entities being placed in the world. Nothing is refused until the table says so.

#include <cstdint>

struct ActivityRecord;

// How a fighting character keeps to its combat position (the range part of a placement).
struct RangeRecord {
    float retargetDistance = 0.0f;
    float destinationSlack = 0.0f;
    float holdDistance = 0.0f;
    float holdConeDegrees = 0.0f;
    float leadTime = 0.0f;
    float holdActionInterval = 0.0f;  // seconds; 0 or below: no hold action
};

struct PlacementRecord {
    static constexpr uint8_t kPlacedBySession = 0x01;  // flags: the session placed the entity

    uint8_t flags = 0;
    // Which distance band the placed character keeps: 1 a fixed band, 2 the first band of its
    // settings, 3 the second; any other value leaves the band as it was.
    uint8_t bandMode = 0;
    // 0: an active side step is dropped once it points towards the tracked entity.
    uint8_t freePlacement = 0;
    // How the placed character approaches and paces itself (read by the tracker's move steps).
    uint8_t enabled = 0;
    uint8_t approachStyle = 0;  // 0 to 4
    float preferredDistance = 0.0f;
    float distanceTolerance = 0.0f;
    // Any one set keeps the tracker's obstacle test from slowing the character.
    const void* references[3] = {};
    // Non-zero: names the hold record that permits side steps, and the character never hurries.
    uint64_t holdKey = 0;
    float wanderArcMin = 0.0f;
    float wanderArcMax = 0.0f;
    float wanderPeriodMin = 0.0f;
    float wanderPeriodMax = 0.0f;
    int32_t inBandSpeedCode = 0;
    // What the combat tasks read: the record's id, its mode (0 to 4), whether it lets the
    // character act and evade, its entry stamp (seconds) and its range part (null for none).
    uint64_t id = 0;
    int32_t mode = -1;
    uint8_t allowsActions = 1;
    uint8_t allowsEvades = 1;
    uint8_t entrySet = 0;
    float entryStamp = 0.0f;
    const RangeRecord* range = nullptr;
    // What the placement is for (0 when the placer says nothing); kinds 2 and 3 hold the
    // placed character at a post.
    int32_t kind = 0;
    // Two lists of entry pairs (the first value names the entry) the placed character's
    // behaviour looks entries up in.
    struct EntryPair {
        uint32_t entry;
        uint32_t value;
    };
    const EntryPair* entryLists[2] = {};
    uint32_t entryCounts[2] = {};

    // Whether either list names the entry.
    static bool ListsEntry(const PlacementRecord* record, uint32_t entry);
    // The speed class (0 to 2) a speed code stands for; codes outside 0 to 2 give 1.
    static int32_t GetSpeedClass(int32_t code);
};

// What the placement table keeps per placed character from frame to frame: when it next
// wanders (seconds of its clock, -1 for none) and the angle it last wandered to.
struct PlacementState {
    float wanderTime = -1.0f;
    float wanderAngle = 0.0f;
    uint64_t kind = 0;  // the kind of placement profile the state belongs to
};

// What a placement's hold key names: side steps are allowed while it is enabled.
struct HoldRecord {
    uint64_t key = 0;
    uint8_t enable = 0;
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
// The state entry of the record at `index`, or null where GetRecord gives null.
PlacementState* GetState(int32_t index);
// A fresh entry (its records empty) in the first freed slot, else a new one; -1 when full.
int32_t AllocateRecord();
// Gives the entry back: its index names nothing until it is handed out again.
void FreeRecord(int32_t index);
// The activity record of the entry at `index`, or null where GetRecord gives null.
ActivityRecord* GetActivity(int32_t index);
// Forgets every record, its state and every hold record.
void ResetRecords();

// Files a hold record (a second one with the same key replaces it); false when full.
bool AddHoldRecord(const HoldRecord& record);
// The hold record of the key, or null (null for key 0).
const HoldRecord* FindHoldRecord(uint64_t key);

}  // namespace PlacementTable
