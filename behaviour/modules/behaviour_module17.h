#pragma once

// Module 17: while a script asks the character to search and it has a primary record, it
// records its point of interest, walks to a free interaction point of kind 6 and lingers
// there; a recent mark sends it to investigate the point of interest; after lingering more
// than 900 s, or after a failed investigation, it remembers the spot for 3000 s and searches
// again.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class Character;
struct StateDescriptor;

class BehaviourModule17 : public BehaviourModule {
public:
    static constexpr const char* kName = "script search";
    static constexpr uint64_t kNoPointEvent = 0x3cb01a99e6364882;
    static constexpr uint64_t kInvestigateEvent = 0x829ddc8cf75cae5b;
    static constexpr uint64_t kFoundEvent = 0x6bf18f6dada9b3e;
    static constexpr uint64_t kController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kInvestigateTask = 0xe1f44014d44a1b51;
    static constexpr int32_t kPointKind = 6;
    static constexpr GameTime kLingerSpan = 0x38400000000;    // 900 s
    static constexpr GameTime kRememberSpan = 0xbb800000000;  // 3000 s
    static constexpr float kRememberRadius = 3.0f;
    static constexpr float kControllerSeconds = 0.5f;

    BehaviourModule17() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    // The second boolean override: the same test.
    bool PermitsAction() override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kSearchState;
    static const StateDescriptor kInvestigateState;
    static bool WantsActivation(const Character* character);
    void SwitchTo(const StateDescriptor* state);

    GameTime lastEndStamp = kNeverTime;
    uint8_t stopRequested = 0;
};
