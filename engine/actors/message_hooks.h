#pragma once

// The engine's message hooks a character hands some of its messages to, each with a holder
// of the character's own handle. Each hook keeps what it was last given, so callers and tests
// can see it; hooks I and K answer whether they took the message, hook A answers in the
// message's result.

#include <cstdint>

#include "engine/world/entity.h"

struct NamedMessage;
class HandleHolder;

enum class MessageHook : int32_t { B, C, D, E, F, G, H, I, J, L, A, K, Count };

// What one hook was given.
struct MessageHookRecord {
    uint32_t calls = 0;
    uint64_t lastMessageId = 0;
    EntityHandle lastHolder;
};

void MessageHookB(NamedMessage* message, const HandleHolder* holder);
void MessageHookC(NamedMessage* message, const HandleHolder* holder);
void MessageHookD(NamedMessage* message, const HandleHolder* holder);
void MessageHookE(NamedMessage* message, const HandleHolder* holder);
void MessageHookF(NamedMessage* message, const HandleHolder* holder);
void MessageHookG(NamedMessage* message, const HandleHolder* holder);
void MessageHookH(NamedMessage* message, const HandleHolder* holder);
bool MessageHookI(NamedMessage* message, const HandleHolder* holder);
void MessageHookJ(NamedMessage* message, const HandleHolder* holder);
void MessageHookL(NamedMessage* message, const HandleHolder* holder);
void MessageHookA(NamedMessage* message, const HandleHolder* holder);
bool MessageHookK(NamedMessage* message, const HandleHolder* holder);

namespace MessageHooks {
MessageHookRecord Get(MessageHook hook);
// What hook I answers from now on (false until set).
void SetHookIAnswer(bool answer);
// What hook A writes into the message's result (nothing until set) and what hook K answers.
void SetHookAAnswer(bool set, bool answer);
void SetHookKAnswer(bool answer);
void Reset();
}  // namespace MessageHooks
