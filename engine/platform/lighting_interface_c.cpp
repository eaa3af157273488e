#include "engine/platform/lighting_interface_c.h"

#include <algorithm>
#include <mutex>

#include "engine/core/log.h"

namespace {

using LightingStandInC::Layout;

constexpr Layout kDefaultLayouts[kLightingDeviceKindsC] = {{16, 22, 6}, {8, 8, 2}, {24, 16, 4}};

struct Devices {
    std::mutex mutex;
    Layout layouts[kLightingDeviceKindsC] = {kDefaultLayouts[0], kDefaultLayouts[1], kDefaultLayouts[2]};
    int32_t loadAnswer = 0;
    int32_t initAnswer = 0;
    bool open = false;
    ApplicationRecordC record = {};
    std::vector<uint32_t> grids[kLightingDeviceKindsC];
    std::vector<uint32_t> keyGrids[kLightingDeviceKindsC];
    std::vector<uint32_t> strips[kLightingDeviceKindsC];
    int32_t sends = 0;
};

Devices& GetDevices() {
    static Devices devices;
    return devices;
}

bool ValidKind(int32_t kind) {
    return kind >= 0 && kind < kLightingDeviceKindsC;
}

int32_t Cut(int32_t value) {
    return std::clamp(value, 0, 255);
}

// The device reads what it reports, never past the interface's capacity.
std::vector<uint32_t> ReadCells(const uint32_t* cells, int32_t reported, int32_t capacity) {
    const int32_t count = std::clamp(reported, 0, capacity);
    return std::vector<uint32_t>(cells, cells + count);
}

int32_t GridCells(const Layout& layout) {
    return layout.rowWidth * layout.rowCount;
}

}  // namespace

namespace LightingInterfaceC {

int32_t Load() {
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    return devices.loadAnswer;
}

void SetEventCallback(LightingEventHandlerC) {}

int32_t Init(const ApplicationRecordC* record) {
    if (record == nullptr) return -1;
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    devices.record = *record;
    devices.open = devices.initAnswer == 0;
    return devices.initAnswer;
}

int32_t StripLength(int32_t kind) {
    if (!ValidKind(kind)) return 0;
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    return devices.layouts[kind].stripLength;
}

int32_t RowWidth(int32_t kind) {
    if (!ValidKind(kind)) return 0;
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    return devices.layouts[kind].rowWidth;
}

int32_t RowCount(int32_t kind) {
    if (!ValidKind(kind)) return 0;
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    return devices.layouts[kind].rowCount;
}

uint32_t PackColour(int32_t red, int32_t green, int32_t blue) {
    return static_cast<uint32_t>(Cut(red)) | static_cast<uint32_t>(Cut(green)) << 8 |
           static_cast<uint32_t>(Cut(blue)) << 16;
}

void SetGrid(int32_t kind, const uint32_t* cells) {
    if (!ValidKind(kind) || cells == nullptr) return;
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    devices.grids[kind] = ReadCells(cells, GridCells(devices.layouts[kind]), kLightingGridCapacityC[kind]);
    if (kind == 0) ++devices.sends;
}

void SetKeyGrid(int32_t kind, const uint32_t* cells) {
    if (!ValidKind(kind) || cells == nullptr) return;
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    devices.keyGrids[kind] = ReadCells(cells, GridCells(devices.layouts[kind]), kLightingGridCapacityC[kind]);
}

void SetStrip(int32_t kind, const uint32_t* colours) {
    if (!ValidKind(kind) || colours == nullptr) return;
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    devices.strips[kind] =
        ReadCells(colours, devices.layouts[kind].stripLength, kLightingStripCapacityC[kind]);
}

void ReleaseDevices() {}

void ReleaseEvents() {}

void Uninit() {
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    devices.open = false;
    const uint32_t first = devices.grids[0].empty() ? 0 : devices.grids[0].front();
    LogToChannel(1, "lighting device C: uninitialised; %d hand-overs received, keyboard cell 0 0x%06x",
                 devices.sends, first);
}

}  // namespace LightingInterfaceC

namespace LightingStandInC {

void SetLayout(int32_t kind, const Layout& layout) {
    if (!ValidKind(kind)) return;
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    devices.layouts[kind] = layout;
}

void SetLoadAnswer(int32_t answer) {
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    devices.loadAnswer = answer;
}

void SetInitAnswer(int32_t answer) {
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    devices.initAnswer = answer;
}

bool IsOpen() {
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    return devices.open;
}

ApplicationRecordC LastRecord() {
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    return devices.record;
}

std::vector<uint32_t> Grid(int32_t kind) {
    if (!ValidKind(kind)) return {};
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    return devices.grids[kind];
}

std::vector<uint32_t> KeyGrid(int32_t kind) {
    if (!ValidKind(kind)) return {};
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    return devices.keyGrids[kind];
}

std::vector<uint32_t> Strip(int32_t kind) {
    if (!ValidKind(kind)) return {};
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    return devices.strips[kind];
}

int32_t Sends() {
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    return devices.sends;
}

void Reset() {
    Devices& devices = GetDevices();
    std::lock_guard lock(devices.mutex);
    for (int32_t kind = 0; kind < kLightingDeviceKindsC; ++kind) {
        devices.layouts[kind] = kDefaultLayouts[kind];
        devices.grids[kind].clear();
        devices.keyGrids[kind].clear();
        devices.strips[kind].clear();
    }
    devices.loadAnswer = 0;
    devices.initAnswer = 0;
    devices.open = false;
    devices.record = {};
    devices.sends = 0;
}

}  // namespace LightingStandInC
