#pragma once

// The game's three lighting back-ends in one global set: created at start-up, kept in line
// with the player's lighting option, updated once a frame and asked by game events to play
// effects. Every set operation walks the outputs in slot order (A, B, C) and skips an empty
// slot. Lighting is shown only while the set is active.
//
// Effect indices: 0 static base colour (idle), 1 pulse in the base colour (at activation, when
// asked for), 2 rainbow wave of 4 s (achievements), 3 sweep in the base colour (the activity
// overlay), 4 rainbow wave of 2 s, 5 red blink on the top row, 6 white blink on the top row,
// 7 red pulse (the warning effect).

#include <atomic>
#include <cstdint>

class DeviceOutput;
class MenuItem;

constexpr int32_t kWaveEffect = 2;
constexpr int32_t kWarningEffect = 7;
// At or above it the warning effect is taken away.
constexpr float kWarningThreshold = 0.25f;

// The set's state across SyncWithOption calls: whether the first call is done.
struct LightingSyncState {
    uint8_t firstCallDone;
};

class DeviceOutputSet {
public:
    static constexpr int32_t kOutputCount = 3;

    static void SyncWithOption(DeviceOutputSet* set, LightingSyncState* state);
    // Does nothing while the store platform's mode flag is set.
    static void Activate(DeviceOutputSet* set);
    static void Deactivate(DeviceOutputSet* set);
    // Once a frame: runs the refreshes device events asked for, then updates every started
    // output with service 1's frame step.
    static void UpdateAll(DeviceOutputSet* set);
    static void PlayAll(DeviceOutputSet* set, int32_t index);
    static void RemoveAll(DeviceOutputSet* set, int32_t index);
    static void ClearAll(DeviceOutputSet* set);
    static void RefreshAll(DeviceOutputSet* set);
    static bool AnyCurrent(DeviceOutputSet* set, int32_t index);
    // Plays the warning effect below the threshold and takes it away at or above; a value
    // that is not a number changes nothing.
    static void UpdateWarningEffect(DeviceOutputSet* set, float value);
    // Stops and destroys every output (one report line each) and empties the slots.
    static void Destroy(DeviceOutputSet* set);

    DeviceOutput* outputs[kOutputCount] = {};
    std::atomic<uint8_t> active{0};
};

DeviceOutputSet* GetDeviceOutputSet();
// The global set's state record, handed to SyncWithOption each frame.
LightingSyncState* GetLightingSyncState();
// The global set's active byte: outputs play nothing while it is clear.
bool IsLightingActive();

// Fills the set's empty slots with the three back-ends (heap tag 5) and starts each; the set
// stays inactive.
void CreateDeviceOutputs(DeviceOutputSet* set);

// Whether an activation shows the pulse (1) above the idle effect: by default while the
// engine is still loading. Tests set their own.
using ActivationPulsePredicate = bool (*)();
void SetActivationPulsePredicate(ActivationPulsePredicate predicate);
bool LightingActivationPulseWanted();

// The store platform's mode flag: no lighting is made or shown under it.
bool IsLightingModeFlagSet();

// The developer page's actions, in the page's order: play 2, 4, 3, 1, 7, 5, 6, 0, and a
// reset that leaves only 0 queued. Each acts on the activation event only.
constexpr int32_t kLightingActionCount = 9;
using LightingAction = void (*)(MenuItem* item, int32_t event);
extern const LightingAction kLightingActions[kLightingActionCount];
