#include "engine/platform/lighting_interface_a.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/core/log.h"
#include "engine/jobs/threads.h"

namespace {

void CountEvent(void* context, const LightingEventA*) {
    static_cast<std::atomic<int32_t>*>(context)->fetch_add(1);
}

// With no thread to spare the interface refuses the callback in one line, and a later
// registration starts the thread and delivers.
TEST(LightingInterfaceATest, WithoutAThreadTheCallbackIsRefusedWithOneLine) {
    ScopedLogCapture log;
    SetLogQuiet(true);
    LightingStandInA::Reset();
    std::atomic<int32_t> events{0};
    SetThreadLimitForTests(0);
    const uint8_t refused = LightingInterfaceA::SetEventCallback(&CountEvent, &events);
    SetThreadLimitForTests(-1);
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(log.Contains("lighting device A: no thread to deliver its events"));
    LightingStandInA::RaiseDeviceEvent(1, true);
    LightingStandInA::WaitForEvents();
    EXPECT_EQ(events.load(), 0);

    ASSERT_EQ(LightingInterfaceA::SetEventCallback(&CountEvent, &events), 1);
    LightingStandInA::RaiseDeviceEvent(1, true);
    LightingStandInA::WaitForEvents();
    EXPECT_EQ(events.load(), 1);
    LightingInterfaceA::SetEventCallback(nullptr, nullptr);
    LightingStandInA::Reset();
    SetLogQuiet(false);
}

}  // namespace
