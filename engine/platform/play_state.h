#pragma once

// The engine's bytes that say whether the game may run this frame: the store-platform layer's
// overlay flags, the platform's pause request, the pause switch, whether the application is
// inactive, and the engine's pre-step before a transition is applied. Each keeps what a caller
// could observe, so tests can set and read it.

#include <cstdint>

// The store overlay is up, and the store layer's two further platform flags.
extern uint8_t StoreOverlayFlag;
extern uint8_t StoreSecondPlatformFlag;
extern uint8_t StoreThirdPlatformFlag;
// The platform asked the game to pause.
extern uint8_t PlatformPauseFlag;
// Clear: the game is held paused whatever else holds.
extern uint8_t PauseEnableFlag;
// The application window is in the background.
extern uint8_t AppInactiveFlag;

// The engine step run before a pending transition's key is applied.
void RunTransitionPreStep();
int32_t GetTransitionPreSteps();

// Puts every byte back to its start value.
void ResetPlayState();
