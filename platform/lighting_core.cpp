/*
 * Keeps one program-wide core and counts frame steps under its mutex, while syncs take just a
 * relaxed atomic increment.
 */
#include "platform/lighting_core.h"

namespace {
LightingCore g_core;
}  // namespace

LightingCore* GetLightingCore() {
    return &g_core;
}

void LightingDevices::FrameStep(LightingCore* core) {
    core->lock.Lock();
    core->frameSteps.fetch_add(1, std::memory_order_relaxed);
    core->lock.Unlock();
}

void LightingDevices::Sync(LightingCore* core) {
    core->syncs.fetch_add(1, std::memory_order_relaxed);
}
