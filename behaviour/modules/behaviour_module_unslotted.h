#pragma once

// The variant-E kind that no table slot builds: while the character's primary record is
// neither in sight nor recently so and its veto holds, it keeps a main state; a stop request
// moves it to its stop state, which tells the slot-22 component and ends the module.

#include <cstdint>

#include "behaviour/behaviour_module.h"

class BehaviourModuleUnslotted : public BehaviourModule {
public:
    static constexpr const char* kName = "unslotted variant-E module";
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint64_t kStopStateHash = 0x122c4e6c8ff0ed45;
    static const StateDescriptor kMainState;
    static const StateDescriptor kStopState;

    BehaviourModuleUnslotted() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    void RequestStop() { moduleFlags |= kStopRequested; }

    uint8_t moduleFlags = 0;
};
