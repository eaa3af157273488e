#include "platform/loading/screen_fade_overlay.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/core/services.h"
#include "engine/data/named_ref.h"
#include "options/frame_state.h"
#include "platform/lighting/device_output_set.h"

namespace {

// Seconds the companion entity is shown before it is told the load is ending, when the
// progress screen names no duration of its own.
constexpr float kDefaultScreenDuration = 5.0f;
constexpr float kCompanionMessageArgument = 1.0f;
constexpr GameTime kRecentMarkSpan = GameTime{10} << 32;

std::mutex g_unitMutex;
const ScreenFadeCompanion* g_companion = nullptr;
std::atomic<uint8_t> g_request{0};
uint8_t g_lastRequest = 0;
std::atomic<uint8_t> g_veto{0};
std::atomic<uint8_t> g_requestedOn{0};

const FrameState* Clock() {
    return ServiceLocator::GetAs<FrameState>(kFrameStateServiceId);
}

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
    const float t = now - overlay->start - std::max(overlay->delay, 0.0f);
    float level = overlay->start == kNotStarted || t >= overlay->fadeIn ? 1.0f : std::max(0.0f, t / overlay->fadeIn);
    if (now > overlay->end) level = std::min(level, std::max(0.0f, 1.0f - (now - overlay->end) / overlay->fadeOut));
    return level;
}

void SetActive(ScreenFadeOverlay* overlay, bool on) {
    if (g_veto.load() != 0) on = false;
    g_requestedOn.store(on ? 1 : 0);
    if (on == (overlay->active != 0)) return;
    if (on && !CompanionLive(overlay)) MakeCompanion(overlay);
    if (!on && CompanionLive(overlay)) RemoveCompanion(overlay);
    overlay->active = on ? 1 : 0;
    DeviceOutputSet* lighting = GetDeviceOutputSet();
    if (on) {
        overlay->state = 0;
        overlay->start = Now();
        overlay->end = kNotStarted;
        DeviceOutputSet::ClearAll(lighting);
        DeviceOutputSet::PlayAll(lighting, kScreenFadeLightingEffect);
        return;
    }
    overlay->state = overlay->state == 0 ? 4 : 3;
    DeviceOutputSet::RemoveAll(lighting, kScreenFadeLightingEffect);
}

void StepCompanion(ScreenFadeOverlay* overlay, float now) {
    if (!CompanionLive(overlay)) return;
    if (g_companion != nullptr && g_companion->markAge != nullptr)
        g_companion->markAge(overlay->entity, !ScreenFadeOverlay::IsMarkRecent(overlay));
    if (now - overlay->start >= kDefaultScreenDuration && CompanionState(overlay) == kCompanionShownMessage)
        SendCompanion(overlay, kCompanionEndingMessage);
}

void StepState(ScreenFadeOverlay* overlay, const ScreenFadeSettings& settings, float now) {
    switch (overlay->state) {
        case 0:
            overlay->deadline = now + settings.firstDelay;
            overlay->placed = 1;
            overlay->state = 1;
            break;
        case 1:
            if (overlay->skipPlaceCheck == 0 && settings.asset != 0) {
                if (VisualSystem::Exists(overlay->visual)) VisualSystem::Refresh(overlay->visual);
                const float origin[3] = {0.0f, 0.0f, 0.0f};
                const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                overlay->visual = VisualSystem::Create(settings.asset, origin, identity);
            }
            overlay->state = 2;
            overlay->skipPlaceCheck = 0;
            break;
        case 2:
            if (overlay->end < now && CompanionLive(overlay) && CompanionState(overlay) == kCompanionEndingMessage)
                SendCompanion(overlay, kCompanionShownMessage);
            if (now > overlay->end + overlay->fadeOut) {
                overlay->state = 3;
                SetActive(overlay, false);
            }
            break;
        case 3:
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
            overlay->start = kNotStarted;
            overlay->end = kNotStarted;
            break;
    }
}

}  // namespace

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

void ScreenFadeOverlay::SetEndTime(ScreenFadeOverlay* overlay) {
    std::lock_guard lock(g_unitMutex);
    overlay->end = Now();
}

GameTime ScreenFadeOverlay::StampMark(ScreenFadeOverlay* overlay) {
    std::lock_guard lock(g_unitMutex);
    overlay->mark = NowTime();
    return overlay->mark;
}

bool ScreenFadeOverlay::IsMarkRecent(const ScreenFadeOverlay* overlay) {
    return NowTime() - overlay->mark <= kRecentMarkSpan;
}

bool ScreenFadeOverlay::IsFadeInDue(const ScreenFadeOverlay* overlay) {
    return overlay->active != 0 && overlay->start != kNotStarted && GetDelay(overlay) < Now() - overlay->start;
}

float ScreenFadeOverlay::GetDelay(const ScreenFadeOverlay* overlay) {
    return std::max(overlay->delay, 0.0f);
}

bool ScreenFadeOverlay::IsReady(const ScreenFadeOverlay* overlay) {
    return overlay->ready != 0;
}

void ScreenFadeOverlay::Update(ScreenFadeOverlay* overlay) {
    std::lock_guard lock(g_unitMutex);
    const uint8_t request = g_request.load();
    if (request != g_lastRequest) SetActive(overlay, request != 0);
    g_lastRequest = request;
    const float now = Now();
    if (overlay->active != 0) StepCompanion(overlay, now);
    // Without its settings the overlay stays where it is.
    if (const ScreenFadeSettings* settings = Settings()) StepState(overlay, *settings, now);
}

void ScreenFadeOverlay::Draw(ScreenFadeOverlay* overlay, const void* target) {
    std::lock_guard lock(g_unitMutex);
    const ScreenFadeSettings* settings = Settings();
    const float now = Now();
    // Ready once shown and the first delay has passed.
    overlay->ready = settings != nullptr && settings->enabled != 0 && overlay->state == 2 && now >= overlay->deadline;
    if (overlay->state == 5) return;
    const float level = CoverLevel(overlay, now);
    if (level < 1.0f && target != nullptr) ScreenQuads::Draw(1.0f - level);
}

void ScreenFadeOverlay::DrawOpacity(ScreenFadeOverlay*, float level, const void* target) {
    if (level < 1.0f && target != nullptr) ScreenQuads::Draw(1.0f - level);
}

void ScreenFadeOverlay::PlaceVisual(ScreenFadeOverlay* overlay) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    VisualSystem::Move(overlay->visual, origin, identity);
}

ScreenFadeOverlay* GetScreenFadeOverlay() {
    // Built at the first call, whichever unit's start-up asks first.
    static ScreenFadeOverlay overlay = [] {
        ScreenFadeOverlay defaults;
        ScreenFadeOverlay::Reset(&defaults);
        return defaults;
    }();
    return &overlay;
}

void SetScreenFadeCompanion(const ScreenFadeCompanion* companion) {
    std::lock_guard lock(g_unitMutex);
    g_companion = companion;
}

void RequestScreenFade(bool on) {
    g_request.store(on ? 1 : 0);
}

void SetScreenFadeVeto(bool vetoed) {
    g_veto.store(vetoed ? 1 : 0);
}

bool ScreenFadeRequestedOn() {
    return g_requestedOn.load() != 0;
}
