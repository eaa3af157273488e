/*
 * Turns a batch event into a named message, lets the character's entity handle it, and reads the
 * answer back from that same message. The handler finds the arguments by order: kind, position,
 * value, limit, direction.
 */
#include "gameplay/actor_update_batch.h"

#include "character/character_fwd.h"
#include "engine/world/messages.h"

int32_t ActorUpdateWithDebugBatch(Character* character, const BatchEventMessage& message,
                                  BatchResultEntry* entries) {
    if (character == nullptr) return 0;
    NamedMessage named;
    named.id = message.hash;
    named.sender = EntityOf(character)->GetHandle();
    named.AddArg(TypedValue::MakeInt(message.kind));
    named.AddArg(TypedValue::MakeVector(message.position));
    named.AddArg(TypedValue::MakeFloat(message.value));
    named.AddArg(TypedValue::MakeFloat(message.limit));
    named.AddArg(TypedValue::MakeVector(message.direction));
    EntityOf(character)->HandleMessage(&named);
    // The message has been handled by now even when entries is null; only its answer is dropped.
    if (named.result.IsEmpty() || entries == nullptr) return 0;
    entries[0] = BatchResultEntry{0, named.result.GetInt(), 1};
    return 1;
}
