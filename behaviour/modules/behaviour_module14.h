#pragma once

// Module 14: group combat positioning. A character whose primary knowledge record names a
// hostile subject takes the group's cover role and moves in step with its group: it holds and
// watches, takes a kind-65 point, advances to a kind-66 point, approaches the subject's known
// position and fires from where it stands. Two group slots bound how many members move at
// once; one busy member holds the whole group back for a while.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class Character;
class KnowledgeEntryBase;
class RunnerState;
struct GroupAlertRequest;
struct NamedMessage;
struct StateDescriptor;

class BehaviourModule14 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule14";
    // Bits of flags14.
    static constexpr uint8_t kAlertPosted = 0x01;
    static constexpr uint8_t kStopRequested = 0x02;

    static constexpr uint64_t kCoverRole = 0xcefe7301d3f21707;
    static constexpr uint64_t kAdvanceSlot = 0x6648b2ce1d6ba1e7;
    static constexpr uint64_t kPointSlot = 0xcd1a797bec3cf74d;
    static constexpr uint64_t kZoneVolumeSet = 0xed16b0519441bb0a;
    static constexpr uint64_t kProgressEvent = 0xf21962dff7a976f2;
    static constexpr uint64_t kNearCoverQuery = 0x49554d4b2b038d3e;
    static constexpr uint64_t kAlertMessage = 0x2111330a6931d857;
    static constexpr uint64_t kMoveController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kFarMoveKey = 0xed2f88def7c68239;
    static constexpr int32_t kTakePointKind = 65;
    static constexpr int32_t kAdvancePointKind = 66;
    static constexpr int32_t kTickPriority = 8;

    static constexpr GameTime kGroupHold = (GameTime{75} << 32) / 4;  // 18.75 s
    static constexpr GameTime kVetoWindow = GameTime{600} << 32;
    static constexpr GameTime kAdvanceSpan = (GameTime{375} << 32) / 2;  // 187.5 s
    static constexpr GameTime kApproachHandOff = GameTime{300} << 32;
    static constexpr GameTime kApproachFire = GameTime{450} << 32;
    static constexpr GameTime kFireBurst = GameTime{300} << 32;
    // Marks a duration that was not given.
    static constexpr GameTime kUnsetDuration = -1;

    // The five states in descriptor order.
    static constexpr int32_t kHoldState = 0;
    static constexpr int32_t kTakePointState = 1;
    static constexpr int32_t kApproachState = 2;
    static constexpr int32_t kAdvanceState = 3;
    static constexpr int32_t kFireState = 4;

    BehaviourModule14() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    size_t GetLargestStateSize() const override;
    size_t GetLargestArgumentSize() const override { return sizeof(GameTime); }
    int32_t GetTickPriority() const override { return kTickPriority; }
    const char* GetStateName() const override;

    static const StateDescriptor* GetStateDescriptor(int32_t state);
    static void EnterHoldState(BehaviourModule14* module);
    static void EnterTakePointState(BehaviourModule14* module);
    static void EnterAdvanceState(BehaviourModule14* module);
    // The last two states take their duration as the switch's argument.
    static void EnterApproachState(BehaviourModule14* module, const GameTime* until);
    static void EnterFireState(BehaviourModule14* module, const GameTime* fireTimeB);
    bool InState(int32_t state) const;

    // The owner's clock minus the stamp is at least the duration.
    static bool HasElapsedSince(const RunnerState* state, const GameTime* duration, const GameTime* stamp);
    // The record's position lies in a volume of the zone set.
    static bool InVolumeOfKind(const void* ignored, const KnowledgeEntryBase* record);
    static void AlertCallback(void* ignored, bool failed, const GroupAlertRequest* request);

    static bool CanEngage(const Character* character);
    // False, holding the whole group back for 18.75 s, when any member's component C is busy.
    bool GroupIsClear(const Character* character);
    void ChooseNextState(Character* character);
    static void MarkSubjectForGroup(Character* character);

    uint8_t flags14 = 0;
    GameTime groupHoldUntil = 0;
};
