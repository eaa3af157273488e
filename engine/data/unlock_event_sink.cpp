/*
 * Collects posts in one process-wide list, with a mutex held around each append, copy and clear.
 */
#include "engine/data/unlock_event_sink.h"

#include <mutex>

namespace {

struct Sink {
    std::mutex mutex;
    std::vector<UnlockEventPost> posts;
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

}  // namespace

namespace UnlockEventSink {

void Post(uint64_t name, int32_t integer, const char* text) {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> hold(sink.mutex);
    // A null text is stored as an empty string, since building a std::string from null is
    // undefined.
    sink.posts.push_back({name, integer, text != nullptr ? text : ""});
}

std::vector<UnlockEventPost> Posts() {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> hold(sink.mutex);
    // The copy is made before the lock is released, so the caller's list is unaffected by later
    // posts.
    return sink.posts;
}

void Reset() {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> hold(sink.mutex);
    sink.posts.clear();
}

}  // namespace UnlockEventSink
