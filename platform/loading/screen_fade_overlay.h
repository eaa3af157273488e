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
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/render/visual_system.h"
#include "engine/world/entity.h"

constexpr uint64_t kScreenFadeSettingsId = 0x23f998c456aa8d36ull;
constexpr uint64_t kCompanionShownMessage = 0x1a249b1921e2bdeaull;
constexpr uint64_t kCompanionEndingMessage = 0x6580790b036f0c6full;
constexpr int32_t kScreenFadeLightingEffect = 3;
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
    static void PlaceVisual(ScreenFadeOverlay* overlay);
};

ScreenFadeOverlay* GetScreenFadeOverlay();
void SetScreenFadeCompanion(const ScreenFadeCompanion* companion);
// Asks the next update to switch the overlay on or off.
void RequestScreenFade(bool on);
// Set while something keeps the overlay from switching on.
void SetScreenFadeVeto(bool vetoed);
// What the last switch asked for, after the veto.
bool ScreenFadeRequestedOn();
