#pragma once

// Replies to a named message: a sender that wants the entities a handler names binds a reply
// list to its message for the delivery; a handler appends to the list of the message it holds.
// A message nobody bound a list to keeps no replies, so a handler may always append.

#include <cstdint>

#include "engine/world/messages.h"

class WorldEntity;

struct NamedMessageReplies {
    static constexpr int32_t kCapacity = 16;
    // A null entry is a reply that named nothing (a handle that no longer resolved).
    WorldEntity* entities[kCapacity] = {};
    int32_t count = 0;
    // Replies past the capacity, dropped but counted.
    int32_t dropped = 0;
};

// Binds the list to the message on this thread while the scope lives; scopes nest.
class NamedMessageReplyScope {
public:
    NamedMessageReplyScope(const NamedMessage* message, NamedMessageReplies* replies);
    ~NamedMessageReplyScope();
    NamedMessageReplyScope(const NamedMessageReplyScope&) = delete;
    NamedMessageReplyScope& operator=(const NamedMessageReplyScope&) = delete;

private:
    const NamedMessage* message_;
    NamedMessageReplies* replies_;
    NamedMessageReplyScope* outer_;
    friend bool AppendNamedMessageReply(const NamedMessage* message, WorldEntity* entity);
};

// Appends the entity (null allowed) to the list bound to the message; false when no list is
// bound or the list is full.
bool AppendNamedMessageReply(const NamedMessage* message, WorldEntity* entity);
