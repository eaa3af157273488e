/*
 * Connects the platform framework to the game's window input, display output, threads, quit
 * request and texts. The render output is only borrowed through an atomic pointer, while the named
 * object is owned here and deleted when it is replaced or at shutdown. Display changes and
 * shutdown share the same helpers: Rebuild marks the render output, and RefreshOutputTwice
 * refreshes the framework's output with heap 7 current. Each heap push and thread begin needs its
 * matching pop or end.
 */
#include "app/platform/platform_callbacks.h"

#include <atomic>
#include <cstring>

#include "app/platform/platform_texts.h"
#include "app/platform/window_input.h"
#include "engine/core/quit.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/platform/os.h"
#include "engine/render/frame.h"
#include "engine/startup/engine_main.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kExclusiveDisplayMode = 3;
// An object with static lifetime because its address is pushed: PlatformThreadBegin returns long
// before PlatformThreadEnd pops, so a local would be gone by then.
const int32_t kPlatformHeap = 7;

std::atomic<PlatformRenderOutput*> g_renderOutput{nullptr};
std::atomic<PlatformNamedObject*> g_namedObject{nullptr};

// The engine value the text targets are finished with, as it was when the program started.
const uint64_t g_textFinishValue = EngineMain::CurrentConfigurationValue();

struct ResourceSpec {
    const char* name;
    int32_t id;
};

// Needs kPlatformResourceCount entries; a missing one would have a null name, which strncpy must
// not be given.
constexpr ResourceSpec kResourceSpecs[kPlatformResourceCount] = {
    {"icon.main", 101}, {"icon.small", 101}, {"cursor.main", 105}, {"dialog.error", 5003}, {"manifest", 130},
};

// A message not listed here never reaches HandleMessage through FilterPlatformMessage.
bool IsInputMessage(uint32_t message) {
    switch (message) {
        case kMsgMouseWheel:
        case kMsgSetFocus:
        case kMsgKillFocus:
        case kMsgSetCursor:
        case kMsgInput:
        case kMsgSysKeyDown:
        case kMsgInputLangChange:
            return true;
        default:
            return false;
    }
}

// Records the suppression byte as it is at this moment, so a caller that wants another value
// recorded must set it first, as the shutdown does.
void Rebuild(PlatformRenderOutput* output) {
    ++output->rebuildCount;
    output->rebuilt = true;
    output->suppressionAtRebuild = g_platformOutputSuppressed;
}

void RefreshOutputTwice() {
    HeapScope::Push(&kPlatformHeap);
    PlatformFramework::RefreshOutput();
    PlatformFramework::RefreshOutput();
    HeapScope::Pop();
}

// At counter 2 it waits for the fence of frame 1; at 0 or 1, or without a frame state, it returns
// at once and skips the frame call too. The wait blocks the calling thread.
void WaitForPreviousFrame() {
    const FrameState* clock = GetFrameState();
    if (clock == nullptr || clock->frameCounter < 2) return;
    const int64_t previous = static_cast<int64_t>(clock->frameCounter) - 1;
    while (!IsFrameFencePassed(previous)) SleepMs(1);
    EngineMain::FrameCallForDisplayChange();
}

}  // namespace

uint8_t g_platformOutputSuppressed = 0;

const PlatformResource* GetPlatformResources() {
    // The vector is not changed after it is built, so the pointer handed out stays valid.
    static const std::vector<PlatformResource> resources = [] {
        std::vector<PlatformResource> made(kPlatformResourceCount);
        for (int32_t i = 0; i < kPlatformResourceCount; ++i) {
            std::strncpy(made[i].name, kResourceSpecs[i].name, PlatformResource::kNameCapacity - 1);
            made[i].name[PlatformResource::kNameCapacity - 1] = '\0';
            made[i].module = OsGetModuleHandle(nullptr);
            made[i].id = kResourceSpecs[i].id;
        }
        return made;
    }();
    return resources.data();
}

bool FindPlatformResource(const char* name, void** module, int32_t* id) {
    if (name == nullptr) return false;
    const PlatformResource* resources = GetPlatformResources();
    for (int32_t i = 0; i < kPlatformResourceCount; ++i) {
        // The comparison is case-sensitive, so "Icon.Main" is not found.
        if (std::strcmp(resources[i].name, name) != 0) continue;
        *module = resources[i].module;
        *id = resources[i].id;
        return true;
    }
    return false;
}

int64_t FilterPlatformMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (!IsInputMessage(message)) return 1;
    return GetWindowInput()->HandleMessage(window, message, wParam, lParam);
}

void SetPlatformRenderOutput(PlatformRenderOutput* output) {
    g_renderOutput.store(output);
}

PlatformRenderOutput* GetPlatformRenderOutput() {
    return g_renderOutput.load();
}

void OnDisplayModeChanged(const PlatformDisplayMode& mode) {
    WaitForPreviousFrame();
    // Must be read before the new mode is applied, or the change could not be seen.
    const int32_t oldValue = PlatformFramework::CurrentDisplayModeValue();
    PlatformFramework::ApplyDisplayMode(mode, 1);
    const int32_t newValue = PlatformFramework::CurrentDisplayModeValue();
    // Equal answers mean mode 3 was neither entered nor left: 1 to 2 and 3 to 3 stop here, while 1
    // to 3 and 3 to 1 go on to the rebuild.
    if ((oldValue == kExclusiveDisplayMode) == (newValue == kExclusiveDisplayMode)) return;
    if (PlatformRenderOutput* output = g_renderOutput.load()) Rebuild(output);
    RefreshOutputTwice();
}

FrameRecord* CreatePlatformNamedObject() {
    PlatformObjectCreator create = PlatformFramework::GetObjectCreator();
    // The new object is made and put in the holder before the old one is deleted, so the holder
    // never points to a deleted object. Deleting null on the first call does nothing.
    delete g_namedObject.exchange(create(kPlatformNamedObjectName));
    FrameRecord* record = GetCurrentFrameRecord();
    if (record != nullptr) record->settingsChanged = true;
    return record;
}

// The holder keeps ownership; the pointer is dead after the next creation or the shutdown.
PlatformNamedObject* GetPlatformNamedObject() {
    return g_namedObject.load();
}

void PlatformShutdownCallback(int64_t a, int64_t b, int64_t c) {
    if (PlatformNamedObject* held = g_namedObject.load()) held->OnShutdown(a, b, c);
    for (int32_t i = 0; i < DisplayEntries::kCount; ++i) DisplayEntries::ReleaseObject(i);
    if (PlatformRenderOutput* output = g_renderOutput.load()) {
        // Saved and put back around the rebuild, so the rebuild sees 0 while the setting outlives
        // the call.
        const uint8_t suppressed = g_platformOutputSuppressed;
        g_platformOutputSuppressed = 0;
        Rebuild(output);
        g_platformOutputSuppressed = suppressed;
    }
    RefreshOutputTwice();
    // Last, because the object must still live for OnShutdown; a second shutdown finds null and
    // deletes nothing.
    delete g_namedObject.exchange(nullptr);
}

void RefreshWindowAndNotify() {
    WindowInput* input = GetWindowInput();
    input->RefreshMonitors();
    input->RefreshState();
    DisplayManager::OnWindowChanged();
}

void GetPlatformFixedRecord(std::vector<PlatformFixedRecord>* out) {
    PlatformFixedRecord record = {};
    // first counts up from 0 to 31 and second counts down from 255 to 224.
    for (uint8_t i = 0; i < 32; ++i) {
        record.first[i] = i;
        record.second[i] = static_cast<uint8_t>(0xff - i);
    }
    record.width = 887;
    record.height = 1328;
    out->assign(1, record);
}

void PlatformThreadBegin() {
    ThreadBodyBegin();
    HeapScope::Push(&kPlatformHeap);
}

void PlatformThreadEnd() {
    // Undoes PlatformThreadBegin in reverse: the heap is popped while the thread body is still
    // open.
    HeapScope::Pop();
    ThreadBodyEnd();
}

void PlatformThreadBodyBegin() {
    ThreadBodyBegin();
}

void PlatformThreadBodyEnd() {
    ThreadBodyEnd();
}

void PlatformRequestQuit() {
    RequestQuit();
}

bool PlatformIsQuitRequested() {
    return IsQuitRequested();
}

void MapPlatformEvent(void*, int32_t kind) {
    if (kind == 0) PlatformFramework::SetActivityState(2);
    if (kind == 2) PlatformFramework::SetActivityState(3);
    if (kind == 1) PlatformFramework::SetFocusState(0);
}

void SetPlatformTexts(PlatformTextTarget* target) {
    for (int32_t i = 0; i < 3; ++i) {
        PlatformText text = {};
        // The string is copied before the local text ends. A text that is not found leaves an
        // empty item, not the old one.
        target->items[i] = GetLocalizedPlatformText(&text, kPlatformTextNames[i])->text;
    }
    target->finishValue = g_textFinishValue;
    target->finished = true;
}
