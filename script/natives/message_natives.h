#pragma once

// What the message natives share with the rest of the game: the switches of local delivery and
// the broadcast to the entity pool.

#include <cstdint>
#include <source_location>

struct ScriptArgReader;

// Set: each local delivery signals the engine's message debug channel.
extern uint8_t MessageDebugSignal;
// Set: without a default session entry, the message goes to the local entity of that id.
extern uint8_t LocalMessageFallback;
// The recipient that stands for every machine of the session.
constexpr uint64_t kBroadcastRecipientKey = 0xffffffffffffffff;

// Sends the message (with the reader's remaining arguments) to every pooled entity that passes
// filter 3, at most 128 in pool order: the handles are taken under the shared world lock and
// the messages sent after it is released, skipping entities gone meanwhile. Returns the sends.
int32_t BroadcastToPool(uint64_t message, ScriptArgReader* reader,
                        std::source_location loc = std::source_location::current());
