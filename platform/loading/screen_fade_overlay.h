#pragma once

// The screen fade overlay: one record that covers a stretch of game time while a level loads.
// Switched on, it makes its companion entity, plays the lighting sweep and fades the screen in
// after its delay, then places a visual from its settings; switched off or past its end it
// fades out, releases the visual and goes back to idle. Its update runs once a frame in phase
// 5; every public step takes the unit's mutex.
//
// States: 5 idle, 0 switched on, 1 the visual is being placed, 2 shown, 3 ending, 4 the visual
// is being released.

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/render/visual_system.h"
#include "engine/world/entity.h"

constexpr uint64_t kScreenFadeSettingsId = 0x23f998c456aa8d36ull;
constexpr uint64_t kCompanionShownMessage = 0x1a249b1921e2bdeaull;
constexpr uint64_t kCompanionEndingMessage = 0x6580790b036f0c6full;
constexpr int32_t kScreenFadeLightingEffect = 3;
// The render buffer the screen pass works in, taken while the visual is shown and freed to its
// heap once the overlay is idle.
constexpr int32_t kScreenFadeBufferHeap = 85;
constexpr size_t kScreenFadeBufferBytes = 4096;
constexpr int32_t kScreenPassConstantTag = 77;
// Seconds past the first delay before the shown overlay counts as ready.
constexpr float kScreenFadeReadySeconds = 0.05f;
constexpr float kNotStarted = FLT_MAX;

// The named record the overlay reads its visual and delays from.
struct ScreenFadeSettings {
    uint64_t asset;
    float firstDelay;   // seconds, state 0
    float secondDelay;  // seconds, state 3
    uint8_t enabled;
};

// How the overlay makes, asks and ends its companion entity; a missing call counts as a
// failed creation, and the fade and the lighting go on without the entity.
struct ScreenFadeCompanion {
    bool (*create)(EntityHandle* out);
    void (*remove)(const EntityHandle& entity);
    uint64_t (*state)(const EntityHandle& entity);
    void (*send)(const EntityHandle& entity, uint64_t message, float argument);
    void (*markAge)(const EntityHandle& entity, bool markOld);
};

struct ScreenFadeOverlay {
    uint8_t active;
    uint8_t ready;
    int32_t state;
    float deadline;
    uint8_t placed;
    VisualHandle visual;
    EntityHandle entity;
    GameTime mark;
    float start;
    float end;
    float fadeIn;
    float fadeOut;
    float delay;
    uint8_t skipPlaceCheck;

    // The defaults: idle, nothing started, fade-in 1.5 s, fade-out 0.2 s, no delay.
    static void Reset(ScreenFadeOverlay* overlay);
    static void SetActiveLocked(ScreenFadeOverlay* overlay, bool on);
    static void SetEndTime(ScreenFadeOverlay* overlay);
    static GameTime StampMark(ScreenFadeOverlay* overlay);
    static bool IsMarkRecent(const ScreenFadeOverlay* overlay);
    static bool IsFadeInDue(const ScreenFadeOverlay* overlay);
    static float GetDelay(const ScreenFadeOverlay* overlay);
    static bool IsReady(const ScreenFadeOverlay* overlay);
    static void Update(ScreenFadeOverlay* overlay);
    // Draws the cover into the target, when one is given, while the screen is not clear.
    static void Draw(ScreenFadeOverlay* overlay, const void* target);
    static void DrawOpacity(ScreenFadeOverlay* overlay, float level, const void* target);
    // While a pass is pending, one compute pass over the screen in 8 x 8 groups with the
    // frame image's description and the inverse screen size as its constants.
    static void RunScreenPass(ScreenFadeOverlay* overlay);
    static void PlaceVisual(ScreenFadeOverlay* overlay);
};

ScreenFadeOverlay* GetScreenFadeOverlay();
void SetScreenFadeCompanion(const ScreenFadeCompanion* companion);
// The companion filed now; null when none is.
const ScreenFadeCompanion* GetScreenFadeCompanion();
// Asks the next update to switch the overlay on or off.
void RequestScreenFade(bool on);
// Set while something in the game keeps the overlay from switching on; the engine's own veto
// is asked beside it.
void SetScreenFadeVeto(bool vetoed);
// What the last switch asked for, after the veto.
bool ScreenFadeRequestedOn();
// Whether the render buffer is held, and the spin lock that guards it.
bool ScreenFadeHoldsRenderBuffer();
class SpinLock;
SpinLock* GetScreenFadeBufferLock();
// Updates run since the program started.
uint64_t ScreenFadeUpdateCount();
// One log line with the overlay's state and its update count; written at exit.
void ReportScreenFade();
// Set while something asks to keep the visual refreshed each update.
void SetScreenFadeKeepVisual(bool keep);
