// Natives through which scripts send named messages: to every pooled entity, to one entity by
// id, through the networked session to the machine that owns the recipient, or as a posted
// engine event. Every one of them answers 0.

#include <cstdint>

#include "engine/core/name_hash.h"
#include "engine/platform/session_entries.h"
#include "engine/render/view_system.h"
#include "engine/script/message_record.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "engine/sync/sync.h"
#include "engine/world/world.h"
#include "script/natives/message_natives.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

// A message key and its trailing arguments are taken from the script and packed into a
// MessageRecord, which then goes out by one of several ways. ReadMessage does the reading and the
// checks, BuildRecord makes the record from what the reader has left, and the native sends or
// posts it and then destroys it. Broadcast stands apart: it builds no record and hands the live
// reader to BroadcastToPool. The two switches defined first are globals that the header declares
// for other code; both start clear.
uint8_t MessageDebugSignal = 0;
uint8_t LocalMessageFallback = 0;

namespace {

constexpr uint64_t kLocalPlayerPlaceholder = 0x2d19e518d40792b7;
constexpr int32_t kRecordEventKind = 292;
constexpr size_t kRecordEventSize = 304;
constexpr int32_t kMessageDebugChannel = 24;
constexpr int32_t kBroadcastCapacity = 128;
constexpr uint32_t kBroadcastFilter = 3;

// The local player's viewed entity stands in for the placeholder; without one it stays.
uint64_t ResolveRecipient(uint64_t key) {
    // Only the placeholder is looked up. Any other key, 0 included, comes back unchanged, and
    // ReadMessage turns 0 away afterwards.
    if (key != kLocalPlayerPlaceholder) return key;
    const ViewComponent* view = ViewSystem::GetViewComponent(ViewSystem::Get(), -1);
    const WorldEntity* viewed = ViewComponent::GetEntity(view);
    return viewed != nullptr ? viewed->scriptId : key;
}

// Builds the record from the message key and the reader's remaining arguments.
void BuildRecord(MessageRecord* record, uint64_t message, ScriptArgReader* reader) {
    MessageRecord::Init(record, message, EntityHandle::FromEntity(GetDefaultSenderEntity()));
    // Appending goes on from where the reader stands, so the key, recipient and number must have
    // been read before; otherwise they would be packed as message arguments.
    MessageRecord::AppendArguments(record, reader, 1);
}

// Tries the recipient as an id first and as a key second. When both lookups fail the message is
// dropped without a report.
void DeliverLocally(MessageRecord* record, uint64_t recipient) {
    WorldEntity* target = World::FindEntityById(recipient);
    if (target == nullptr) target = World::FindEntityByKey(recipient);
    if (target == nullptr) return;
    MessageRecord::SendTo(record, target, 0);
    if (MessageDebugSignal == 0) return;
    // The channel is set and cleared at once, so each delivery makes one pulse and leaves the
    // channel at 0.
    SignalDebugChannel(kMessageDebugChannel, 1);
    SignalDebugChannel(kMessageDebugChannel, 0);
}

struct Reads {
    uint64_t message;
    uint64_t recipient;
    int32_t number;
};

// Opens the reader and reads the message key, then the recipient (and a number) when asked.
bool ReadMessage(ScriptArgReader* reader, uint64_t passed, const uint64_t* values, uint64_t context,
                 bool recipient, bool number, Reads* out) {
    ScriptArgReader::Open(reader, passed, values, context, 2);
    // The script order is message, recipient, number. A native whose script passes no recipient
    // must ask for none, or the first message argument would be taken for one.
    ScriptArgReader::ReadInto(reader, &out->message, ScriptArgAdvance);
    if (recipient) ScriptArgReader::ReadInto(reader, &out->recipient, ScriptArgAdvance);
    if (number) out->number = ScriptArgReader::ReadEnum(reader, ScriptArgAdvance);
    if (!ScriptArgReader::MaySendMessage(reader) || out->message == 0) return false;
    if (!recipient) return true;
    out->recipient = ResolveRecipient(out->recipient);
    // A placeholder that found no viewed entity is still non-zero and passes this test; a
    // recipient of 0 stops the message.
    return out->recipient != 0;
}

uint64_t* Broadcast(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    uint64_t message = 0;
    ScriptArgReader::ReadInto(&reader, &message, ScriptArgAdvance);
    // Just the message key has been consumed by now, so BroadcastToPool finds the message's own
    // arguments next. The number of sends it returns is dropped.
    if (message != 0) BroadcastToPool(message, &reader);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* PostAsEvent(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    Reads reads{};
    if (ReadMessage(&reader, passed, values, context, false, false, &reads)) {
        MessageRecord record;
        BuildRecord(&record, reads.message, &reader);
        PostRecordEvent(kRecordEventKind, &record, kRecordEventSize);
        // Every native here that builds a record destroys it in the same block, once its sends are
        // done; a new early return between the two would skip this.
        MessageRecord::Destroy(&record);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Shared body of the two routing natives, which differ in the flag handed to SendToPlayer. The
// script names a recipient but no player, and -1 goes in the player's place.
uint64_t* RouteToPlayer(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context,
                        int32_t flag) {
    ScriptArgReader reader{};
    Reads reads{};
    if (ReadMessage(&reader, passed, values, context, true, false, &reads)) {
        MessageRecord record;
        BuildRecord(&record, reads.message, &reader);
        MessageRecord::SendToPlayer(&record, reads.recipient, flag, -1);
        MessageRecord::Destroy(&record);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* RouteToPlayer0(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return RouteToPlayer(out, passed, values, context, 0);
}

uint64_t* RouteToPlayer1(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return RouteToPlayer(out, passed, values, context, 1);
}

// Sends through the session's default entry: straight to the entity when that entry is local,
// otherwise to the entry's player number. Without a default entry the message is dropped unless
// LocalMessageFallback is set.
uint64_t* SendThroughDefaultEntry(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    Reads reads{};
    if (ReadMessage(&reader, passed, values, context, true, false, &reads)) {
        MessageRecord record;
        BuildRecord(&record, reads.message, &reader);
        if (const SessionEntry* entry = Session::GetDefaultEntry()) {
            if (SessionEntry::IsLocal(entry)) {
                DeliverLocally(&record, reads.recipient);
            } else {
                MessageRecord::SendToPlayer(&record, reads.recipient, 0,
                                            SessionEntry::GetPlayerNumber(entry));
            }
        } else if (LocalMessageFallback != 0) {
            MessageRecord::SendTo(&record, World::FindEntityById(reads.recipient), 0);
        }
        MessageRecord::Destroy(&record);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SendThroughPlayerIndex(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    Reads reads{};
    if (ReadMessage(&reader, passed, values, context, true, true, &reads)) {
        MessageRecord record;
        BuildRecord(&record, reads.message, &reader);
        // An index without an entry drops the message; LocalMessageFallback plays no part here.
        // For an entry that is not local, the index itself serves as the player number.
        if (const SessionEntry* entry = Session::GetEntryByIndex(reads.number)) {
            if (SessionEntry::IsLocal(entry)) {
                DeliverLocally(&record, reads.recipient);
            } else {
                MessageRecord::SendToPlayer(&record, reads.recipient, 0, reads.number);
            }
        }
        MessageRecord::Destroy(&record);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SendThroughGroup(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    Reads reads{};
    if (ReadMessage(&reader, passed, values, context, true, true, &reads)) {
        MessageRecord record;
        BuildRecord(&record, reads.message, &reader);
        // One bit per session slot in two 64-bit words, which holds slots 0 to 127: slot 70 sets
        // bit 6 of mask[1]. A kSessionEntryCount above 128 would need a longer array.
        uint64_t mask[2] = {0, 0};
        // One local delivery per local entry of the group; one routed message for the rest.
        for (int32_t slot = 0; slot < kSessionEntryCount; ++slot) {
            const SessionEntry* entry = Session::GetEntryAt(slot);
            if (entry == nullptr || entry->group != reads.number) continue;
            if (SessionEntry::IsLocal(entry)) {
                DeliverLocally(&record, reads.recipient);
            } else {
                mask[slot / 64] |= uint64_t{1} << (slot % 64);
            }
        }
        if (mask[0] != 0 || mask[1] != 0) MessageRecord::SendToPlayers(&record, reads.recipient, 0, mask);
        MessageRecord::Destroy(&record);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* RouteToEveryone(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    Reads reads{};
    if (ReadMessage(&reader, passed, values, context, false, false, &reads)) {
        MessageRecord record;
        BuildRecord(&record, reads.message, &reader);
        // The recipient is the fixed broadcast key, which is why ReadMessage was asked for none.
        MessageRecord::SendToPlayer(&record, kBroadcastRecipientKey, 1, -1);
        MessageRecord::Destroy(&record);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

const ScriptNativeRegistration kMessageNatives[] = {
    {0xc4abcf8613b8f8f4, &Broadcast},
    {0x0120c69a9c6636a1, &PostAsEvent},
    {0x1a48f24c15ef8f24, &RouteToPlayer0},
    {0xf951e7215a3024ae, &RouteToPlayer1},
    {0x36ef6aa9f9e0a4eb, &SendThroughDefaultEntry},
    {0x741b1c9a1d2dbb86, &SendThroughPlayerIndex},
    {0xc1662c5c1a71bf35, &SendThroughGroup},
    {0xed65f7da3e98a4e4, &RouteToEveryone},
};

}  // namespace

// Works in two passes: handles are collected while the world lock is held, then each is resolved
// and sent to without it. The caller's source location is passed along to the lock and the
// iterator.
int32_t BroadcastToPool(uint64_t message, ScriptArgReader* reader, std::source_location loc) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    EntityHandle handles[kBroadcastCapacity];
    int32_t count = 0;
    Lock::Lock(&manager->worldLock, loc);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, kBroadcastFilter, loc);
    // The capacity is tested along with the end, which keeps the write to handles inside the
    // array. With 200 matching entities the last 72 get no message.
    while (!it.AtEnd() && count < kBroadcastCapacity) {
        handles[count++] = *EntityPoolIterator::Deref(&it, loc);
        EntityPoolIterator::Advance(&it, loc);
    }
    Lock::Unlock(&manager->worldLock, loc);
    // Sent after the lock is released; an entity gone meanwhile is skipped. The live handle
    // already names the entity its id would find, so each send costs no walk of the world.
    int32_t sent = 0;
    for (int32_t i = 0; i < count; ++i) {
        WorldEntity* entity = handles[i].Resolve();
        if (entity == nullptr) continue;
        TypedValue result;
        ScriptMessage::SendToEntity(&result, message, entity, reader);
        // Counts sends, not handles: if 2 of 10 handles no longer resolve, the function returns 8.
        // What an entity answered is discarded.
        ++sent;
    }
    return sent;
}
