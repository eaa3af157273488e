#pragma once

// The kind-0 event record the target rules pass: an event message with the place it refers to,
// a sub-kind, a value, a word and two bytes of one-bit flags. Its clone is its own class.

#include <cstdint>

#include "engine/world/transform.h"
#include "entities/events/event_message.h"

class TargetEventRecord : public EventMessage {
public:
    static constexpr int32_t kKind = 0;

    TargetEventRecord() : EventMessage(kKind) {}
    TargetEventRecord(const TargetEventRecord& other) = default;

    TargetEventRecord* Clone() const override;

    Transform transform{};
    int32_t subKind = 0;
    uint64_t value = 0;
    int32_t word = 0;
    uint8_t flagsLow = 0;   // one-bit flags
    uint8_t flagsHigh = 0;  // one-bit flags
};
