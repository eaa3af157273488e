#pragma once

// What the options, the scripts and the camera ask about the application's run mode (service
// 0's runMode and modeSwitch, and its three mode tests), and the action that flips the mode
// switch and spawns the entity that marks the change. The queries a row of the platform names
// answer false while the platform flag is 0. Those handed to other subsystems as callbacks
// take two arguments they do not use.

#include <cstdint>

// Set while the game runs under the platform's own session flow.
extern int32_t PlatformFlag;

// The types ToggleModeSwitch spawns as the switch goes on and off.
constexpr uint64_t kModeSwitchOnType = 0xad0194ff5c1677ad;
constexpr uint64_t kModeSwitchOffType = 0x5d69658faaf1fc24;

// True without service 0; else true unless one of its three mode tests holds.
bool IsPlainMode(void* a, void* b);
// Platform flag set, runMode 1, and the local player record with bit 1 of its flags.
bool PlatformModeIsOneWithLocalFlag();
bool PlatformModeIsOne();
// Platform flag set and runMode above 0.
bool PlatformModeIsSet();
// Platform flag set, runMode 2, the mode switch on and service 0's third mode test false.
bool PlatformModeQuery();
bool AppStateTestC(void* a, void* b);
bool PlatformModeIsTwo(void* a, void* b);
// With the mode lock set the switch goes off and nothing spawns; else the switch flips and
// the entity of the new state spawns.
void ToggleModeSwitch(void* a, void* b);

// The names service 1's frame step knows two of them by.
inline bool PlatformStateQuery1() {
    return PlatformModeIsOne();
}
inline bool PlatformStateQuery1WithPlayer() {
    return PlatformModeIsOneWithLocalFlag();
}
