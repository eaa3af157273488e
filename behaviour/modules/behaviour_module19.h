#pragma once

// Module 19: a character whose definition lets it wait at points, and whose primary record is
// alerted, walks to a free interaction point of kind 12 and waits there, held in place while
// it waits; after 600 s of waiting it marks the record and finishes. Its start tells which of
// the record's two stamps is the more recent.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class Character;
struct StateDescriptor;

class BehaviourModule19 : public BehaviourModule {
public:
    static constexpr const char* kName = "point wait";
    static constexpr uint64_t kStartEvent = 0x7d84a0c8d12e8e70;
    static constexpr uint64_t kStampANewer = 0x2722d2f4351da436;
    static constexpr uint64_t kStampBNewer = 0x2afa13f16cbc2baa;
    static constexpr uint64_t kWaitEvent = 0x9da8fba78625335c;
    static constexpr uint64_t kController = 0x23dfcc0b7c7bb7dd;
    static constexpr int32_t kPointKind = 12;
    static constexpr GameTime kWaitSpan = 0x25800000000;  // 600 s
    static constexpr GameTime kHoldSpan = 0x38400000000;  // 900 s
    static constexpr float kControllerSeconds = 0.5f;

    BehaviourModule19() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kWaitState;
    static bool WantsActivation(const Character* character);
    // The start event's argument: which of the record's stamps is the more recent.
    static uint64_t NewerStampEvent(const Character* character);

    GameTime lastEndStamp = kNeverTime;
    uint8_t stopRequested = 0;
};
