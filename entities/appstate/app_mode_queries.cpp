/*
 * Answers run-mode questions from service 0 and flips its mode switch. The platform queries reach
 * the state through PlatformApp, which turns a cleared platform flag and an absent service into
 * the same null, hence false; the others call AppState::Get directly. A static initialiser hands
 * three of the queries to the frame step.
 */
#include "entities/appstate/app_mode_queries.h"

#include "engine/platform/session.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

int32_t PlatformFlag = 0;

namespace {

constexpr uint32_t kLocalPlayerModeFlag = 0x2;

// Service 0 while the platform flag is set.
AppState* PlatformApp() {
    return PlatformFlag != 0 ? AppState::Get() : nullptr;
}

}  // namespace

bool IsPlainMode(void* /*a*/, void* /*b*/) {
    AppState* app = AppState::Get();
    // The reverse of the other queries here, which answer false when the service is absent.
    if (app == nullptr) return true;
    return !(app->TestB() || app->TestA() || app->TestC());
}

bool PlatformModeIsOneWithLocalFlag() {
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    return PlatformModeIsOne() && player != nullptr && (player->flags & kLocalPlayerModeFlag) != 0;
}

bool PlatformModeIsOne() {
    const AppState* app = PlatformApp();
    return app != nullptr && app->runMode == 1;
}

bool PlatformModeIsSet() {
    const AppState* app = PlatformApp();
    return app != nullptr && app->runMode > 0;
}

bool PlatformModeQuery() {
    AppState* app = PlatformApp();
    return app != nullptr && app->runMode == 2 && app->modeSwitch != 0 && !app->TestC();
}

bool AppStateTestC(void* /*a*/, void* /*b*/) {
    AppState* app = AppState::Get();
    return app != nullptr && app->TestC();
}

bool PlatformModeIsTwo(void* /*a*/, void* /*b*/) {
    const AppState* app = PlatformApp();
    return app != nullptr && app->runMode == 2;
}

void ToggleModeSwitch(void* /*a*/, void* /*b*/) {
    AppState* app = AppState::Get();
    if (app == nullptr) return;
    if (app->modeLock != 0) {
        app->modeSwitch = 0;
        return;
    }
    // The old value is kept because it picks the type below, after the field has changed: old 0
    // stores 1 and spawns kModeSwitchOnType, while a nonzero old value stores 0 and spawns
    // kModeSwitchOffType.
    const int32_t old = app->modeSwitch;
    app->modeSwitch = old == 0 ? 1 : 0;
    SpawnParams params;
    SpawnParams::InitForType(&params, old != 0 ? kModeSwitchOffType : kModeSwitchOnType, nullptr, 0);
    SpawnEntity(&params);
}

namespace {

// Service 1 asks these each frame; it sits below the application state.
const bool g_registered = [] {
    SetFramePlatformQueries({&PlatformModeQuery, &PlatformModeIsOne, &PlatformModeIsOneWithLocalFlag});
    return true;
}();

}  // namespace
