#pragma once

// What the lighting tests share: a manual clock on service 1, the application state with its
// lighting option, the global set emptied and inactive, and the three devices at their
// defaults.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/platform/lighting_interface_a.h"
#include "engine/platform/lighting_interface_b.h"
#include "engine/platform/lighting_interface_c.h"
#include "engine/platform/store.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"
#include "platform/lighting/device_output_a.h"
#include "platform/lighting/device_output_b.h"
#include "platform/lighting/device_output_c.h"
#include "platform/lighting/device_output_set.h"

inline bool NoActivationPulse() {
    return false;
}

class LightingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogQuiet(true);
        LightingStandInA::Reset();
        LightingStandInB::Reset();
        LightingStandInC::Reset();
        clock_ = FrameState::Construct(clockBlock_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
        SetActivationPulsePredicate(&NoActivationPulse);
        set_ = GetDeviceOutputSet();
        *GetLightingSyncState() = LightingSyncState{};
    }

    void TearDown() override {
        DeviceOutputSet::Destroy(set_);
        SetActivationPulsePredicate(nullptr);
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        app_->~AppState();
        clock_->~FrameState();
        LightingStandInA::Reset();
        LightingStandInB::Reset();
        LightingStandInC::Reset();
    }

    // The global set with its three outputs, created and activated.
    void CreateActiveSet() {
        CreateDeviceOutputs(set_);
        DeviceOutputSet::Activate(set_);
    }

    // One frame of `seconds` on the manual clock, then the set's update.
    void Frame(double seconds) {
        clock_->timeStep = SecondsToTime(seconds);
        clock_->time += clock_->timeStep;
        DeviceOutputSet::UpdateAll(set_);
    }

    // Frames of `step` seconds until `seconds` have passed.
    void Run(double seconds, double step) {
        const GameTime end = clock_->time + SecondsToTime(seconds);
        while (clock_->time < end) Frame(step);
    }

    std::vector<int32_t> Queue(DeviceOutput* output) {
        int32_t entries[DeviceOutput::kRingCapacity];
        const int32_t n = output->QueuedEntries(entries, DeviceOutput::kRingCapacity);
        return std::vector<int32_t>(entries, entries + n);
    }

    alignas(16) unsigned char clockBlock_[sizeof(FrameState)];
    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    FrameState* clock_ = nullptr;
    AppState* app_ = nullptr;
    DeviceOutputSet* set_ = nullptr;
};
