#include "engine/platform/lighting_interface_b.h"

#include <map>
#include <mutex>
#include <string>

#include "engine/core/log.h"

namespace {

using LightingStandInB::Intensity;

struct Library {
    std::mutex mutex;
    bool initAnswer = true;
    bool open = false;
    std::string title;
    int32_t deviceClass = 0;
    std::map<int32_t, Intensity> keys;
    Intensity zones[kLightingZoneCountB + 1] = {};
    Intensity all = {};
    LightingStandInB::PulseState pulse = {};
    int32_t stops = 0;
    int32_t keyCalls = 0;
    int32_t zoneCalls = 0;
    int32_t setAllCalls = 0;
};

Library& GetLibrary() {
    static Library library;
    return library;
}

int32_t Clamp(int32_t value) {
    return value < 0 ? 0 : (value > kLightingIntensityMaxB ? kLightingIntensityMaxB : value);
}

Intensity MakeIntensity(int32_t red, int32_t green, int32_t blue) {
    return {Clamp(red), Clamp(green), Clamp(blue)};
}

}  // namespace

namespace LightingInterfaceB {

uint8_t Init(const char* title) {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    library.title = title != nullptr ? title : "";
    library.open = library.initAnswer;
    return library.open ? 1 : 0;
}

void SelectDeviceClass(int32_t deviceClass) {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    library.deviceClass = deviceClass;
}

void StopEffects() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    library.pulse.running = false;
    ++library.stops;
}

void SetAll(int32_t red, int32_t green, int32_t blue) {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    library.all = MakeIntensity(red, green, blue);
    for (auto& entry : library.keys) entry.second = library.all;
    for (int32_t zone = 1; zone <= kLightingZoneCountB; ++zone) library.zones[zone] = library.all;
    ++library.setAllCalls;
}

void Pulse(int32_t red, int32_t green, int32_t blue, int32_t, int32_t period) {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    library.pulse = {true, MakeIntensity(red, green, blue), period};
}

void SetKey(int32_t keyCode, int32_t red, int32_t green, int32_t blue) {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    library.keys[keyCode] = MakeIntensity(red, green, blue);
    ++library.keyCalls;
}

void SetZone(int32_t, int32_t zone, int32_t red, int32_t green, int32_t blue) {
    if (zone < 1 || zone > kLightingZoneCountB) return;
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    library.zones[zone] = MakeIntensity(red, green, blue);
    ++library.zoneCalls;
}

void Shutdown() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    library.open = false;
    library.pulse.running = false;
    LogToChannel(1,
                 "lighting device B: shut down; %d whole-device, %d key and %d zone colours received, "
                 "device colour (%d, %d, %d)",
                 library.setAllCalls, library.keyCalls, library.zoneCalls, library.all.red, library.all.green,
                 library.all.blue);
}

}  // namespace LightingInterfaceB

namespace LightingStandInB {

void SetInitAnswer(bool ready) {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    library.initAnswer = ready;
}

bool IsOpen() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    return library.open;
}

std::string LastTitle() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    return library.title;
}

int32_t SelectedDeviceClass() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    return library.deviceClass;
}

bool KeyColour(int32_t keyCode, Intensity* out) {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    auto found = library.keys.find(keyCode);
    if (found == library.keys.end()) return false;
    if (out != nullptr) *out = found->second;
    return true;
}

bool ZoneColour(int32_t zone, Intensity* out) {
    if (zone < 1 || zone > kLightingZoneCountB) return false;
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    if (out != nullptr) *out = library.zones[zone];
    return true;
}

Intensity AllColour() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    return library.all;
}

PulseState Pulse() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    return library.pulse;
}

int32_t StopCount() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    return library.stops;
}

int32_t KeyCalls() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    return library.keyCalls;
}

int32_t ZoneCalls() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    return library.zoneCalls;
}

int32_t SetAllCalls() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    return library.setAllCalls;
}

void Reset() {
    Library& library = GetLibrary();
    std::lock_guard lock(library.mutex);
    library.initAnswer = true;
    library.open = false;
    library.title.clear();
    library.deviceClass = 0;
    library.keys.clear();
    for (Intensity& zone : library.zones) zone = {};
    library.all = {};
    library.pulse = {};
    library.stops = 0;
    library.keyCalls = 0;
    library.zoneCalls = 0;
    library.setAllCalls = 0;
}

}  // namespace LightingStandInB
