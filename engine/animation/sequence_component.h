#pragma once

// The animation-sequence component as movement reads it: the state it runs (by id), the
// heading it steers to and its two goal records.

#include <cstdint>

#include "engine/world/location_ref.h"

struct SequenceGoalRecord {
    uint32_t state = 0;  // 0: no goal; 1: reached
    uint32_t wordA = 0;
    uint32_t wordB = 0;
    LocationRef location;
};

struct SequenceComponent {
    static constexpr int32_t kGoalCount = 2;

    uint8_t hasState = 0;
    uint64_t stateId = 0;
    Vec4 heading{0.0f, 0.0f, 1.0f, 0.0f};
    SequenceGoalRecord goals[kGoalCount];

    static bool HasCurrentState(const SequenceComponent* component) {
        return component != nullptr && component->hasState != 0;
    }
    // The current state's id; 0 without a state.
    static uint64_t GetCurrentStateId(const SequenceComponent* component) {
        return HasCurrentState(component) ? component->stateId : 0;
    }
    static Vec4 GetHeading(const SequenceComponent* component) { return component->heading; }
};
