#pragma once

// A knowledge entry's developer history: a ring of what the entry received, where it took
// positions from and which levels it passed through, printed on demand to log channel 2.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class TrackedRecord;

struct HistoryRecord {
    // Values of `Kind`.
    static constexpr uint8_t kReceived = 0;
    static constexpr uint8_t kTransition = 1;
    static constexpr uint8_t kPosition = 2;

    GameTime Time;
    uint64_t ValueA;
    uint64_t ValueB;
    uint64_t Extra;
    const char* File;
    uint16_t Line;
    uint8_t Kind;
    const char* Function;

    // A kind-0 record of `descriptor` at `time`, carrying the descriptor's source location.
    static HistoryRecord* FromDescriptor(HistoryRecord* record, GameTime time,
                                         const TrackedRecord* descriptor);
};

// The log does not own its texts: they are static source-location texts.
struct HistoryLog {
    // The channel and level of the printout.
    static constexpr int32_t kChannel = 2;
    static constexpr int32_t kLevel = 2;
    // A printed line keeps at most this many characters.
    static constexpr size_t kLineCharacters = 255;

    HistoryRecord current;  // the header record
    int32_t Head;
    int32_t Next;
    int32_t Count;
    HistoryRecord* Records;
    int32_t Capacity;

    // An empty log over caller-owned storage of `capacity` records.
    static void Init(HistoryLog* log, HistoryRecord* records, int32_t capacity);
    // The record to fill: a full ring drops its oldest first. A log of capacity 0 is a failed
    // check on the first append.
    static HistoryRecord* Allocate(HistoryLog* log);
    static HistoryRecord* AddDescriptor(HistoryLog* log, GameTime time, const TrackedRecord* descriptor);
    static HistoryRecord* AddTransition(HistoryLog* log, GameTime time, uint64_t first, uint64_t second,
                                        const char* file, int32_t line, const char* function);
    // Nothing while position records are suppressed.
    static void AddPosition(HistoryLog* log, GameTime time, GameTime first, GameTime second, uint8_t flag,
                            const char* file, int32_t line, const char* function);
    // Prints the header (when switched on) and the held records, oldest first.
    static void Print(const HistoryLog* log, const EntityClock* clock);
    // The ring storage moved with its owner.
    static void Relocate(HistoryLog* log, ptrdiff_t delta, const void* from, const void* to);
};
