/*
 * Drives the adapter's command-line switches through GpuAdapter::ParseCommandLine and reads the
 * outcome back through its query calls. The adapter's settings are static and shared, so the
 * fixture resets them before and after each test. Within a test they build up: a second parse adds
 * to what the first one left.
 */
#include "engine/render/gpu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

class GpuAdapterTest : public ::testing::Test {
protected:
    void SetUp() override { GpuAdapter::Reset(); }
    void TearDown() override { GpuAdapter::Reset(); }

    // The pointers in argv refer to the by-value copy of the strings, so they are valid only until
    // this helper returns.
    static void Parse(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        GpuAdapter::ParseCommandLine(static_cast<int32_t>(argv.size()), argv.data());
    }

    static std::wstring Name(size_t capacity = 128) {
        // The vector starts zeroed, so a call that writes nothing would still read back as an
        // empty string.
        std::vector<wchar_t> name(capacity);
        GpuAdapter::GetAdapterName(0, name.data(), capacity);
        return name.data();
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(GpuAdapterTest, SwitchesSetTheAdapter) {
    Parse({"game", "-gpuadapter=Vistra RX Ultra", "-gpuvendor=2", "-gpufixed", "-other"});
    EXPECT_EQ(Name(), L"Vistra RX Ultra");
    EXPECT_EQ(GpuAdapter::VendorClass(), 2);
    EXPECT_TRUE(GpuAdapter::QueryFixedHardware());
    EXPECT_TRUE(GpuAdapter::IsDeviceAvailable());
    // The program path is not a switch, and a malformed vendor value changes nothing.
    SetLogQuiet(true);
    // The first argument stands in the program path's place, so -gpunodevice is skipped there.
    // Neither "two" nor "3x" is a whole number, so the vendor stays 2 from the first parse.
    Parse({"-gpunodevice", "-gpuvendor=two", "-gpuvendor=3x"});
    SetLogQuiet(false);
    EXPECT_EQ(GpuAdapter::VendorClass(), 2);
    EXPECT_TRUE(GpuAdapter::HasDisplayDevice());
    Parse({"game", "-gpunodevice"});
    EXPECT_FALSE(GpuAdapter::HasDisplayDevice());
    EXPECT_FALSE(GpuAdapter::IsDeviceAvailable());
    EXPECT_EQ(Name(), L"");  // no device, no adapter
}

TEST_F(GpuAdapterTest, NamesAreCutToTheirCapacity) {
    Parse({"game", "-gpuadapter=" + std::string(300, 'a')});
    // A capacity counts the terminator: 128 leaves room for 127 letters, and 5 leaves room for
    // four.
    EXPECT_EQ(Name(), std::wstring(127, L'a'));
    EXPECT_EQ(Name(5), L"aaaa");
    // The buffer starts non-empty so that the last check proves the refused call wrote a
    // terminator.
    wchar_t none[4] = L"xyz";
    EXPECT_FALSE(GpuAdapter::GetAdapterName(1, none, 4));
    EXPECT_EQ(none[0], L'\0');
}

}  // namespace
