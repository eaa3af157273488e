#include "engine/platform/load_services.h"

namespace {

LoadServiceState g_state = {};

}  // namespace

namespace LoadServices {

LoadServiceState* Get() {
    return &g_state;
}

void Reset() {
    g_state = LoadServiceState{};
    g_state.sessionReady = 1;
    g_state.sessionQueryA = 1;
    g_state.sessionQueryB = 1;
    g_state.streamReady = 1;
    g_state.completionReady = 1;
    g_state.overlayWanted = 1;
    g_state.countingActive = 1;
    g_state.localUserName = "player";
}

void LoadingCall(int32_t first, int32_t second) {
    ++g_state.loadingCalls;
    g_state.lastLoadingCall[0] = first;
    g_state.lastLoadingCall[1] = second;
}

bool SessionReady() {
    return g_state.sessionReady != 0;
}

bool StreamReady(int32_t* answer) {
    *answer = g_state.streamAnswer;
    return g_state.streamReady != 0;
}

void StreamResource(uint64_t resourceId) {
    g_state.lastStreamedResource = resourceId;
    ++g_state.streamRequests;
}

void RegisterTarget(uint64_t id) {
    g_state.registeredTarget = id;
}

bool QueryTarget(uint64_t id, int32_t* percent) {
    ++g_state.targetQueries;
    // The registry works only on the target it was told of.
    const bool working = id == g_state.registeredTarget && g_state.targetInProgress != 0;
    *percent = working ? g_state.targetPercent : 100;
    return working;
}

void OpenPrompt(int32_t prompt) {
    g_state.openPrompt = prompt;
    ++g_state.promptsOpened;
}

void ClosePrompt(int32_t prompt) {
    if (g_state.openPrompt == prompt) g_state.openPrompt = 0;
}

void Announce(int32_t value, uint64_t, bool) {
    ++g_state.announcements;
    g_state.lastAnnouncedValue = value;
}

void ResetLoad() {
    ++g_state.resets;
}

}  // namespace LoadServices
