#include "app/app_create.h"

#include <cstring>

#include "engine/memory.h"
#include "engine/services.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

namespace {

AppCreateChoices g_choices = {};
const HeapTag kStartUpTag = {5, 0};

bool CreateAppState() {
    AppState* state = AppState::Create(&kStartUpTag);
    if (state != nullptr) {
        state->startFlagFirst = 1;
        state->startFlagSecond = 0;
    }
    AppState::Register(state);
    return state != nullptr;
}

bool CreateFrameState() {
    FrameState* frameState = FrameState::Create(&kStartUpTag);
    ServiceLocator::Register(kFrameStateServiceId, frameState,
                             frameState != nullptr ? sizeof(FrameState) : 0);
    return frameState != nullptr;
}

}  // namespace

PhaseResult* AppCreate(PhaseResult* out, int32_t, char**) {
    // Every later phase reads both services: without either, start-up cannot go on.
    bool made = CreateAppState();
    made = CreateFrameState() && made;
    *out = PhaseResult{made ? 0 : 1, nullptr};
    return out;
}

void SetUpEngineParameters() {}

AppCreateChoices& GetAppCreateChoices() {
    return g_choices;
}

void ResetAppCreateChoices() {
    std::memset(&g_choices, 0, sizeof(g_choices));
}
