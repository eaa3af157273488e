/*
 * Keeps a script frame for each thread and one log of triggers shared by all threads. Trigger
 * copies the pointer held in the calling thread's frame, so PushValues must come before it, on the
 * same thread. The log grows until ResetForTests clears it.
 */
#include "engine/script/script_events.h"

#include <mutex>
#include <vector>

namespace {

thread_local ScriptFrame t_frame{};

struct TriggerLog {
    std::mutex mutex;
    std::vector<ScriptEvents::Triggered> entries;
};

TriggerLog& Log() {
    static TriggerLog log;
    return log;
}

}  // namespace

// The frame holds one pointer, not a stack: a second push replaces the first, and one pop clears
// it.
void ScriptFrame::PushValues(ScriptFrame* frame, const void* values) {
    frame->values = values;
}

void ScriptFrame::PopValues(ScriptFrame* frame) {
    frame->values = nullptr;
}

namespace ScriptVm {

void Enter() {
    ++t_frame.depth;
}

void Leave() {
    // A Leave without an Enter keeps the depth at 0 instead of going negative.
    if (t_frame.depth > 0) --t_frame.depth;
}

ScriptFrame* CurrentFrame() {
    return &t_frame;
}

}  // namespace ScriptVm

namespace ScriptEvents {

void Trigger(uint64_t key) {
    TriggerLog& log = Log();
    std::lock_guard<std::mutex> hold(log.mutex);
    // Only the pointer is stored, so the values must still be alive when a reader follows it.
    log.entries.push_back({key, t_frame.values});
}

int32_t TriggerCount() {
    TriggerLog& log = Log();
    std::lock_guard<std::mutex> hold(log.mutex);
    return static_cast<int32_t>(log.entries.size());
}

int32_t CountOf(uint64_t key) {
    TriggerLog& log = Log();
    std::lock_guard<std::mutex> hold(log.mutex);
    int32_t count = 0;
    for (const Triggered& entry : log.entries) count += entry.key == key ? 1 : 0;
    return count;
}

Triggered TriggeredAt(int32_t index) {
    TriggerLog& log = Log();
    std::lock_guard<std::mutex> hold(log.mutex);
    // Index 0 is the oldest trigger. An index out of range, negative ones included, makes at()
    // throw std::out_of_range. The entry is returned by value, so it stays valid after a reset.
    return log.entries.at(static_cast<size_t>(index));
}

void ResetForTests() {
    TriggerLog& log = Log();
    std::lock_guard<std::mutex> hold(log.mutex);
    log.entries.clear();
}

}  // namespace ScriptEvents
