/*
 * Builds script events and appends posted ones to a locked log. The usual order is Construct,
 * AddArg, PostToScriptId, Destroy.
 */
#include "engine/events/script_event.h"

#include <mutex>

namespace {

struct PostedLog {
    std::mutex mutex;
    std::vector<PostedScriptEvent> events;
};

PostedLog& Log() {
    // Never deleted, so the log stays usable while other static objects are destroyed at exit.
    static auto* log = new PostedLog;
    return *log;
}

}  // namespace

void Event::Construct(ScriptEvent* event, uint64_t id) {
    *event = ScriptEvent{};
    event->id = id;
}

bool Event::AddArg(ScriptEvent* event, const TypedValue& value) {
    if (event->argCount >= ScriptEvent::kMaxArgs) return false;
    event->args[event->argCount++] = value;
    return true;
}

void Event::PostToScriptId(const ScriptEvent* event, uint64_t scriptId, int32_t /*zero*/, int32_t instance) {
    PostedLog& log = Log();
    const std::lock_guard hold(log.mutex);
    // The log holds its own copy, so the caller can destroy or reuse the event at once.
    log.events.push_back(PostedScriptEvent{*event, scriptId, instance});
}

void Event::Destroy(ScriptEvent* event) {
    // All four arguments are reset, whatever argCount says; the id stays.
    for (TypedValue& arg : event->args) arg.Reset();
    event->argCount = 0;
}

std::vector<PostedScriptEvent> Event::Posted() {
    PostedLog& log = Log();
    const std::lock_guard hold(log.mutex);
    return log.events;
}

void Event::ResetPosted() {
    PostedLog& log = Log();
    const std::lock_guard hold(log.mutex);
    log.events.clear();
}
