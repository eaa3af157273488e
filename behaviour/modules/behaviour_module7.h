#pragma once

// Module 7: while a variant-E character knows of its primary target, it goes from one free
// interaction point to the next (kind 60, or kind 20 while its flag B is set) and uses each
// for a random time.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/interaction/interaction.h"

class CharacterVariantE;

class BehaviourModule7 : public BehaviourModule {
public:
    static constexpr const char* kName = "use free points";
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr int32_t kPointKind = 60;
    static constexpr int32_t kFlagBPointKind = 20;
    static constexpr int32_t kItemKindAllowed = 20;
    static constexpr int32_t kModeCodeAtKind6 = 3;
    static constexpr int64_t kRechooseMarksAfterSeconds = 1800;
    static constexpr int64_t kSearchSeconds = 900;
    static constexpr int64_t kUseMarksAfterSeconds = 300;
    static constexpr float kArrivalDistance = 1.5f;
    // The use times: r x A + B seconds, and r' x C + D seconds while flag B is set.
    static constexpr float kUseSpanA = 240.0f;
    static constexpr float kUseSpanB = 180.0f;
    static constexpr float kFlagBSpanC = 60.0f;
    static constexpr float kFlagBSpanD = 30.0f;
    static const StateDescriptor kGoToPointState;
    static const StateDescriptor kUsePointState;

    BehaviourModule7() : BehaviourModule(kName) { InteractionRecord::Init(&pointRecord); }

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    void EnterGoToPointState();
    void EnterUsePointState();
    void RequestStop() { moduleFlags |= kStopRequested; }
    CharacterVariantE* GetVariant(Character* character) const;
    float GetTimeFactor() const;
    // Resets the owner's query when its flag byte asks for it, then marks it as having acted.
    void MarkDone();
    // Sends the owner to a free point of its current kind and claims it; false without one.
    bool GoToPoint();
    void GoToPointTick();
    void UsePointEnter();
    void UsePointTick();
    void UsePointExit();
    // The point kind for the owner now: 20 while its flag B is set, else 60.
    int32_t CurrentPointKind() const;

    InteractionRecord pointRecord;
    uint8_t moduleFlags = 0;
    GameTime stateEnteredAt = 0;  // on the owner's clock
};
