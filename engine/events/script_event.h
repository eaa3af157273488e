#pragma once

// An event for scripts: an id and up to four arguments, delivered to every script instance
// that runs for an entity's script id. Headless, delivered events are kept in order for tests.

#include <cstdint>
#include <vector>

#include "engine/world/messages.h"

struct ScriptEvent {
    static constexpr int32_t kMaxArgs = 4;
    uint64_t id = 0;
    TypedValue args[kMaxArgs];
    int32_t argCount = 0;
};

struct PostedScriptEvent {
    ScriptEvent event;
    uint64_t scriptId;
    int32_t instance;
};

namespace Event {

void Construct(ScriptEvent* event, uint64_t id);
// False when the event already holds four arguments.
bool AddArg(ScriptEvent* event, const TypedValue& value);
// To the instances of the script id: `instance` -1 for all of them.
void PostToScriptId(const ScriptEvent* event, uint64_t scriptId, int32_t zero, int32_t instance);
void Destroy(ScriptEvent* event);
std::vector<PostedScriptEvent> Posted();
void ResetPosted();

}  // namespace Event
