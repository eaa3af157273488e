/*
 * Holds the pacing hold and the frame source as plain globals without locking, counts what is done
 * to them, and asks service 4 for its state.
 */
#include "engine/render/pacing.h"

#include "engine/core/services.h"
#include "engine/render/frame.h"

namespace {

// No frame handed yet, none ready.
constexpr FrameSource kNoFrameYet = {0, -1, 0};

PacingHold g_hold = {};
FrameSource g_source = kNoFrameYet;

}  // namespace

PacingHold* GetPacingHold() {
    return &g_hold;
}

void BeginPacingHold(PacingHold* hold) {
    hold->begins++;
}

void EndPacingHold(PacingHold* hold) {
    hold->ends++;
}

bool RenderStateTest() {
    const auto* service = ServiceLocator::GetAs<RenderStateService>(kRenderStateServiceId);
    // A missing service reads as off, so callers need no check.
    return service != nullptr && service->stateOn != 0;
}

FrameSource* GetFrameSource() {
    return &g_source;
}

void HandNextFrame(FrameSource* source, FrameRecord* next) {
    source->nextFrames++;
    // A null frame still counts as handed over, but puts the index back to -1.
    source->lastFrameIndex = next != nullptr ? next->frameIndex : -1;
}

void ResetPacingForTests() {
    g_hold = {};
    g_source = kNoFrameYet;
}
