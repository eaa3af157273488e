#pragma once

// The platform window framework, headless: one main window (1920 x 1080 at start), the
// monitors and display adapters attached to it, a message queue that tests fill and a pump
// that hands each message to the window procedure the game registers, plus the mouse device,
// the input contexts and the display manager. Nothing touches the host system; each call
// keeps the state a caller could observe.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using WindowHandle = uint64_t;   // 0: no window
using MonitorHandle = uint64_t;  // 0: no monitor

struct PlatformRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct PlatformPoint {
    int32_t x;
    int32_t y;
};

constexpr int32_t kPlatformWindowWidth = 1920;
constexpr int32_t kPlatformWindowHeight = 1080;

// Window messages.
constexpr uint32_t kMsgCreate = 1;
constexpr uint32_t kMsgDestroy = 2;
constexpr uint32_t kMsgMove = 3;
constexpr uint32_t kMsgSize = 5;
constexpr uint32_t kMsgSetFocus = 7;
constexpr uint32_t kMsgKillFocus = 8;
constexpr uint32_t kMsgClose = 16;
constexpr uint32_t kMsgSetCursor = 32;
constexpr uint32_t kMsgGetMinMaxInfo = 36;
constexpr uint32_t kMsgInputLangChange = 81;
constexpr uint32_t kMsgStyleChanged = 125;
constexpr uint32_t kMsgDisplayChange = 126;
constexpr uint32_t kMsgNcCreate = 129;
constexpr uint32_t kMsgInput = 255;
constexpr uint32_t kMsgSysKeyDown = 260;
constexpr uint32_t kMsgMouseWheel = 522;
constexpr uint32_t kMsgSizing = 532;
constexpr uint32_t kMsgEnterSizeMove = 561;
constexpr uint32_t kMsgExitSizeMove = 562;

constexpr uint64_t kSizeMinimized = 1;  // the size message's wParam for a minimise

// Window styles.
constexpr uint32_t kStyleVisible = 0x10000000u;
constexpr uint32_t kStyleOverlappedWindow = 0x00cf0000u;
constexpr uint32_t kStylePopup = 0x80000000u;

// Show commands.
constexpr int32_t kShowHide = 0;
constexpr int32_t kShowNormal = 1;
constexpr int32_t kShowMinimized = 2;
constexpr int32_t kShowMaximize = 3;
constexpr int32_t kShowShow = 5;
constexpr int32_t kShowMinimize = 6;
constexpr int32_t kShowRestore = 9;

// Monitor lookup fallbacks.
constexpr uint32_t kMonitorDefaultToNull = 0;
constexpr uint32_t kMonitorDefaultToPrimary = 1;
constexpr uint32_t kMonitorDefaultToNearest = 2;

constexpr uint32_t kMonitorInfoPrimary = 1;

// The short monitor record (size 40) and the extended one with the device name (size 104).
struct MonitorInfo {
    uint32_t size;
    PlatformRect monitor;
    PlatformRect work;
    uint32_t flags;
    wchar_t device[32];
};

constexpr uint32_t kMonitorInfoSize = 40;
constexpr uint32_t kMonitorInfoExSize = 104;

// A display adapter (or, asked with an adapter's name, the monitor on it).
struct DisplayDevice {
    uint32_t size;  // 840
    wchar_t name[32];
    wchar_t description[128];
    uint32_t stateFlags;
};

constexpr uint32_t kDisplayDeviceSize = 840;

struct DisplayMode {
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel;
    uint32_t refreshRate;
};

struct WindowInfo {
    PlatformRect window;
    PlatformRect client;
    uint32_t style;
    uint32_t exStyle;
};

struct MinMaxInfo {
    PlatformPoint reserved;
    PlatformPoint maxSize;
    PlatformPoint maxPosition;
    PlatformPoint minTrackSize;
    PlatformPoint maxTrackSize;
};

using WindowProc = int64_t (*)(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
using MonitorEnumProc = bool (*)(MonitorHandle monitor, void* context);  // false stops the walk

// A monitor as tests describe it: its rectangle, the adapter it hangs on and its display mode.
struct PlatformMonitorSpec {
    PlatformRect rect;
    const wchar_t* adapterName;
    const wchar_t* adapterDescription;
    DisplayMode mode;
};

namespace PlatformWindow {

// Back to the start: one visible borderless window of 1920 x 1080 at (0, 0) on one primary
// 1920 x 1080 monitor, in the foreground, an empty queue, no window procedure.
void Reset();

// Replaces the monitors (at most 32); each hangs on its own adapter in the given order.
void SetMonitors(const PlatformMonitorSpec* monitors, int32_t count);
// A monitor whose device name matches no adapter (it is enumerated but never matched).
void AddUnmatchedMonitor(PlatformRect rect);

void SetProc(WindowProc proc);
// Queues a message for the main window; Pump hands the queue to the procedure in order.
void Post(uint32_t message, uint64_t wParam, int64_t lParam);
int32_t Pump();
size_t PendingCount();
// Hands one message to the procedure at once. Without a procedure: a close request destroys
// the window, and its destroy posts the quit message.
int64_t Send(uint32_t message, uint64_t wParam, int64_t lParam);

// Observable state for tests.
int32_t MoveCount();
bool IsDestroyed();
bool IsQuitPosted();
int32_t QuitCode();
const wchar_t* Title();
bool IsCursorConfined();
uint64_t UserData();
int32_t NonClientScalingCount();
uint32_t Dpi();
void SetDpi(uint32_t dpi);
void SetShowState(int32_t showCmd);

}  // namespace PlatformWindow

// The native handle of the engine's main window.
WindowHandle GetPlatformWindow();
WindowHandle GetConsolePlatformWindow();

// Window calls, shaped after the operating system's. Unknown handles fail.
bool OsGetWindowRect(WindowHandle window, PlatformRect* out);
bool OsGetClientRect(WindowHandle window, PlatformRect* out);
bool OsMoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
int32_t OsGetWindowShowCmd(WindowHandle window);  // 1 normal, 2 minimized, 3 maximized; 0 unknown
bool OsGetWindowInfo(WindowHandle window, WindowInfo* out);
uint32_t OsSetWindowStyle(WindowHandle window, uint32_t style);  // returns the previous style
bool OsIsWindowVisible(WindowHandle window);
bool OsShowWindow(WindowHandle window, int32_t command);  // returns whether it was visible
bool OsActivateWindow(WindowHandle window);
void OsSetForegroundWindow(WindowHandle window);
WindowHandle OsGetForegroundWindow();
bool OsClientToScreen(WindowHandle window, PlatformPoint* point);
uint32_t OsGetDpiForWindow(WindowHandle window);
bool OsAdjustWindowRectExForDpi(PlatformRect* rect, uint32_t style, bool menu, uint32_t exStyle,
                                uint32_t dpi);
bool OsEnableNonClientDpiScaling(WindowHandle window);
void OsSetWindowUserData(WindowHandle window, uint64_t value);
bool OsSetWindowText(WindowHandle window, const wchar_t* text);
void OsPostQuitMessage(int32_t code);
// Confines the cursor to `rect`; null releases the confinement.
bool OsClipCursor(const PlatformRect* rect);

MonitorHandle OsMonitorFromWindow(WindowHandle window, uint32_t fallback);
bool OsGetMonitorInfo(MonitorHandle monitor, MonitorInfo* out);
bool OsEnumDisplayMonitors(MonitorEnumProc proc, void* context);
// With a null device: adapter `index`. With an adapter's name: the monitor on it (index 0).
bool OsEnumDisplayDevices(const wchar_t* device, uint32_t index, DisplayDevice* out);
bool OsEnumDisplaySettings(const wchar_t* device, DisplayMode* out);

// The display manager: told when the window changed; knows each monitor's rectangle by its
// enumeration index.
namespace DisplayManager {
void OnWindowChanged();
int32_t WindowChangedCount();
bool GetMonitorRect(int32_t index, PlatformRect* out);
}  // namespace DisplayManager

// The input-context manager: named contexts with ids, activated and deactivated by name.
class InputContextManager {
public:
    static constexpr int32_t kCapacity = 16;

    // False for a null name, a name already registered or a full manager.
    bool Register(const char* name, int32_t id, bool enabled, const char* secondText = nullptr);
    bool Activate(const char* name);
    bool Deactivate(const char* name);
    bool IsActive(int32_t id) const;
    bool IsEnabled(int32_t id) const;
    const char* NameOf(int32_t id) const;
    const char* SecondTextOf(int32_t id) const;  // null when the item has none
    int32_t Count() const { return count_; }
    int32_t IdAt(int32_t index) const;  // in registration order; -1 past the end
    void Reset();

private:
    struct Item {
        char name[32];
        char secondText[32];
        int32_t id;
        bool enabled;
        bool active;
    };
    Item* Find(const char* name);
    Item items_[kCapacity] = {};
    int32_t count_ = 0;
};

InputContextManager* GetInputContextManager();

// The engine's input record that the main window's input code fills: a flag byte (bit 7 asks
// for the totals to be reset), a 16-bit field and the mouse motion.
struct MouseInputRecord {
    uint8_t flags;
    uint8_t reserved;
    uint16_t field;
    int32_t dx;
    int32_t dy;
    int32_t rest[5];
};

constexpr uint8_t kMouseInputResetTotals = 0x80;

// The mouse device: axes by id (506 and 507 are the motion axes) and the cursor position in
// the normalised range 0 to 1 of the viewport.
namespace PlatformMouse {
constexpr int32_t kAxisMotionX = 506;
constexpr int32_t kAxisMotionY = 507;
float GetAxis(int32_t axis);
void SetAxis(int32_t axis, float value);
void GetCursorPosition(float* x, float* y);
void SetCursorPosition(float x, float y);
// The cursor in whole pixels of the viewport, from its top left.
void GetPointerPixels(int32_t* x, int32_t* y);
// Puts the cursor back in the middle of the viewport.
void RecentreCursor();
int32_t RecentreCount();
}  // namespace PlatformMouse

// Engine input state the window code asks about, settable for tests.
namespace PlatformInput {
bool IsInputEnabled();
void SetInputEnabled(bool enabled);
bool IsMouseCaptureWanted();
void SetMouseCaptureWanted(bool wanted);
bool IsApplicationActive();
void SetApplicationActive(bool active);
// The viewport's size in pixels (the main window's client size).
void GetViewportSize(float* width, float* height);
// The two calls made when the window gains focus.
void OnFocusGained();
void ClearHeldKeys();
int32_t FocusGainedCount();
// Told when the window came to the foreground.
void OnWindowForeground();
int32_t ForegroundCount();
// Told when the input language changed; gets the clock service.
void OnInputLanguageChanged(void* clockService);
int32_t LanguageChangeCount();
}  // namespace PlatformInput

// ---- the platform framework ----
// The framework around the window, started in two steps: its first initialisation and its
// second one with the start record that the platform window holds. Its singletons are
// reached by role; each keeps what it was handed so tests can read it back.

using PlatformEngineCallback = void (*)();

// The record the game builds for the framework's start. Texts are owned by the record.
struct PlatformStartRecord {
    static constexpr int32_t kTextCount = 8;

    // Makes the record empty (every text empty, every value 0).
    static void Init(PlatformStartRecord* record);
    static void Copy(PlatformStartRecord* to, const PlatformStartRecord& from);
    // Releases what the record owns; it is empty afterwards.
    static void Destroy(PlatformStartRecord* record);

    void* moduleHandle = nullptr;
    std::wstring applicationName;
    std::string commandLine;
    std::string firstText;
    std::wstring secondText;
    uint32_t value0 = 0;
    uint32_t storeApplicationId = 0;
    std::string texts[kTextCount];
    uint32_t value1 = 0;
    uint8_t byte0 = 0;
    uint8_t byte1 = 0;
    uint64_t value2 = 0;
    std::string callbackText;
    std::string text2;
    std::vector<std::string> systemDescriptions;
    PlatformEngineCallback engineCallback = nullptr;
    uint64_t tail[3] = {};
};

// A handler the game registers with a framework singleton. The framework owns it once
// registered and deletes it when it shuts down.
class PlatformHandler {
public:
    virtual ~PlatformHandler() = default;
    virtual bool Query() = 0;
    virtual bool Accepts(int32_t value) = 0;
    virtual void Notify() = 0;
};

// The display mode the framework reports to its display-mode callback.
struct PlatformDisplayMode {
    int32_t value;  // 3 is the exclusive full-screen mode
    int32_t width;
    int32_t height;
};
using PlatformDisplayModeCallback = void (*)(const PlatformDisplayMode& mode);

// An object the framework's system interface creates by name; the display's shutdown
// notice is passed to it.
class PlatformNamedObject {
public:
    virtual ~PlatformNamedObject() = default;
    virtual void OnShutdown(int64_t a, int64_t b, int64_t c) = 0;
};
using PlatformObjectCreator = PlatformNamedObject* (*)(const char* name);

// What the system interface's objects were told, for tests.
struct PlatformNamedObjectLog {
    int32_t created;
    int32_t destroyed;
    int32_t shutdownNotices;
    int64_t lastNotice[3];
};

// The display's entries (one per output the engine drives), each with an object the engine
// attached to it.
namespace DisplayEntries {
constexpr int32_t kCount = 4;
using Release = void (*)(void* object);
// False for an index out of range or an entry that already holds an object.
bool Attach(int32_t index, void* object, Release release);
// Releases the entry's object (if any) and clears the entry.
void ReleaseObject(int32_t index);
bool HasObject(int32_t index);
}  // namespace DisplayEntries

namespace PlatformFramework {

// The singleton roles that take a handler.
constexpr int32_t kHandlerRoleCount = 6;

// False (and the framework stays down) when a test asked the step to fail.
bool Initialise(int32_t mode);
bool InitialiseSecond(const PlatformStartRecord& record);
void Shutdown();
// Initialised and not shut down.
bool IsReady();

// Hands `handler` to singleton `role` (0 to 5); a handler already there is deleted.
void RegisterHandler(int32_t role, PlatformHandler* handler);
PlatformHandler* Handler(int32_t role);

// The fourth singleton's notice, and the fifth singleton's command line and record.
void Notify();
void SetCommandLine(const std::string& commandLine);
void SetRecord(const PlatformStartRecord& record);
// The names of the first two input contexts, for the framework's own input.
void SetContextNames(const char* first, const char* second);
// The file-storage root the framework keeps its own files under.
void SetStorageRoot(const char* root);
// The framework's output refresh, after display changes.
void RefreshOutput();
// The states the game reports to the framework when the application's activity or focus
// changes.
void SetActivityState(int32_t state);
void SetFocusState(int32_t state);

// The platform window's share of the framework.
void SetStartRecord(const PlatformStartRecord& record);
void CopyStartRecord(PlatformStartRecord* out);
void SetModuleHandle(void* module);
void SetWindowText(const char* fixed, const char* text);
// The main window exists and was not destroyed.
bool IsWindowReady();
void EnableWindow();
void SetDisplayModeCallback(PlatformDisplayModeCallback callback);
// False when a test asked the display start to fail; a started display classifies the
// adapter (GpuAdapter::Classify).
bool StartDisplay(int32_t first, int32_t second);
// Applies a mode (the given step of the change) and makes it the current one.
void ApplyDisplayMode(const PlatformDisplayMode& mode, int32_t step);
int32_t CurrentDisplayModeValue();
// Delivers a mode change to the registered callback, as a display change would.
void ChangeDisplayMode(const PlatformDisplayMode& mode);

// The system interface's creator of named objects (never null); delete what it makes.
PlatformObjectCreator GetObjectCreator();
PlatformNamedObjectLog GetNamedObjectLog();

// What the framework was handed, for tests.
struct Observed {
    int32_t initialiseCount;
    int32_t secondInitialiseCount;
    int32_t shutdownCount;
    int32_t handlerCount;
    int32_t notifyCount;
    int32_t outputRefreshCount;
    int32_t activityState;
    int32_t focusState;
    int32_t startRecordSetCount;
    void* moduleHandle;
    std::string commandLine;
    std::string windowFixedText;
    std::string windowText;
    bool windowEnabled;
    bool displayStarted;
    int32_t displayStartArguments[2];
    bool hasDisplayModeCallback;
    std::string contextNames[2];
    std::string storageRoot;
    PlatformStartRecord record;       // the fifth singleton's copy
    PlatformStartRecord startRecord;  // the platform window's copy
};
Observed GetObserved();

// Failures a test asks for: the first and second initialisation, the display start.
void SetFailuresForTests(bool initialise, bool second, bool display);
// Back to the start: not initialised, no handlers (deleted), nothing handed, the display
// entries released and the named-object log cleared.
void ResetForTests();

}  // namespace PlatformFramework
