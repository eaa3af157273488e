#pragma once

// The engine's pads as the game's frame-state service drives them: the input system's
// overlay block, a pad's state record and the device it is submitted to, one of each per pad.
// Headless, a device keeps the last state submitted and counts the steps the engine's pad
// routines ran.

#include <cstdint>

constexpr int32_t kInputPadCount = 6;

struct PadState;
struct InputDevice;

struct InputSystem {
    uint8_t overlayBlock;

    static InputSystem* Get();
    static void SetOverlayBlock(InputSystem* system, bool blocked);
    // The engine's state record and device of pad `index`; null outside [0, kInputPadCount).
    static PadState* Pad(int32_t index);
    static InputDevice* Device(int32_t index);
    // Every pad back to its start: zero state, a device that answers no and counts nothing.
    static void ResetPads();
};

// The player's input is locked while an overlay blocks it (a menu, a cut-in screen).
bool IsPlayerInputLocked();

// One pad's state for a frame; both stick blocks carry left x, y and right x, y.
struct PadState {
    float sticks[2][4];
    uint32_t previousButtons;
    uint32_t currentButtons;
    uint32_t pressed;
    uint32_t released;
    float axis;
    float analogue[4];
    float triggers[2];
};

struct InputDevice {
    uint8_t queryAnswer;  // what the engine's device query answers
    int32_t submits;
    int32_t defaultRoutineRuns;
    int32_t defaultSteps;
    PadState last;

    static bool Query(const InputDevice* device);
    static void Submit(InputDevice* device, const PadState* pad);
    // The engine's own pad handling, when the game leaves a pad alone.
    static void RunDefaultRoutine(InputDevice* device, PadState* pad, int32_t index);
    // The engine's default per-frame steps: submit, two further steps, a third while
    // `extraStep` holds, and the last.
    static void RunDefaultSteps(InputDevice* device, PadState* pad, int32_t index, bool extraStep);
};
