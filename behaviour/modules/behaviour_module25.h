#pragma once

// Module 25: serves a pair kept in one group of kind 1, an ordinary character (role 1) and a
// variant-C character (role 2) that share a link object. It starts when the link object's
// state and the group's recorded state disagree about state 3, moves the character to its
// bound character meanwhile, and on its end records the link state as the group's.

#include <cstdint>

#include "behaviour/behaviour_module.h"

struct ProfileRecord;

class BehaviourModule25 : public BehaviourModule {
public:
    // The module's name text; its hash is the module's id unless the module sets its own.
    static constexpr const char* kName = "paired character";
    static constexpr uint8_t kLinkedState = 3;
    static constexpr int32_t kPairGroupKind = 1;
    // Beyond this navigation distance from the ordinary member the variant is too far away.
    static constexpr float kNavigationLimit = 30.0f;
    // The group roles of the investigation, asked in the order B, A.
    static constexpr uint64_t kRoleA = 0x2a0c89412e1d5910;
    static constexpr uint64_t kRoleB = 0x2e0cb1c10862e622;

    static const StateDescriptor kFirstState;
    static const StateDescriptor kSecondState;

    BehaviourModule25() : BehaviourModule(kName) {}
    ~BehaviourModule25() override;

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    // Both members are live and free, neither is paired elsewhere nor wanted in a group role,
    // and the variant can reach the ordinary member.
    bool IsPairEligible(Character* character) const;
    // The calling thread's measure of the variant's navigation test of the pair.
    static const ProfileRecord* GetNavigationProfile();
    static void SwitchToFirstState(BehaviourModule25* module);
    static void SwitchToSecondState(BehaviourModule25* module);

    uint8_t stopRequested = 0;
};
