/*
 * Keeps a window, its message queue, monitors, input state and a platform framework in memory and
 * answers the Os calls from them. Window and input data sit in the State behind S(), framework
 * data in the FrameworkState behind F(), each with its own mutex. Messages go from Post to the
 * queue, then through Pump to Send, which calls the set procedure or DefaultProc; there a close
 * leads to a destroy and on to RequestQuit. Functions registered by callers run after the lock
 * used to look them up is released, because they may call back in.
 */
#include "engine/platform/window.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <mutex>

#include "engine/core/quit.h"
#include "engine/render/gpu.h"

namespace {

// Handles are fixed non-zero numbers, since 0 means no window or no monitor. A monitor's handle is
// kFirstMonitor plus its index, so the second one is 0x20001.
constexpr WindowHandle kMainWindow = 0x10010;
constexpr WindowHandle kConsoleWindow = 0x10020;
constexpr MonitorHandle kFirstMonitor = 0x20000;
constexpr int32_t kMaxMonitors = 32;
// The frame the window adds around its client area when it has the overlapped style.
constexpr int32_t kFrameSide = 8;
constexpr int32_t kFrameTop = 31;

struct QueuedMessage {
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};

// `device` is filled for each monitor, the adapter fields only when `hasAdapter` is set. A monitor
// without an adapter can be found by handle but is skipped when display devices are enumerated.
struct Monitor {
    PlatformRect rect;
    wchar_t device[32];
    wchar_t adapterName[32];
    wchar_t adapterDescription[128];
    DisplayMode mode;
    bool hasAdapter;
};

// Visibility is not a field of its own: it is the kStyleVisible bit in `style`, so hiding the
// window leaves `showCmd` as it was.
struct WindowState {
    PlatformRect rect;
    uint32_t style;
    int32_t showCmd;
    bool destroyed;
    uint64_t userData;
    wchar_t title[256];
};

struct State {
    // Recursive because locked functions call each other on one thread: OsShowWindow holds the
    // lock while it calls OsIsWindowVisible, and a plain mutex would block there for good.
    std::recursive_mutex mutex;
    WindowState window;
    bool consoleVisible;
    WindowHandle foreground;
    Monitor monitors[kMaxMonitors];
    int32_t monitorCount;
    std::deque<QueuedMessage> queue;
    WindowProc proc;
    int32_t moveCount;
    bool quitPosted;
    int32_t quitCode;
    bool cursorConfined;
    int32_t nonClientScaling;
    uint32_t dpi;
    int32_t windowChanged;
    InputContextManager contexts;
    std::map<int32_t, float> axes;
    float cursorX;
    float cursorY;
    int32_t recentres;
    bool inputEnabled;
    bool captureWanted;
    bool applicationActive;
    int32_t focusGained;
    int32_t foregroundNotices;
    int32_t languageChanges;
};

void ResetState(State& s);

// Built on first use, in its reset state, so static initialisers elsewhere may use it.
State& S() {
    // The state is never deleted, so it can still be used while other statics are being destroyed.
    // ResetState gets the new object as an argument and must not call S() itself, since that would
    // enter this initialiser a second time.
    static State* state = [] {
        State* made = new State();
        ResetState(*made);
        return made;
    }();
    return *state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// The capacity counts characters and must be at least 1. wcsncpy writes no terminator when the
// text fills the space, so the last character is set to zero separately; a null text becomes an
// empty one.
void CopyText(wchar_t* out, size_t capacity, const wchar_t* text) {
    if (!text) text = L"";
    std::wcsncpy(out, text, capacity - 1);
    out[capacity - 1] = 0;
}

int32_t Width(const PlatformRect& r) {
    return r.right - r.left;
}
int32_t Height(const PlatformRect& r) {
    return r.bottom - r.top;
}

// A destroyed window fails this test just as an unknown handle does, which is how the Os calls
// come to refuse it. The console's handle fails too and is handled separately where it is allowed.
bool IsMainWindow(WindowHandle window) {
    return window == kMainWindow && !S().window.destroyed;
}

bool HasFrame(uint32_t style) {
    return (style & kStylePopup) == 0;
}

// The result starts at 0, 0, so its right and bottom are also the width and height. With a frame,
// 1920 x 1080 becomes 1904 x 1041: 8 off each side, 31 off the top and 8 off the bottom. A window
// smaller than its frame gives 0 and not a negative size.
PlatformRect ClientRectOf(const WindowState& w) {
    if (!HasFrame(w.style)) return {0, 0, Width(w.rect), Height(w.rect)};
    return {0, 0, std::max(0, Width(w.rect) - 2 * kFrameSide),
            std::max(0, Height(w.rect) - kFrameTop - kFrameSide)};
}

// The shared area in pixels. Both extents are tested, because two negative ones would multiply to
// a positive area; rectangles that merely touch give 0.
int64_t Overlap(const PlatformRect& a, const PlatformRect& b) {
    int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return (w > 0 && h > 0) ? w * h : 0;
}

// The right and bottom edges lie just outside the rectangle, hence the + 1: x = 5050 against a
// right edge of 4480 is 571 away from the last column, 4479. A point inside gives 0.
int64_t DistanceSquared(const PlatformRect& r, int64_t x, int64_t y) {
    int64_t dx = x < r.left ? r.left - x : (x >= r.right ? x - r.right + 1 : 0);
    int64_t dy = y < r.top ? r.top - y : (y >= r.bottom ? y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

// The primary monitor is the one whose corner is at 0, 0. If none is there, the first one serves,
// and -1 means that there are no monitors.
int32_t PrimaryIndex() {
    State& s = S();
    for (int32_t i = 0; i < s.monitorCount; ++i) {
        if (s.monitors[i].rect.left == 0 && s.monitors[i].rect.top == 0) return i;
    }
    return s.monitorCount > 0 ? 0 : -1;
}

// The largest overlap wins, and on a tie the lower index stays because the comparison is strict.
// Only a window that overlaps nothing is judged by the distance of its centre. The result is -1
// when there are no monitors.
int32_t NearestIndex(const PlatformRect& rect) {
    State& s = S();
    int32_t best = -1;
    int64_t bestOverlap = 0;
    for (int32_t i = 0; i < s.monitorCount; ++i) {
        int64_t overlap = Overlap(s.monitors[i].rect, rect);
        if (overlap > bestOverlap) {
            best = i;
            bestOverlap = overlap;
        }
    }
    if (best >= 0) return best;
    // Widened before the addition, so that two large coordinates do not overflow 32 bits.
    int64_t cx = (int64_t{rect.left} + rect.right) / 2;
    int64_t cy = (int64_t{rect.top} + rect.bottom) / 2;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < s.monitorCount; ++i) {
        int64_t distance = DistanceSquared(s.monitors[i].rect, cx, cy);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The reverse of HandleOfIndex. The signed subtraction makes 0 and other low handles negative, and
// a handle kept from before the monitor list shrank is also answered with -1.
int32_t MonitorIndexOf(MonitorHandle monitor) {
    int64_t index = static_cast<int64_t>(monitor) - static_cast<int64_t>(kFirstMonitor);
    return (index >= 0 && index < S().monitorCount) ? static_cast<int32_t>(index) : -1;
}

// Turns the -1 of the index lookups into the null handle, so their results can be passed in
// without a check.
MonitorHandle HandleOfIndex(int32_t index) {
    return index < 0 ? 0 : kFirstMonitor + static_cast<MonitorHandle>(index);
}

// A negative count leaves no monitors and entries past the 32nd are dropped. The state is passed
// in because this also runs while S() is still building it.
void ApplyMonitors(State& s, const PlatformMonitorSpec* monitors, int32_t count) {
    s.monitorCount = std::clamp(count, 0, kMaxMonitors);
    for (int32_t i = 0; i < s.monitorCount; ++i) {
        Monitor& m = s.monitors[i];
        m = {};
        m.rect = monitors[i].rect;
        CopyText(m.adapterName, 32, monitors[i].adapterName);
        CopyText(m.device, 32, monitors[i].adapterName);
        CopyText(m.adapterDescription, 128, monitors[i].adapterDescription);
        m.mode = monitors[i].mode;
        m.hasAdapter = true;
    }
}

// Goes field by field because the mutex makes State unassignable. A field added to State has to be
// set here too, or it keeps its value from one reset to the next.
void ResetState(State& s) {
    s.window = {};
    // Borderless: the client area is the whole 1920 x 1080 window.
    s.window.rect = {0, 0, kPlatformWindowWidth, kPlatformWindowHeight};
    s.window.style = kStyleVisible | kStylePopup;
    s.window.showCmd = kShowNormal;
    s.consoleVisible = true;
    s.foreground = kMainWindow;
    s.queue.clear();
    s.proc = nullptr;
    s.moveCount = 0;
    s.quitPosted = false;
    s.quitCode = 0;
    s.cursorConfined = false;
    s.nonClientScaling = 0;
    s.dpi = 96;
    s.windowChanged = 0;
    s.contexts.Reset();
    s.axes.clear();
    s.cursorX = 0.5f;
    s.cursorY = 0.5f;
    s.recentres = 0;
    s.inputEnabled = true;
    s.captureWanted = false;
    s.applicationActive = true;
    s.focusGained = 0;
    s.foregroundNotices = 0;
    s.languageChanges = 0;
    PlatformMonitorSpec spec = {{0, 0, kPlatformWindowWidth, kPlatformWindowHeight},
                                L"\\\\.\\DISPLAY1",
                                L"Headless Display Adapter",
                                {kPlatformWindowWidth, kPlatformWindowHeight, 32, 60}};
    ApplyMonitors(s, &spec, 1);
}

// Reached when no procedure is set. A close marks the window destroyed and then sends kMsgDestroy,
// which comes back here through Send and posts the quit with code 0.
int64_t DefaultProc(uint32_t message) {
    State& s = S();
    if (message == kMsgClose) {
        s.window.destroyed = true;
        PlatformWindow::Send(kMsgDestroy, 0, 0);
        return 0;
    }
    if (message == kMsgDestroy) OsPostQuitMessage(0);
    return 0;
}

}  // namespace

namespace PlatformWindow {

void Reset() {
    Guard guard(S().mutex);
    ResetState(S());
}

void SetMonitors(const PlatformMonitorSpec* monitors, int32_t count) {
    Guard guard(S().mutex);
    ApplyMonitors(S(), monitors, count);
}

// Adds a monitor that has a handle and a rectangle but no adapter, so OsEnumDisplayMonitors
// reports it while OsEnumDisplayDevices does not. When the list is full the call does nothing.
void AddUnmatchedMonitor(PlatformRect rect) {
    State& s = S();
    Guard guard(s.mutex);
    if (s.monitorCount >= kMaxMonitors) return;
    Monitor& m = s.monitors[s.monitorCount++];
    m = {};
    m.rect = rect;
    CopyText(m.device, 32, L"\\\\.\\UNATTACHED");
}

void SetProc(WindowProc proc) {
    Guard guard(S().mutex);
    S().proc = proc;
}

void Post(uint32_t message, uint64_t wParam, int64_t lParam) {
    Guard guard(S().mutex);
    S().queue.push_back({message, wParam, lParam});
}

// Takes one message at a time and delivers it with the lock released. Messages posted during
// delivery are therefore handled and counted in the same call, and a procedure that posts a new
// one for each it receives would keep this from returning.
int32_t Pump() {
    int32_t delivered = 0;
    for (;;) {
        QueuedMessage next;
        {
            Guard guard(S().mutex);
            if (S().queue.empty()) return delivered;
            next = S().queue.front();
            S().queue.pop_front();
        }
        Send(next.message, next.wParam, next.lParam);
        ++delivered;
    }
}

size_t PendingCount() {
    Guard guard(S().mutex);
    return S().queue.size();
}

int64_t Send(uint32_t message, uint64_t wParam, int64_t lParam) {
    WindowProc proc;
    {
        Guard guard(S().mutex);
        // Copied under the lock, so that SetProc on another thread cannot change the pointer
        // between the test and the call.
        proc = S().proc;
    }
    // The procedure runs without the framework's lock: it calls back into the window.
    if (proc) return proc(kMainWindow, message, wParam, lParam);
    return DefaultProc(message);
}

int32_t MoveCount() {
    return S().moveCount;
}
bool IsDestroyed() {
    return S().window.destroyed;
}
bool IsQuitPosted() {
    return S().quitPosted;
}
int32_t QuitCode() {
    return S().quitCode;
}
const wchar_t* Title() {
    return S().window.title;
}
bool IsCursorConfined() {
    return S().cursorConfined;
}
uint64_t UserData() {
    return S().window.userData;
}
int32_t NonClientScalingCount() {
    return S().nonClientScaling;
}
uint32_t Dpi() {
    return S().dpi;
}
void SetDpi(uint32_t dpi) {
    S().dpi = dpi;
}
// Sets the stored command alone. Unlike OsShowWindow it leaves the visible bit untouched.
void SetShowState(int32_t showCmd) {
    S().window.showCmd = showCmd;
}

}  // namespace PlatformWindow

WindowHandle GetPlatformWindow() {
    return S().window.destroyed ? 0 : kMainWindow;
}
WindowHandle GetConsolePlatformWindow() {
    return kConsoleWindow;
}

bool OsGetWindowRect(WindowHandle window, PlatformRect* out) {
    Guard guard(S().mutex);
    if (!IsMainWindow(window)) return false;
    *out = S().window.rect;
    return true;
}

bool OsGetClientRect(WindowHandle window, PlatformRect* out) {
    Guard guard(S().mutex);
    if (!IsMainWindow(window)) return false;
    *out = ClientRectOf(S().window);
    return true;
}

// A size of 0 is accepted, a negative one refused. Each accepted move is counted, even one that
// leaves the rectangle as it was.
bool OsMoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool) {
    Guard guard(S().mutex);
    if (!IsMainWindow(window) || width < 0 || height < 0) return false;
    S().window.rect = {x, y, x + width, y + height};
    ++S().moveCount;
    return true;
}

int32_t OsGetWindowShowCmd(WindowHandle window) {
    Guard guard(S().mutex);
    return IsMainWindow(window) ? S().window.showCmd : 0;
}

bool OsGetWindowInfo(WindowHandle window, WindowInfo* out) {
    Guard guard(S().mutex);
    if (!IsMainWindow(window)) return false;
    const WindowState& w = S().window;
    PlatformRect client = ClientRectOf(w);
    // The client rectangle is wanted in screen coordinates, so its origin is moved past the frame.
    // A framed 800 x 600 window at 100, 50 has its client area from 108, 81 to 892, 642.
    int32_t left = w.rect.left + (HasFrame(w.style) ? kFrameSide : 0);
    int32_t top = w.rect.top + (HasFrame(w.style) ? kFrameTop : 0);
    *out = {w.rect, {left, top, left + client.right, top + client.bottom}, w.style, 0};
    return true;
}

// The visible and popup bits are part of the style, so a new style can show or hide the window and
// change its client area while the outer rectangle stays. The 0 returned for a refused window may
// also be a real previous style.
uint32_t OsSetWindowStyle(WindowHandle window, uint32_t style) {
    Guard guard(S().mutex);
    if (!IsMainWindow(window)) return 0;
    uint32_t previous = S().window.style;
    S().window.style = style;
    return previous;
}

bool OsIsWindowVisible(WindowHandle window) {
    Guard guard(S().mutex);
    if (window == kConsoleWindow) return S().consoleVisible;
    return IsMainWindow(window) && (S().window.style & kStyleVisible) != 0;
}

// Returns whether the window was visible before, which has to be read before the style changes.
// Maximising and minimising change the stored command and not the rectangle.
bool OsShowWindow(WindowHandle window, int32_t command) {
    Guard guard(S().mutex);
    bool wasVisible = OsIsWindowVisible(window);
    bool visible = command != kShowHide;
    if (window == kConsoleWindow) {
        S().consoleVisible = visible;
        return wasVisible;
    }
    if (!IsMainWindow(window)) return false;
    WindowState& w = S().window;
    w.style = visible ? (w.style | kStyleVisible) : (w.style & ~kStyleVisible);
    if (command == kShowMaximize) w.showCmd = kShowMaximize;
    // Both commands are stored as kShowMinimized, and the visible bit was set above, so a
    // minimised window still counts as visible.
    if (command == kShowMinimize || command == kShowMinimized) w.showCmd = kShowMinimized;
    if (command == kShowNormal || command == kShowRestore) w.showCmd = kShowNormal;
    return wasVisible;
}

bool OsActivateWindow(WindowHandle window) {
    Guard guard(S().mutex);
    if (!IsMainWindow(window)) return false;
    S().foreground = window;
    return true;
}

// Stores whatever handle it gets, 0 included, whereas OsActivateWindow accepts just the live main
// window.
void OsSetForegroundWindow(WindowHandle window) {
    Guard guard(S().mutex);
    S().foreground = window;
}

WindowHandle OsGetForegroundWindow() {
    Guard guard(S().mutex);
    return S().foreground;
}

// Adds the client area's screen origin to the point in place; on failure the point keeps its
// values.
bool OsClientToScreen(WindowHandle window, PlatformPoint* point) {
    WindowInfo info;
    if (!OsGetWindowInfo(window, &info)) return false;
    point->x += info.client.left;
    point->y += info.client.top;
    return true;
}

uint32_t OsGetDpiForWindow(WindowHandle window) {
    Guard guard(S().mutex);
    return IsMainWindow(window) ? S().dpi : 0;
}

// Grows a client rectangle to the outer one, scaling the frame from its size at 96 dpi. At 144 dpi
// the sides become 12 and the top 46, as 46.5 is cut down. Without a frame the rectangle is left
// alone and the call still succeeds.
bool OsAdjustWindowRectExForDpi(PlatformRect* rect, uint32_t style, bool, uint32_t, uint32_t dpi) {
    if (!HasFrame(style)) return true;
    int32_t side = kFrameSide * static_cast<int32_t>(dpi) / 96;
    int32_t top = kFrameTop * static_cast<int32_t>(dpi) / 96;
    rect->left -= side;
    rect->right += side;
    rect->top -= top;
    rect->bottom += side;
    return true;
}

bool OsEnableNonClientDpiScaling(WindowHandle window) {
    Guard guard(S().mutex);
    if (!IsMainWindow(window)) return false;
    ++S().nonClientScaling;
    return true;
}

void OsSetWindowUserData(WindowHandle window, uint64_t value) {
    Guard guard(S().mutex);
    if (IsMainWindow(window)) S().window.userData = value;
}

bool OsSetWindowText(WindowHandle window, const wchar_t* text) {
    Guard guard(S().mutex);
    if (!IsMainWindow(window)) return false;
    CopyText(S().window.title, 256, text);
    return true;
}

// The inner scope ends the lock, so RequestQuit is not called while this function holds it.
void OsPostQuitMessage(int32_t code) {
    {
        Guard guard(S().mutex);
        S().quitPosted = true;
        S().quitCode = code;
    }
    RequestQuit();
}

// Records just whether a rectangle was given; null means that the cursor is free again.
bool OsClipCursor(const PlatformRect* rect) {
    Guard guard(S().mutex);
    S().cursorConfined = rect != nullptr;
    return true;
}

MonitorHandle OsMonitorFromWindow(WindowHandle window, uint32_t fallback) {
    Guard guard(S().mutex);
    // For an unknown or destroyed window there is no rectangle to measure, so even a request for
    // the nearest monitor gets the primary one.
    if (!IsMainWindow(window)) return fallback == kMonitorDefaultToNull ? 0 : HandleOfIndex(PrimaryIndex());
    const PlatformRect& rect = S().window.rect;
    // The loop asks only whether some monitor is touched, in which case the fallback does not
    // matter. The first one touched need not be the answer: NearestIndex picks the one with the
    // largest share.
    for (int32_t i = 0; i < S().monitorCount; ++i) {
        if (Overlap(S().monitors[i].rect, rect) > 0) return HandleOfIndex(NearestIndex(rect));
    }
    if (fallback == kMonitorDefaultToNearest) return HandleOfIndex(NearestIndex(rect));
    if (fallback == kMonitorDefaultToPrimary) return HandleOfIndex(PrimaryIndex());
    return 0;
}

// The caller must set `size` beforehand. The device name is written just for the larger size, as
// the smaller one does not claim room for it. The primary flag needs a corner at 0, 0, so with no
// monitor there none is flagged, although PrimaryIndex would still name the first.
bool OsGetMonitorInfo(MonitorHandle monitor, MonitorInfo* out) {
    Guard guard(S().mutex);
    int32_t index = MonitorIndexOf(monitor);
    if (index < 0 || (out->size != kMonitorInfoSize && out->size != kMonitorInfoExSize)) return false;
    const Monitor& m = S().monitors[index];
    out->monitor = m.rect;
    out->work = m.rect;
    out->flags = (m.rect.left == 0 && m.rect.top == 0) ? kMonitorInfoPrimary : 0;
    if (out->size == kMonitorInfoExSize) CopyText(out->device, 32, m.device);
    return true;
}

// The count is read once under the lock and the procedure runs without it. A false from the
// procedure ends the walk, and the result is true all the same.
bool OsEnumDisplayMonitors(MonitorEnumProc proc, void* context) {
    int32_t count;
    {
        Guard guard(S().mutex);
        count = S().monitorCount;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!proc(HandleOfIndex(i), context)) break;
    }
    return true;
}

// With a device name, index 0 gives that adapter and any other index fails. Without one, the index
// counts adapters and skips monitors that have none: for A, an unmatched monitor and B, index 1
// gives B. `size` must be set by the caller.
bool OsEnumDisplayDevices(const wchar_t* device, uint32_t index, DisplayDevice* out) {
    Guard guard(S().mutex);
    if (out->size != kDisplayDeviceSize) return false;
    uint32_t adapter = 0;
    for (int32_t i = 0; i < S().monitorCount; ++i) {
        const Monitor& m = S().monitors[i];
        if (!m.hasAdapter) continue;
        if (device) {
            if (index != 0 || std::wcscmp(device, m.adapterName) != 0) continue;
        } else if (adapter++ != index) {
            continue;
        }
        CopyText(out->name, 32, m.adapterName);
        CopyText(out->description, 128, m.adapterDescription);
        out->stateFlags = 1;
        return true;
    }
    return false;
}

bool OsEnumDisplaySettings(const wchar_t* device, DisplayMode* out) {
    Guard guard(S().mutex);
    for (int32_t i = 0; i < S().monitorCount; ++i) {
        const Monitor& m = S().monitors[i];
        if (!m.hasAdapter || !device || std::wcscmp(device, m.adapterName) != 0) continue;
        *out = m.mode;
        return true;
    }
    return false;
}

namespace DisplayManager {

void OnWindowChanged() {
    Guard guard(S().mutex);
    ++S().windowChanged;
}

int32_t WindowChangedCount() {
    return S().windowChanged;
}

bool GetMonitorRect(int32_t index, PlatformRect* out) {
    Guard guard(S().mutex);
    if (index < 0 || index >= S().monitorCount) return false;
    *out = S().monitors[index].rect;
    return true;
}

}  // namespace DisplayManager

InputContextManager::Item* InputContextManager::Find(const char* name) {
    for (int32_t i = 0; i < count_; ++i) {
        if (std::strcmp(items_[i].name, name) == 0) return &items_[i];
    }
    return nullptr;
}

// The null test comes first because Find hands the name to strcmp. A full table or a name already
// present is refused. Ids are not compared, so when two contexts share an id the lookups by id
// answer for the one registered first.
bool InputContextManager::Register(const char* name, int32_t id, bool enabled, const char* secondText) {
    if (!name || count_ >= kCapacity || Find(name)) return false;
    Item& item = items_[count_++];
    // strncpy writes no terminator when the text fills the field, so the last byte is set by hand;
    // longer texts are shortened.
    std::strncpy(item.name, name, sizeof(item.name) - 1);
    item.name[sizeof(item.name) - 1] = 0;
    std::strncpy(item.secondText, secondText ? secondText : "", sizeof(item.secondText) - 1);
    item.secondText[sizeof(item.secondText) - 1] = 0;
    item.id = id;
    item.enabled = enabled;
    item.active = false;
    return true;
}

bool InputContextManager::Activate(const char* name) {
    Item* item = name ? Find(name) : nullptr;
    if (!item) return false;
    item->active = true;
    return true;
}

bool InputContextManager::Deactivate(const char* name) {
    Item* item = name ? Find(name) : nullptr;
    if (!item) return false;
    item->active = false;
    return true;
}

bool InputContextManager::IsActive(int32_t id) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (items_[i].id == id) return items_[i].active;
    }
    return false;
}

const char* InputContextManager::NameOf(int32_t id) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (items_[i].id == id) return items_[i].name;
    }
    return nullptr;
}

bool InputContextManager::IsEnabled(int32_t id) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (items_[i].id == id) return items_[i].enabled;
    }
    return false;
}

// An empty stored text means that none was given, so it comes back as null, as does an unknown id.
const char* InputContextManager::SecondTextOf(int32_t id) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (items_[i].id == id) return items_[i].secondText[0] != 0 ? items_[i].secondText : nullptr;
    }
    return nullptr;
}

int32_t InputContextManager::IdAt(int32_t index) const {
    return index >= 0 && index < count_ ? items_[index].id : -1;
}

void InputContextManager::Reset() {
    for (Item& item : items_) item = {};
    count_ = 0;
}

// The manager is a member of the state, so this pointer stays valid throughout the run; a reset
// empties the manager instead of replacing it.
InputContextManager* GetInputContextManager() {
    return &S().contexts;
}

namespace PlatformMouse {

float GetAxis(int32_t axis) {
    Guard guard(S().mutex);
    // Looked up with find because operator[] would add an entry for an axis that was merely read.
    auto found = S().axes.find(axis);
    return found == S().axes.end() ? 0.0f : found->second;
}

void SetAxis(int32_t axis, float value) {
    Guard guard(S().mutex);
    S().axes[axis] = value;
}

void GetCursorPosition(float* x, float* y) {
    Guard guard(S().mutex);
    *x = S().cursorX;
    *y = S().cursorY;
}

void SetCursorPosition(float x, float y) {
    Guard guard(S().mutex);
    S().cursorX = x;
    S().cursorY = y;
}

// The cursor is kept as a fraction of the client area: 0.5, 0.5 in 1920 x 1080 gives 960, 540. The
// conversion drops any fraction of a pixel.
void GetPointerPixels(int32_t* x, int32_t* y) {
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    GetCursorPosition(&cursorX, &cursorY);
    float width = 0.0f;
    float height = 0.0f;
    PlatformInput::GetViewportSize(&width, &height);
    *x = static_cast<int32_t>(cursorX * width);
    *y = static_cast<int32_t>(cursorY * height);
}

// Sets the same position as after a reset, and counts the call, which SetCursorPosition does not.
void RecentreCursor() {
    Guard guard(S().mutex);
    S().cursorX = 0.5f;
    S().cursorY = 0.5f;
    ++S().recentres;
}

int32_t RecentreCount() {
    return S().recentres;
}

}  // namespace PlatformMouse

namespace PlatformInput {

bool IsInputEnabled() {
    return S().inputEnabled;
}
void SetInputEnabled(bool enabled) {
    S().inputEnabled = enabled;
}
bool IsMouseCaptureWanted() {
    return S().captureWanted;
}
void SetMouseCaptureWanted(bool wanted) {
    S().captureWanted = wanted;
}
bool IsApplicationActive() {
    return S().applicationActive;
}
void SetApplicationActive(bool active) {
    S().applicationActive = active;
}

// The client rectangle starts at 0, 0, so its right and bottom are the size. No handle is checked,
// so a destroyed window still gives its last size.
void GetViewportSize(float* width, float* height) {
    Guard guard(S().mutex);
    PlatformRect client = ClientRectOf(S().window);
    *width = static_cast<float>(client.right);
    *height = static_cast<float>(client.bottom);
}

void OnFocusGained() {
    ++S().focusGained;
}
// Dropping the entries makes each axis read 0 again; the cursor position stays.
void ClearHeldKeys() {
    Guard guard(S().mutex);
    S().axes.clear();
}
int32_t FocusGainedCount() {
    return S().focusGained;
}
void OnWindowForeground() {
    ++S().foregroundNotices;
}
int32_t ForegroundCount() {
    return S().foregroundNotices;
}
void OnInputLanguageChanged(void*) {
    ++S().languageChanges;
}
int32_t LanguageChangeCount() {
    return S().languageChanges;
}

}  // namespace PlatformInput

void PlatformStartRecord::Init(PlatformStartRecord* record) {
    *record = PlatformStartRecord{};
}

void PlatformStartRecord::Copy(PlatformStartRecord* to, const PlatformStartRecord& from) {
    *to = from;
}

// The old contents end up in the local and are destroyed with it on return, while the record stays
// a valid empty one that can be used again.
void PlatformStartRecord::Destroy(PlatformStartRecord* record) {
    // Swapping with an empty record gives the owned text memory back at once.
    PlatformStartRecord empty;
    std::swap(*record, empty);
}

namespace {

// This mutex is not recursive. A function that holds it must not call another one that locks it,
// so StartDisplay and ChangeDisplayMode end their lock before they call out.
struct FrameworkState {
    std::mutex mutex;
    bool ready = false;
    bool failInitialise = false;
    bool failSecond = false;
    bool failDisplay = false;
    // The slots own their handlers, which are deleted when replaced, at Shutdown and in
    // ResetForTests.
    PlatformHandler* handlers[PlatformFramework::kHandlerRoleCount] = {};
    PlatformDisplayModeCallback displayModeCallback = nullptr;
    int32_t displayModeValue = 0;
    PlatformFramework::Observed observed = {};
};

FrameworkState& F() {
    static FrameworkState* state = new FrameworkState();
    return *state;
}

using FrameworkGuard = std::lock_guard<std::mutex>;

// The caller must hold the mutex. The handlers' destructors run under it, so they must not call
// PlatformFramework functions that lock, which would block for good. The loop takes each slot by
// reference in order to null it.
void DeleteHandlers(FrameworkState& f) {
    for (PlatformHandler*& handler : f.handlers) {
        delete handler;
        handler = nullptr;
    }
    f.observed.handlerCount = 0;
}

}  // namespace

namespace {

// An object with the function that disposes of it. A null object marks a free slot, and a null
// function means that nothing is called on release.
struct DisplayEntry {
    void* object;
    DisplayEntries::Release release;
};

std::mutex g_entryMutex;
DisplayEntry g_entries[DisplayEntries::kCount] = {};

std::mutex g_namedObjectMutex;
PlatformNamedObjectLog g_namedObjectLog = {};

// Writes its creation, shutdown notices and destruction to a shared log, so the counts can still
// be read when the object is gone.
class SystemNamedObject final : public PlatformNamedObject {
public:
    explicit SystemNamedObject(const char* name) {
        // `name_` starts zeroed and at most 31 characters are copied, so the last byte remains as
        // the terminator.
        std::strncpy(name_, name ? name : "", sizeof(name_) - 1);
        std::lock_guard lock(g_namedObjectMutex);
        ++g_namedObjectLog.created;
    }
    ~SystemNamedObject() override {
        std::lock_guard lock(g_namedObjectMutex);
        ++g_namedObjectLog.destroyed;
    }
    void OnShutdown(int64_t a, int64_t b, int64_t c) override {
        std::lock_guard lock(g_namedObjectMutex);
        ++g_namedObjectLog.shutdownNotices;
        g_namedObjectLog.lastNotice[0] = a;
        g_namedObjectLog.lastNotice[1] = b;
        g_namedObjectLog.lastNotice[2] = c;
    }

private:
    char name_[32] = {};
};

// The caller owns the new object; `destroyed` catches up with `created` only when it is deleted.
PlatformNamedObject* CreateSystemNamedObject(const char* name) {
    return new SystemNamedObject(name);
}

// Must run without g_entryMutex, because ReleaseObject takes it for each slot. Free slots pass
// without effect.
void ReleaseAllDisplayEntries() {
    for (int32_t i = 0; i < DisplayEntries::kCount; ++i) DisplayEntries::ReleaseObject(i);
}

}  // namespace

namespace DisplayEntries {

// A taken slot is not overwritten. On false nothing was stored, so the object is still the
// caller's to dispose of.
bool Attach(int32_t index, void* object, Release release) {
    if (index < 0 || index >= kCount) return false;
    std::lock_guard lock(g_entryMutex);
    if (g_entries[index].object != nullptr) return false;
    g_entries[index] = {object, release};
    return true;
}

// The slot is copied and emptied under the lock before the release function runs without it. Two
// calls at once therefore cannot release the same object twice, and the function may attach a new
// object to this slot.
void ReleaseObject(int32_t index) {
    if (index < 0 || index >= kCount) return;
    DisplayEntry entry;
    {
        std::lock_guard lock(g_entryMutex);
        entry = g_entries[index];
        g_entries[index] = {};
    }
    if (entry.object != nullptr && entry.release != nullptr) entry.release(entry.object);
}

bool HasObject(int32_t index) {
    if (index < 0 || index >= kCount) return false;
    std::lock_guard lock(g_entryMutex);
    return g_entries[index].object != nullptr;
}

}  // namespace DisplayEntries

namespace PlatformFramework {

// The attempt is counted even when it is set to fail, and a failure leaves `ready` as it was.
bool Initialise(int32_t) {
    FrameworkState& f = F();
    FrameworkGuard guard(f.mutex);
    ++f.observed.initialiseCount;
    if (f.failInitialise) return false;
    f.ready = true;
    return true;
}

// Succeeds only after Initialise has made the framework ready; it does not change that state
// itself.
bool InitialiseSecond(const PlatformStartRecord&) {
    FrameworkState& f = F();
    FrameworkGuard guard(f.mutex);
    ++f.observed.secondInitialiseCount;
    return f.ready && !f.failSecond;
}

// Pointers obtained from Handler are invalid after this, since the handlers are deleted. The
// recorded observations stay readable, with the handler count back at 0.
void Shutdown() {
    FrameworkState& f = F();
    FrameworkGuard guard(f.mutex);
    ++f.observed.shutdownCount;
    f.ready = false;
    DeleteHandlers(f);
    f.displayModeCallback = nullptr;
}

bool IsReady() {
    FrameworkGuard guard(F().mutex);
    return F().ready;
}

// Takes ownership in each case: a handler for an unknown role is deleted at once, so the caller
// must not use it after the call.
void RegisterHandler(int32_t role, PlatformHandler* handler) {
    if (role < 0 || role >= kHandlerRoleCount) {
        delete handler;
        return;
    }
    FrameworkState& f = F();
    FrameworkGuard guard(f.mutex);
    // The count is the number of filled slots. Filling an empty one adds 1, clearing a filled one
    // takes 1 away, and replacing a handler leaves it unchanged. Both tests need the old pointer,
    // so they come before the delete.
    if (f.handlers[role] == nullptr && handler != nullptr) ++f.observed.handlerCount;
    if (f.handlers[role] != nullptr && handler == nullptr) --f.observed.handlerCount;
    delete f.handlers[role];
    f.handlers[role] = handler;
}

// The pointer is lent: it lasts until the role gets another handler or the framework is shut down
// or reset.
PlatformHandler* Handler(int32_t role) {
    if (role < 0 || role >= kHandlerRoleCount) return nullptr;
    FrameworkGuard guard(F().mutex);
    return F().handlers[role];
}

void Notify() {
    FrameworkGuard guard(F().mutex);
    ++F().observed.notifyCount;
}

void SetCommandLine(const std::string& commandLine) {
    FrameworkGuard guard(F().mutex);
    F().observed.commandLine = commandLine;
}

void SetRecord(const PlatformStartRecord& record) {
    FrameworkGuard guard(F().mutex);
    PlatformStartRecord::Copy(&F().observed.record, record);
}

void SetContextNames(const char* first, const char* second) {
    FrameworkGuard guard(F().mutex);
    // A std::string must not be assigned from a null pointer, so null is recorded as an empty
    // text.
    F().observed.contextNames[0] = first ? first : "";
    F().observed.contextNames[1] = second ? second : "";
}

void SetStorageRoot(const char* root) {
    FrameworkGuard guard(F().mutex);
    F().observed.storageRoot = root ? root : "";
}

void RefreshOutput() {
    FrameworkGuard guard(F().mutex);
    ++F().observed.outputRefreshCount;
}

void SetActivityState(int32_t state) {
    FrameworkGuard guard(F().mutex);
    F().observed.activityState = state;
}

void SetFocusState(int32_t state) {
    FrameworkGuard guard(F().mutex);
    F().observed.focusState = state;
}

void SetStartRecord(const PlatformStartRecord& record) {
    FrameworkGuard guard(F().mutex);
    PlatformStartRecord::Copy(&F().observed.startRecord, record);
    ++F().observed.startRecordSetCount;
}

void CopyStartRecord(PlatformStartRecord* out) {
    FrameworkGuard guard(F().mutex);
    PlatformStartRecord::Copy(out, F().observed.startRecord);
}

void SetModuleHandle(void* module) {
    FrameworkGuard guard(F().mutex);
    F().observed.moduleHandle = module;
}

void SetWindowText(const char* fixed, const char* text) {
    FrameworkGuard guard(F().mutex);
    F().observed.windowFixedText = fixed ? fixed : "";
    F().observed.windowText = text ? text : "";
}

// Asks the window half of the state and needs no framework lock: true until the window is
// destroyed, whether or not the framework is ready.
bool IsWindowReady() {
    return GetPlatformWindow() != 0;
}

void EnableWindow() {
    FrameworkGuard guard(F().mutex);
    F().observed.windowEnabled = true;
}

void SetDisplayModeCallback(PlatformDisplayModeCallback callback) {
    FrameworkGuard guard(F().mutex);
    F().displayModeCallback = callback;
    F().observed.hasDisplayModeCallback = callback != nullptr;
}

bool StartDisplay(int32_t first, int32_t second) {
    FrameworkState& f = F();
    {
        FrameworkGuard guard(f.mutex);
        // The arguments are recorded before the failure is decided, so a refused start can still
        // be observed; it skips the adapter's classification.
        f.observed.displayStartArguments[0] = first;
        f.observed.displayStartArguments[1] = second;
        f.observed.displayStarted = !f.failDisplay;
        if (f.failDisplay) return false;
    }
    // The display's default quality comes from the adapter; the classifier asks the framework
    // whether it is ready, so it runs without the lock.
    GpuAdapter::Classify();
    return true;
}

void ApplyDisplayMode(const PlatformDisplayMode& mode, int32_t) {
    FrameworkGuard guard(F().mutex);
    F().displayModeValue = mode.value;
}

int32_t CurrentDisplayModeValue() {
    FrameworkGuard guard(F().mutex);
    return F().displayModeValue;
}

// Stores no value itself. CurrentDisplayModeValue changes only if the callback passes the mode on
// to ApplyDisplayMode, and without a callback nothing happens.
void ChangeDisplayMode(const PlatformDisplayMode& mode) {
    PlatformDisplayModeCallback callback;
    {
        FrameworkGuard guard(F().mutex);
        callback = F().displayModeCallback;
    }
    // The callback calls back into the framework, so it runs without the lock.
    if (callback) callback(mode);
}

PlatformObjectCreator GetObjectCreator() {
    return &CreateSystemNamedObject;
}

PlatformNamedObjectLog GetNamedObjectLog() {
    std::lock_guard lock(g_namedObjectMutex);
    return g_namedObjectLog;
}

// Returns a copy made under the lock, so what happens later does not show in it.
Observed GetObserved() {
    FrameworkGuard guard(F().mutex);
    return F().observed;
}

// Replaces all three settings at once, so passing false withdraws an earlier failure. A framework
// that is already ready stays so.
void SetFailuresForTests(bool initialise, bool second, bool display) {
    FrameworkGuard guard(F().mutex);
    F().failInitialise = initialise;
    F().failSecond = second;
    F().failDisplay = display;
}

void ResetForTests() {
    // Release functions are foreign code that may call the framework, so they run before its mutex
    // is taken. They also come before the log is cleared, so named objects they delete do not show
    // up in the fresh counts.
    ReleaseAllDisplayEntries();
    {
        std::lock_guard lock(g_namedObjectMutex);
        g_namedObjectLog = {};
    }
    FrameworkState& f = F();
    FrameworkGuard guard(f.mutex);
    DeleteHandlers(f);
    f.ready = false;
    f.failInitialise = false;
    f.failSecond = false;
    f.failDisplay = false;
    f.displayModeCallback = nullptr;
    f.displayModeValue = 0;
    f.observed = Observed{};
}

}  // namespace PlatformFramework
