/*
 * Answers three yes-or-no questions from the platform flag, the application state and the local
 * player record, and hands the functions to the frame state during static initialisation. The
 * queries read current values on every call, and a missing application state makes them false.
 */
#include "entities/platform_queries.h"

#include "engine/platform/session.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

uint8_t PlatformFlag = 0;

namespace {
constexpr uint32_t kLocalPlayerFlag2 = 0x2;
}

bool PlatformModeQuery() {
    const AppState* app = AppState::Get();
    if (PlatformFlag == 0 || app == nullptr) return false;
    // State word 2, second word 5 and mode answer 0 give true.
    return app->platformStateWord == 2 && app->platformSecondWord != 0 && app->platformModeAnswer == 0;
}

bool PlatformStateQuery1() {
    const AppState* app = AppState::Get();
    return PlatformFlag != 0 && app != nullptr && app->platformStateWord == 1;
}

bool PlatformStateQuery1WithPlayer() {
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    return PlatformStateQuery1() && player != nullptr && (player->flags & kLocalPlayerFlag2) != 0;
}

namespace {

// Service 1 asks these each frame; it sits below the application state.
const bool g_registered = [] {
    SetFramePlatformQueries({&PlatformModeQuery, &PlatformStateQuery1, &PlatformStateQuery1WithPlayer});
    return true;
}();

}  // namespace
