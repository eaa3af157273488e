#pragma once

// Hands a message over to an engine object's message operation: the result is cleared, the
// handler takes the message while its forwarding is enabled and the message carries the
// arguments that operation needs, and the result then says the message was taken.

class MessageForwardHandler;
struct NamedMessage;

void ForwardMessageToHandlerA(MessageForwardHandler* handler, NamedMessage* message);
void ForwardMessageToHandlerB(MessageForwardHandler* handler, NamedMessage* message);
