#pragma once

// Module 61: while the character's own decision logic is off and nothing holds it in place,
// the engine drives its animation: an animation-graph parameter is set at activation and
// back to 0 at the end, inside the engine's override pair. It has no states.

#include <cstdint>

#include "behaviour/behaviour_module.h"

class Character;

class BehaviourModule61 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule61";
    static constexpr uint64_t kOverrideParameter = 0xeb99cee2a762593a;
    static constexpr float kOnValue = 1.0f;
    static constexpr float kOnBlend = 0.2f;
    static constexpr float kOffBlend = 0.2f;
    static constexpr float kFaceSeconds = 1.0f;

    BehaviourModule61() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    bool PermitsAction() override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;

    // Neither held in place by the engine nor running its own logic.
    static bool IsDrivenFromOutside(const Character* character);
};
