#pragma once

// Peripheral lighting interface C, in memory: three device kinds (0 the keyboard, 1 and 2
// further devices), each with a strip of LEDs and a grid of cells, coloured by handing over
// whole buffers of packed colours. A buffer holds at most the interface's capacity for its
// kind; the device reads no further, whatever size it reports. LightingStandInC sets what
// the devices report and reads back every colour.

#include <cstdint>
#include <vector>

constexpr int32_t kLightingDeviceKindsC = 3;
constexpr int32_t kLightingStripCapacityC[kLightingDeviceKindsC] = {32, 32, 64};
constexpr int32_t kLightingGridCapacityC[kLightingDeviceKindsC] = {256, 64, 128};

// Handed to Init: four texts in UTF-16, a device mask and a category.
struct ApplicationRecordC {
    char16_t title[256];
    char16_t description[1024];
    char16_t third[256];
    char16_t fourth[256];
    uint32_t deviceMask;
    uint32_t category;
};
static_assert(sizeof(ApplicationRecordC) == 3592);

using LightingEventHandlerC = void (*)(int32_t event);

namespace LightingInterfaceC {

// Makes the entry points available; 0 when they are.
int32_t Load();
void SetEventCallback(LightingEventHandlerC handler);
// 0 on success.
int32_t Init(const ApplicationRecordC* record);
int32_t StripLength(int32_t kind);
int32_t RowWidth(int32_t kind);
int32_t RowCount(int32_t kind);
// 0x00bbggrr, each component cut to 0..255.
uint32_t PackColour(int32_t red, int32_t green, int32_t blue);
void SetGrid(int32_t kind, const uint32_t* cells);
// The keyboard's key layer, over the grid.
void SetKeyGrid(int32_t kind, const uint32_t* cells);
void SetStrip(int32_t kind, const uint32_t* colours);
void ReleaseDevices();
void ReleaseEvents();
// Logs one summary line of what the devices were sent.
void Uninit();

}  // namespace LightingInterfaceC

namespace LightingStandInC {

struct Layout {
    int32_t stripLength;
    int32_t rowWidth;
    int32_t rowCount;
};
// Defaults: keyboard strip 16, grid 6 rows of 22; kind 1 strip 8, grid 2 rows of 8; kind 2
// strip 24, grid 4 rows of 16.
void SetLayout(int32_t kind, const Layout& layout);
void SetLoadAnswer(int32_t answer);
void SetInitAnswer(int32_t answer);

bool IsOpen();
// The record Init was last given.
ApplicationRecordC LastRecord();
// What the device kind shows: the cells it read (its reported size, at most the capacity).
std::vector<uint32_t> Grid(int32_t kind);
std::vector<uint32_t> KeyGrid(int32_t kind);
std::vector<uint32_t> Strip(int32_t kind);
int32_t Sends();  // SetGrid calls on kind 0: one per complete hand-over
void Reset();

}  // namespace LightingStandInC
