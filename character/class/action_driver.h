#pragma once

// The driver of a character's item action, which its component table gives.

#include <cstdint>

struct ActionDriver {
    uint8_t running = 0;

    static bool IsRunning(const ActionDriver* driver) { return driver->running != 0; }
    static void Start(ActionDriver* driver) { driver->running = 1; }
    static void Stop(ActionDriver* driver) { driver->running = 0; }
    // A start that says whether the action is played with its flag; the reset and end drop the
    // running action as Stop does.
    static void StartWithFlag(ActionDriver* driver, int32_t flag) {
        driver->running = 1;
        driver->startFlag = static_cast<uint8_t>(flag);
    }
    static void Reset(ActionDriver* driver) {
        driver->running = 0;
        ++driver->resets;
    }
    static void End(ActionDriver* driver) {
        driver->running = 0;
        ++driver->ends;
    }
    uint8_t startFlag = 0;
    uint32_t resets = 0;
    uint32_t ends = 0;
};
