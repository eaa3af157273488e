#include "platform/platform_services.h"

#include <new>

void AchievementTracker::Init(AchievementTracker* tracker) {
    tracker->started = 1;
    ++tracker->initCount;
}

uint8_t AchievementTracker::IsProfileBusy(const AchievementTracker* tracker) {
    return tracker->profileBusy;
}

void AchievementTracker::Shutdown(AchievementTracker* tracker) {
    tracker->started = 0;
    tracker->profileBusy = 0;
}

void AchievementTracker::FrameStep(AchievementTracker*) {}

AchievementTracker* GetAchievementTracker() {
    static AchievementTracker tracker;
    return &tracker;
}

void DeviceOutputSet::UpdateAll(DeviceOutputSet* set) {
    for (DeviceOutput* output : set->outputs) {
        if (output && output->started) ++output->updates;
    }
}

void DeviceOutputSet::Destroy(DeviceOutputSet* set) {
    for (DeviceOutput*& output : set->outputs) {
        delete output;
        output = nullptr;
    }
}

DeviceOutputSet* GetDeviceOutputSet() {
    static DeviceOutputSet set;
    return &set;
}

void CreateDeviceOutputs(DeviceOutputSet* set) {
    for (int32_t i = 0; i < DeviceOutputSet::kBackEndCount; ++i) {
        if (set->outputs[i]) continue;
        // A back-end that cannot be made stays missing; the others still run.
        set->outputs[i] = new (std::nothrow) DeviceOutput{i, 1, 0};
    }
}

void LightingDevices::DrawDebug(void*, void*) {}

void StatCounters::DebugPageA(void*, void*) {}
void StatCounters::DebugPageB(void*, void*) {}

EntityHandle ProgressTracker::g_trackedEntity = {};

bool ProgressTracker::IsTrackedEntityLive() {
    return g_trackedEntity.Resolve() != nullptr;
}
