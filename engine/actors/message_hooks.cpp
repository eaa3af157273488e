#include "engine/actors/message_hooks.h"

#include <mutex>

#include "engine/world/handle_holder.h"
#include "engine/world/messages.h"

namespace {

// Characters handle their messages on several workers at once.
std::mutex g_mutex;
// Count is the last enumerator and so gives the size: K is 11 and Count 12. A new hook must be
// listed before Count to have a slot.
MessageHookRecord g_records[static_cast<int32_t>(MessageHook::Count)];
bool g_hookIAnswer = false;
// Tells an answer of false from no answer at all: while this is clear, hook A leaves the message's
// result as it came.
bool g_hookAAnswers = false;
bool g_hookAAnswer = false;
bool g_hookKAnswer = false;

// Reads the message's id unchecked, so the message must not be null; a null holder is allowed and
// files an empty handle.
void Record(MessageHook hook, const NamedMessage* message, const HandleHolder* holder) {
    const std::lock_guard<std::mutex> hold(g_mutex);
    MessageHookRecord& record = g_records[static_cast<int32_t>(hook)];
    ++record.calls;
    record.lastMessageId = message->id;
    record.lastHolder = holder != nullptr ? holder->handle : EntityHandle{};
}

}  // namespace

void MessageHookB(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::B, message, holder);
}

void MessageHookC(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::C, message, holder);
}

void MessageHookD(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::D, message, holder);
}

void MessageHookE(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::E, message, holder);
}

void MessageHookF(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::F, message, holder);
}

void MessageHookG(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::G, message, holder);
}

void MessageHookH(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::H, message, holder);
}

bool MessageHookI(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::I, message, holder);
    // Record has let go of the mutex by now. Holding it across that call would deadlock, because
    // one thread can't lock a std::mutex twice.
    const std::lock_guard<std::mutex> hold(g_mutex);
    return g_hookIAnswer;
}

void MessageHookJ(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::J, message, holder);
}

void MessageHookL(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::L, message, holder);
}

void MessageHookA(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::A, message, holder);
    const std::lock_guard<std::mutex> hold(g_mutex);
    if (g_hookAAnswers) message->result = TypedValue::MakeBool(g_hookAAnswer);
}

bool MessageHookK(NamedMessage* message, const HandleHolder* holder) {
    Record(MessageHook::K, message, holder);
    const std::lock_guard<std::mutex> hold(g_mutex);
    return g_hookKAnswer;
}

namespace MessageHooks {

MessageHookRecord Get(MessageHook hook) {
    // The record is copied out under the lock, so its count, id and handle belong to the same
    // call.
    const std::lock_guard<std::mutex> hold(g_mutex);
    return g_records[static_cast<int32_t>(hook)];
}

void SetHookIAnswer(bool answer) {
    const std::lock_guard<std::mutex> hold(g_mutex);
    g_hookIAnswer = answer;
}

void SetHookAAnswer(bool set, bool answer) {
    const std::lock_guard<std::mutex> hold(g_mutex);
    // With set false the answer is still stored, but hook A doesn't use it.
    g_hookAAnswers = set;
    g_hookAAnswer = answer;
}

void SetHookKAnswer(bool answer) {
    const std::lock_guard<std::mutex> hold(g_mutex);
    g_hookKAnswer = answer;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_mutex);
    for (MessageHookRecord& record : g_records) record = MessageHookRecord{};
    g_hookIAnswer = false;
    g_hookAAnswers = false;
    g_hookAAnswer = false;
    g_hookKAnswer = false;
}

}  // namespace MessageHooks
