#pragma once

// What the frame hand-over paces the game side with, beside the render-done counter: the
// engine's pacing hold, service 4 (whose state test lets the render side hold the game side
// and run its extra frame step), and the frame source the next frame is handed to.

#include <cstdint>

struct FrameRecord;

// While its count is above 0, a frame that service 4 does not switch off is held: the game
// side waits for the render side to take the frame before it paces.
struct PacingHold {
    int32_t holdCount;
    int64_t begins;
    int64_t ends;
};
PacingHold* GetPacingHold();
void BeginPacingHold(PacingHold* hold);
void EndPacingHold(PacingHold* hold);

constexpr int32_t kRenderStateServiceId = 4;
// Service 4. Without it registered, its state test fails.
struct RenderStateService {
    uint8_t stateOn;
};
bool RenderStateTest();

// The engine's frame source: it takes each next frame record from the hand-over.
struct FrameSource {
    int64_t nextFrames;
    int64_t lastFrameIndex;
    uint8_t nextFrameReady;
};
FrameSource* GetFrameSource();
void HandNextFrame(FrameSource* source, FrameRecord* next);

void ResetPacingForTests();
