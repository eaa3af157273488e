#pragma once

// A named message as scripts build it: the 304-byte record of a name, a sender, a result and
// up to sixteen arguments, with the engine's ways to deliver it to an entity now, to route it
// through the session to the machines that own its recipient, and to post it as an event.

#include <cstddef>
#include <cstdint>

#include "engine/world/messages.h"

struct ScriptArgReader;

struct MessageRecord : NamedMessage {
    // Name and sender set, the result the shared empty value, no arguments.
    static void Init(MessageRecord* record, uint64_t name, const EntityHandle& sender);
    // Copies the reader's remaining arguments (as 64-bit keys); those past 16 are dropped.
    static int32_t AppendArguments(MessageRecord* record, ScriptArgReader* reader, int32_t one);
    // Delivers at once; the handler's answer lands in the record's result. Null: nothing.
    static void SendTo(MessageRecord* record, WorldEntity* recipient, int32_t flags);
    // Routes to the machine that owns the recipient (player number -1: whichever it is).
    static void SendToPlayer(MessageRecord* record, uint64_t recipient, int32_t flag, int32_t playerNumber);
    static void SendToPlayers(MessageRecord* record, uint64_t recipient, int32_t flag,
                              const uint64_t mask[2]);
    static void Destroy(MessageRecord* record);
};
static_assert(sizeof(MessageRecord) == 304, "a posted record event carries 304 bytes");

// Posts a copy of the record as an engine event of that kind, delivered by the global queue.
void PostRecordEvent(int32_t kind, const MessageRecord* record, size_t size);

namespace ScriptMessage {
// Sends `name` with the reader's remaining arguments to the entity with that script id; the
// answer lands in *result.
void SendToEntity(TypedValue* result, uint64_t name, uint64_t entityId, ScriptArgReader* reader);
// The same to an entity the caller already holds (null: nothing), without the lookup by id.
void SendToEntity(TypedValue* result, uint64_t name, WorldEntity* entity, ScriptArgReader* reader);
}  // namespace ScriptMessage

// The engine's debug channel signals around a local message delivery.
void SignalDebugChannel(int32_t channel, int32_t on);
int32_t DebugChannelSignals(int32_t channel);
