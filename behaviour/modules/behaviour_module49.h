#pragma once

// Module 49: the carrier twin of module 48 that holds its free point while the carrier is
// ready: flagged ready, or owned by the distinguished character with a ready link.

#include <cstdint>

#include "behaviour/modules/behaviour_module48.h"

class BehaviourModule49 : public CarrierPointModule {
public:
    static constexpr const char* kName = "BehaviourModule49";
    static constexpr uint64_t kMoveType = 0x7a0c4a3e5b9d1f49;
    static constexpr int32_t kMoveModeOption = 0;

    BehaviourModule49() : CarrierPointModule(kName) {}

    bool HoldsCondition(Character* character) override { return IsCarrierReady(this, character); }
    int32_t GetMoveMode() const override { return kMoveModeOption; }
    uint64_t GetMoveType() const override { return kMoveType; }

    static bool IsCarrierReady(const BehaviourModule49* module, Character* character);
};
