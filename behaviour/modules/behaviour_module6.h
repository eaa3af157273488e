#pragma once

// Module 6: walks a variant-E character once to a free interaction point of kind 60 and keeps
// it there until the move is over; without a free point it keeps looking for 900 s. It starts
// only when asked for.

#include <cstdint>

#include "behaviour/behaviour_module.h"

class BehaviourModule6 : public BehaviourModule {
public:
    static constexpr const char* kName = "go to a free point";
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr int32_t kPointKind = 60;
    static constexpr int64_t kSearchSeconds = 900;
    static const StateDescriptor kPointState;

    BehaviourModule6() : BehaviourModule(kName) {}

    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    void EnterPointState();
    void RequestStop() { moduleFlags |= kStopRequested; }
    // The state's tick: true while the move runs, or while it still looks for a point.
    bool PointTick();

    uint8_t moduleFlags = 0;
    GameTime stateEnteredAt = 0;  // on the owner's clock
};
