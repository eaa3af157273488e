#pragma once

// Module 11: the alert mode of a variant-E character. It runs while the character is on
// alert; calm, it watches for a related character (a player character, or one of a team in
// the tested relation to its own) that its knowledge rates above zero and raises the alarm,
// and it calms down only after at least 900 s without one.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/world/entity.h"

class BehaviourModule11 : public BehaviourModule {
public:
    static constexpr const char* kName = "alert mode";
    static constexpr uint64_t kStateQuery = 0x593d57fc7676d468;
    static constexpr uint64_t kActiveModuleQuery = 0x64bbedfd07357aea;
    static constexpr uint64_t kAlarmEvent = 0xbb8a69d70aee82fc;
    static constexpr uint64_t kAlarmEventValue = 0x3d5dd56be3296048;
    static constexpr uint64_t kAlarmMessage = 0xbc372147070f651b;
    static constexpr const char* kCalmTag = "alert";
    static constexpr const char* kEndTag = "relaxed";
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr int64_t kAlarmSeconds = 900;
    // The related-character list; more qualifying characters are not collected.
    static constexpr int32_t kRelatedCapacity = 32;
    static constexpr uint8_t kExcludedFromScan = 0x02;

    static const StateDescriptor kCalmState;
    static const StateDescriptor kAlarmState;

    BehaviourModule11() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    void EnterCalmState();
    void EnterAlarmState();
    void RequestStop() { moduleFlags |= kStopRequested; }
    bool IsIn(const StateDescriptor* state) const;
    // The player characters first, in player order, then every other live entity of the pool
    // whose team stands in the tested relation to the character's and that is not excluded
    // from the scan; at most `maximum`, the rest left out.
    static int32_t CollectRelatedCharacters(const Character* character, EntityHandle* out, int32_t maximum);
    // One of the related characters passes the relation test and the character's knowledge
    // rates it above zero.
    static bool AnyRelatedCharacterRated(const Character* character);

    // The state callbacks.
    bool CalmTick();
    void AlarmEnter();
    bool AlarmTick();

    uint8_t moduleFlags = 0;
    GameTime stateEnteredAt = 0;  // the alarm's entry, on the owner's clock
};
