#pragma once

// Lighting back-end B: a library that takes colours as intensities, keys by key code (from a
// fixed table of 6 rows by 24 columns, 0 where there is no key), five zones by number and the
// whole device at once, and animates a pulse by itself. Every call goes to the device class
// selected before it: 7 the whole device, 5 the top row and the sweep's keys, 4 the wave's
// keys, 2 the zones.

#include <array>
#include <cstdint>

#include "engine/platform/lighting_interface_b.h"
#include "platform/lighting/device_output.h"

constexpr int32_t kKeyRowsB = 6;
constexpr int32_t kKeyColumnsB = 24;
constexpr int32_t kKeyCountB = kKeyRowsB * kKeyColumnsB;
// Row by row; the first row is the keyboard's top row.
extern const std::array<int32_t, kKeyCountB> kKeyTableB;

constexpr int32_t kDeviceClassAll = 7;
constexpr int32_t kDeviceClassTopRow = 5;
constexpr int32_t kDeviceClassWave = 4;
constexpr int32_t kDeviceClassZones = 2;

// The title's name hash in the game's text table.
constexpr uint64_t kLightingTitleKey = 0xeb33fe3d3d3642a3ull;

constexpr float kIntensityDivisor = 255.0f;
constexpr float kIntensityFullScale = static_cast<float>(kLightingIntensityMaxB);
constexpr int32_t kWaveColumnWidth = 6;
constexpr int32_t kWaveColumnSplit = 12;
constexpr int32_t kWaveColumnEnd = 18;
constexpr double kSweepColumnScale = 24.0;
constexpr double kZoneSweepScale = 5.0;
constexpr double kZoneSweepOffset = 1.0;
constexpr double kZoneTrailLimit = 0.3;
constexpr double kZoneLeadLimit = 0.7;

// A colour component (cut to 0..255) in the library's intensities.
int32_t ToIntensity(int32_t component);

class DeviceOutputB : public DeviceOutput {
public:
    static constexpr int32_t kKind = 1;
    static constexpr EffectColumn kEffects = {kLightingBaseColour, 3000, 1500, 100, 45, 3};

    DeviceOutputB();
    ~DeviceOutputB() override;

    void Connect() override;
    void Disconnect() override;
    void SetUpEffects() override;
    // Stops the library's running effects first.
    void ClearQueue() override;
    // Stops the library's running effects first when the index is the front entry.
    void RemoveEffect(int32_t index) override;

    // Mode 0 the whole device, mode 1 the top row's keys and zone 5, other modes nothing.
    void ApplyColour(const LightingEffect& effect, const LightingColour& colour);
};
