#pragma once

// The game's side of the main window: the handle the engine's platform window gives it, a
// snapshot of the window's state and of the monitors, and each frame's mouse motion, which
// can be released smoothly over a short duration instead of all at once.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/platform/window.h"
#include "engine/sync/sync.h"

struct WindowStateSnapshot {
    int32_t showMode;      // 1 maximized, 2 minimized, 0 otherwise
    int32_t monitorIndex;  // -1 when no monitor of the list matches
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    int32_t clientWidth;
    int32_t clientHeight;
    int32_t borderless;  // 1 when the window has the popup style
};

struct MonitorList {
    static constexpr int32_t kCapacity = 20;

    // The handle at `index`; a list with no entries is a failed check.
    MonitorHandle At(int32_t index) const;

    MonitorHandle handles[kCapacity];
    wchar_t description[128];  // the primary monitor's adapter
    wchar_t displayMode[128];  // the primary monitor's display mode
    int32_t primaryIndex;
    int32_t count;  // -1 until the first enumeration, 0 after Release
};

// A screen rectangle in 16-bit fields, as the monitor and window queries hand it back.
struct CompactRect {
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
};

struct ClientSize {
    int32_t width;
    int32_t height;
};

// One frame's mouse motion waiting to be released; progress 1 means consumed.
struct InputSample {
    static void Reset(InputSample* sample);

    int32_t id;
    int64_t startTime;  // ticks
    int32_t dx;
    int32_t dy;
    float fx;
    float fy;
    float progress;
};

class alignas(16) WindowInput {
public:
    static constexpr int32_t kSampleCount = 256;
    static constexpr uint32_t kMinTrackWidth = 320;
    static constexpr uint32_t kMinTrackHeight = 180;
    static constexpr int32_t kCursorContextId = 950;

    static void Construct(WindowInput* input);

    void RefreshMonitors();
    void EnumerateMonitors(MonitorList* out) const;
    void CopyMonitorList(MonitorList* out);
    void RefreshState();
    void ReadState(WindowStateSnapshot* out) const;
    void GetStateSnapshot(WindowStateSnapshot* out);
    int32_t GetMonitorIndex() const;
    bool GetMonitorRect(CompactRect* out) const;
    bool GetWindowRect(CompactRect* out) const;
    bool GetClientSize(ClientSize* out) const;
    int32_t GetShowMode() const;
    bool IsMaximized() const;
    bool IsMinimized() const;
    bool IsBorderless() const;
    bool SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    bool SetSize(int32_t width, int32_t height);
    void SetStyle(int32_t kind);
    bool Show(int32_t kind);
    ClientSize OuterSizeForClient(int32_t width, int32_t height) const;
    bool MoveToMonitor(int32_t index);
    bool Update();
    void TakeInput(MouseInputRecord* out);
    void Release();
    int64_t HandleMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
    void SetOptionByte(uint8_t value) { optionByte = value; }

    SpinLock stateLock;
    WindowStateSnapshot state;
    SpinLock monitorLock;
    MonitorList monitors;
    WindowHandle window;
    uint64_t reserved;
    uint8_t optionByte;
    uint8_t activeByte;  // mouse capture was active in the previous frame
    uint8_t movedByte;   // motion was measured this frame
    int64_t holdOff;     // clock units left during which motion is discarded
    int64_t lastUpdateTime;
    TimedMutex inputMutex;
    MouseInputRecord recordA;
    MouseInputRecord recordB;
    int32_t frameDx;
    int32_t frameDy;
    int32_t sampleCounter;
    InputSample samples[kSampleCount];  // newest first
    float remainderX;
    float remainderY;
    int64_t lastTakeTime;
    int32_t rawTotals[2];
    int32_t smoothedTotals[2];

private:
    void MeasureMotion(int64_t elapsed);
    void AddSampleMotion();
    void StartSample();
};

// The one window input of the program, built at static initialisation.
WindowInput* GetWindowInput();

// Takes the engine's main window into `input` and reads its first state.
void CreateMainWindow(WindowInput* input);

// Mouse settings.
extern float g_mouseCaptureHoldOffSeconds;
extern int32_t g_mouseDeviceAxesMode;  // nonzero: read the device's motion axes
extern uint8_t g_mouseSmoothingOn;
extern uint8_t g_mouseRecentreOnlyWhenMoved;
extern uint8_t g_mouseNewSampleEveryFrame;
constexpr float kCursorCentre = 0.5f;    // the middle of the cursor's normalised range
constexpr float kSampleAgeScale = 1.0f;  // sample age in seconds to the smoothing scale

// Window flags: changed (cleared by the frame snapshot), inside a size or move, and whether
// the main window is the foreground window.
extern std::atomic<uint8_t> g_windowChangedFlag;
extern std::atomic<uint8_t> g_inSizeMoveFlag;
extern std::atomic<uint8_t> g_foregroundFlag;
extern std::atomic<uint8_t> g_backgroundFlag;

void HideConsoleWindow();
void ShowConsoleWindow(bool show);
bool IsConsoleWindowVisible();

// The main window's title: the localized title text converted to wide characters, empty
// when the current language has none; cut at a whole character to fit `capacity`.
constexpr uint64_t kWindowTitleTextName = 0x88a9500216ac01ee;
constexpr int32_t kWindowTitleCapacity = 256;
int32_t GetWindowTitleText(wchar_t* out, int32_t capacity);
// Sets the main window's title from the localized title text.
void UpdateWindowTitle();
// Keeps the title in step with the language: registers UpdateWindowTitle with the
// language-change callbacks.
void RegisterTitleUpdate();
