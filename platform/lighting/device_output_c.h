#pragma once

// Lighting back-end C: three device kinds (0 the keyboard, 1 and 2 further devices), each with
// a strip of LEDs and a grid of cells, coloured by handing the device whole buffers of packed
// colours. The six buffers live from Start to Stop; the counts the devices report are cut to
// the buffers' capacities, so no buffer is written past its end.

#include <cstdint>

#include "engine/platform/lighting_interface_c.h"
#include "platform/lighting/device_output.h"

// The four texts of the application record, by name hash in the game's text table.
constexpr uint64_t kLightingTextKeysC[4] = {0xeb33fe3d3d3642a3ull, 0x4b0783ba05c0059bull,
                                            0x7d058ee449508798ull, 0x7503904b862186afull};
constexpr uint32_t kApplicationDeviceMaskC = 63;
constexpr uint32_t kApplicationCategoryC = 2;
constexpr int32_t kSweepGridEdge = 2;
constexpr int32_t kSweepStripEdge = 3;

class DeviceOutputC : public DeviceOutput {
public:
    static constexpr int32_t kKind = 2;
    static constexpr EffectColumn kEffects = {kLightingBaseColour, 20, 50, 300, 45, 2};
    static constexpr int32_t kWaveRecords = 256;

    // The buffers in field order: strips 0 and 1, grids 0, 1 and 2, strip 2.
    enum Buffer { kStrip0, kStrip1, kGrid0, kGrid1, kGrid2, kStrip2, kBufferCount };
    static constexpr int32_t kCapacities[kBufferCount] = {32, 32, 256, 64, 128, 64};

    DeviceOutputC();
    ~DeviceOutputC() override;

    // Allocates the six buffers (the strip-0 buffer must not exist yet), then starts.
    void Start() override;
    // Releases the six buffers as well.
    void Stop() override;
    void Connect() override;
    void Disconnect() override;
    void SetUpEffects() override;

    void SendBuffers();
    // Mode 1 the keyboard grid's first row, mode 0 all of it; every other buffer in any mode.
    void ApplyColour(const LightingEffect& effect, uint32_t colour);
    // Every buffer over its count.
    void FillAll(uint32_t colour);

    uint32_t* buffers[kBufferCount] = {};
    int32_t counts[kBufferCount] = {};

private:
    void AllocateBuffers();
    void ReleaseBuffers();

    Allocator* bufferHeap_ = nullptr;
};
