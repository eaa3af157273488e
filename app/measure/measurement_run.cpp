#include "app/measure/measurement_run.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/measure/run_reports.h"
#include "debug/debug_menu_builders.h"
#include "engine/core/assert.h"
#include "engine/core/run_log.h"
#include "engine/memory/memory.h"
#include "engine/menu/menu.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

namespace {

RunObjectBase* MakeMeasurementRun() {
    return new (std::nothrow) MeasurementRun();
}

constexpr int32_t kRunMenuItems = 5;
constexpr const char* kDefaultRunOutputFolder = "output";
constexpr size_t kMenuNodeAlignment = 16;

struct RunMenuNode {
    MenuItem* item;
    size_t size;
};
RunMenuNode g_menuNodes[kRunMenuItems] = {};
int32_t g_menuNodeCount = 0;

// An item from the current heap, zero-filled and built in place; null when the heap has no room.
template <typename T, typename... Args>
T* MakeMenuItem(Args&&... args) {
    void* block = MemAllocAligned(sizeof(T), kMenuNodeAlignment);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(T));
    T* item = new (block) T(std::forward<Args>(args)...);
    g_menuNodes[g_menuNodeCount++] = {item, sizeof(T)};
    return item;
}

void AppendItem(MenuGroup* parent, MenuItem* item) {
    if (item != nullptr) MenuGroup::Append(parent, item);
}

uint8_t OnRunMenuAction(MenuItem* item, int32_t event) {
    return RunMenuAction(item, event) ? 1 : 0;
}

// The engine makes the run as this class; the root menu builder asks for its items.
struct RunFiling {
    RunFiling() {
        RunObject::SetFactory(&MakeMeasurementRun);
        SetRunMenuBuilder(&BuildRunMenu);
    }
} g_runFiling;

}  // namespace

MeasurementRun* GetMeasurementRun() {
    return static_cast<MeasurementRun*>(RunObject::Get());
}

MeasurementRun::~MeasurementRun() {
    while (depth > 0) Release(scripts[--depth].text);
}

int32_t MeasurementRun::FormatRunOutputPath(char* out, size_t size, const char* value) const {
    const AppState* state = AppState::Get();
    const char* folder = state != nullptr && state->runOutputFolder[0] != '\0' ? state->runOutputFolder
                                                                               : kDefaultRunOutputFolder;
    Check(folder[0] != '\0', "folder[0] != 0", "a run needs an output folder");
    const FrameState* clock = GetFrameState();
    return std::snprintf(out, size, "%s/%s/%s/%s/%llu/%s", "runs", folder,
                         state != nullptr ? state->textA : "", OutputFolder(),
                         static_cast<unsigned long long>(clock != nullptr ? clock->frameCounter : 0), value);
}

bool MeasurementRun::PushScript(char* text, uint32_t size) {
    if (depth >= kMaxDepth) {
        Release(text);
        return false;
    }
    scripts[depth++] = {text, size, text};
    return true;
}

void CopyRunName(char* field, const char* text) {
    std::strncpy(field, text, MeasurementRun::kNameCapacity - 1);
    field[MeasurementRun::kNameCapacity - 1] = '\0';
}

void BuildRunMenu(MenuGroup* parent) {
    MeasurementRun* run = GetMeasurementRun();
    AppState* state = AppState::Get();
    if (run == nullptr || parent == nullptr || state == nullptr) return;
    ReleaseRunMenu();
    AppendItem(parent, MakeMenuItem<MenuAction>("measure quick report", &OnRunMenuAction, 0));
    AppendItem(parent, MakeMenuItem<MenuBool>("measure reports", &run->reportsOn));
    AppendItem(parent, MakeMenuItem<MenuBool>("measure start", &state->measurementStartRequest));
    AppendItem(parent, MakeMenuItem<MenuBool>("measure resume", &state->measurementResumeRequest));
    AppendItem(parent, MakeMenuItem<MenuBool>("measure active", &state->measurementActive));
}

void ReleaseRunMenu() {
    while (g_menuNodeCount > 0) {
        const RunMenuNode node = g_menuNodes[--g_menuNodeCount];
        if (node.item->parent != nullptr) MenuGroup::Remove(node.item->parent, node.item);
        node.item->~MenuItem();
        MemFreeAligned(node.item, node.size, kMenuNodeAlignment);
    }
}

bool RunMenuAction(MenuItem*, int32_t event) {
    if (event == kMenuEventActivate) WriteQuickReport();
    return false;
}
