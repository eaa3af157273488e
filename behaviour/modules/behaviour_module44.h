#pragma once

// Module 44: follows the player character onto the carrier it rides and engages the
// character's subject from where it stands. The module only decides: it hands the approach,
// the boarding and the engaging to the character's slot-19 component and puts controllers
// into slot 1; the component does the work.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class CharacterComponent19;
struct CarrierSettings;

class BehaviourModule44 : public BehaviourModule {
public:
    static constexpr const char* kName = "carrier";
    // A carrier of this type that the character sits in already counts as aboard.
    static constexpr uint64_t kAboardCarrierType = 0x0d7e9255c57e6981;
    // The slot-1 controllers: facing (characters of the player's team), holding for a while,
    // and engaging.
    static constexpr uint64_t kFaceController = 0xa1b073aa819d8bc9;
    static constexpr uint64_t kHoldController = 0xf510967cc8904a63;
    static constexpr uint64_t kEngageController = 0x23dfcc0b7c7bb7dd;
    static constexpr float kCarrierHoldSeconds = 2.0f;
    static constexpr float kDefaultBlendTime = 0.2f;
    static constexpr double kSecondsToClock = 4294967296.0;  // 32.32 clock units a second
    static constexpr int32_t kEngagePlayMode = 3;
    static constexpr int32_t kPostureResetPlayMode = 1;
    // A parent chain longer than this is taken to have no carrier (a loop in the data).
    static constexpr int32_t kMaxAncestors = 16;

    BehaviourModule44();
    ~BehaviourModule44() override;

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    // The run test: the character has a slot-19 component and its linked entity is live.
    static bool CanRun(const Character* character);
    // out := the nearest ancestor of the entity that is a carrier; empty when there is none.
    static void FindCarrierOf(const WorldEntity* entity, EntityHandle* out);
    // The primary record's subject as the object others interact with; null without one.
    static WorldEntity* GetSubjectObject(const BehaviourModule44* module);
    static void ActivateCarrierController(BehaviourModule44* module);
    // The player's carrier is near and the component would take it; false when the module
    // does not follow onto carriers or the character is aboard it already.
    static bool CanReachCarrier(BehaviourModule44* module);
    // In play mode 3 the subject is within the engage range (and the aim cone of a character
    // of the player's team), the component is ready, and the aboard wait has passed.
    static bool IsSubjectInRange(BehaviourModule44* module);
    // The player's carrier is within the boarding range and the component would take it.
    static bool CanBoardNow(BehaviourModule44* module);
    static void EnterCarrierIdle(BehaviourModule44* module);
    static void EnterCarrierEngage(BehaviourModule44* module);
    static void EnterCarrierApproach(BehaviourModule44* module);
    static void EnterCarrierBoard(BehaviourModule44* module);
    static void EnterCarrierAboard(BehaviourModule44* module);
    static const StateDescriptor kIdle;
    static const StateDescriptor kEngage;
    static const StateDescriptor kApproach;
    static const StateDescriptor kBoard;
    static const StateDescriptor kAboard;

    // The character's slot-19 component and its type's carrier settings (zero without a type).
    static CharacterComponent19* ComponentOf(const Character* character);
    static const CarrierSettings& SettingsOf(const Character* character);

    GameTime nextEngageTime = kNeverTime;
    uint8_t stopRequested = 0;
};

// What every carrier module of the run did, for the run's summary line.
namespace CarrierModuleCounts {
uint64_t Activations();
uint64_t IdleTicks();
uint64_t Approaches();
uint64_t Boardings();
uint64_t Engagements();
void Reset();
}  // namespace CarrierModuleCounts
