/*
 * Runs the GPU classification once for each row of a table of adapters and compares its seven
 * outputs with the row. The adapter settings and the framework's start state are global inputs, so
 * the fixture resets both around each case. The outputs are preset to values that reveal whether
 * the call wrote them.
 */
#include "app/platform/gpu_classification.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "engine/core/assert.h"
#include "engine/platform/window.h"
#include "engine/render/gpu.h"

namespace {

constexpr uint8_t kUntouched = 7;  // the fallback flag's value before the call

// The members up to hasDevice are inputs; those from tier on are the expected outputs, in the
// order of the call's arguments.
struct GpuCase {
    const char* label;
    const wchar_t* adapter;
    int32_t vendorClass;
    bool ready;
    bool fixedHardware;
    bool hasDevice;
    int32_t tier;
    uint8_t feature;
    uint8_t fallback;
    uint8_t vendorFlag;
    int32_t vendorKind;
    uint8_t class3;
    int32_t frameRate;
};

// Rows are easiest to read in pairs. FrameworkNotReady also has fixedHardware set yet expects tier
// 4, so readiness is decided first. "Vistra R 500" and "Pocket Vistra R 500" share tier 2, but the
// second loses the feature and goes from 30 to 60 frames.
const GpuCase kCases[] = {
    // The fixed-hardware answer wins over any name.
    {"FixedHardware", L"Corvane Onboard Basic", 3, true, true, true, 0, 1, 0, 0, 2, 0, 30},
    {"FrameworkNotReady", L"Corvane Arc 9", 3, false, true, true, 4, 1, kUntouched, 0, 0, 0, 30},
    {"NoDisplayDevice", L"Corvane Arc 9", 3, true, false, false, 4, 1, kUntouched, 0, 0, 0, 30},
    // Vendor class 3, onboard family: strong models rank 3 and keep the feature.
    {"OnboardStrong", L"Corvane Onboard X7", 3, true, false, true, 3, 1, kUntouched, 1, 1, 1, 60},
    {"OnboardMax", L"Corvane Onboard Max", 3, true, false, true, 3, 0, kUntouched, 1, 1, 1, 60},
    {"OnboardWeak", L"Corvane Onboard Basic", 3, true, false, true, 4, 0, kUntouched, 1, 1, 1, 60},
    {"Class3Arc7", L"Corvane Arc 7", 3, true, false, true, 3, 1, kUntouched, 0, 2, 1, 30},
    {"Class3Arc5", L"Corvane Arc 5", 3, true, false, true, 2, 1, kUntouched, 0, 2, 1, 30},
    {"Class3Unknown", L"Corvane Basic", 3, true, false, true, 1, 1, kUntouched, 0, 2, 1, 30},
    // Vendor class 1.
    {"Class1OtherFamily", L"Generic Adapter", 1, true, false, true, 1, 1, 1, 0, 2, 0, 30},
    {"Class1TopLine", L"Arkwell Titan 2", 1, true, false, true, 3, 1, kUntouched, 0, 2, 0, 30},
    {"Class1CutDownTopLine", L"Arkwell Titan S A600", 1, true, false, true, 2, 1, kUntouched, 0, 2, 0, 30},
    {"Class1Flagship", L"Arkwell Zenith Pro", 1, true, false, true, 3, 1, kUntouched, 0, 2, 0, 30},
    {"Class1Entry", L"Arkwell A300", 1, true, false, true, 1, 1, kUntouched, 0, 2, 0, 30},
    {"Class1Unlisted", L"Arkwell A900", 1, true, false, true, 4, 1, kUntouched, 0, 2, 0, 30},
    // Vendor class 2 and the others.
    {"RxUltra", L"Vistra RX Ultra", 2, true, false, true, 3, 0, kUntouched, 0, 3, 0, 60},
    {"RLine", L"Vistra R 500", 2, true, false, true, 2, 1, kUntouched, 0, 3, 0, 30},
    {"RxWithoutTopSuffix", L"Vistra RX 500", 2, true, false, true, 2, 0, kUntouched, 0, 3, 0, 60},
    {"LowPowerRLine", L"Pocket Vistra R 500", 2, true, false, true, 2, 0, kUntouched, 0, 3, 0, 60},
    {"FamilyWithoutRLine", L"Vistra 200", 0, true, false, true, 4, 0, kUntouched, 0, 2, 0, 60},
    {"HeadlessDefault", L"Headless Display Adapter", 0, true, false, true, 1, 1, 1, 0, 2, 0, 30},
    {"LowPowerKeepsFeature", L"Low Power Adapter", 0, true, false, true, 1, 1, 1, 0, 2, 0, 60},
};

class GpuClassificationTest : public ::testing::TestWithParam<GpuCase> {
protected:
    // The framework must start uninitialised, or the row that expects it not to be ready would see
    // the state left by an earlier case.
    void SetUp() override {
        PlatformFramework::ResetForTests();
        GpuAdapter::Reset();
    }
    void TearDown() override {
        PlatformFramework::ResetForTests();
        GpuAdapter::Reset();
    }
    ScopedAssertThrow assertThrow_;
};

TEST_P(GpuClassificationTest, AdapterNameAndVendorGiveTheTier) {
    const GpuCase& c = GetParam();
    GpuAdapterSettings settings;
    std::wcsncpy(settings.name, c.adapter, GpuAdapterSettings::kNameCapacity - 1);
    settings.vendorClass = c.vendorClass;
    settings.fixedHardware = c.fixedHardware;
    settings.hasDisplayDevice = c.hasDevice;
    GpuAdapter::Set(settings);
    // Rows that are not ready skip the start and run against the framework as SetUp left it.
    if (c.ready) {
        ASSERT_TRUE(PlatformFramework::Initialise(0));
    }

    // No row expects -1 or 9, so an output the call forgets to write fails its check. The fallback
    // flag differs: rows expecting kUntouched require that it is not written.
    int32_t tier = -1;
    uint8_t feature = 9;
    uint8_t fallback = kUntouched;
    uint8_t vendorFlag = 9;
    int32_t vendorKind = -1;
    uint8_t class3 = 9;
    int32_t frameRate = -1;
    ClassifyGpu(&tier, &feature, &fallback, &vendorFlag, &vendorKind, &class3, &frameRate);

    EXPECT_EQ(tier, c.tier);
    EXPECT_EQ(feature, c.feature);
    EXPECT_EQ(fallback, c.fallback);
    EXPECT_EQ(vendorFlag, c.vendorFlag);
    EXPECT_EQ(vendorKind, c.vendorKind);
    EXPECT_EQ(class3, c.class3);
    EXPECT_EQ(frameRate, c.frameRate);
}

// The label becomes part of the test's name, so a new row needs a unique one made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Adapters, GpuClassificationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
