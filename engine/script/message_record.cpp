/*
 * Builds named messages and hands them on by one of three ways: direct delivery, session routing
 * or the global queue. A record goes through Init, AppendArguments, a send and then Destroy, and
 * ScriptMessage::SendToEntity runs that whole sequence for one receiver. The debug channel
 * counters stand apart and are atomic, so they need no lock.
 */
#include "engine/script/message_record.h"

#include <atomic>

#include "engine/platform/session_entries.h"
#include "engine/script/script_arg_reader.h"
#include "engine/world/world.h"

namespace {

constexpr int32_t kDebugChannels = 32;
std::atomic<int32_t> g_signals[kDebugChannels] = {};

// Starts with player number -1 and an empty mask; each routed send then fills in just the one it
// addresses by. The route carries the argument count but not the arguments.
RoutedMessage RouteOf(const MessageRecord* record, uint64_t recipient, int32_t flag) {
    return RoutedMessage{record->id, recipient, flag, -1, {0, 0}, record->argCount};
}

}  // namespace

void MessageRecord::Init(MessageRecord* record, uint64_t name, const EntityHandle& sender) {
    record->id = name;
    record->sender = sender;
    record->result = EmptyTypedValue();
    for (TypedValue& arg : record->args) arg.Reset();
    record->argCount = 0;
}

int32_t MessageRecord::AppendArguments(MessageRecord* record, ScriptArgReader* reader, int32_t) {
    int32_t added = 0;
    uint64_t value = 0;
    int32_t position = 0;
    // The loop runs until the reader is empty even when the record is full, so the cursor ends
    // past the dropped arguments too. The return value counts only those stored.
    while (ScriptArgReader::Take(reader, ScriptArgAdvance, &value, &position)) {
        if (record->AddArg(TypedValue::MakeKey(value))) ++added;
    }
    return added;
}

void MessageRecord::SendTo(MessageRecord* record, WorldEntity* recipient, int32_t) {
    if (recipient == nullptr) return;
    DeliverNamedMessage(recipient, record);
}

void MessageRecord::SendToPlayer(MessageRecord* record, uint64_t recipient, int32_t flag,
                                 int32_t playerNumber) {
    RoutedMessage routed = RouteOf(record, recipient, flag);
    routed.playerNumber = playerNumber;
    SessionRouting::Route(routed);
}

void MessageRecord::SendToPlayers(MessageRecord* record, uint64_t recipient, int32_t flag,
                                  const uint64_t mask[2]) {
    RoutedMessage routed = RouteOf(record, recipient, flag);
    routed.playerMask[0] = mask[0];
    routed.playerMask[1] = mask[1];
    SessionRouting::Route(routed);
}

void MessageRecord::Destroy(MessageRecord* record) {
    record->result.Reset();
    for (TypedValue& arg : record->args) arg.Reset();
    record->argCount = 0;
}

// The queue gets a copy, so the caller may destroy its record straight after. The event is pushed
// with an empty entity handle.
void PostRecordEvent(int32_t, const MessageRecord* record, size_t) {
    GetGlobalMessageQueue()->Push(EntityHandle{}, *record);
}

namespace ScriptMessage {

void SendToEntity(TypedValue* result, uint64_t name, uint64_t entityId, ScriptArgReader* reader) {
    SendToEntity(result, name, World::FindEntityById(entityId), reader);
}

// With a null entity nothing is delivered and *result receives the empty value that Init set.
void SendToEntity(TypedValue* result, uint64_t name, WorldEntity* entity, ScriptArgReader* reader) {
    MessageRecord record;
    MessageRecord::Init(&record, name, EntityHandle::FromEntity(GetDefaultSenderEntity()));
    // Every receiver reads the same arguments: the reader's cursor is put back after the copy.
    const int32_t cursor = reader->cursor;
    MessageRecord::AppendArguments(&record, reader, 1);
    reader->cursor = cursor;
    MessageRecord::SendTo(&record, entity, 0);
    *result = record.result;
    // Must come after the result is copied out, because Destroy resets it.
    MessageRecord::Destroy(&record);
}

}  // namespace ScriptMessage

// A channel outside 0 to 31 is ignored here and reads as 0 in DebugChannelSignals.
void SignalDebugChannel(int32_t channel, int32_t) {
    if (channel >= 0 && channel < kDebugChannels) g_signals[channel].fetch_add(1);
}

int32_t DebugChannelSignals(int32_t channel) {
    return channel >= 0 && channel < kDebugChannels ? g_signals[channel].load() : 0;
}
