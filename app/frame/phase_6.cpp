#include "app/frame/phase_jobs.h"
#include "engine/render/frame.h"

// Headless, the render side takes and finishes the frame as it is handed over.
void FramePhase6() {
    CompleteFrameRender(GetCurrentFrameRecord());
}
