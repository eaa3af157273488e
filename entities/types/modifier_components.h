#pragma once

// The modifiers service 0 gives entities at spawn. An owner registration files its owner in the
// owner registry when the spawn asks for it and hands event messages to its event operation;
// an amount scale does the same, scales the strength of arriving events by their kind and pushes
// the physics bodies an event's points name; a plain modifier only exists.

#include <cstdint>
#include <string_view>

#include "engine/core/name_hash.h"
#include "engine/world/modifier_base.h"
#include "entities/events/event_message.h"

// The spawn parameter that asks for the owner's registration (boolean, default false).
constexpr uint64_t kRegisterOwnerKey = 0x4eb3e553b90d3dd1;
// The message that sets the kind-0 and kind-2 scales (argument 1, and 2 when given).
constexpr uint64_t kSetAmountScalesMessage = 0xa25ed5e467d0535a;
// The second event message a registration hands to its event operation.
constexpr uint64_t kSecondEventMessageId = 0xb4e1342ae82ede84;
// The category the group reports under, and the one of an owner that may not act.
constexpr uint64_t kModifierCategory = 0x8dfeaf9950df0ffa;
constexpr uint64_t kOwnerOutOfActionCategory = 0x4580fab03b7eb9c0;

// Developer switches of the impulses: whether events push bodies at all, and the scales of
// blasts (kind 2) and character events (kind 0). Any other kind pushes nothing.
extern uint8_t ImpulsesEnabled;
extern float BlastImpulseScale;
extern float CharacterImpulseScale;

class OwnerRegistrationComponent : public ModifierBase {
public:
    // The status value the group reports for an owner that may act.
    static constexpr float kStatusValue = 100.0f;

    void SpawnInit(SpawnResult* out, WorldEntity* owner, const SpawnParameterSet* params) override;
    void RemoveFromOwner(WorldEntity* owner) override;
    uint64_t HandleMessage(WorldEntity* sender, NamedMessage* message) override;
    uint64_t* GetCategory(uint64_t* out) const override;
    uint64_t GetDefaultStatus(const WorldEntity* owner, ModifierStatus* out) const override;
    uint64_t GetOwnerStatus(const WorldEntity* owner, ModifierStatus* out) const override;

    bool IsRegistered() const { return flag != 0; }
};

class AmountScaleComponent : public OwnerRegistrationComponent {
public:
    // Spawn parameters of the four scales.
    static constexpr uint64_t kKind0ScaleKey = 0x4261b63a3274851b;
    static constexpr uint64_t kKind2ScaleKey = 0x53be46b1da58c5e4;
    static constexpr uint64_t kKind1ScaleKey = 0x8fdc1d104ce49555;
    static constexpr uint64_t kOverrideKey = 0x6f0e9196ab4e850e;
    // The class's impulse constants.
    static constexpr float kRoundingOffset = 0.5f;
    static constexpr float kFixedReach = 1.0f;
    static constexpr float kImpulseFactor = 1.0f;
    static constexpr float kCentringFactor = 0.5f;
    static constexpr float kExtentFactor = 0.5f;
    static constexpr float kGroupedValue = 1.0f;
    static constexpr uint64_t kPointImpactTag = HashName64(std::string_view("impact of a blast point"));
    static constexpr uint64_t kGroupedImpactTag = HashName64(std::string_view("impact of a body's points"));

    void SpawnInit(SpawnResult* out, WorldEntity* owner, const SpawnParameterSet* params) override;
    uint64_t HandleMessage(WorldEntity* sender, NamedMessage* message) override;
    // A copy of the event, scaled by the impulse switches, pushes the bodies its points name;
    // the handed record is not changed.
    uint64_t OnEvent(WorldEntity* sender, OwnedRecord* record, const ImpactParameters* params) override;
    int32_t ItemMode(const OwnedRecord* record, int32_t point) const override;

    // Pushes the bodies the record's points name: one push per point for a blast, one per body
    // for any other kind.
    void ApplyImpulses(const EventMessage* record, const ImpactParameters* params) const;

    float kind0Scale = 1.0f;
    float kind2Scale = -1.0f;
    float kind1Scale = -1.0f;
    float overrideValue = 1.0f;
    uint8_t impulseMode = 0;
    uint8_t reserved[3] = {};
};

class PlainModifierComponent : public ModifierBase {};
