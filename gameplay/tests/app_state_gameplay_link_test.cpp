#include <gtest/gtest.h>

#include "entities/appstate/app_state.h"
#include "gameplay/gameplay_globals.h"

namespace {

// Service 0 answers the gameplay units' global state byte.
TEST(AppStateGameplayLink, TheGlobalStateByteIsTheGameplayRecords) {
    AppState app;
    EXPECT_EQ(app.GetGlobalStateByte(), 0);
    GetGlobalStateRecord()->stateByte = 7;
    EXPECT_EQ(app.GetGlobalStateByte(), 7);
    ResetGameplayGlobals();
    EXPECT_EQ(app.GetGlobalStateByte(), 0);
}

}  // namespace
