#pragma once

// The character debug inspector: one static object that draws diagnostics for the
// inspected character each frame while the engine's debug mode is on.

#include <cstdint>

#include "engine/world/entity.h"

class CharacterDebugInspector {
public:
    static CharacterDebugInspector* Instance();
    // The per-frame step; the world update runs it first.
    static void Update(CharacterDebugInspector* inspector);

    // Whether the engine's debug mode is on; off unless a developer turns it on.
    static bool IsDebugModeOn();
    static void SetDebugMode(bool on);

    EntityHandle inspected;
    uint32_t frameCount = 0;   // frames the step has run
    uint32_t drawnFrames = 0;  // frames it drew a live inspected character
};
