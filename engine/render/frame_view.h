#pragma once

// The current view, written once per frame by the frame loop from the main view and read
// without a lock by game code that asks where the player is looking.

#include "engine/render/camera.h"

struct FrameView {
    float position[4];  // the view transform's position
    float forward[4];   // unit view direction
};

inline FrameView g_frameView = {};

// Copies an active view's position and direction into the frame view; an inactive or
// missing view leaves the last one standing.
inline void WriteFrameView(FrameView* view, const Camera* camera) {
    if (camera == nullptr || camera->active == 0) return;
    const float position[4] = {camera->position.x, camera->position.y, camera->position.z,
                               camera->position.w};
    const float forward[4] = {camera->forward.x, camera->forward.y, camera->forward.z, camera->forward.w};
    for (int i = 0; i < 4; ++i) {
        view->position[i] = position[i];
        view->forward[i] = forward[i];
    }
}
