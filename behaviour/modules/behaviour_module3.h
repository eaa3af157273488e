#pragma once

// Module 3: keeps a variant-E character out of the active view and out of the attention of
// the entity it tracks. It watches from where it stands, walks to a hold point once it has
// waited as long as its angle off the view's line requires and its group lets one member
// leave the watch, wanders between nearby points, and opens the character's timed window when
// the tracked entity comes close.

#include <cstdint>

#include "behaviour/behaviour_module.h"

struct DebugText;
#include "engine/core/game_time.h"
#include "engine/interaction/interaction.h"

class CharacterVariantE;

class BehaviourModule3 : public BehaviourModule {
public:
    static constexpr const char* kName = "unobserved approach";
    // The replies it gives and the switches it takes.
    static constexpr uint64_t kHoldOrWanderQuery = 0x065c987f035e9991;
    static constexpr uint64_t kWatchQuery = 0x4f77b3fd6a2aebbd;
    static constexpr uint64_t kWanderQuery = 0x5e7c25796e79284f;
    static constexpr uint64_t kHoldWithoutRetreatQuery = 0xe9a78127aa406b74;
    static constexpr uint64_t kInterruptQuery = 0x7fdc2907245203ef;
    static constexpr uint64_t kForceWatchMessage = 0x9e17f31e69713a16;
    static constexpr uint64_t kWanderToWatchMessage = 0xd5e5f2790881ba81;
    // One member of a group at a time may leave the watch.
    static constexpr uint64_t kLeaveWatchRole = 0x21b06238fc4153dd;
    static constexpr uint64_t kWatchTaskType = 0x12c19d1431bd8ece;
    // Bits of moduleFlags.
    static constexpr uint8_t kRestartWatchClock = 0x01;
    static constexpr uint8_t kRetreatPointChosen = 0x02;
    static constexpr uint8_t kBlocked = 0x04;
    static constexpr uint8_t kExposed = 0x08;
    static constexpr uint8_t kFarFromTarget = 0x10;
    // Point kinds.
    static constexpr int32_t kRetreatPointKind = 15;
    static constexpr int32_t kWatchPointKind = 50;
    static constexpr int32_t kWanderPointKind = 60;
    static constexpr int32_t kHoldPointKind = 74;
    static constexpr int32_t kSelectedEntryForbidding = 1;
    static constexpr int32_t kItemKindKeepsChecks = 20;
    static constexpr int32_t kEntryKindMember = 12;
    // The entry of the indexed record that opens the timed window while the link query passes.
    static constexpr uint32_t kLinkEntry = 26;
    // The time limits, in seconds.
    static constexpr int64_t kRecentSeconds = 150;
    static constexpr int64_t kMemberNoticeSeconds = 300;
    static constexpr int64_t kHoldTrySeconds = 300;
    static constexpr int64_t kHoldRoleSeconds = 600;
    static constexpr float kTimedWindowSeconds = 1.0f;
    static constexpr uint32_t kWanderPoints = 3;

    static const StateDescriptor kWatchState;
    static const StateDescriptor kHoldPointState;
    static const StateDescriptor kWanderState;

    BehaviourModule3() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    // The continuation test: false once blocked or forbidden, true at once with an item in
    // hand other than kind 20, else it measures the exposure, may open the timed window and
    // answers the state's idle test.
    bool Update(Character* character) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    void End(Character* character) override;
    size_t GetLargestStateSize() const override;

    void Block() { moduleFlags |= kBlocked; }
    // The state's name (or a default), what the tracked record passes and the retreat label.
    const char* Describe(char* out, size_t capacity) const;
    float GetTimeFactor() const;
    bool OwnerHasPlainTarget() const;
    bool IsOwnerStampRecent() const;
    void EnterWatchState();
    void EnterHoldPointState();
    void EnterWanderState();
    // Another may-act member of the group about which the owner newly knows, within 300 s.
    bool AnyMemberRecentlyNoticed() const;
    // Whether the owner may be interrupted now (the reply to kInterruptQuery).
    bool MayBeInterrupted() const;
    bool IsIn(const StateDescriptor* state) const;
    int32_t GetHoldPointKind() const;
    // A free point of the kind straight into pointRecord, the move there handed out and the
    // point claimed; false when none was free.
    bool GoToPoint(int32_t kind);
    bool GoToHoldPoint() { return GoToPoint(GetHoldPointKind()); }
    bool GoToWanderPoint() { return GoToPoint(kWanderPointKind); }

    // The state callbacks.
    void WatchEnter();
    void WatchTick();
    void WatchExit();
    void HoldPointTick();
    void HoldPointExit();
    void WanderTick();
    // Developer text on the cursor (nothing while it is off, or outside the state): the watch's
    // target, view angle in degrees, waited and required times and its exposure labels; the
    // wander's count of points.
    void WatchDebugText(DebugText* cursor) const;
    void WanderDebugText(DebugText* cursor) const;

    // The watch state's measure of the view angle: from the active view's position to the
    // owner, against the view's forward axis, both flat; 0 without an active view.
    float MeasureViewAngle() const;

    InteractionRecord pointRecord{};
    GameTime activatedAt = 0;
    uint8_t moduleFlags = 0;
    GameTime watchClockStart = 0;
    float observedTime = 0.0f;
    GameTime stateEnteredAt = 0;  // on the owner's clock
};
