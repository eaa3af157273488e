#include <gtest/gtest.h>

#include "entities/appstate/app_state.h"
#include "platform/loading/progress_screen.h"

namespace {

// Service 0's mode-object test follows the platform's progress screen while it exists.
TEST(AppStatePlatformLink, TheModeObjectIsTheProgressScreen) {
    AppState app;
    EXPECT_FALSE(app.IsModeObjectOrFlag());
    auto* screen = static_cast<ProgressScreen*>(CreateProgressScreen(nullptr, nullptr));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(app.IsModeObjectOrFlag());
    delete screen;
    EXPECT_FALSE(app.IsModeObjectOrFlag());
}

}  // namespace
