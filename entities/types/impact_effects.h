#pragma once

// Impact effects of a hit: for every impact point of the hit an effect entity on the struck
// part and two wound requests, with the effect type chosen by a per-owner rate rule; then
// perhaps one secondary effect where a ray from the hit's origin lands.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/effects/effect_system.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class EventMessage;

struct ImpactEntry {
    Vec4 position;
    Vec4 firstDirection;
    Vec4 secondDirection;
    uint64_t partKey;   // a part reference (PartRef value); 0 for none
    uint64_t partName;  // the part's name in the owner's body-part list
};

// The payload of a character's hit message, as the impact effects read it.
struct ImpactHitRecord {
    static constexpr int32_t kMaxImpacts = 16;
    static constexpr uint8_t kWoundDepthFlag = 0x04;  // bit 2 of flags

    int32_t suppressed;
    uint64_t secondSourceId;
    uint64_t firstSourceId;
    float amount;
    int32_t impactCount;
    ImpactEntry impacts[kMaxImpacts];
    Transform origin;
    int32_t kind;
    uint64_t sourceKey;
    uint8_t flags;
    // The event record the hit came in, which the owner's own hit processing reads.
    const EventMessage* event;

    // The record of an event message's hit: its definition as the first source, its points as
    // the impact entries.
    static void FromEventMessage(ImpactHitRecord* out, const EventMessage* event);
};

// The rule record (named kImpactRuleName): the window in seconds, the limit of effects of the
// default type in a row, and the default effect type.
struct ImpactRule {
    float window;
    int32_t limit;
    uint64_t defaultType;
};

// What an owner keeps for the rate rule, and the wound request its last hit made.
struct ImpactRateRecord {
    int32_t impactCount;
    GameTime impactStamp;
    EffectHandle woundSlot;
    int32_t woundMark;
};

constexpr uint64_t kImpactRuleName = 0x578023ceb680b816;
constexpr uint64_t kImpactEffectKindThree = 0x513f00c930446799;
constexpr uint64_t kImpactEffectNetwork = 0xb8c668880257d2c2;
constexpr uint64_t kImpactEffectPlain = 0x4efa91beec176858;
constexpr uint64_t kNoImpactEffect = 0xa789e1bf12beb5f7;
constexpr uint64_t kImpactOffsetKey = 0x8f5a36f841ad92b1;
constexpr uint64_t kSecondaryEffectKey = 0xb02d79c9016401f0;
constexpr uint32_t kInnerWoundRequest = 1057;
constexpr uint32_t kOuterWoundRequest = 9241;

// The developer switch that draws the secondary effect's ray and the hit direction.
extern uint8_t ImpactDebugLines;

// Returns 0, the source definition, the no-effect type, the number of entries or the
// secondary effect entity, as the step that ended it gives.
uint64_t SpawnImpactEffects(WorldEntity* owner, const ImpactHitRecord* hit, bool suppress);

// What the impact effects did since the last reset: hits the rate rule chose a type for (and
// how many of them got the kind's own type), effect entities placed on struck parts, wound
// requests submitted and secondary effects spawned.
struct ImpactCounts {
    uint64_t ruled;
    uint64_t ownType;
    uint64_t placed;
    uint64_t woundRequests;
    uint64_t secondary;
};
ImpactCounts GetImpactCounts();
void ResetImpactCounts();

// The owner's rate record (all zero for an owner hit never).
ImpactRateRecord GetImpactRateRecord(const WorldEntity* owner);
void ResetImpactRateRecords();
