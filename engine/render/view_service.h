#pragma once

// The current view as gameplay code asks it: where the camera stands and which way it looks.
// The headless run has no camera of its own: the view stays where it was last set.

#include "engine/sync/sync.h"
#include "engine/world/transform.h"

struct ViewFrame {
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
};

class ViewService {
public:
    static ViewService* Get();
    // out := the current view's position and forward vector; returns out.
    static ViewFrame* GetViewFrame(ViewService* service, ViewFrame* out);
    // Set by the camera (and by tests); read by workers, so it is copied under a lock.
    static void SetViewFrame(ViewService* service, const ViewFrame& frame);
    static void Reset(ViewService* service) { SetViewFrame(service, ViewFrame{}); }

private:
    Mutex lock_;
    ViewFrame frame_;
};
