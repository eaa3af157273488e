#pragma once

// The world state stream as the world writes and reads it. The frame opens with the number of
// character records; each record opens with the character's script id, a byte naming the parts
// that follow (in the order below) and the length of those parts, so a reader can pass over a
// character it does not have. After the characters come the step context, the pair-time table
// and the actor record table, each behind a byte saying whether the writer had it.

#include <cstddef>
#include <cstdint>

#include "engine/jobs/jobs.h"
#include "engine/world/entity.h"

namespace StreamPart {
constexpr uint8_t Core = 0x01;
constexpr uint8_t NavigationStatus = 0x02;
constexpr uint8_t Path = 0x04;
constexpr uint8_t TimedStatus = 0x08;
constexpr uint8_t Knowledge = 0x10;
}  // namespace StreamPart

// Script id, parts byte, length.
constexpr size_t kStreamRecordHeaderSize = 8 + 1 + 4;
constexpr size_t kStreamFrameHeaderSize = 4;

// One character's share of the stream, decided when the writer sized it.
struct StateBatchEntry {
    EntityHandle handle;
    uint64_t scriptId;
    size_t offset;    // where the record starts
    uint32_t length;  // of its parts
    uint8_t parts;
    uint8_t detailed;  // in the detailed set: path, timed status and knowledge are written
};

// The characters one batch job writes.
struct StateBatch {
    static constexpr int32_t kCapacity = 4;
    static constexpr int32_t kFullDetailCapacity = 3;

    StateBatchEntry entries[kCapacity];
    int32_t count;
    JobDescriptor* job;
    uint8_t fullDetail[kCapacity];  // as the batch wrote each character
    // The characters of bank 4 written in full detail while the detail switch is on; picked
    // once per stream, so a batch walks no pool of its own.
    EntityHandle fullDetailSet[kFullDetailCapacity];
    int32_t fullDetailCount;
};

// What the world's state stream did since start-up (or ResetStateStreamTotals).
struct StateStreamTotals {
    uint64_t streams;
    uint64_t characters;
    uint64_t batches;
    uint64_t reads;
    uint64_t reports;  // streams read that were cut short or held an unreadable record
};
StateStreamTotals GetStateStreamTotals();
void ResetStateStreamTotals();
