/*
 * Pushes entries onto the front of a mutex-guarded deque and searches from there, so the newest
 * match wins. The total keeps rising after old entries drop out.
 */
#include "engine/core/event_log.h"

#include <deque>
#include <mutex>

namespace {

struct Entry {
    const char* text;
    uint64_t id;
};

// The log keeps the newest entries; older ones are counted only.
constexpr size_t kKept = 256;

struct Log {
    std::mutex lock;
    std::deque<Entry> entries;
    uint64_t count = 0;
};

Log& TheLog() {
    static Log log;
    return log;
}

}  // namespace

namespace EventLog {

// Keeps the pointer, not a copy of the characters, so the text must outlive its entry.
void Record(const char* text, uint64_t id) {
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    log.entries.push_front({text, id});
    // The 257th entry pushes out the oldest; an id whose entries have all left then gives null.
    if (log.entries.size() > kKept) log.entries.pop_back();
    ++log.count;
}

uint64_t Count() {
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    return log.count;
}

const char* LastFor(uint64_t id) {
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    for (const Entry& entry : log.entries)
        if (entry.id == id) return entry.text;
    return nullptr;
}

void Reset() {
    Log& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    log.entries.clear();
    log.count = 0;
}

}  // namespace EventLog
