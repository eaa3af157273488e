#pragma once

// Two state monitors of a character that its table gives: whether it is busy with an activity,
// and whether it has taken a posture.

#include <cstdint>

class ActivityMonitor {
public:
    static bool IsActive(const ActivityMonitor* monitor) {
        return monitor != nullptr && monitor->active != 0;
    }
    uint8_t active = 0;
};

class PostureState {
public:
    static bool IsActive(const PostureState* posture) { return posture != nullptr && posture->active != 0; }
    uint8_t active = 0;
};
