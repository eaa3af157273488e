#pragma once

// The link between a gameplay request and the script that waits on it: the requesting
// character's handle, the waiting thread and its program. Releasing the link lets the script
// go on; a link that holds nothing releases nothing.

#include <cstdint>

#include "engine/world/entity.h"

struct ScriptWaitLink {
    EntityHandle owner;
    uint64_t threadId;
    uint16_t programIndex;
    uint8_t flags;  // kRegistered: a script is registered

    static constexpr uint8_t kRegistered = 0x02;

    static void Init(ScriptWaitLink* link);
    // Stores the owner and registers the thread with the script machine (nothing for a
    // thread id of 0). A script already registered on the link is released first.
    static void Register(ScriptWaitLink* link, const EntityHandle& owner, uint64_t threadId,
                         uint16_t programIndex);
    // Lets the registered script go on and empties the link; nothing when none is registered.
    static void Release(ScriptWaitLink* link);
    static bool IsRegistered(const ScriptWaitLink* link) { return (link->flags & kRegistered) != 0; }
};
