/*
 * Records the overlay's calls in one shared state and lets other code read back the counts and
 * last arguments. The calls and their readers take the same mutex, so a count and its arguments
 * change together. The on/off switch is a separate atomic, read without that lock.
 */
#include "engine/render/overlay_frame_calls.h"

#include <atomic>
#include <mutex>

namespace {

struct CallState {
    uint32_t vetoQueries = 0;
    int32_t vetoAnswer = 0;
    uint32_t prepares = 0;
    // Stays -1 until the first prepare, so a mode of 0 can be told from no call.
    int32_t prepareMode = -1;
    uint32_t frames = 0;
    OverlayCallPair frame;
    uint32_t refreshes = 0;
    uint32_t selects = 0;
    OverlayCallPair selections[2];
};

std::mutex g_mutex;
CallState g_state;
std::atomic<bool> g_switch{true};

}  // namespace

// Asking changes the state: the query is counted whatever the answer, which stays as SetVetoAnswer
// left it.
int32_t OverlayFrameCalls::QueryVeto() {
    std::lock_guard lock(g_mutex);
    g_state.vetoQueries++;
    return g_state.vetoAnswer;
}

void OverlayFrameCalls::SetVetoAnswer(int32_t answer) {
    std::lock_guard lock(g_mutex);
    g_state.vetoAnswer = answer;
}

void OverlayFrameCalls::PrepareCreation(int32_t mode) {
    std::lock_guard lock(g_mutex);
    g_state.prepares++;
    g_state.prepareMode = mode;
}

void OverlayFrameCalls::EntityServiceFrame(int32_t kind, int32_t count) {
    std::lock_guard lock(g_mutex);
    g_state.frames++;
    // The pair is replaced as a whole under the lock, so a reader cannot see a kind from one call
    // with a count from another.
    g_state.frame = {kind, count};
}

void OverlayFrameCalls::Refresh() {
    std::lock_guard lock(g_mutex);
    g_state.refreshes++;
}

bool OverlayFrameCalls::IsSwitchOn() {
    return g_switch.load();
}

void OverlayFrameCalls::SetSwitch(bool on) {
    g_switch.store(on);
}

void OverlayFrameCalls::SelectOutput(int32_t output, int32_t mode) {
    std::lock_guard lock(g_mutex);
    g_state.selects++;
    // Moves the newer pair down before overwriting it. After selections (1, 0) and (2, 0) the
    // older slot holds (1, 0); after a single selection it still holds zeros.
    g_state.selections[0] = g_state.selections[1];
    g_state.selections[1] = {output, mode};
}

uint32_t OverlayFrameCalls::VetoQueryCount() {
    std::lock_guard lock(g_mutex);
    return g_state.vetoQueries;
}

uint32_t OverlayFrameCalls::PrepareCount() {
    std::lock_guard lock(g_mutex);
    return g_state.prepares;
}

int32_t OverlayFrameCalls::LastPrepareMode() {
    std::lock_guard lock(g_mutex);
    return g_state.prepareMode;
}

uint32_t OverlayFrameCalls::EntityServiceFrameCount() {
    std::lock_guard lock(g_mutex);
    return g_state.frames;
}

OverlayCallPair OverlayFrameCalls::LastEntityServiceFrame() {
    std::lock_guard lock(g_mutex);
    return g_state.frame;
}

uint32_t OverlayFrameCalls::RefreshCount() {
    std::lock_guard lock(g_mutex);
    return g_state.refreshes;
}

uint32_t OverlayFrameCalls::SelectCount() {
    std::lock_guard lock(g_mutex);
    return g_state.selects;
}

OverlayCallPair OverlayFrameCalls::SelectionBeforeLast() {
    std::lock_guard lock(g_mutex);
    return g_state.selections[0];
}

OverlayCallPair OverlayFrameCalls::LastSelection() {
    std::lock_guard lock(g_mutex);
    return g_state.selections[1];
}

void OverlayFrameCalls::Reset() {
    std::lock_guard lock(g_mutex);
    // Assigning a fresh state restores the initial values, including the -1 mode and the zero veto
    // answer.
    g_state = CallState{};
    g_switch.store(true);
}
