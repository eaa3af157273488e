#pragma once

// The link between a control request and the script thread that asked for it: the request's
// link key names the thread and the link value its program. Attaching registers the thread as
// waiting on the request's holder; releasing lets it go on.

#include <cstdint>

#include "engine/script/script_wait_link.h"
#include "engine/world/entity.h"

namespace ControlLink {

// What a link key resolves to: the thread it names (0 for none).
struct Target {
    uint64_t threadId = 0;
};

Target Resolve(uint64_t key);
// Registers the target's thread on `link` as waiting on `holder`, with the link value as its
// program; a target of no thread attaches nothing.
void Attach(ScriptWaitLink* link, const EntityHandle& holder, const Target& target, int32_t value);
// Whether a thread is registered under the key.
bool Find(uint64_t key);
// Lets the thread registered under the key go on.
void Cancel(uint64_t key);
// Lets the link's thread go on and empties both the link and the holder handle.
void Release(ScriptWaitLink* link, EntityHandle* holder);

}  // namespace ControlLink
