#pragma once

// Module 23: runs while exactly one of two conditions holds. A variant-A
// character whose module-23 flag is set holds at free interaction points of
// kind 3 while its hold time lasts or its knowledge record is fresh, its timed
// status in mode 2 meanwhile; a variant-C mate whose group leader has module 23
// pending keeps looking at its knowledge record's position.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class Character;
class KnowledgeEntryBase;
struct StateDescriptor;

// The record an object's reaction-record key names: how long (seconds) a
// character that notices the object holds its point.
struct ReactionHoldRecord {
    float holdSeconds = 0.0f;
};

class BehaviourModule23 : public BehaviourModule {
public:
    static constexpr const char* kName = "point hold";
    // Bits of moduleFlags.
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kGroupCondition = 0x02;
    static constexpr uint8_t kHoldCondition = 0x04;
    static constexpr int32_t kPointKind = 3;
    static constexpr int32_t kHoldMode = 2;
    static constexpr int32_t kPendingModule = 23;
    static constexpr GameTime kFreshSpan = 0x5dc00000000;          // 1500 s
    static constexpr GameTime kSecondaryFreshSpan = 0x1e00000000;  // 30 s
    static constexpr GameTime kGroupStampSpan = 0x1c200000000;     // 450 s
    static constexpr uint64_t kMoveKey = 0x5eb889a73f8bfbd4;
    static constexpr uint64_t kMoveController = 0x2118ed24947fa80b;
    static constexpr uint64_t kMoveTask = 0x91aaf91fc7515743;
    static constexpr uint64_t kLookTask = 0xfc99cc6c4987f4f0;
    // The move's first two limits (the shared duration constant, seconds).
    static constexpr float kMoveLimit = 1.0f;

    BehaviourModule23() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kPointState;
    static const StateDescriptor kLookState;
    // Rewrites both condition bits; true when exactly one holds.
    bool UpdateConditions(Character* character);
    static bool IsFollowingGroupLeader(const Character* character);
    // The hold condition without touching the flags.
    bool IsHoldingPoint(const Character* character) const;
    // The secondary record, else the primary one.
    static KnowledgeEntryBase* GetRecord(const Character* character);
    // Of kind 2 and marked less than `span` before its clock's now.
    static bool IsFresh(const KnowledgeEntryBase* record, GameTime span);

    GameTime holdUntil = kNeverTime;
    uint8_t moduleFlags = 0;
};
