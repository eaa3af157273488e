#pragma once

// A line-of-sight query between two points: configured with its flag word and result room,
// cast against the spatial scene when submitted, and readable once the batch it went in has
// flipped (the next frame). Small enough to embed one per candidate record.

#include <cstdint>
#include <source_location>

#include "engine/spatial/spatial.h"

struct LineOfSightQuery {
    static constexpr uint32_t kFinished = 0x80000;
    static constexpr uint32_t kHasHits = 0x100000;
    static constexpr uint32_t kRunning = 0x1;
    // The scene answers at most this many hits of one line; more result room keeps no more.
    static constexpr uint32_t kMaxHits = ProbeQuery::kMaxHitsPerRay;

    // One hit: where, how far along the line, and whether it stops the sight.
    struct Hit {
        Vec4 point;
        float fraction;
        uint8_t blocking;
    };

    uint32_t flags = 0;
    uint64_t optionFlags = 0;
    uint32_t capacity = 0;
    uint64_t batch = 0;
    Vec4 start{};
    Vec4 end{};
    uint32_t hitCount = 0;
    Hit hits[kMaxHits] = {};
    std::source_location submittedAt;

    // Forgets any line and answer.
    static void Reset(LineOfSightQuery* query);
    // The option word (its low 32 bits are the collision filter) and the result room.
    static void SetOptions(LineOfSightQuery* query, uint64_t optionFlags, uint32_t capacity);
    // Casts start -> end now; false, nothing changed, while a submitted line has not been read.
    static bool Submit(LineOfSightQuery* query, const Vec4& start, const Vec4& end,
                       std::source_location loc = std::source_location::current());
    static bool IsRunning(const LineOfSightQuery* query) { return (query->flags & kRunning) != 0; }
    // True once the batch the line went in has flipped; marks the query finished then.
    static bool IsFinished(LineOfSightQuery* query);
    // A finished query whose first hit stops the sight.
    static bool IsBlocked(const LineOfSightQuery* query);
};
