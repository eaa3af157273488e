#pragma once

// The global stimulus ring: gameplay posts stimulus requests into it, the perception pass
// marks the requests present at its start, and the late world pass drops the marked ones.

#include <cstdint>

#include "engine/sync/sync.h"

struct StimulusRing {
    static constexpr int32_t kCapacity = 1024;

    ::Mutex Mutex;
    int32_t ReadIndex = 0;
    int32_t WriteIndex = 0;
    int32_t Count = 0;
    int32_t Capacity = kCapacity;
    // The range marked for this frame's consumers; both -1 while nothing is marked.
    int32_t MarkIndex = -1;
    int32_t MarkCount = -1;

    // Service 11's first handler: posts a stimulus at a position.
    static void PostAtPosition(void* context);
    // Answers a stimulus query (0: nothing known at the position).
    static uint8_t Query(uint64_t key, const float* position, void* out);
    static int32_t PostedCount();

    // Under the mutex drops the requests consumed this frame from the head (the marked count,
    // clamped to [0, Count]) and leaves nothing marked.
    static void RetireConsumed(StimulusRing* ring);
};

StimulusRing* GetStimulusRing();
