#pragma once

// How a character joins the camera's list of tracked characters. The camera sits above
// characters, so it registers the hook at start-up; with none registered nothing is tracked.

#include <cstdint>

class WorldEntity;

using CameraTrackHook = void (*)(WorldEntity* character, uint64_t key);

// Replaces the hook; returns true so a static initialiser can keep the call.
bool SetCameraTrackHook(CameraTrackHook hook);
CameraTrackHook GetCameraTrackHook();
