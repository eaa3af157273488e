/*
 * Times one update of three lighting device outputs playing a wave, and beside it the bare colour
 * arithmetic over the same number of records. The first benchmark builds a world that registers
 * the clock and application state, then creates, activates and starts the outputs. The second
 * needs no services and keeps its colours in local vectors. Both report records as items, so their
 * rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/platform/lighting_interface_c.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"
#include "platform/lighting/device_output_b.h"
#include "platform/lighting/device_output_set.h"

namespace {

constexpr int32_t kRecordsA = 160;
constexpr int32_t kRecordsB = kKeyCountB + kLightingZoneCountB;
constexpr int32_t kRecordsC = 132;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// Service 1 held one second into the wave with a frame step, so every update steps the wave
// and none ends it.
struct LightingBenchWorld {
    // The services are built inside these blocks and registered by address, so the world must stay
    // in place until its destructor has unregistered them.
    alignas(16) unsigned char clockBlock[sizeof(FrameState)];
    alignas(16) unsigned char appBlock[sizeof(AppState)];
    FrameState* clock;
    AppState* app;

    LightingBenchWorld() {
        SetLogQuiet(true);
        clock = FrameState::Construct(clockBlock);
        ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
        app = AppState::Construct(appBlock);
        ServiceLocator::Register(AppState::kServiceId, app, sizeof(AppState));
        CreateDeviceOutputs(GetDeviceOutputSet());
        DeviceOutputSet::Activate(GetDeviceOutputSet());
        DeviceOutputSet::PlayAll(GetDeviceOutputSet(), kWaveEffect);
        // The clock moves on after PlayAll, so the wave is one second old when timing starts.
        // Nothing in the loop advances it: each update sees the same time and step.
        clock->time += SecondsToTime(1.0);
        clock->timeStep = SecondsToTime(kFrameSeconds);
    }
    ~LightingBenchWorld() {
        // The outputs go first, while both services are still registered.
        DeviceOutputSet::Destroy(GetDeviceOutputSet());
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    }
};

void UpdateAllThreeDevicesRunningAWave(benchmark::State& state) {
    LightingBenchWorld world;
    for (auto _ : state) DeviceOutputSet::UpdateAll(GetDeviceOutputSet());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kRecordsA + kRecordsB + kRecordsC));
}

// Rounds away from the current value, so a fractional step still moves by a whole unit, then
// clamps at the target. With up 8.33, 0 towards 150 gives ceil(8.33) = 9; with down 6.67, 255
// towards 0 gives floor(248.33) = 248.
int32_t Step(int32_t current, int32_t target, float up, float down) {
    if (current > target) return std::max(target, static_cast<int32_t>(std::floor(current - down)));
    if (current < target) return std::min(target, static_cast<int32_t>(std::ceil(current + up)));
    return current;
}

// The same colours stepped in plain arrays, handed to nothing: what the updates cost without
// the rings, the effects and the devices.
void PlainLoopComputingTheSameColours(benchmark::State& state) {
    struct Record {
        int32_t red, green, blue, target;
    };
    constexpr int32_t kKeyframes[6][3] = {{255, 0, 0}, {255, 150, 0}, {255, 244, 0},
                                          {0, 255, 0}, {0, 0, 255},   {180, 0, 255}};
    std::vector<Record> records(kRecordsA + kRecordsB + kRecordsC);
    for (size_t i = 0; i < records.size(); ++i) records[i] = {static_cast<int32_t>(i % 256), 0, 255, 5};
    std::vector<uint32_t> shown(records.size());
    const float periods[3] = {300.0f, 100.0f, 300.0f};
    // Running end indices, not counts: each device's records start where the previous device's
    // stop.
    const int32_t ends[3] = {kRecordsA, kRecordsA + kRecordsB, static_cast<int32_t>(records.size())};
    for (auto _ : state) {
        int32_t begin = 0;
        for (int32_t device = 0; device < 3; ++device) {
            // A period of 300 gives 5 * 300 / 60 = 25 up and 20 down per iteration; 100 gives
            // about 8.33 and 6.67.
            const float up = 5.0f * periods[device] * kFrameSeconds;
            const float down = 4.0f * periods[device] * kFrameSeconds;
            for (int32_t i = begin; i < ends[device]; ++i) {
                Record& r = records[i];
                const int32_t* goal = kKeyframes[r.target];
                // Tested before stepping, so a record that arrived last time turns to the next
                // keyframe and moves in this iteration. Keyframe 5 wraps to 0.
                if (r.red == goal[0] && r.green == goal[1] && r.blue == goal[2])
                    r.target = (r.target + 1) % 6;
                const int32_t* target = kKeyframes[r.target];
                r.red = Step(r.red, target[0], up, down);
                r.green = Step(r.green, target[1], up, down);
                r.blue = Step(r.blue, target[2], up, down);
                shown[i] = LightingInterfaceC::PackColour(r.red, r.green, r.blue);
            }
            begin = ends[device];
        }
        benchmark::DoNotOptimize(shown.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(records.size()));
}

BENCHMARK(UpdateAllThreeDevicesRunningAWave);
BENCHMARK(PlainLoopComputingTheSameColours);

}  // namespace

BENCHMARK_MAIN();
