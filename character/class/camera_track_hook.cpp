/*
 * Keeps the one registered camera hook in an atomic pointer, null until something sets it.
 */
#include "character/class/camera_track_hook.h"

#include <atomic>

namespace {

std::atomic<CameraTrackHook> g_hook{nullptr};

}  // namespace

bool SetCameraTrackHook(CameraTrackHook hook) {
    g_hook.store(hook);
    return true;
}

CameraTrackHook GetCameraTrackHook() {
    return g_hook.load();
}
