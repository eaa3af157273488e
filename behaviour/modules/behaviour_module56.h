#pragma once

// Module 56: the character carries out the group's use role. Its coordinator names an
// interactive entity and the member that uses it; the module has the character use that entity
// with a use task, and ends when the use ends, when the role passes to another or when the
// entity's owner is not to be used now.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"

class Character;
struct StateDescriptor;

class BehaviourModule56 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule56";
    static constexpr uint64_t kRole = 0x14c637317ceaa726;
    // A use keeps the character's own uses of the entity off for this long.
    static constexpr float kUseCooldownSeconds = 1500.0f;

    BehaviourModule56() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kUseState;
    static bool EnterUseState(BehaviourModule56* module);
    // The character may hold the role: it is not stopped or busy, and the group grants it the
    // role or has confirmed it as the entity's user.
    static bool CheckRole(BehaviourModule56* module, Character* character);

    uint8_t stopRequested = 0;
};
