/*
 * Answers adapter queries from one settings record, filled from defaults, Set or the command line,
 * and runs the registered classifier over those answers. Settings, classifier and last
 * classification share g_mutex, which is not recursive: code that holds it must not call back into
 * the GpuAdapter functions. The helpers in the unnamed namespace rely on ParseCommandLine holding
 * it for them.
 */
#include "engine/render/gpu.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "engine/core/command_line.h"
#include "engine/core/log.h"

namespace {

std::mutex g_mutex;
GpuAdapterSettings g_settings;
GpuClassifier g_classifier = nullptr;
GpuClassification g_classification = {};

// Widens a switch value byte by byte; adapter names on the command line are plain text.
void SetNameFromText(const char* text) {
    size_t i = 0;
    // Stops after 127 characters so that the terminator still fits in the 128.
    for (; text[i] != '\0' && i + 1 < GpuAdapterSettings::kNameCapacity; ++i) {
        // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes 0xE9, not a
        // sign-extended value.
        g_settings.name[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    }
    g_settings.name[i] = L'\0';
}

bool ParseVendor(const char* text, int32_t* out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // The whole text has to be a number: an empty value leaves end at the start, and "3x" leaves
    // it at the x. Both fail, and *out keeps its earlier value.
    if (end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

void ParseOne(const char* argument) {
    if (const char* name = Switch::ValueAfter(argument, "-gpuadapter=")) {
        SetNameFromText(name);
    } else if (const char* vendor = Switch::ValueAfter(argument, "-gpuvendor=")) {
        if (!ParseVendor(vendor, &g_settings.vendorClass)) LogToChannel(1, "bad switch value: %s", argument);
    } else if (Switch::Is(argument, "-gpufixed")) {
        g_settings.fixedHardware = true;
    } else if (Switch::Is(argument, "-gpunodevice")) {
        g_settings.hasDisplayDevice = false;
    }
}

}  // namespace

namespace GpuAdapter {

void SetClassifier(GpuClassifier classifier) {
    std::lock_guard lock(g_mutex);
    g_classifier = classifier;
}

// The result is built in a local record and stored in one step, so LastClassification never sees a
// half-filled one. Without a classifier, the cleared record still replaces an earlier result. A
// Reset during the run does not stop it: the result is stored afterwards.
GpuClassification Classify() {
    GpuClassifier classifier;
    {
        std::lock_guard lock(g_mutex);
        classifier = g_classifier;
    }
    GpuClassification result = {};
    // The classifier asks the adapter queries above, so it runs without the lock.
    if (classifier) {
        classifier(&result.tier, &result.featureFlag, &result.fallbackFlag, &result.vendorFlag,
                   &result.vendorKind, &result.vendorClass3Flag, &result.frameRateTarget);
        result.classified = true;
    }
    std::lock_guard lock(g_mutex);
    g_classification = result;
    return result;
}

GpuClassification LastClassification() {
    std::lock_guard lock(g_mutex);
    return g_classification;
}

bool QueryFixedHardware() {
    std::lock_guard lock(g_mutex);
    return g_settings.fixedHardware;
}

bool HasDisplayDevice() {
    std::lock_guard lock(g_mutex);
    return g_settings.hasDisplayDevice;
}

bool IsDeviceAvailable() {
    std::lock_guard lock(g_mutex);
    // Both must hold, so -gpunodevice alone makes the device unavailable too.
    return g_settings.hasDisplayDevice && g_settings.deviceAvailable;
}

int32_t VendorClass() {
    std::lock_guard lock(g_mutex);
    return g_settings.vendorClass;
}

bool GetAdapterName(int32_t index, wchar_t* out, size_t capacity) {
    // With no room even for a terminator, out must not be written at all.
    if (capacity == 0) return false;
    out[0] = L'\0';
    std::lock_guard lock(g_mutex);
    if (index != 0 || !g_settings.hasDisplayDevice) return false;
    std::wcsncpy(out, g_settings.name, capacity - 1);
    // wcsncpy adds no terminator when the name fills the space. With a capacity of 4, the default
    // name is cut to "Hea" and this line ends it.
    out[capacity - 1] = L'\0';
    return true;
}

void ParseCommandLine(int32_t argumentCount, char** arguments) {
    std::lock_guard lock(g_mutex);
    const CommandLine line(argumentCount, arguments);
    line.ForEachSwitch([&line](int32_t index) {
        ParseOne(line.At(index));
        // A switch carries its value in the same argument, after the equals sign, so the index
        // goes back unchanged.
        return index;
    });
}

void Set(const GpuAdapterSettings& settings) {
    std::lock_guard lock(g_mutex);
    g_settings = settings;
    // The caller's array may be full with no terminator, and GetAdapterName reads the name as
    // terminated text.
    g_settings.name[GpuAdapterSettings::kNameCapacity - 1] = L'\0';
}

GpuAdapterSettings Current() {
    std::lock_guard lock(g_mutex);
    return g_settings;
}

void Reset() {
    std::lock_guard lock(g_mutex);
    g_settings = GpuAdapterSettings{};
    g_classifier = nullptr;
    g_classification = {};
}

}  // namespace GpuAdapter
