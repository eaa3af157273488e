#pragma once

// Peripheral lighting interface B, in memory: a library that colours keys by key code, five
// lighting zones by number and the whole device at once, in intensities of 0 to 100, and
// can run a pulse of its own. Calls go to the device class selected last. LightingStandInB
// sets whether the library starts and reads back every colour.

#include <cstdint>
#include <string>

constexpr int32_t kLightingIntensityMaxB = 100;
constexpr int32_t kLightingZoneCountB = 5;

namespace LightingInterfaceB {

// Nonzero when the library is ready; the title names the program to the library.
uint8_t Init(const char* title);
void SelectDeviceClass(int32_t deviceClass);
// Stops the library's own running effects (its pulse).
void StopEffects();
void SetAll(int32_t red, int32_t green, int32_t blue);
void Pulse(int32_t red, int32_t green, int32_t blue, int32_t zero, int32_t period);
void SetKey(int32_t keyCode, int32_t red, int32_t green, int32_t blue);
void SetZone(int32_t zero, int32_t zone, int32_t red, int32_t green, int32_t blue);
// Logs one summary line of what the library was sent.
void Shutdown();

}  // namespace LightingInterfaceB

namespace LightingStandInB {

struct Intensity {
    int32_t red;
    int32_t green;
    int32_t blue;
};

struct PulseState {
    bool running;
    Intensity colour;
    int32_t period;
};

void SetInitAnswer(bool ready);
bool IsOpen();
std::string LastTitle();
int32_t SelectedDeviceClass();
// The key's intensities since the last SetAll (a SetAll colours every key it knows); false
// for a key never coloured.
bool KeyColour(int32_t keyCode, Intensity* out);
// Zones 1 to 5; false outside.
bool ZoneColour(int32_t zone, Intensity* out);
Intensity AllColour();
PulseState Pulse();
int32_t StopCount();
int32_t KeyCalls();
int32_t ZoneCalls();
int32_t SetAllCalls();
void Reset();

}  // namespace LightingStandInB
