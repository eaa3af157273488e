#pragma once

// The display adapter as the platform framework reports it. There is no GPU here: the
// adapter's name, its vendor class and the driver's answers are settings that tests set
// directly and a run sets with engine switches:
//   -gpuadapter=NAME  the name of adapter 0 (at most 127 characters are kept)
//   -gpuvendor=N      the vendor class (1, 2, 3, anything else is "other")
//   -gpufixed         the driver reports fixed hardware
//   -gpunodevice      no display device is present

#include <cstddef>
#include <cstdint>

struct GpuAdapterSettings {
    static constexpr size_t kNameCapacity = 128;  // wide characters, terminator included

    wchar_t name[kNameCapacity] = L"Headless Display Adapter";
    int32_t vendorClass = 0;
    bool fixedHardware = false;
    bool hasDisplayDevice = true;
    bool deviceAvailable = true;
};

// The default quality tier the game reads from the adapter, and what comes with it.
struct GpuClassification {
    int32_t tier;
    uint8_t featureFlag;
    uint8_t fallbackFlag;
    uint8_t vendorFlag;
    int32_t vendorKind;
    uint8_t vendorClass3Flag;
    int32_t frameRateTarget;
    bool classified;  // false until a classifier ran
};

using GpuClassifier = void (*)(int32_t* tier, uint8_t* featureFlag, uint8_t* fallbackFlag,
                               uint8_t* vendorFlag, int32_t* vendorKind, uint8_t* vendorClass3Flag,
                               int32_t* frameRateTarget);

namespace GpuAdapter {

// The game's classifier; the framework runs it when the display starts.
void SetClassifier(GpuClassifier classifier);
// Runs the classifier from a cleared record and keeps the result; without a classifier the
// result stays unclassified.
GpuClassification Classify();
GpuClassification LastClassification();

// The driver's fixed-hardware query.
bool QueryFixedHardware();
bool HasDisplayDevice();
bool IsDeviceAvailable();
int32_t VendorClass();
// Copies adapter `index`'s name into `out` (always terminated when capacity is at least 1);
// false, with an empty text, when there is no such adapter. Only adapter 0 exists.
bool GetAdapterName(int32_t index, wchar_t* out, size_t capacity);

// Reads the switches above; others are left alone. A malformed vendor value is reported on
// log channel 1 and ignored.
void ParseCommandLine(int32_t argumentCount, char** arguments);

void Set(const GpuAdapterSettings& settings);
GpuAdapterSettings Current();
// Back to the headless adapter of the defaults, no classifier and nothing classified.
void Reset();

}  // namespace GpuAdapter
