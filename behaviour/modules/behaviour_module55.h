#pragma once

// Module 55: keeps a character out of sight of the variant-E characters it knows. While one
// watches it, it walks to a free point of kind 60, gives the point up when it is compromised,
// and there either turns to face what it knows for a while or holds still while watchers stay
// within the outer radius. A search that finds no point blocks the module for 1500 s.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class BehaviourModule55 : public BehaviourModule {
public:
    // The module's name text; its hash is the module's id unless the module sets its own.
    static constexpr const char* kName = "keep out of sight";
    static constexpr GameTime kFailureBlock = GameTime{1500} << 32;     // 0x5dc00000000
    static constexpr GameTime kPointGiveUpAfter = GameTime{600} << 32;  // 0x25800000000
    static constexpr int32_t kPointKind = 60;
    // The factor the activation and the point checks scale the near radius by.
    static constexpr float kUnitFactor = 1.0f;
    // The primary record's value below which a reaction-ready player record needs a watcher
    // within the react radius.
    static constexpr float kReactionThreshold = 0.5f;
    // The cosine at or below which a turned point direction sends the character to watch.
    static constexpr float kTurnThreshold = 0.5f;
    static constexpr float kControllerDuration = 0.5f;
    static constexpr GameTime kFacingDuration = GameTime{2} << 32;
    static constexpr float kReactBaseSeconds = 3.0f;
    static constexpr float kReactSpreadSeconds = 4.0f;
    static constexpr uint64_t kMoveControllerType = 0x2118ed24947fa80b;
    static constexpr uint64_t kReactControllerType = 0x23dfcc0b7c7bb7dd;

    static const StateDescriptor kPointState;
    static const StateDescriptor kWatchState;
    static const StateDescriptor kReactState;

    BehaviourModule55() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    // Not blocked by a failed search or a held item, free for the global mode, and the
    // character knows a live variant-E character.
    bool WantsActivation(Character* character) const;
    // The mode code from the action rules or from what the tracked variant's group knows.
    void UpdateModeCode(Character* character);
    GameTime Now() const;

    uint8_t stopRequested = 0;
    GameTime lastFailureStamp = kNeverTime;
};
