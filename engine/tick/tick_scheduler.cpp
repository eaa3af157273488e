#include "engine/tick/tick_scheduler.h"

#include <algorithm>
#include <vector>

#include "engine/core/assert.h"
#include "engine/sync/sync.h"
#include "engine/tick/state_runner.h"

namespace {

// Held exclusive through a whole pass, so no other job can register, move or destroy a runner
// while a state ticks; the holding job re-enters it, since states create and end runners
// themselves. The lock belongs to the job, so a state may wait on a job while holding it.
SharedMutex g_lock;
// Sorted by (priority, serial). A runner unregistered during a pass leaves its key behind
// with a null runner, so the order (and every search) holds until the pass closes the holes.
struct Entry {
    int32_t priority;
    uint64_t serial;
    StateRunner* runner;
};
std::vector<Entry> g_runners;
// Registered during a pass: they join after it.
std::vector<StateRunner*> g_joining;
uint64_t g_nextSerial = 1;
bool g_inPass = false;
size_t g_holes = 0;
TickScheduler::ClockFn g_clock = nullptr;

bool Before(const Entry& entry, const StateRunner* key) {
    return entry.priority != key->priority ? entry.priority < key->priority : entry.serial < key->serial;
}

// The entry with the runner's key, or end.
std::vector<Entry>::iterator FindEntry(const StateRunner* key) {
    auto it = std::lower_bound(g_runners.begin(), g_runners.end(), key, Before);
    if (it == g_runners.end() || it->priority != key->priority || it->serial != key->serial)
        return g_runners.end();
    return it;
}

void Insert(StateRunner* runner) {
    // Serials only grow, so a new runner goes after every one of its priority.
    auto at = std::lower_bound(g_runners.begin(), g_runners.end(), runner, Before);
    g_runners.insert(at, Entry{runner->priority, runner->serial, runner});
}

void CloseHoles() {
    if (g_holes != 0) {
        std::erase_if(g_runners, [](const Entry& entry) { return entry.runner == nullptr; });
        g_holes = 0;
    }
    for (StateRunner* runner : g_joining) Insert(runner);
    g_joining.clear();
}

// True when a state ticked.
bool TickOnce(StateRunner* runner, uint64_t frameNumber) {
    if (runner->ownerTicks != 0) return false;
    if (runner->ticked != 0 && runner->lastTickFrame == frameNumber) return false;
    runner->ticked = 1;
    runner->lastTickFrame = frameNumber;
    StateRunner::Sync(runner);
    if (runner->current == nullptr) return false;
    StateRunner::TickCurrent(runner);
    return true;
}

}  // namespace

namespace TickScheduler {

void SetClock(ClockFn clock) {
    g_clock = clock;
}

GameTime Now() {
    return g_clock != nullptr ? g_clock() : 0;
}

int32_t RunPass(uint64_t frameNumber) {
    ScopedExclusiveLock lock(&g_lock);
    Check(!g_inPass, "!g_inPass", "the tick pass does not nest");
    g_inPass = true;
    int32_t ticked = 0;
    // Indexed: the list keeps its shape during the pass (holes, no inserts).
    for (size_t i = 0; i < g_runners.size(); ++i) {
        StateRunner* runner = g_runners[i].runner;
        if (runner != nullptr && TickOnce(runner, frameNumber)) ++ticked;
    }
    g_inPass = false;
    CloseHoles();
    return ticked;
}

void Register(StateRunner* runner) {
    ScopedExclusiveLock lock(&g_lock);
    runner->serial = g_nextSerial++;
    runner->registered = 1;
    if (g_inPass) {
        g_joining.push_back(runner);
        return;
    }
    Insert(runner);
}

void Unregister(StateRunner* runner) {
    ScopedExclusiveLock lock(&g_lock);
    runner->registered = 0;
    if (auto joining = std::find(g_joining.begin(), g_joining.end(), runner); joining != g_joining.end()) {
        g_joining.erase(joining);
        return;
    }
    auto it = FindEntry(runner);
    if (it == g_runners.end()) return;
    if (g_inPass) {
        it->runner = nullptr;
        ++g_holes;
        return;
    }
    g_runners.erase(it);
}

void Moved(const StateRunner* from, StateRunner* to) {
    ScopedExclusiveLock lock(&g_lock);
    if (auto joining = std::find(g_joining.begin(), g_joining.end(), from); joining != g_joining.end()) {
        *joining = to;
        return;
    }
    // The copy carries the same key, so the search finds the old entry by it.
    auto it = FindEntry(to);
    if (it != g_runners.end() && it->runner == from) it->runner = to;
}

size_t Count() {
    ScopedExclusiveLock lock(&g_lock);
    return g_runners.size() - g_holes + g_joining.size();
}

void Reset() {
    ScopedExclusiveLock lock(&g_lock);
    for (const Entry& entry : g_runners)
        if (entry.runner != nullptr) entry.runner->registered = 0;
    for (StateRunner* runner : g_joining) runner->registered = 0;
    g_runners.clear();
    g_joining.clear();
    g_holes = 0;
    g_nextSerial = 1;
    g_clock = nullptr;
}

}  // namespace TickScheduler
