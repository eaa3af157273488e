/*
 * Runs the screen fade as a state machine stepped by Update: 0 and 1 set up, 2 shows, 3 and 4 take
 * the visual down, 5 rests and frees the render buffer. Callers ask for a change through an atomic
 * request that the next Update picks up, or at once through SetActiveLocked; both end in
 * SetActive. Draw turns the start and end times into an opacity, and RunScreenPass does its work
 * only while the buffer is held. One mutex guards the overlay's steps, and a separate spin lock
 * guards the buffer.
 */
#include "platform/loading/screen_fade_overlay.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/data/named_ref.h"
#include "engine/memory/memory.h"
#include "engine/render/display.h"
#include "engine/render/overlay_frame_calls.h"
#include "engine/render/screen_passes.h"
#include "engine/sync/sync.h"
#include "options/frame_state.h"
#include "platform/lighting/device_output_set.h"
#include "platform/loading/progress_screen.h"
#include "tables/render_state_table.h"

namespace {

// Seconds the companion entity is shown before it is told the load is ending, when the
// progress screen names no duration of its own.
constexpr float kDefaultScreenDuration = 5.0f;
constexpr float kCompanionMessageArgument = 1.0f;
// Ten seconds: GameTime holds whole seconds above its low 32 bits.
constexpr GameTime kRecentMarkSpan = GameTime{10} << 32;

// Not recursive: SetActive and the step functions run with it held, as do the companion functions
// they call, so none of these may call anything here that locks it again.
std::mutex g_unitMutex;
const ScreenFadeCompanion* g_companion = nullptr;
std::atomic<uint8_t> g_request{0};
// The request Update handled last. Only a difference from it leads to SetActive, so a standing
// request does not undo a direct SetActiveLocked call.
uint8_t g_lastRequest = 0;
std::atomic<uint8_t> g_veto{0};
std::atomic<uint8_t> g_requestedOn{0};
std::atomic<uint8_t> g_keepVisual{0};
std::atomic<uint64_t> g_updates{0};
SpinLock g_bufferLock;
void* g_renderBuffer = nullptr;
// Set and cleared together with the buffer, under g_bufferLock.
uint8_t g_passPending = 0;
constexpr HeapTag kBufferHeapTag = {kScreenFadeBufferHeap, 0};
constexpr HeapTag kPassConstantHeapTag = {kScreenPassConstantTag, 0};
constexpr int32_t kPassGroupSize = 8;
// The headless frame image when no window gave the back buffers a size.
constexpr int32_t kDefaultFrameWidth = 1920;
constexpr int32_t kDefaultFrameHeight = 1080;

// The screen pass's constants: the frame image's size and format, then the inverse size.
struct ScreenPassConstants {
    float description[8];
    float inverseSize[2];
    float reserved[6];
};
// 8 + 2 + 6 floats of 4 bytes. WritePassConstants copies the record whole, so a changed layout
// changes what the pass reads.
static_assert(sizeof(ScreenPassConstants) == 64);
constexpr ScreenPassConstants kScreenPassTemplate = {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0}, {1, 1, 1, 1, 0, 0}};

const FrameState* Clock() {
    return ServiceLocator::GetAs<FrameState>(kFrameStateServiceId);
}

// Without the frame state service the time reads 0.
GameTime NowTime() {
    const FrameState* clock = Clock();
    return clock != nullptr ? clock->time : 0;
}

float Now() {
    return static_cast<float>(TimeToSeconds(NowTime()));
}

const ScreenFadeSettings* Settings() {
    const NamedRef ref = NamedRef::InitFromId(kScreenFadeSettingsId);
    return static_cast<const ScreenFadeSettings*>(NamedRef::Get(&ref));
}

bool CompanionLive(const ScreenFadeOverlay* overlay) {
    return overlay->entity.ResolveAndTouch() != nullptr;
}

uint64_t CompanionState(const ScreenFadeOverlay* overlay) {
    if (g_companion == nullptr || g_companion->state == nullptr) return 0;
    return g_companion->state(overlay->entity);
}

void SendCompanion(const ScreenFadeOverlay* overlay, uint64_t message) {
    if (g_companion != nullptr && g_companion->send != nullptr)
        g_companion->send(overlay->entity, message, kCompanionMessageArgument);
}

// With no table filed, or when creation fails, the overlay goes on without a companion. The handle
// is stored before the message is sent, because SendCompanion addresses overlay->entity.
void MakeCompanion(ScreenFadeOverlay* overlay) {
    EntityHandle made = {};
    if (g_companion == nullptr || g_companion->create == nullptr || !g_companion->create(&made)) return;
    overlay->entity = made;
    SendCompanion(overlay, kCompanionShownMessage);
}

void RemoveCompanion(ScreenFadeOverlay* overlay) {
    if (g_companion != nullptr && g_companion->remove != nullptr) g_companion->remove(overlay->entity);
    overlay->entity.Clear();
}

// The opacity level: 0 covers the screen, 1 leaves it clear.
float CoverLevel(const ScreenFadeOverlay* overlay, float now) {
    // A negative delay counts as none. With Reset's fade-in of 1.5 s, 0.75 s after the start gives
    // level 0.5; while a delay still runs t is negative and the level stays 0.
    const float t = now - overlay->start - std::max(overlay->delay, 0.0f);
    float level =
        overlay->start == kNotStarted || t >= overlay->fadeIn ? 1.0f : std::max(0.0f, t / overlay->fadeIn);
    // After the end the cover comes back: with a fade-out of 0.2 s, 0.05 s past the end gives
    // 0.75. The smaller level wins, so an end during the fade-in cannot make the screen clearer.
    if (now > overlay->end)
        level = std::min(level, std::max(0.0f, 1.0f - (now - overlay->end) / overlay->fadeOut));
    return level;
}

void DrawNothing(void*) {}

// The cover quad, drawn with the first raster, depth-stencil and render-target entries of the
// shared sub-state arrays and the opacity as its constant.
void DrawCover(float opacity) {
    const SharedRenderSubStates& shared = GetSharedRenderSubStates();
    ScreenQuads::Draw({&shared.rasters[0], &shared.depthStencils[0], &shared.targets[0],
                       std::bit_cast<uint32_t>(opacity), &DrawNothing});
}

// Needs g_unitMutex held. A veto turns a switch-on into a switch-off, so asking for on under a
// veto also ends a running overlay. Repeating the current setting updates g_requestedOn and
// nothing else.
void SetActive(ScreenFadeOverlay* overlay, bool on) {
    if (OverlayFrameCalls::QueryVeto() != 0 || g_veto.load() != 0) on = false;
    g_requestedOn.store(on ? 1 : 0);
    if (on == (overlay->active != 0)) return;
    if (on && !CompanionLive(overlay)) {
        OverlayFrameCalls::PrepareCreation(0);
        MakeCompanion(overlay);
    }
    if (!on && CompanionLive(overlay)) RemoveCompanion(overlay);
    overlay->active = on ? 1 : 0;
    DeviceOutputSet* lighting = GetDeviceOutputSet();
    if (on) {
        overlay->state = 0;
        overlay->start = Now();
        // Drops the end of the previous run, which may still be set when the overlay comes back on
        // before state 5 has cleared it; state 2 would take it as passed and close again.
        overlay->end = kNotStarted;
        DeviceOutputSet::ClearAll(lighting);
        DeviceOutputSet::PlayAll(lighting, kScreenFadeLightingEffect);
        return;
    }
    // Switched off before its first step, the overlay leaves out state 3 and its refresh; from a
    // later state the take-down starts there.
    overlay->state = overlay->state == 0 ? 4 : 3;
    DeviceOutputSet::RemoveAll(lighting, kScreenFadeLightingEffect);
}

// A buffer left from an earlier run is reused. If the allocation fails the flag is 0 and
// RunScreenPass does nothing.
void TakeRenderBuffer() {
    SpinLock::Lock(&g_bufferLock);
    if (g_renderBuffer == nullptr) g_renderBuffer = MemAllocTagged(kScreenFadeBufferBytes, &kBufferHeapTag);
    g_passPending = g_renderBuffer != nullptr ? 1 : 0;
    SpinLock::Unlock(&g_bufferLock);
}

void WritePassConstants(uint8_t* constants, const void* record) {
    std::memcpy(constants, record, sizeof(ScreenPassConstants));
}

// The companion is told the load ends once the progress screen's share of the time is over.
float ScreenDuration() {
    // Only a negative value means that no duration is named; 0 is used as it is and ends the wait
    // at once.
    const float duration = GetProgressScreenDuration();
    return duration < 0.0f ? kDefaultScreenDuration : duration;
}

void StepCompanion(ScreenFadeOverlay* overlay, float now) {
    if (!CompanionLive(overlay)) return;
    if (g_companion != nullptr && g_companion->markAge != nullptr)
        g_companion->markAge(overlay->entity, !ScreenFadeOverlay::IsMarkRecent(overlay));
    // The state test stops the message from being repeated each frame once the companion has left
    // the shown state.
    if (now - overlay->start >= ScreenDuration() && CompanionState(overlay) == kCompanionShownMessage)
        SendCompanion(overlay, kCompanionEndingMessage);
}

// Moves at most one state per call: after a switch-on two steps lead to state 2, and from state 3
// two steps lead to state 5.
void StepState(ScreenFadeOverlay* overlay, const ScreenFadeSettings& settings, float now) {
    switch (overlay->state) {
        case 0:
            VisualSystem::Prepare(0);
            // No state waits for this deadline; Draw measures readiness from it.
            overlay->deadline = now + settings.firstDelay;
            overlay->placed = 1;
            overlay->state = 1;
            break;
        case 1:
            // The flag leaves out the visual and the buffer for one pass only, since it is cleared
            // below.
            if (overlay->skipPlaceCheck == 0 && settings.asset != 0) {
                if (VisualSystem::Exists(overlay->visual)) VisualSystem::Refresh(overlay->visual);
                const float origin[3] = {0.0f, 0.0f, 0.0f};
                const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                overlay->visual = VisualSystem::Create(settings.asset, origin, identity);
                TakeRenderBuffer();
            }
            overlay->state = 2;
            overlay->skipPlaceCheck = 0;
            break;
        case 2:
            if (overlay->end < now && CompanionLive(overlay) &&
                CompanionState(overlay) == kCompanionEndingMessage)
                SendCompanion(overlay, kCompanionShownMessage);
            // Waits until the cover is fully opaque again: an end at 20.0 s with a fade-out of 0.2
            // s closes after 20.2 s.
            if (now > overlay->end + overlay->fadeOut) {
                overlay->state = 3;
                // The unlocked form, because Update already holds the mutex.
                SetActive(overlay, false);
            }
            break;
        case 3:
            OverlayFrameCalls::Refresh();
            if (VisualSystem::Exists(overlay->visual)) VisualSystem::Refresh(overlay->visual);
            overlay->deadline = now + settings.secondDelay;
            overlay->state = 4;
            break;
        case 4:
            if (VisualSystem::Exists(overlay->visual)) VisualSystem::Release(overlay->visual);
            overlay->visual = kNoVisual;
            overlay->placed = 0;
            overlay->state = 5;
            break;
        default:
            // The render side may still be reading the buffer: try again next frame.
            if (g_renderBuffer != nullptr && SpinLock::TryLock(&g_bufferLock)) {
                MemFreeTagged(g_renderBuffer, kScreenFadeBufferBytes, &kBufferHeapTag);
                g_renderBuffer = nullptr;
                g_passPending = 0;
                SpinLock::Unlock(&g_bufferLock);
            }
            overlay->start = kNotStarted;
            overlay->end = kNotStarted;
            break;
    }
}

}  // namespace

// Begins at rest in state 5, so Draw covers nothing until the overlay is switched on.
void ScreenFadeOverlay::Reset(ScreenFadeOverlay* overlay) {
    *overlay = ScreenFadeOverlay{};
    overlay->state = 5;
    overlay->visual = kNoVisual;
    overlay->start = kNotStarted;
    overlay->end = kNotStarted;
    overlay->fadeIn = 1.5f;
    overlay->fadeOut = 0.2f;
    overlay->delay = -1.0f;
}

void ScreenFadeOverlay::SetActiveLocked(ScreenFadeOverlay* overlay, bool on) {
    std::lock_guard lock(g_unitMutex);
    SetActive(overlay, on);
}

// Only stamps the time. Draw fades the cover back from here, and state 2 switches the overlay off
// once fadeOut has passed; another call before that restarts the fade-out.
void ScreenFadeOverlay::SetEndTime(ScreenFadeOverlay* overlay) {
    std::lock_guard lock(g_unitMutex);
    overlay->end = Now();
}

GameTime ScreenFadeOverlay::StampMark(ScreenFadeOverlay* overlay) {
    std::lock_guard lock(g_unitMutex);
    overlay->mark = NowTime();
    return overlay->mark;
}

// A mark exactly ten seconds old is still recent. Takes no lock, since StepCompanion calls it with
// the mutex held.
bool ScreenFadeOverlay::IsMarkRecent(const ScreenFadeOverlay* overlay) {
    return NowTime() - overlay->mark <= kRecentMarkSpan;
}

bool ScreenFadeOverlay::IsFadeInDue(const ScreenFadeOverlay* overlay) {
    return overlay->active != 0 && overlay->start != kNotStarted &&
           GetDelay(overlay) < Now() - overlay->start;
}

float ScreenFadeOverlay::GetDelay(const ScreenFadeOverlay* overlay) {
    return std::max(overlay->delay, 0.0f);
}

bool ScreenFadeOverlay::IsReady(const ScreenFadeOverlay* overlay) {
    return overlay->ready != 0;
}

void ScreenFadeOverlay::Update(ScreenFadeOverlay* overlay) {
    std::lock_guard lock(g_unitMutex);
    g_updates.fetch_add(1);
    const uint8_t request = g_request.load();
    // A vetoed request still counts as handled, so lifting the veto does not bring it back; the
    // request has to change first.
    if (request != g_lastRequest) SetActive(overlay, request != 0);
    g_lastRequest = request;
    const float now = Now();
    if (overlay->active != 0) {
        OverlayFrameCalls::EntityServiceFrame(8, 1);
        StepCompanion(overlay, now);
        if (IsProgressScreenAlive()) {
            OverlayFrameCalls::Refresh();
            if (OverlayFrameCalls::IsSwitchOn()) {
                OverlayFrameCalls::SelectOutput(1, 1);
                OverlayFrameCalls::SelectOutput(2, 1);
            }
        }
    }
    // Without its settings the overlay stays where it is.
    if (const ScreenFadeSettings* settings = Settings()) StepState(overlay, *settings, now);
    if (g_keepVisual.load() != 0 && VisualSystem::Exists(overlay->visual))
        VisualSystem::Refresh(overlay->visual);
}

void ScreenFadeOverlay::Draw(ScreenFadeOverlay* overlay, const void* target) {
    std::lock_guard lock(g_unitMutex);
    const ScreenFadeSettings* settings = Settings();
    const float now = Now();
    // Ready once shown and a moment past the first delay.
    overlay->ready = settings != nullptr && settings->enabled != 0 && overlay->state == 2 &&
                     now - overlay->deadline >= kScreenFadeReadySeconds;
    OverlayFrameCalls::Refresh();
    // Readiness is worked out above even at rest, so it falls back to 0 once state 2 is left.
    if (overlay->state == 5) return;
    const float level = CoverLevel(overlay, now);
    // The level measures clearness and the cover takes opacity: level 0.75 draws a cover of 0.25.
    if (level < 1.0f && target != nullptr) DrawCover(1.0f - level);
}

// Draws a level chosen by the caller, without the overlay's times and without the mutex.
void ScreenFadeOverlay::DrawOpacity(ScreenFadeOverlay*, float level, const void* target) {
    if (level < 1.0f && target != nullptr) DrawCover(1.0f - level);
}

void ScreenFadeOverlay::RunScreenPass(ScreenFadeOverlay*) {
    // Held only to read the flag, not for the length of the pass.
    SpinLock::Lock(&g_bufferLock);
    const bool pending = g_passPending != 0;
    SpinLock::Unlock(&g_bufferLock);
    if (!pending) return;
    auto* constants = static_cast<ScreenPassConstants*>(
        MemAllocTaggedAligned(sizeof(ScreenPassConstants), &kPassConstantHeapTag, 16));
    if (constants == nullptr) return;
    *constants = kScreenPassTemplate;
    int32_t width = 0;
    int32_t height = 0;
    BackBuffers::GetSize(&width, &height);
    // One missing dimension replaces both, which also keeps the inverse sizes from dividing by
    // zero.
    if (width <= 0 || height <= 0) {
        width = kDefaultFrameWidth;
        height = kDefaultFrameHeight;
    }
    constants->description[0] = static_cast<float>(width);
    constants->description[1] = static_cast<float>(height);
    constants->inverseSize[0] = 1.0f / static_cast<float>(width);
    constants->inverseSize[1] = 1.0f / static_cast<float>(height);
    const auto groups = [](int32_t pixels) {
        // Rounds up so that a partial group covers the last pixels: 1080 gives 135 groups, 1366
        // gives 171.
        return static_cast<uint32_t>((pixels + kPassGroupSize - 1) / kPassGroupSize);
    };
    ScreenPasses::Run(groups(width), groups(height), 1, &WritePassConstants, constants);
    // Size, tag and alignment repeat those of the allocation.
    MemFreeTagged(constants, sizeof(ScreenPassConstants), &kPassConstantHeapTag, 16);
}

void ScreenFadeOverlay::PlaceVisual(ScreenFadeOverlay* overlay) {
    if (!VisualSystem::Exists(overlay->visual)) return;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    VisualSystem::Move(overlay->visual, origin, identity);
}

// The exit handler is registered after the overlay is built, so it runs before any destruction of
// the overlay it reads.
ScreenFadeOverlay* GetScreenFadeOverlay() {
    // Built at the first call, whichever unit's start-up asks first.
    static ScreenFadeOverlay overlay = [] {
        ScreenFadeOverlay defaults;
        ScreenFadeOverlay::Reset(&defaults);
        return defaults;
    }();
    // The run ends without a shutdown of the overlay: its closing line is written at exit.
    [[maybe_unused]] static const bool reportAtExit = std::atexit(&ReportScreenFade) == 0;
    return &overlay;
}

// Keeps the pointer, not a copy, so the table must live as long as it is filed. Null leaves the
// overlay to run without a companion.
void SetScreenFadeCompanion(const ScreenFadeCompanion* companion) {
    std::lock_guard lock(g_unitMutex);
    g_companion = companion;
}

const ScreenFadeCompanion* GetScreenFadeCompanion() {
    std::lock_guard lock(g_unitMutex);
    return g_companion;
}

// Only the value found by the next Update counts: on and off again between two updates goes
// unseen.
void RequestScreenFade(bool on) {
    g_request.store(on ? 1 : 0);
}

// Read at the next SetActive call; an overlay that is already on stays on until then.
void SetScreenFadeVeto(bool vetoed) {
    g_veto.store(vetoed ? 1 : 0);
}

bool ScreenFadeRequestedOn() {
    return g_requestedOn.load() != 0;
}

bool ScreenFadeHoldsRenderBuffer() {
    SpinLock::Lock(&g_bufferLock);
    const bool held = g_renderBuffer != nullptr;
    SpinLock::Unlock(&g_bufferLock);
    return held;
}

// State 5 only tries this lock before freeing the buffer, so a holder keeps the buffer in place
// and delays the free to a later update.
SpinLock* GetScreenFadeBufferLock() {
    return &g_bufferLock;
}

uint64_t ScreenFadeUpdateCount() {
    return g_updates.load();
}

void ReportScreenFade() {
    const ScreenFadeOverlay* overlay = GetScreenFadeOverlay();
    LogToChannel(1, "screen fade overlay: state %d after %llu updates", overlay->state,
                 static_cast<unsigned long long>(ScreenFadeUpdateCount()));
}

// While set, each Update refreshes an existing visual whatever the state, even without the
// settings.
void SetScreenFadeKeepVisual(bool keep) {
    g_keepVisual.store(keep ? 1 : 0);
}
