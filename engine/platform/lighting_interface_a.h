#pragma once

// Peripheral lighting interface A, in memory: a device whose LEDs each have an id and a
// rectangle, coloured one record at a time. Its device events come on the interface's own
// thread. LightingStandInA sets what the device reports and reads back every colour.

#include <cstdint>
#include <vector>

// Interface layout: 40 bytes.
struct LedPosition {
    int32_t id;
    int32_t padding;
    double top;
    double left;
    double height;
    double width;
};
static_assert(sizeof(LedPosition) == 40);

struct LedList {
    int32_t count;
    const LedPosition* leds;
};

struct KeyColourRecord {
    int32_t id;
    int32_t red;
    int32_t green;
    int32_t blue;
};
static_assert(sizeof(KeyColourRecord) == 16);

struct LightingDeviceRecordA {
    uint8_t present;
};

constexpr int32_t kLightingEventDeviceChanged = 1;

struct LightingEventA {
    int32_t kind;
    const LightingDeviceRecordA* device;
};

using LightingEventCallbackA = void (*)(void* context, const LightingEventA* event);

namespace LightingInterfaceA {

void Query(void* record32);
// 0: ready.
int32_t Status();
// Nonzero when accepted; the interface's event thread starts with the first. A null callback
// takes the registration back and stops the thread: once that returns, the old callback is
// not running and never runs again.
uint8_t SetEventCallback(LightingEventCallbackA callback, void* context);
// Null while the device is not ready or has no LEDs to report. The list stays valid until
// the stand-in is given other LEDs or reset.
const LedList* LedPositions();
void Select(int32_t zero);
void SetKeyColours(int32_t count, const KeyColourRecord* records, int32_t zeroA, int32_t zeroB);
// Logs one summary line of what the device was sent.
void Close(int32_t zero);
void RestoreDefaultLighting(int32_t value);

}  // namespace LightingInterfaceA

namespace LightingStandInA {

// The device the headless run finds: a keyboard of six rows of 22 keys (19 units apart, the
// top row at 0) above a strip of 40 LEDs: 172 LEDs in all.
std::vector<LedPosition> DefaultLeds();
void SetLeds(const std::vector<LedPosition>& leds);
void SetStatus(int32_t status);
void SetCallbackAccepted(bool accepted);

struct Colour {
    int32_t red;
    int32_t green;
    int32_t blue;
};
// The last colour sent to the LED, and whether any was.
bool LedColour(int32_t id, Colour* out);
int32_t RecordsSent();
int32_t RestoreCount();
int32_t CloseCount();
int32_t CallbackRegistrations();
bool IsOpen();

// Queues a device event for the interface's thread (its device record present or not).
void RaiseDeviceEvent(int32_t kind, bool present);
// Returns once every queued event has been delivered.
void WaitForEvents();

// Stops the event thread and puts the default device back.
void Reset();

}  // namespace LightingStandInA
