#pragma once

// The engine's sequencer a participant drives: it is told the participant's key, hears the
// play time of the running performance and the end of each one, and can be held. Also the
// engine's activity query, which keeps every participant from being ready while it holds.

#include <cstdint>

struct EngineSequencer {
    uint64_t key = 0;
    uint8_t hold = 0;
    float lastPlayTime = 0.0f;
    uint64_t plays = 0;
    uint64_t ends = 0;
    uint64_t lastEndKey = 0;
    int32_t lastEndCode = 0;

    // From the current heap; null when memory ran out.
    static EngineSequencer* Create();
    static void Destroy(EngineSequencer* sequencer);
    static void Init(EngineSequencer* sequencer);
    static void Play(EngineSequencer* sequencer, float playTime, const char* name);
    static void End(EngineSequencer* sequencer, uint64_t nameKey, int32_t code);
};

namespace EngineActivity {
// True while the engine's activity object reports activity.
bool IsActive(int32_t a, int32_t b);
void SetActive(bool active);
}  // namespace EngineActivity
