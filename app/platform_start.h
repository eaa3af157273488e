#pragma once

// The platform framework's start in two steps: the first after the heaps exist (the
// application main), the second after the engine set-up calls (the main routine). Also the
// input contexts the framework registers and the defaults of the engine start settings.

#include <cstdint>

#include "engine/startup/engine_main.h"

// 1 on success, 0 when the framework does not start.
int32_t SetUpPlatformFramework();

// 0 on success, 1 when the framework's window is not ready (the program then ends quietly),
// 2 when the framework's second initialisation or the display set-up fails.
int32_t SetUpSecondPlatform();

// Hands the platform window its title text for the text mode: kind 1, kind 2, any other.
void SetPlatformTextMode(int32_t kind);

// The application name the framework is started with (22 characters).
inline constexpr const wchar_t* kPlatformApplicationName = L"Headless Game Instance";

// The input contexts, registered in this order.
struct InputContextSpec {
    const char* name;
    int32_t id;
    bool enabled;
    const char* secondText;  // null: none
};
constexpr int32_t kInputContextCount = 5;
extern const InputContextSpec kInputContexts[kInputContextCount];
constexpr int32_t kOverlayContextId = 900;
// Names of contexts 0 and 1, as the framework is handed them.
extern const char* const kFirstContextName;
extern const char* const kSecondContextName;
// On: the overlay context is activated with the first one.
extern uint8_t g_secondContextSetting;

// The engine start settings, their defaults set at static initialisation.
EngineStartSettings& GetEngineStartSettings();
void InitEngineStartSettings(EngineStartSettings* settings);
