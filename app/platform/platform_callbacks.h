#pragma once

// The callbacks the game gives the platform framework: its resource table, the window
// messages it passes to the main window's input, the display-mode change and the window
// refresh, and its fixed record.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/window.h"

// ---- resources ----
struct PlatformResource {
    static constexpr int32_t kNameCapacity = 128;

    char name[kNameCapacity];
    void* module;
    int32_t id;
};
constexpr int32_t kPlatformResourceCount = 5;

// The five entries, built once (thread-safe).
const PlatformResource* GetPlatformResources();
// True with both outputs on an exact name match; otherwise false and the outputs unchanged.
bool FindPlatformResource(const char* name, void** module, int32_t* id);

// ---- messages ----
// The messages the main window's input handles get its answer; any other message is left to
// the framework (a non-zero answer without handling it).
int64_t FilterPlatformMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

// ---- display ----
// The engine's render output the display callbacks rebuild; empty until the engine makes one.
struct PlatformRenderOutput {
    int32_t rebuildCount;
    bool rebuilt;
    uint8_t suppressionAtRebuild;  // the suppression byte as the last rebuild saw it
};

// Set: the render output is not rebuilt on its own while the display changes.
extern uint8_t g_platformOutputSuppressed;
void SetPlatformRenderOutput(PlatformRenderOutput* output);
PlatformRenderOutput* GetPlatformRenderOutput();

// Waits for the previous frame's render from the second frame on, applies the mode and,
// when the change enters or leaves mode 3, rebuilds the render output and refreshes the
// framework's output twice.
void OnDisplayModeChanged(const PlatformDisplayMode& mode);

// Makes the display's named object through the framework's system interface into the
// holder (a held one is replaced), marks the current frame record's settings as changed and
// returns that record (null before the first frame).
struct FrameRecord;
FrameRecord* CreatePlatformNamedObject();
PlatformNamedObject* GetPlatformNamedObject();
inline constexpr const char* kPlatformNamedObjectName = "display.output";

// The display's shutdown: the held object gets (a, b, c), every display entry's object is
// released, the render output is rebuilt with the suppression byte cleared, the framework's
// output is refreshed twice, and the held object is released.
void PlatformShutdownCallback(int64_t a, int64_t b, int64_t c);

// Refreshes the main window's monitors and state, then tells the display layer.
void RefreshWindowAndNotify();

// ---- the fixed record ----
struct PlatformFixedRecord {
    uint8_t first[32];
    uint8_t second[32];
    uint32_t width;
    uint32_t height;
};
// Replaces the list with the one fixed record.
void GetPlatformFixedRecord(std::vector<PlatformFixedRecord>* out);

// ---- threads ----
// The engine's thread-body bracket with heap 7 current in between.
void PlatformThreadBegin();
void PlatformThreadEnd();
// The bare bracket, for the store platform's threads.
void PlatformThreadBodyBegin();
void PlatformThreadBodyEnd();

// ---- small framework callbacks ----
void PlatformRequestQuit();
bool PlatformIsQuitRequested();
// Kind 0 and 2 report the activity state 2 and 3, kind 1 the focus state 0; others nothing.
void MapPlatformEvent(void* target, int32_t kind);

// ---- texts ----
struct PlatformTextTarget {
    std::string items[3];
    uint64_t finishValue;
    bool finished;
};
// Sets the framework's three texts as items 0 to 2 and finishes the target.
void SetPlatformTexts(PlatformTextTarget* target);
inline constexpr const char* kPlatformTextNames[3] = {"overlay.title", "overlay.body", "overlay.button"};
