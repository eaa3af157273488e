/*
 * Manages the main window and turns mouse movement into input that can be taken once per frame.
 * CreateMainWindow takes over the platform window, routes its messages to the shared WindowInput
 * and records monitors and window state. Each Update measures motion into recordA, optionally
 * queues it as samples for smoothing, recentres the cursor and refreshes the foreground flags;
 * TakeInput then hands the motion out and clears it. After construction, recordA and the samples
 * change under inputMutex, while the monitor list and state snapshot are published under spin
 * locks. Message handling reports through atomic flags and calls into the display, input and quit
 * code.
 */
#include "app/platform/window_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "engine/core/assert.h"
#include "engine/core/quit.h"
#include "engine/core/time.h"
#include "engine/data/localization.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

// How long motion is thrown away after mouse capture begins.
float g_mouseCaptureHoldOffSeconds = 0.1f;
// Non-zero reads the device's motion axes; zero measures how far the cursor is from the middle.
int32_t g_mouseDeviceAxesMode = 0;
uint8_t g_mouseSmoothingOn = 0;
// Non-zero leaves the cursor alone in frames without motion.
uint8_t g_mouseRecentreOnlyWhenMoved = 0;
// Non-zero opens a sample in each frame instead of merging motion into the newest one.
uint8_t g_mouseNewSampleEveryFrame = 0;

std::atomic<uint8_t> g_windowChangedFlag{0};
std::atomic<uint8_t> g_inSizeMoveFlag{0};
// Update keeps this flag and the next one opposite to each other; both are 0 until it first runs.
std::atomic<uint8_t> g_foregroundFlag{0};
std::atomic<uint8_t> g_backgroundFlag{0};

namespace {

// Holds the input mutex for a scope; Release lets it go early, and only once.
class ScopedMutex {
public:
    explicit ScopedMutex(Mutex* mutex) : mutex_(mutex) { mutex_->Lock(); }
    ~ScopedMutex() { Release(); }
    ScopedMutex(const ScopedMutex&) = delete;
    ScopedMutex& operator=(const ScopedMutex&) = delete;
    void Release() {
        // A null pointer marks the mutex as given back, so the destructor does not unlock it again
        // after an early release.
        if (!mutex_) return;
        mutex_->Unlock();
        mutex_ = nullptr;
    }

private:
    Mutex* mutex_;
};

double SecondsSince(int64_t startTicks) {
    uint64_t now = GetTicks();
    uint64_t start = static_cast<uint64_t>(startTicks);
    // The subtraction is unsigned, so a start later than now would wrap to a huge age; it counts
    // as 0 seconds instead.
    if (now <= start) return 0.0;
    return static_cast<double>(now - start) / static_cast<double>(GetTickFrequency());
}

CompactRect ToCompactRect(const PlatformRect& rect) {
    // Turns edges into position and size: 1920, 0, 4480, 1440 becomes x 1920, y 0, width 2560,
    // height 1440. The fields have 16 bits, so values must lie between -32768 and 32767.
    return {static_cast<int16_t>(rect.left), static_cast<int16_t>(rect.top),
            static_cast<int16_t>(rect.right - rect.left), static_cast<int16_t>(rect.bottom - rect.top)};
}

int32_t FindMonitor(const MonitorList& list, MonitorHandle monitor) {
    // With a count of 0 or -1 the loop does not run, so an empty or never filled list matches
    // nothing.
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.handles[i] == monitor) return i;
    }
    return -1;
}

// What the monitor walk looks for: the monitor on one adapter.
struct MonitorMatch {
    const wchar_t* adapterName;
    MonitorHandle monitor;
    bool primary;
};

// Returning true continues the walk and false ends it. A monitor whose details cannot be read is
// passed over, and the match keeps its handle of 0 if no monitor fits.
bool MonitorEnumCallback(MonitorHandle monitor, void* context) {
    auto* match = static_cast<MonitorMatch*>(context);
    MonitorInfo info = {};
    // The size tells the system which structure it is filling; the extended one includes the
    // device name compared below.
    info.size = kMonitorInfoExSize;
    if (!OsGetMonitorInfo(monitor, &info)) return true;
    if (std::wcsncmp(info.device, match->adapterName, 64) != 0) return true;
    match->monitor = monitor;
    // The primary monitor has its top left corner at the origin of the desktop.
    match->primary = info.monitor.left == 0 && info.monitor.top == 0;
    return false;
}

void RecordPrimary(MonitorList* list, const DisplayDevice& adapter) {
    DisplayMode mode;
    if (OsEnumDisplaySettings(adapter.name, &mode)) {
        std::swprintf(list->displayMode, 128, L"%u x %u, %u bits, %u Hz", mode.height, mode.width,
                      mode.bitsPerPixel, mode.refreshRate);
    }
    // The count is the index the monitor is about to get, so this has to run before its handle is
    // appended.
    list->primaryIndex = list->count;
    DisplayDevice monitor = {};
    monitor.size = kDisplayDeviceSize;
    if (OsEnumDisplayDevices(adapter.name, 0, &monitor)) {
        // wcsncpy writes no terminator when the source fills the limit, so the last place is set
        // by hand.
        std::wcsncpy(list->description, monitor.description, 127);
        list->description[127] = 0;
    }
}

bool SameCompactRect(const CompactRect& a, int32_t x, int32_t y, int32_t width, int32_t height) {
    // The wanted values are narrowed in the same way as the stored ones, so both sides are
    // compared in 16 bits.
    return a.x == static_cast<int16_t>(x) && a.y == static_cast<int16_t>(y) &&
           a.width == static_cast<int16_t>(width) && a.height == static_cast<int16_t>(height);
}

// A remainder that went infinite or not a number starts again from 0.
float SaneRemainder(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

int64_t WindowInputProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    // Goes to the shared instance, whichever input was passed to CreateMainWindow.
    return GetWindowInput()->HandleMessage(window, message, wParam, lParam);
}

}  // namespace

MonitorHandle MonitorList::At(int32_t index) const {
    // When a failed check returns, the result is handle 0, which means no monitor.
    if (!Check(count > 0, "count > 0", "monitor list is empty")) return 0;
    if (!Check(index >= 0 && index < count, "index < count", "monitor index out of range")) return 0;
    return handles[index];
}

void InputSample::Reset(InputSample* sample) {
    sample->id = 0;
    sample->startTime = 0;
    sample->dx = 0;
    sample->dy = 0;
    sample->fx = 0.0f;
    sample->fy = 0.0f;
    // 1 means fully released, which makes the slot free for StartSample and ends the scan in
    // TakeInput.
    sample->progress = 1.0f;
}

void WindowInput::Construct(WindowInput* input) {
    // Builds in place, in memory the caller provides and keeps; it must be large enough and
    // aligned to 16 bytes.
    new (input) WindowInput();
    std::memset(input->monitors.description, 0, sizeof(input->monitors.description));
    std::memset(input->monitors.displayMode, 0, sizeof(input->monitors.displayMode));
    input->monitors.count = -1;
    input->monitors.primaryIndex = 0;
    input->window = 0;
    input->reserved = 0;
    input->optionByte = 0;
    input->activeByte = 0;
    input->movedByte = 0;
    input->holdOff = 0;
    input->lastUpdateTime = 0;
    Check(reinterpret_cast<uintptr_t>(input) % 16 == 0, "aligned(input, 16)",
          "window input must be 16-aligned");
    std::memset(&input->recordA, 0, sizeof(input->recordA));
    std::memset(&input->recordB, 0, sizeof(input->recordB));
    input->sampleCounter = 0;
    for (InputSample& sample : input->samples) InputSample::Reset(&sample);
    input->remainderX = 0.0f;
    input->remainderY = 0.0f;
    input->lastTakeTime = 0;
    input->rawTotals[0] = input->rawTotals[1] = 0;
    input->smoothedTotals[0] = input->smoothedTotals[1] = 0;
}

WindowInput* GetWindowInput() {
    // The object lives in static storage and is built once, on the first call. No destructor is
    // run for it, so it stays usable while other statics are torn down.
    alignas(WindowInput) static unsigned char storage[sizeof(WindowInput)];
    static WindowInput* input = [] {
        auto* made = reinterpret_cast<WindowInput*>(storage);
        WindowInput::Construct(made);
        return made;
    }();
    return input;
}

namespace {
// The window input exists from static initialisation on.
[[maybe_unused]] const WindowInput* g_windowInputAtStart = GetWindowInput();
}  // namespace

void CreateMainWindow(WindowInput* input) {
    // The order matters: the state snapshot needs both the window handle and the monitor list,
    // since it looks the window's monitor up in that list.
    input->window = GetPlatformWindow();
    PlatformWindow::SetProc(&WindowInputProc);
    input->RefreshMonitors();
    input->RefreshState();
}

void WindowInput::EnumerateMonitors(MonitorList* out) const {
    std::memset(out->description, 0, sizeof(out->description));
    std::memset(out->displayMode, 0, sizeof(out->displayMode));
    out->primaryIndex = 0;
    out->count = 0;
    DisplayDevice adapter = {};
    adapter.size = kDisplayDeviceSize;
    // Walks the adapters until the system has no more, and asks for the monitor on each. Adapters
    // without one are skipped, so list indices need not equal adapter numbers.
    for (uint32_t i = 0; OsEnumDisplayDevices(nullptr, i, &adapter); ++i) {
        MonitorMatch match = {adapter.name, 0, false};
        OsEnumDisplayMonitors(&MonitorEnumCallback, &match);
        // Monitors beyond the list's capacity are left out.
        if (match.monitor == 0 || out->count >= MonitorList::kCapacity) continue;
        if (match.primary) RecordPrimary(out, adapter);
        out->handles[out->count++] = match.monitor;
    }
}

void WindowInput::RefreshMonitors() {
    MonitorList list;
    // The system calls fill a local list, and the lock is held only for the copy, so others do not
    // spin while monitors are queried.
    EnumerateMonitors(&list);
    SpinHold guard(&monitorLock);
    monitors = list;
}

void WindowInput::CopyMonitorList(MonitorList* out) {
    SpinHold guard(&monitorLock);
    *out = monitors;
}

void WindowInput::ReadState(WindowStateSnapshot* out) const {
    // Zeroed first, because a failed query leaves its output untouched and the snapshot then shows
    // zeros.
    CompactRect rect = {};
    ClientSize client = {};
    GetWindowRect(&rect);
    GetClientSize(&client);
    out->showMode = GetShowMode();
    out->monitorIndex = GetMonitorIndex();
    out->x = rect.x;
    out->y = rect.y;
    out->width = rect.width;
    out->height = rect.height;
    out->clientWidth = client.width;
    out->clientHeight = client.height;
    out->borderless = IsBorderless() ? 1 : 0;
}

void WindowInput::RefreshState() {
    WindowStateSnapshot snapshot;
    // Read before taking the lock, for the same reason as with the monitor list.
    ReadState(&snapshot);
    SpinHold guard(&stateLock);
    state = snapshot;
}

void WindowInput::GetStateSnapshot(WindowStateSnapshot* out) {
    SpinHold guard(&stateLock);
    *out = state;
}

int32_t WindowInput::GetMonitorIndex() const {
    // The nearest monitor may be absent from the list, for example when it was beyond the
    // capacity; the primary one is tried next, and -1 means that neither is listed.
    int32_t index = FindMonitor(monitors, OsMonitorFromWindow(window, kMonitorDefaultToNearest));
    if (index >= 0) return index;
    return FindMonitor(monitors, OsMonitorFromWindow(window, kMonitorDefaultToPrimary));
}

bool WindowInput::GetMonitorRect(CompactRect* out) const {
    MonitorInfo info = {};
    info.size = kMonitorInfoExSize;
    if (!OsGetMonitorInfo(OsMonitorFromWindow(window, kMonitorDefaultToNearest), &info)) return false;
    *out = ToCompactRect(info.monitor);
    return true;
}

bool WindowInput::GetWindowRect(CompactRect* out) const {
    PlatformRect rect;
    // On failure the output keeps what it held before.
    if (!OsGetWindowRect(window, &rect)) return false;
    *out = ToCompactRect(rect);
    return true;
}

bool WindowInput::GetClientSize(ClientSize* out) const {
    PlatformRect rect;
    if (!OsGetClientRect(window, &rect)) return false;
    *out = {rect.right - rect.left, rect.bottom - rect.top};
    return true;
}

int32_t WindowInput::GetShowMode() const {
    if (IsMaximized()) return 1;
    if (IsMinimized()) return 2;
    // Covers whatever is neither maximised nor minimised.
    return 0;
}

bool WindowInput::IsMaximized() const {
    return OsGetWindowShowCmd(window) == kShowMaximize;
}
bool WindowInput::IsMinimized() const {
    return OsGetWindowShowCmd(window) == kShowMinimized;
}

bool WindowInput::IsBorderless() const {
    WindowInfo info;
    // A window counts as borderless when it has the popup style; a failed query counts as framed.
    return OsGetWindowInfo(window, &info) && (info.style & kStylePopup) != 0;
}

bool WindowInput::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    CompactRect current;
    // Skips a move that would change nothing and reports success. If the current rectangle cannot
    // be read, the move is made anyway.
    if (GetWindowRect(&current) && SameCompactRect(current, x, y, width, height)) return true;
    return OsMoveWindow(window, x, y, width, height, true);
}

bool WindowInput::SetSize(int32_t width, int32_t height) {
    CompactRect current;
    if (!GetWindowRect(&current)) return false;
    return SetRect(current.x, current.y, width, height);
}

void WindowInput::SetStyle(int32_t kind) {
    // The new style replaces the old one as a whole, so the visible bit has to be carried over or
    // a shown window would lose it.
    uint32_t style = OsIsWindowVisible(window) ? kStyleVisible : 0;
    style |= kind == 0 ? kStyleOverlappedWindow : kStylePopup;
    OsSetWindowStyle(window, style);
    g_windowChangedFlag.store(1);
}

bool WindowInput::Show(int32_t kind) {
    // 0 hides, 1 shows and 2 maximises; the last two activate the window first. Other kinds do
    // nothing and return false.
    switch (kind) {
        case 0:
            OsShowWindow(window, kShowHide);
            return true;
        case 1:
            OsActivateWindow(window);
            OsShowWindow(window, kShowShow);
            return true;
        case 2:
            OsActivateWindow(window);
            OsShowWindow(window, kShowMaximize);
            return true;
        default:
            return false;
    }
}

ClientSize WindowInput::OuterSizeForClient(int32_t width, int32_t height) const {
    // The client area is placed at its real position on the screen and then widened by the frame
    // for the window's style and DPI. Only the differences are returned, so the position cancels
    // out.
    PlatformPoint origin = {0, 0};
    OsClientToScreen(window, &origin);
    PlatformRect rect = {origin.x, origin.y, origin.x + width, origin.y + height};
    WindowInfo info = {};
    OsGetWindowInfo(window, &info);
    OsAdjustWindowRectExForDpi(&rect, info.style, false, info.exStyle, OsGetDpiForWindow(window));
    return {rect.right - rect.left, rect.bottom - rect.top};
}

bool WindowInput::MoveToMonitor(int32_t index) {
    MonitorList list;
    CopyMonitorList(&list);
    // A negative index names no monitor; reading the list with it would run off its front.
    if (index < 0 || index >= list.count) return false;
    int32_t current = GetMonitorIndex();
    // Handles are compared, so a move to the monitor the window is already on is refused. A
    // current index of -1 means it is unknown, and the move goes ahead.
    if (current >= 0 && list.handles[index] == list.handles[current]) return false;

    MonitorInfo target = {};
    target.size = kMonitorInfoSize;
    OsGetMonitorInfo(list.At(index), &target);
    CompactRect rect = {};
    GetWindowRect(&rect);
    int32_t x = rect.x;
    int32_t y = rect.y;
    if (!IsBorderless()) {
        CompactRect from = {};
        GetMonitorRect(&from);
        // Keeps the distance to the monitor's corner: x 100 on a monitor starting at 0 becomes
        // 2020 on one starting at 1920. The distance is taken without its sign, so a window
        // hanging 30 pixels over the left edge lands 30 pixels inside the new one.
        x = std::abs(x - from.x) + target.monitor.left;
        y = std::abs(y - from.y) + target.monitor.top;
    }
    SetRect(x, y, rect.width, rect.height);
    // A borderless window kept its old position, and a framed one may still lie mostly elsewhere.
    // In both cases the display manager's rectangle for the target is used, if it has one.
    if (GetMonitorIndex() != index) {
        PlatformRect managed;
        if (DisplayManager::GetMonitorRect(index, &managed)) {
            SetRect(managed.left, managed.top, managed.right - managed.left, managed.bottom - managed.top);
        }
    }
    return true;
}

void WindowInput::MeasureMotion(int64_t elapsed) {
    if (g_mouseDeviceAxesMode != 0) {
        // The cast drops the fraction towards zero. Motion from the axes does not depend on where
        // the cursor is, so this branch needs no hold-off.
        auto dx = static_cast<int32_t>(PlatformMouse::GetAxis(PlatformMouse::kAxisMotionX));
        auto dy = static_cast<int32_t>(PlatformMouse::GetAxis(PlatformMouse::kAxisMotionY));
        ScopedMutex guard(&inputMutex);
        recordA.dx += dx;
        recordA.dy += dy;
        frameDx += dx;
        frameDy += dy;
        movedByte = (dx != 0 || dy != 0) ? 1 : 0;
        return;
    }
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    PlatformMouse::GetCursorPosition(&x, &y);
    PlatformInput::GetViewportSize(&width, &height);
    // The cursor position is a fraction of the viewport, so the distance from the middle is scaled
    // to pixels: 1920 * (0.53125 - 0.5) = 60.
    auto dx = static_cast<int32_t>(width * (x - kCursorCentre));
    auto dy = static_cast<int32_t>(height * (y - kCursorCentre));
    ScopedMutex guard(&inputMutex);
    // Motion counts only if the last captured frame left activeByte set and no hold-off is
    // running.
    if (holdOff == 0 && activeByte != 0) {
        recordA.dx += dx;
        recordA.dy += dy;
        frameDx += dx;
        frameDy += dy;
        movedByte |= (dx != 0 || dy != 0) ? 1 : 0;
        return;
    }
    // Capture just began or the hold-off still runs: the cursor jump is not motion.
    if (holdOff == 0) holdOff = SecondsToTime(g_mouseCaptureHoldOffSeconds) + elapsed;
    // Also drops motion gathered earlier but not taken yet.
    recordA.dx = 0;
    recordA.dy = 0;
    frameDx = 0;
    frameDy = 0;
    // Reported as moved so that the cursor is recentred during the hold-off even when recentring
    // is limited to frames with motion.
    movedByte = 1;
    // A new hold-off had this frame's time added above, so it still has its full length after the
    // first frame. Stopping at 0 matters because motion passes only at exactly 0; a negative rest
    // would block it for good.
    holdOff = std::max<int64_t>(0, holdOff - elapsed);
}

void WindowInput::StartSample() {
    // Takes the first finished slot, or the last one if all are still in use, in which case the
    // oldest sample is overwritten.
    int32_t free = kSampleCount - 1;
    for (int32_t i = 0; i < kSampleCount; ++i) {
        if (samples[i].progress == 1.0f) {
            free = i;
            break;
        }
    }
    // Moves the samples before that slot back by one to keep the newest first. With slots 0 and 1
    // in use and 2 finished, 1 goes to 2, 0 goes to 1, and slot 0 is filled anew.
    for (int32_t i = free; i > 0; --i) samples[i] = samples[i - 1];
    InputSample& newest = samples[0];
    newest.id = sampleCounter++;
    newest.startTime = static_cast<int64_t>(GetTicks());
    newest.dx = 0;
    newest.dy = 0;
    newest.fx = 0.0f;
    newest.fy = 0.0f;
    // 0 marks the sample as live with nothing released yet.
    newest.progress = 0.0f;
}

void WindowInput::AddSampleMotion() {
    // MeasureMotion has let go of the mutex by now. It stays held across StartSample, which takes
    // no lock of its own.
    ScopedMutex guard(&inputMutex);
    InputSample& newest = samples[0];
    double age = SecondsSince(newest.startTime) * kSampleAgeScale;
    // Motion merged into a sample that is far along would be let out in the little time it has
    // left, so a new one is started instead. This also opens the first sample, since unused slots
    // have progress 1.
    if (g_mouseNewSampleEveryFrame != 0 || newest.progress > kCursorCentre || age >= 1.0) StartSample();
    samples[0].dx += frameDx;
    samples[0].dy += frameDy;
    // fx and fy hold the motion still to be released and shrink in TakeInput, while dx and dy keep
    // the sample's full sum.
    samples[0].fx += static_cast<float>(frameDx);
    samples[0].fy += static_cast<float>(frameDy);
}

bool WindowInput::Update() {
    GameTime now = GetFrameTime();
    int64_t elapsed = now - lastUpdateTime;
    lastUpdateTime = now;
    movedByte = 0;
    frameDx = 0;
    frameDy = 0;

    // With input disabled nothing is measured, but the foreground flags below are still brought up
    // to date.
    if (PlatformInput::IsInputEnabled()) {
        if (!PlatformInput::IsMouseCaptureWanted()) {
            // Makes the next capture start with a hold-off.
            activeByte = 0;
            InputContextManager* contexts = GetInputContextManager();
            const char* name = contexts->NameOf(kCursorContextId);
            AppState* app = AppState::Get();
            // The context follows the cursor mode. Without an application state it is switched
            // off, and without a registered name it is left alone.
            if (name && app && app->cursorMode != 0) contexts->Activate(name);
            if (name && !(app && app->cursorMode != 0)) contexts->Deactivate(name);
        } else {
            // Must come before the recentring, which would wipe out the distance being measured.
            MeasureMotion(elapsed);
            if (g_mouseSmoothingOn != 0) AddSampleMotion();
            // The flag is the one stored by the previous Update, so recentring starts a frame
            // after the window comes to the front.
            if (PlatformInput::IsApplicationActive() && g_foregroundFlag.load() != 0) {
                if (g_mouseRecentreOnlyWhenMoved == 0 || movedByte != 0) {
                    for (int i = 0; i < 3; ++i) PlatformMouse::RecentreCursor();
                }
            } else {
                // A window that is not in front must not keep the cursor confined.
                OsClipCursor(nullptr);
            }
            // Set after measuring, so the first captured frame still sees 0 and discards the
            // cursor jump.
            activeByte = 1;
        }
    }

    if (OsGetForegroundWindow() == window) {
        // The old value is tested before it is overwritten, so the input code is told once per
        // change and not in each frame.
        if (g_foregroundFlag.load() == 0) PlatformInput::OnWindowForeground();
        g_foregroundFlag.store(1);
        g_backgroundFlag.store(0);
    } else {
        g_foregroundFlag.store(0);
        g_backgroundFlag.store(1);
    }
    return true;
}

void WindowInput::TakeInput(MouseInputRecord* out) {
    ScopedMutex guard(&inputMutex);
    *out = recordA;
    const FrameState* clock = GetFrameState();
    // Without smoothing, or with a frame step of 0, the raw motion copied above is handed out
    // unchanged.
    if (g_mouseSmoothingOn != 0 && clock && clock->frameStepSeconds != 0.0f) {
        if (out->flags & kMouseInputResetTotals) {
            rawTotals[0] = rawTotals[1] = 0;
            smoothedTotals[0] = smoothedTotals[1] = 0;
        }
        rawTotals[0] += out->dx;
        rawTotals[1] += out->dy;
        // An infinite or NaN remainder would otherwise spoil the sums of all later frames.
        float rx = SaneRemainder(remainderX);
        float ry = SaneRemainder(remainderY);
        AppState* app = AppState::Get();
        float duration = app ? app->smoothingDuration : 0.0f;
        for (InputSample& sample : samples) {
            // Live samples sit at the front, so the first finished one ends the scan. It also
            // keeps the divisor below from being 0.
            if (sample.progress == 1.0f) break;
            // Without a duration the motion is released at once.
            float p = 1.0f;
            if (duration > 0.0f) {
                p = std::min(1.0f,
                             static_cast<float>(SecondsSince(sample.startTime) * kSampleAgeScale) / duration);
            }
            // The share of what is left, not of the whole. Going from 0.25 to 0.5 gives 0.25 /
            // 0.75 = 1/3; a sample of 12 has 9 left and releases 3, a quarter of the 12.
            float v = (p - sample.progress) / (1.0f - sample.progress);
            float releaseX = v * sample.fx;
            float releaseY = v * sample.fy;
            rx += releaseX;
            ry += releaseY;
            sample.fx -= releaseX;
            sample.fy -= releaseY;
            sample.progress = p;
        }
        // Only whole counts go out, and the difference is carried. 2.6 gives 3 and leaves -0.4, so
        // a release of 1.4 in the next call gives 1.
        float whole_x = std::nearbyint(rx);
        float whole_y = std::nearbyint(ry);
        remainderX = rx - whole_x;
        remainderY = ry - whole_y;
        smoothedTotals[0] += static_cast<int32_t>(whole_x);
        smoothedTotals[1] += static_cast<int32_t>(whole_y);
        out->dx = static_cast<int32_t>(whole_x);
        out->dy = static_cast<int32_t>(whole_y);
        lastTakeTime = static_cast<int64_t>(GetTicks());
    }
    recordA.field = 0;
    // Cleared with smoothing on as well, since the samples already hold whatever has not been
    // released.
    recordA.dx = 0;
    recordA.dy = 0;
}

void WindowInput::Release() {
    OsClipCursor(nullptr);
    {
        SpinHold guard(&monitorLock);
        // An empty list makes monitor lookups return -1 and MoveToMonitor refuse.
        monitors.count = 0;
    }
    // The lock is released before this, because the handler runs inside the call. It asks the
    // program to quit and does not destroy the window.
    PlatformWindow::Send(kMsgClose, 0, 0);
}

int64_t WindowInput::HandleMessage(WindowHandle handle, uint32_t message, uint64_t wParam, int64_t lParam) {
    // Messages without a case of their own answer 1, as many handled ones do; only a few answer 0.
    switch (message) {
        case kMsgCreate:
            OsSetWindowUserData(handle, static_cast<uint64_t>(lParam));
            return 1;
        case kMsgDestroy:
            OsPostQuitMessage(0);
            return 0;
        case kMsgMove:
        case kMsgStyleChanged:
            DisplayManager::OnWindowChanged();
            return 0;
        case kMsgSize:
            // A minimised window has no useful size, so the display manager is not told.
            if (wParam != kSizeMinimized) DisplayManager::OnWindowChanged();
            return 1;
        case kMsgSetFocus:
            PlatformInput::OnFocusGained();
            // Keys let go while another window had the focus send nothing here and would otherwise
            // seem held.
            PlatformInput::ClearHeldKeys();
            return 1;
        case kMsgKillFocus: {
            AppState* app = AppState::Get();
            if (app && app->minimiseOnFocusLoss != 0) OsShowWindow(handle, kShowMinimize);
            return 1;
        }
        case kMsgClose:
            RequestQuit();
            return 1;
        case kMsgGetMinMaxInfo: {
            auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
            if (info)
                info->minTrackSize = {static_cast<int32_t>(kMinTrackWidth),
                                      static_cast<int32_t>(kMinTrackHeight)};
            return 1;
        }
        case kMsgInputLangChange:
            PlatformInput::OnInputLanguageChanged(GetFrameState());
            return 1;
        case kMsgDisplayChange:
        case kMsgSizing:
            // Sizing messages keep coming during a drag, so only a flag is raised here; the
            // display manager is told when the drag ends.
            g_windowChangedFlag.store(1);
            return 1;
        case kMsgNcCreate:
            // Has to happen during this message, while the non-client area is being created, to
            // take effect.
            OsEnableNonClientDpiScaling(handle);
            return 1;
        case kMsgEnterSizeMove:
            g_inSizeMoveFlag.store(1);
            return 0;
        case kMsgExitSizeMove:
            g_inSizeMoveFlag.store(0);
            DisplayManager::OnWindowChanged();
            return 0;
        default:
            return 1;
    }
}

void HideConsoleWindow() {
    OsShowWindow(GetConsolePlatformWindow(), kShowHide);
}
void ShowConsoleWindow(bool show) {
    OsShowWindow(GetConsolePlatformWindow(), show ? kShowShow : kShowHide);
}
bool IsConsoleWindowVisible() {
    return OsIsWindowVisible(GetConsolePlatformWindow());
}

int32_t GetWindowTitleText(wchar_t* out, int32_t capacity) {
    // Returns the number of wide units written, without the terminator; a language that lacks the
    // text yields an empty title.
    return ConvertUtf8ToWide(FindLocalizedText(kWindowTitleTextName), out, capacity);
}

void UpdateWindowTitle() {
    // Longer titles are cut to this size.
    wchar_t title[kWindowTitleCapacity];
    GetWindowTitleText(title, kWindowTitleCapacity);
    OsSetWindowText(GetPlatformWindow(), title);
}

void RegisterTitleUpdate() {
    // Registering again adds no second call, so this may run more than once.
    Localization::RegisterLanguageChangeCallback(UpdateWindowTitle);
}
