#pragma once

// Lighting back-end A: devices that report every LED with its id and rectangle and take one
// colour record per LED. The device's width and the top of its highest row are taken once per
// connection; they choose the top row, spread the wave's first colours and move the sweep.
// The selection, the wave and the sweep cover at most the first 160 LEDs.

#include <cstdint>

#include "engine/platform/lighting_interface_a.h"
#include "platform/lighting/device_output.h"

// An LED whose top lies at most this share of its height below the device's top is in the
// top row.
constexpr double kTopRowFactor = 0.5;

class DeviceOutputA : public DeviceOutput {
public:
    static constexpr int32_t kKind = 0;
    static constexpr int32_t kLedCap = 160;
    static constexpr EffectColumn kEffects = {kLightingBaseColour, 20, 50, 300, 45, 45};

    DeviceOutputA();
    ~DeviceOutputA() override;

    void Connect() override;
    void Disconnect() override;
    void SetUpEffects() override;

    // One record, each component cut to 0..255.
    void SendKeyColour(int32_t ledId, int32_t red, int32_t green, int32_t blue);
    // The effect's selection: every LED up to the cap in mode 0, the top row in mode 1.
    void ApplyColour(const LightingEffect& effect, const LightingColour& colour);
    // Every LED of the list, while started.
    void SendColourToAll(int32_t red, int32_t green, int32_t blue);
    // The device's event, on the interface's thread: a present device's change asks the
    // frame's update for a refresh (refreshing here would destroy effects under it).
    static void OnDeviceEvent(void* context, const LightingEventA* event);

    // The LEDs the selection, wave and sweep reach.
    int32_t CappedLedCount() const;

    const LedList* ledList = nullptr;
    double deviceWidth = 0.0;
    double top = 0.0;
    uint8_t callbackRegistered = 0;
};
