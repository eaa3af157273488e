#pragma once

// A developer probe: each call casts a ray along the main view and draws the answer of the ray
// cast the call before (queries are answered a frame later), with the game-clock time it was
// cast at as text.

#include <cstdint>

#include "engine/spatial/spatial.h"
#include "engine/world/transform.h"

struct CameraRayProbe {
    static constexpr float kLength = 100.0f;
    static constexpr uint32_t kFilter = ~0u;

    // `textPosition` is where the probe's line of text goes.
    static void DebugDraw(const Vec4* textPosition);

    ProbeQuery query;
    int64_t castTime;  // 32.32 seconds of the game clock
    Vec4 drawnFrom;
    Vec4 drawnTo;
    bool drawnHit;
};

CameraRayProbe* GetCameraRayProbe();
void ResetCameraRayProbe();
