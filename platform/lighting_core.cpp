#include "platform/lighting_core.h"

#include "platform/platform_services.h"

namespace {
LightingCore g_core;
}  // namespace

LightingCore* GetLightingCore() {
    return &g_core;
}

void LightingDevices::FrameStep(LightingCore* core) {
    core->lock.Lock();
    if (DeviceOutputSet* outputs = GetDeviceOutputSet()) DeviceOutputSet::UpdateAll(outputs);
    core->frameSteps.fetch_add(1, std::memory_order_relaxed);
    core->lock.Unlock();
}

void LightingDevices::Sync(LightingCore* core) {
    core->syncs.fetch_add(1, std::memory_order_relaxed);
}
