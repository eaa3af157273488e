#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/world_jobs.h"
#include "entities/appstate/app_state.h"
#include "gameplay/paired_value_step.h"
#include "options/frame_state.h"
#include "options/option_steps.h"

void BindSlotValues(FrameValueSlot* slot) {
    const FrameState* state = GetFrameState();
    const uint64_t* values =
        state != nullptr && state->alternateSlotValues != 0 ? kAlternateSlotValues : kSlotValues;
    for (int32_t i = 0; i < 4; ++i) slot->Set(kSlotValueKeys[i], values[i]);
}

void FramePhase1Job(uint64_t) {
    if (FrameState* state = GetFrameState()) {
        for (FrameValueSlot& slot : state->valueSlots) BindSlotValues(&slot);
    }
    // The world update overlaps the rest of this phase and the first stages of phase 2.
    WorldUpdateCounter = nullptr;
    StartFrameJob(&WorldUpdateJob, 0, &WorldUpdateCounter, true);
    OptionFrameStep(nullptr);
    PairedValueStep(GetPairedValueRecord());
    if (AppState* app = AppState::Get()) app->frameRequestFlag = 0;
}
