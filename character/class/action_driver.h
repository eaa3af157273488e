#pragma once

// The driver of a character's item action, which its component table gives.

#include <cstdint>

struct ActionDriver {
    uint8_t running = 0;

    static bool IsRunning(const ActionDriver* driver) { return driver->running != 0; }
    static void Start(ActionDriver* driver) { driver->running = 1; }
    static void Stop(ActionDriver* driver) { driver->running = 0; }
};
