#include "app/platform/gpu_classification.h"

#include <cwchar>

#include "engine/platform/window.h"
#include "engine/render/gpu.h"

namespace {

constexpr int32_t kPatternCount = 55;

// The adapter-name patterns, numbered from 1 as the rules below use them.
constexpr const wchar_t* kPatterns[kPatternCount + 1] = {
    nullptr,
    // 1: the onboard family of vendor class 3; 2 to 4: its strong models.
    L"Corvane Onboard", L"Onboard X7", L"Onboard X9", L"Onboard Pro",
    // 5 to 10: low-power parts that lose the feature and run at 60.
    L"Pocket", L"Handheld", L"Slate", L"Netbook", L"Stick", L"Thin Client",
    // 11: the family of the other vendors; 12 its R line; 13 the RX models of that line.
    L"Vistra", L"Vistra R", L"Vistra RX",
    // 14, 15: parts that run at 60 without losing the feature.
    L"Low Power", L"Eco Mode",
    // 16 to 20: the discrete models of vendor class 3, strongest first.
    L"Corvane Arc 9", L"Corvane Arc 7", L"Corvane Arc 5", L"Corvane Arc 3", L"Corvane Arc 1",
    // 21, 22: further strong onboard models.
    L"Onboard X8", L"Onboard Max",
    // 23: the family of vendor class 1; 24 its top line, with 25 and 26 the cut-down
    // models of that line; 27 to 30: flagship models.
    L"Arkwell", L"Arkwell Titan", L"Titan S", L"Titan E", L"Arkwell Zenith", L"Zenith Duo", L"Zenith Pro",
    L"Zenith Max",
    // 31 to 35: middle models of vendor class 1.
    L"A700", L"A650", L"A600", L"A550", L"A500",
    // 36 to 54: entry models of vendor class 1.
    L"A480", L"A460", L"A450", L"A440", L"A420", L"A400", L"A380", L"A360", L"A350", L"A340", L"A320",
    L"A300", L"A280", L"A260", L"A240", L"A220", L"A200", L"A180", L"A160",
    // 55: the top suffix of the other vendors' RX models.
    L" Ultra"};

class AdapterName {
public:
    AdapterName() { GpuAdapter::GetAdapterName(0, name_, kCapacity); }
    // Pattern `number` (1 to 55) is contained in the adapter name.
    bool Has(int32_t number) const { return std::wcsstr(name_, kPatterns[number]) != nullptr; }
    bool HasAny(int32_t first, int32_t last) const {
        for (int32_t number = first; number <= last; ++number) {
            if (Has(number)) return true;
        }
        return false;
    }

private:
    static constexpr size_t kCapacity = 128;
    wchar_t name_[kCapacity];
};

int32_t TierOfClass3(const AdapterName& s, bool vendorFlag) {
    if (vendorFlag) {
        return s.Has(2) || s.Has(21) || s.Has(3) || s.Has(22) || s.Has(4) ? 3 : 4;
    }
    if (s.Has(16) || s.Has(17)) return 3;
    return s.HasAny(18, 20) ? 2 : 1;
}

int32_t TierOfClass1(const AdapterName& s, uint8_t* fallbackFlag) {
    if (!s.Has(23)) {
        *fallbackFlag = 1;
        return 1;
    }
    bool lowerPath = (!s.Has(24) || s.Has(25) || s.Has(26)) && !s.HasAny(27, 30);
    if (!lowerPath) return 3;
    if (s.HasAny(31, 35)) return 2;
    return s.HasAny(36, 54) ? 1 : 4;
}

int32_t TierOfOtherClass(const AdapterName& s, uint8_t* fallbackFlag) {
    if (!s.Has(11)) {
        *fallbackFlag = 1;
        return 1;
    }
    if (!s.Has(12)) return 4;
    return s.Has(13) && s.Has(55) ? 3 : 2;
}

}  // namespace

void ClassifyGpu(int32_t* tier, uint8_t* featureFlag, uint8_t* fallbackFlag, uint8_t* vendorFlag,
                 int32_t* vendorKind, uint8_t* vendorClass3Flag, int32_t* frameRateTarget) {
    *tier = 4;
    const bool ready = PlatformFramework::IsReady();
    if (ready && GpuAdapter::QueryFixedHardware()) {
        *tier = 0;
        *featureFlag = 1;
        *fallbackFlag = 0;
        *vendorFlag = 0;
        *vendorKind = 2;
        *vendorClass3Flag = 0;
        *frameRateTarget = 30;
        return;
    }
    *featureFlag = 1;
    *vendorFlag = 0;
    *vendorClass3Flag = 0;
    *frameRateTarget = 30;
    *vendorKind = 0;
    if (!ready || !GpuAdapter::HasDisplayDevice() || !GpuAdapter::IsDeviceAvailable()) return;

    const AdapterName s;
    const int32_t v = GpuAdapter::VendorClass();
    *vendorClass3Flag = v == 3 ? 1 : 0;
    *vendorFlag = v == 3 && s.Has(1) ? 1 : 0;
    *vendorKind = *vendorFlag != 0 ? 1 : (v == 2 ? 3 : 2);

    const bool q = s.HasAny(5, 10) || (s.Has(11) && (!s.Has(12) || s.Has(13)));
    if ((*vendorFlag != 0 && !s.Has(2) && !s.Has(3) && !s.Has(4)) || q) *featureFlag = 0;
    if (s.Has(14) || *vendorFlag != 0 || s.Has(15) || q) *frameRateTarget = 60;

    if (v == 3) {
        *tier = TierOfClass3(s, *vendorFlag != 0);
    } else if (v == 1) {
        *tier = TierOfClass1(s, fallbackFlag);
    } else {
        *tier = TierOfOtherClass(s, fallbackFlag);
    }
}
