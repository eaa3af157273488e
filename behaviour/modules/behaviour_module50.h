#pragma once

// The companion of table slot 50: a variant-A character follows the character its request
// names (its bound character) to a follow point beside it, catches up at a computed pace,
// approaches and greets it, turns with it and, beside it, spends engaged phases at a placed
// object, its look controller aimed at random intervals.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/core/name_hash.h"
#include "engine/data/curve.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"
#include "tasks/controller_request.h"

class Character;
struct NamedMessage;
class TypedObjectEntity;
class CharacterVariantA;

// The module's tuning record: the chance an engaged phase starts at once, the delay pair
// otherwise, and the interval curves while engaged and while not.
struct CompanionTuning {
    struct Delay {
        float minimum;
        float maximum;
    };
    float startChance;
    const Delay* delay;
    Curve engagedLow;
    Curve engagedHigh;
    Curve idleLow;
    Curve idleHigh;
};

class BehaviourModule50 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule50";
    static constexpr uint64_t kTuningName = 0xf4dfc7f33024f70b;
    static constexpr uint64_t kTuningGroup = 0x89c3b07b545891f;
    static constexpr uint64_t kRequestChangedMessage = 0xe38a1fedc329161d;
    static constexpr uint64_t kLeadRole = 0xcefe7301d3f21707;
    static constexpr uint64_t kCueEntry = 0xa5f82f60a23fbe02;
    static constexpr uint64_t kCueA = 0x674c132a03ac8819;
    static constexpr uint64_t kCueB = 0x9690f2582cebcee3;
    static constexpr uint64_t kAimControllerType = 0x91dad8e488ad7ddd;
    static constexpr uint64_t kDefaultAimType = 0xc92e387fc4a96e1d;
    static constexpr uint64_t kFollowControllerType = 0xa1b073aa819d8bc9;
    static constexpr float kCueThresholdA = 0.4f;
    static constexpr float kCueThresholdB = 0.8f;
    static constexpr float kCueValue = 1.0f;
    // A companion that met its bound character less than this ago greets it first.
    static constexpr GameTime kGreetingWindow = GameTime{0x4b0} << 32;
    // An engaged phase counts as late beyond this long after its start (strictly).
    static constexpr GameTime kPhaseLength = GameTime{0x21c} << 32;

    // Bits of moduleFlags.
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kModeApplied = 0x02;
    static constexpr uint8_t kAimAtKnowledge = 0x04;

    // The six states: follow, catch up, greet, approach the bound character, turn, engaged.
    static constexpr int32_t kStateA = 0;
    static constexpr int32_t kStateB = 1;
    static constexpr int32_t kStateC = 2;
    static constexpr int32_t kStateD = 3;
    static constexpr int32_t kStateE = 4;
    static constexpr int32_t kStateF = 5;
    static constexpr int32_t kStateCount = 6;

    BehaviourModule50();
    ~BehaviourModule50() override = default;
    BehaviourModule50(const BehaviourModule50&) = delete;
    BehaviourModule50& operator=(const BehaviourModule50&) = delete;

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    size_t GetLargestStateSize() const override;

    static const struct StateDescriptor* GetStateDescriptor(int32_t state);
    static void SwitchToState(BehaviourModule50* module, int32_t state);
    bool InState(int32_t state) const;

    // The entity the request names, or null.
    static WorldEntity* GetRequestTarget(const Character* character);
    // A variant-A character whose request names a live target that leads its pair group (the
    // group's founder, or the member of role 1 with the character's own id); the group is read
    // under the registry's shared lock.
    static bool IsBoundToRequestTarget(const Character* character);
    virtual bool IsBoundCharacterBusy(const Character* character) const;
    virtual bool IsSettledNearPoint(const Character* character, const Vec4& point) const;
    // Whether the character stands within `range` of its bound character, else of `point`;
    // both are world positions.
    bool IsWithinFollowRange(const Character* character, const Vec4& point, bool strict, float range) const;
    // The follow point beside the target, with the factor the navigation check gives (1 when
    // none is made).
    Transform ComputeFollowPoint(const Character* character, float* factor) const;
    // Whether the follow point is checked against the navigation: while catching up, near the
    // target with the wide flag, or beside a halted variant-C partner.
    bool NeedsNavigationCheck(const Character* character, const WorldEntity* target,
                              const Character* partner) const;
    // Where the follow walk goes and the direction it arrives in: the navigation's destination
    // for the follow point, or the character's own probe place without a target.
    LocationRef ComputeFollowDestination(const Character* character, Vec4* direction) const;
    ControllerRequest BuildAimRequest(const Character* character, const Vec4& point);
    static const CompanionTuning* GetTuning();
    // Places the module's object at the follow point and uses it; the last placed object's
    // handle is let go. Null, and no task, when the placing is refused.
    TypedObjectEntity* PlaceAndUseObject(Character* character, const Vec4& followPoint);
    // The cue player's current cue, played on activation while a cue waits.
    static void PlayPendingCue(CharacterVariantA* character);
    static constexpr uint64_t kCueStimulus = HashName64(std::string_view("CompanionCueStimulus"));
    static constexpr uint64_t kPlacedObjectRecord = HashName64(std::string_view("CompanionPlacedObject"));

    EntityHandle placedObjectHandle;
    GameTime nextAimToggle = 0;
    uint8_t moduleFlags = 0;
    // How many engaged phases and catch-ups the module began, for the run's summary.
    uint32_t engagedPhases = 0;
};
