#pragma once

// A prop that watches the player's character and the current view: it tells itself when the
// player comes within range and when it enters or leaves a wide and a narrow cone around the
// view direction, and it triggers once, for good, after an unbroken dwell in the narrow cone.
// Triggered ids outlive the entity, so a respawned one knows it has triggered already.

#include <cstdint>

#include "entities/base/component_base.h"
#include "entities/base/entity_base.h"

// The ids of every entity that triggered in this run, in order; never removed.
struct TriggeredIdList {
    static constexpr uint32_t kCapacity = 256;
    uint64_t ids[kCapacity];
    uint32_t count;

    static bool Contains(const TriggeredIdList* list, uint64_t id);
    // Nothing when the list is full or holds the id already.
    static void Add(TriggeredIdList* list, uint64_t id);
};

// The one list of the process.
TriggeredIdList* GetTriggeredIdList();
void ResetTriggeredIdList();

constexpr uint64_t ViewTriggerDefaultId = 0;
constexpr float ViewTriggerDefaultRange = 20.0f;
constexpr float ViewTriggerDefaultWide = 0.5f;
constexpr float ViewTriggerDefaultNarrow = 0.9f;
constexpr float ViewTriggerRangeMargin = 1.0f;
constexpr float ViewTriggerEpsilonSq = 1.0e-6f;
constexpr float ViewTriggerDwellTime = 2.0f;
constexpr float ViewTriggerNoPlayerDistance = 1.0e9f;

class ViewTriggerEntity : public PropEntity {
public:
    static constexpr uint64_t kTypeHash = 0xe8cdbfd508c37d92;
    static ClassDescriptor descriptor;

    static constexpr uint64_t kTriggerIdKey = 0xc4bcadba8e631b86;
    static constexpr uint64_t kRangeKey = 0xa502d624fed169c8;
    static constexpr uint64_t kWideConeKey = 0x3a5b5dbc579bed1c;
    static constexpr uint64_t kNarrowConeKey = 0x4e67a00c6cd2ab1b;

    // What the entity tells itself.
    static constexpr uint64_t kWideEnterMessage = 0x7ac4a27c6e20f5b;
    static constexpr uint64_t kWideLeaveMessage = 0x4a702bc45eb3accf;
    static constexpr uint64_t kNarrowEnterMessage = 0x8bfe4ccd29307c5c;
    static constexpr uint64_t kNarrowLeaveMessage = 0x56300f7a058b0738;
    static constexpr uint64_t kNarrowFocusMessage = 0xd334acb78554501;
    static constexpr uint64_t kTriggeredMessage = 0x68c84d88a13404c9;
    static constexpr uint64_t kTaggedStartMessage = 0xd901ca237e38882d;
    static constexpr uint64_t kAlreadyTriggeredMessage = 0xef8be4dc6ec79a82;
    static constexpr uint64_t kResetMessage = 0xdd51e54bb2553547;
    // What its components take.
    static constexpr uint64_t kDisableMessage = 0xc81cb31ba8fbd835;
    static constexpr uint64_t kEnableMessage = 0xf340ef360630544e;

    // The player's flags: the focus message goes out while the first is raised; the dwell runs
    // only while the second is.
    static constexpr uint64_t kFocusFlag = 0xed8826841043e342;
    static constexpr uint64_t kDwellFlag = 0x4ec2e69f77213f8f;
    static constexpr uint64_t kStartTag = 0xe701371577ce22ea;

    ViewTriggerEntity();
    ~ViewTriggerEntity() override = default;
    static ViewTriggerEntity* Cast(WorldEntity* entity);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // The disable and enable messages go to the entity's components; the entity's own
    // messages are counted; the rest go to the prop.
    void HandleMessage(NamedMessage* message) override;
    // The watch ticks first, then the range report.
    LogicComponent* CreateLogicComponent(void* argument) override;
    LogicComponent* CreateSecondLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;

    // The player's character exists and is active, and the entity is enabled.
    bool IsArmed() const;
    // Tells itself one of its messages (target and sender its own handle).
    void SendToSelf(uint64_t message);

    // What the components call; the prop's answer to each is counted.
    virtual void OnIdle();
    virtual void OnEnableMessage(NamedMessage* message);
    virtual void OnNotEligible();
    virtual void OnInRange(float distance);
    void ForwardNotEligible(uint64_t a, uint64_t b, uint64_t c);

    uint8_t triggered = 0;
    uint64_t triggerId = 0;
    float range = 0.0f;
    float wideCone = 0.0f;
    float narrowCone = 0.0f;
    uint8_t enabled = 0;
};

// Cones, dwell and trigger.
class ViewWatchComponent : public ComponentBase {
public:
    void Tick() override;
    // The engine's start step runs before the first tick; its reset step when the prop is
    // asked to reset.
    void StartStep();
    void ResetStep();
    void HandleMessage(NamedMessage* message);

    uint8_t inNarrow = 0;
    uint8_t inWide = 0;
    float dwell = 0.0f;
    uint8_t startRun = 0;
};

// The range report.
class RangeComponent : public ComponentBase {
public:
    void Tick() override;
    void HandleMessage(NamedMessage* message);
};

// Arming: keeps the disarmed mark of a disabled entity.
class ArmComponent : public ComponentBase {
public:
    void Tick() override;
    void HandleMessage(NamedMessage* message);
};

// Our engine gives an entity two component slots: the second carries the range report and the
// arming behind it, ticked and told in that order.
class RangeAndArmComponent : public ComponentBase {
public:
    void Tick() override;
    void HandleMessage(NamedMessage* message);

    RangeComponent range;
    ArmComponent arm;
};

struct ViewTriggerCounts {
    int32_t spawned;
    int32_t triggered;
    int32_t idle;         // OnIdle calls
    int32_t notEligible;  // OnNotEligible calls
    int32_t inRange;      // OnInRange calls
    int32_t wideEnters;   // messages received
    int32_t wideLeaves;
    int32_t narrowEnters;
    int32_t narrowLeaves;
    int32_t taggedStarts;      // start messages of tagged entities
    int32_t alreadyTriggered;  // start messages of entities triggered before
    int32_t resets;
    int32_t armTicks;
    int32_t disarmedMarks;  // arm ticks that marked a disabled entity
};
ViewTriggerCounts GetViewTriggerCounts();
void ResetViewTriggerCounts();
