#pragma once

// Response handling: a dispatched event's key is looked up in the response tables, the rule
// store chooses a candidate whose key is handled the same way, and the key that has no table
// entries is started as a response on the event instance and handed to the actor's
// participant. The records the chain carries and the choice it makes live here.

#include <cstdint>

#include "events/event_service.h"

// The special leaf that delays, or at once redirects, the rest of a response chain.
constexpr uint64_t kDelayResponseKey = 0x5b9bc4ba528108e4;
// Keys that pass the gate whatever the actor's team.
constexpr uint64_t kGateFreeKeys[2] = {0x78129f32145016ed, 0xfdc60d05e23f6632};
// The value that chooses how the participant takes the response, and its values.
constexpr uint64_t kRequestModeKey = 0xda377a85daaafa84;
constexpr uint64_t kRequestModeOne = 0x2138d2192571b218;
constexpr uint64_t kRequestModeZero = 0xebada5168620c5fe;
constexpr uint64_t kRequestModeTwo = 0x249f1fb6f3a680e8;
// The class of the delayed-response object and the message a refused redirect sends.
constexpr uint64_t kDelayedResponseClass = 0x1e70597b3164812a;
constexpr uint64_t kRedirectRefusedMessage = 0xe99b9a8986f3935a;
// Steps a response chain may take, and redirects that may nest, before it is refused: content
// whose chain leads back to itself must not recurse without end.
constexpr uint8_t kMaxChainSteps = 32;
constexpr int32_t kMaxRedirectDepth = 8;
// The line key of a response that names none.
constexpr uint64_t kDefaultLineKey = HashName64("event response line");

// What SelectResponse chose.
struct ResponseChoice {
    TypedValue chosen;  // its first word: the chosen key
    ResponseSettings settings;
    uint8_t evaluated;               // some table had entries for the key
    uint8_t found;                   // a candidate was chosen
    const ResponsePayload* payload;  // the chosen candidate's, or null
};

// What the chain carries from one step to the next and hands on with the final response.
struct ResponseRecord {
    uint64_t rootKey;
    TypedValue target;
    uint64_t targetWord;
    uint64_t targetKey;
    uint8_t hasTarget;
    ResponseSettings settings;
    float delay;
    uint8_t hasDelay;
    uint64_t followUpKey;
    uint8_t hasFollowUp;
    const void* objectA;
    const void* objectB;
    TypedValue value;
    uint64_t word;
    uint8_t byte;
    uint8_t instanceBytes[2];
    uint64_t lineKey;
    const uint64_t* secondKey;
    uint8_t steps;  // the table steps taken to reach this record

    // The event a redirect raises on the target's role.
    uint64_t NextEventKey() const;
};

// The record every chain starts from.
const ResponseRecord& DefaultResponseRecord();
// The delay of a payload: fixed, or drawn between a non-negative minimum and the maximum.
float ResponseDelay(const ResponsePayload& payload);

// The session entries are stamped in (service 0's); an entry stamped in another counts as
// never used.
uint32_t CurrentEventSession();
void SetCurrentEventSession(uint32_t session);
// The shut-down switch: while it is set, finished instances are detached but not ended.
extern uint8_t EventShutDownSwitch;
// The developer switch that logs each refused redirect with the refusing actor's busy test.
extern uint8_t EventRedirectDebug;
