/*
 * Two entry points share one gate and differ only in the argument count they need and the handler
 * operation they call.
 */
#include "events/message_forwarding.h"

#include "engine/world/message_forward_handler.h"
#include "engine/world/messages.h"

namespace {

bool MayForward(const MessageForwardHandler* handler, const NamedMessage* message, int16_t needed) {
    return handler->forwardingEnabled != 0 && message->argCount >= needed;
}

}  // namespace

void ForwardMessageToHandlerA(MessageForwardHandler* handler, NamedMessage* message) {
    // Clearing comes before the gate, so a refused message leaves with a reset result and not with
    // one left by an earlier receiver.
    message->result.Reset();
    if (!MayForward(handler, message, MessageForwardHandler::kArgumentsForA)) return;
    handler->OnForwardedMessageA(*message);
    message->result = TypedValue::MakeBool(true);
}

void ForwardMessageToHandlerB(MessageForwardHandler* handler, NamedMessage* message) {
    message->result.Reset();
    if (!MayForward(handler, message, MessageForwardHandler::kArgumentsForB)) return;
    handler->OnForwardedMessageB(*message);
    message->result = TypedValue::MakeBool(true);
}
