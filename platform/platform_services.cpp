/*
 * Keeps the achievement tracker as one process-wide object whose calls only set or read its own
 * fields, and gives the debug hooks empty bodies.
 */
#include "platform/platform_services.h"

void AchievementTracker::Init(AchievementTracker* tracker) {
    tracker->started = 1;
    ++tracker->initCount;
}

uint8_t AchievementTracker::IsProfileBusy(const AchievementTracker* tracker) {
    return tracker->profileBusy;
}

void AchievementTracker::Shutdown(AchievementTracker* tracker) {
    // initCount is left alone, so it counts Init calls across restarts.
    tracker->started = 0;
    tracker->profileBusy = 0;
}

void AchievementTracker::FrameStep(AchievementTracker*) {}

AchievementTracker* GetAchievementTracker() {
    static AchievementTracker tracker;
    return &tracker;
}

void LightingDevices::DrawDebug(void*, void*) {}

void StatCounters::DebugPageA(void*, void*) {}
void StatCounters::DebugPageB(void*, void*) {}
