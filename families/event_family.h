#pragma once

// Entity family B's records and their per-frame step on the family's global object.

#include <cstdint>

struct EventFamily {
    static constexpr int32_t kRecordCapacity = 32;

    struct Record {
        uint8_t active;
        int64_t lastFrame;  // the engine frame the record was last stepped in
        uint32_t steps;
    };

    Record records[kRecordCapacity];
    int32_t recordCount;
    uint64_t frameSteps;

    // Steps every active record with the engine's frame number.
    static void FrameStep(EventFamily* family);
};

EventFamily* GetEventFamily();
