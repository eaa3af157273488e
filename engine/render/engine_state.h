#pragma once

// The engine's state record as the game may query it: a flag byte whose bit 3 says the render
// side keeps three copies of per-frame values (multi-buffering).

#include <cstdint>

struct RenderStateRecord {
    static constexpr uint8_t kMultiBuffered = 1u << 3;

    uint8_t flags;
    uint8_t reserved[7];
    uint64_t frame;
};

namespace EngineState {

void Init(RenderStateRecord* record);
// Fills the record; false when the engine has no state to give.
bool Query(RenderStateRecord* record);
// The render side's choice; off at start.
void SetMultiBuffered(bool on);

}  // namespace EngineState
