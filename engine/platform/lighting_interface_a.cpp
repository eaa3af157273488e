#include "engine/platform/lighting_interface_a.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "engine/core/log.h"
#include "engine/jobs/threads.h"

namespace {

constexpr int32_t kKeyRows = 6;
constexpr int32_t kKeysPerRow = 22;
constexpr int32_t kStripLeds = 40;
constexpr double kKeyPitch = 19.0;
constexpr double kKeySize = 18.0;

struct Device {
    std::mutex mutex;
    std::vector<LedPosition> leds = LightingStandInA::DefaultLeds();
    LedList list = {};
    int32_t status = 0;
    bool callbackAccepted = true;
    bool open = false;
    // Ordered by LED id, which Close relies on to find its first LED.
    std::map<int32_t, LightingStandInA::Colour> colours;
    int32_t recordsSent = 0;
    int32_t restores = 0;
    int32_t closes = 0;
};

Device& GetDevice() {
    static Device device;
    return device;
}

// True only on the thread that runs DeliverEvents, so Stop can tell whether it was called from
// there.
thread_local bool t_onEventThread = false;

struct PendingEvent {
    int32_t kind;
    LightingDeviceRecordA record;
};

// The interface's own thread: it delivers the queued events while a callback is registered.
// The delivery mutex is held through each call, so taking a registration back waits for it.
struct EventThread {
    // Guards the queue, delivering and stopping. Never take deliveryMutex while holding it: a
    // callback that raises an event locks the two in the opposite order.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PendingEvent> queue;
    int32_t delivering = 0;
    bool stopping = false;
    ThreadHandle thread = {};

    // Guards the callback, its context and the registration count.
    std::mutex deliveryMutex;
    LightingEventCallbackA callback = nullptr;
    void* context = nullptr;
    int32_t registrations = 0;

    ~EventThread() { Stop(); }

    void Stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            // Events not yet delivered are dropped.
            queue.clear();
        }
        changed.notify_all();
        // A callback may take its registration back from the event thread itself, which
        // cannot wait for its own end: the next registration closes it.
        if (!t_onEventThread) Thread::Close(&thread);
        std::lock_guard lock(mutex);
        // Left set, it would make the next registration's thread return at once.
        stopping = false;
    }
};

EventThread& Events() {
    static EventThread events;
    return events;
}

void DeliverEvents(void*) {
    t_onEventThread = true;
    EventThread& events = Events();
    std::unique_lock lock(events.mutex);
    while (true) {
        events.changed.wait(lock, [&] { return events.stopping || !events.queue.empty(); });
        if (events.stopping) return;
        // Copied out of the queue, because the event passed to the callback points at this record
        // after the lock is released.
        PendingEvent pending = events.queue.front();
        events.queue.pop_front();
        // Raised before the lock is released; otherwise WaitForEvents could see an empty queue and
        // return before the callback has run.
        ++events.delivering;
        lock.unlock();
        {
            std::lock_guard delivery(events.deliveryMutex);
            const LightingEventA event = {pending.kind, &pending.record};
            // The registration may have been taken back since the event left the queue.
            if (events.callback != nullptr) events.callback(events.context, &event);
        }
        lock.lock();
        --events.delivering;
        // Wakes WaitForEvents, which waits on the same condition variable as this thread.
        events.changed.notify_all();
    }
}

// Brings a colour part into 0 to 255: 300 becomes 255 and -5 becomes 0.
int32_t Clamp(int32_t value) {
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

}  // namespace

namespace LightingInterfaceA {

void Query(void* record32) {
    if (record32 == nullptr) return;
    // The caller's record must have room for 32 bytes; the version takes the first four and the
    // rest stay zero.
    std::memset(record32, 0, 32);
    const uint32_t version = 1;
    std::memcpy(record32, &version, sizeof(version));
}

int32_t Status() {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    return device.status;
}

uint8_t SetEventCallback(LightingEventCallbackA callback, void* context) {
    EventThread& events = Events();
    if (callback == nullptr) {
        {
            std::lock_guard delivery(events.deliveryMutex);
            events.callback = nullptr;
            events.context = nullptr;
        }
        events.Stop();
        return 1;
    }
    {
        Device& device = GetDevice();
        std::lock_guard lock(device.mutex);
        // A refusal leaves an earlier callback registered.
        if (!device.callbackAccepted) return 0;
    }
    {
        // The callback is in place before the thread starts, so the first event already finds it.
        std::lock_guard delivery(events.deliveryMutex);
        events.callback = callback;
        events.context = context;
        ++events.registrations;
    }
    int32_t error = 0;
    {
        std::lock_guard lock(events.mutex);
        // A running thread picks up the new callback by itself; a second one would compete for the
        // same queue.
        if (Thread::IsRunning(&events.thread)) return 1;
        Thread::Close(&events.thread);  // one that ended by its own callback's doing
        const ThreadParams params = {0, 0, -1, 0, "lighting A events"};
        if (CreateThread(&events.thread, params, &DeliverEvents, nullptr, &error)) return 1;
    }
    LogToChannel(1, "lighting device A: no thread to deliver its events (%s); the callback is not registered",
                 std::strerror(error));
    std::lock_guard delivery(events.deliveryMutex);
    // Undoes the registration made above, so that a return of 0 leaves no callback behind.
    events.callback = nullptr;
    events.context = nullptr;
    return 0;
}

const LedList* LedPositions() {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    // A nonzero status or an empty LED set answers null and does not mark the device open.
    if (device.status != 0 || device.leds.empty()) return nullptr;
    device.open = true;
    // The list points into device.leds without owning it, so its positions hold only until SetLeds
    // or Reset replaces them.
    device.list = LedList{static_cast<int32_t>(device.leds.size()), device.leds.data()};
    return &device.list;
}

// There is a single device, so a selection changes nothing.
void Select(int32_t) {}

void SetKeyColours(int32_t count, const KeyColourRecord* records, int32_t, int32_t) {
    if (records == nullptr || count <= 0) return;
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    for (int32_t i = 0; i < count; ++i) {
        const KeyColourRecord& record = records[i];
        // The last record for an id wins, though each one is counted; ids are not checked against
        // the LED set.
        device.colours[record.id] = {Clamp(record.red), Clamp(record.green), Clamp(record.blue)};
        ++device.recordsSent;
    }
}

void Close(int32_t) {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    device.open = false;
    ++device.closes;
    // This is the lowest id that was given a colour, not the first entry of the LED set; with no
    // colours it logs as (0, 0, 0). The colours stay readable after closing.
    const auto first = device.colours.begin();
    LogToChannel(1, "lighting device A: closed; %zu LEDs, %d colour records received, first LED (%d, %d, %d)",
                 device.leds.size(), device.recordsSent,
                 first != device.colours.end() ? first->second.red : 0,
                 first != device.colours.end() ? first->second.green : 0,
                 first != device.colours.end() ? first->second.blue : 0);
}

void RestoreDefaultLighting(int32_t) {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    // Only counted: the recorded colours stay as they were.
    ++device.restores;
}

}  // namespace LightingInterfaceA

namespace LightingStandInA {

// Lays out 6 rows of 22 keys and then a strip of 40 LEDs, 172 in all with ids from 1. Key ids run
// along the rows, so row 1, column 0 is 1 * 22 + 0 + 1 = 23, and the strip starts at 133.
std::vector<LedPosition> DefaultLeds() {
    std::vector<LedPosition> leds;
    int32_t id = 1;
    for (int32_t row = 0; row < kKeyRows; ++row) {
        for (int32_t column = 0; column < kKeysPerRow; ++column) {
            leds.push_back({id++, 0, row * kKeyPitch, column * kKeyPitch, kKeySize, kKeySize});
        }
    }
    // Spreads the strip over the full width of the rows: 22 * 19 / 40 = 10.45 per LED.
    const double stripWidth = kKeysPerRow * kKeyPitch / kStripLeds;
    for (int32_t i = 0; i < kStripLeds; ++i) {
        // The strip lies 4 units past the end of the last row's pitch, at 6 * 19 + 4 = 118.
        leds.push_back({id++, 0, kKeyRows * kKeyPitch + 4.0, i * stripWidth, 4.0, stripWidth});
    }
    return leds;
}

void SetLeds(const std::vector<LedPosition>& leds) {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    device.leds = leds;
}

void SetStatus(int32_t status) {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    device.status = status;
}

void SetCallbackAccepted(bool accepted) {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    device.callbackAccepted = accepted;
}

bool LedColour(int32_t id, Colour* out) {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    auto found = device.colours.find(id);
    if (found == device.colours.end()) return false;
    // A null out just asks whether the LED was given a colour; when it was not, out is left
    // untouched.
    if (out != nullptr) *out = found->second;
    return true;
}

int32_t RecordsSent() {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    return device.recordsSent;
}

int32_t RestoreCount() {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    return device.restores;
}

int32_t CloseCount() {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    return device.closes;
}

int32_t CallbackRegistrations() {
    EventThread& events = Events();
    std::lock_guard delivery(events.deliveryMutex);
    return events.registrations;
}

bool IsOpen() {
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    return device.open;
}

void RaiseDeviceEvent(int32_t kind, bool present) {
    EventThread& events = Events();
    {
        std::lock_guard lock(events.mutex);
        // Without a thread nobody would empty the queue, and WaitForEvents would wait forever.
        if (!Thread::IsRunning(&events.thread)) return;
        events.queue.push_back({kind, {static_cast<uint8_t>(present ? 1 : 0)}});
    }
    events.changed.notify_all();
}

void WaitForEvents() {
    EventThread& events = Events();
    std::unique_lock lock(events.mutex);
    // Both conditions are needed: the queue is already empty while its last event is still with
    // the callback.
    events.changed.wait(lock, [&] { return events.queue.empty() && events.delivering == 0; });
}

void Reset() {
    EventThread& events = Events();
    // Stops delivery and drops queued events before the callback and the device state are cleared.
    events.Stop();
    {
        std::lock_guard delivery(events.deliveryMutex);
        events.callback = nullptr;
        events.context = nullptr;
        events.registrations = 0;
    }
    Device& device = GetDevice();
    std::lock_guard lock(device.mutex);
    device.leds = DefaultLeds();
    device.list = {};
    device.status = 0;
    device.callbackAccepted = true;
    device.open = false;
    device.colours.clear();
    device.recordsSent = 0;
    device.restores = 0;
    device.closes = 0;
}

}  // namespace LightingStandInA
