#pragma once

// An engine object that takes forwarded messages: while forwarding is enabled, a message
// carrying at least an operation's argument count reaches that operation.

#include <cstdint>

struct NamedMessage;

class MessageForwardHandler {
public:
    virtual ~MessageForwardHandler() = default;
    // The two message operations: the first takes one argument or more, the second two or more.
    virtual void OnForwardedMessageA(const NamedMessage& message) { (void)message; }
    virtual void OnForwardedMessageB(const NamedMessage& message) { (void)message; }

    static constexpr int16_t kArgumentsForA = 1;
    static constexpr int16_t kArgumentsForB = 2;

    uint8_t forwardingEnabled = 1;
};
