#pragma once

// Props that carry a whole family-B entity as a part, so an entity-base prop takes part in
// family B's timers, levels and message handling: the carrier sets its part up at spawn and
// forwards a fixed set of messages to it; the host holds one after its engine parent's fields.

#include <cstdint>

#include "engine/actors/host_entity.h"
#include "engine/world/entity.h"
#include "engine/world/message_forward_handler.h"
#include "entities/base/class_registry.h"
#include "entities/base/entity_base.h"
#include "events/family_b_entity.h"

// The family-B part as a carrier holds it: the family's intermediate operations over the
// participant, reachable by the message forwarding.
class CarriedFamilyBPart : public FamilyBEntity, public MessageForwardHandler {
public:
    // The two float setters (the first the start cooldown, the second the idle cooldown, in
    // seconds); the last value each was given stays readable.
    virtual void SetFirstFloat(float value, void* component, uint64_t extra);
    virtual void SetSecondFloat(float value, void* component, uint64_t extra);
    // The two boolean queries (busy; may start) and the float query (the presentation value).
    virtual bool FirstQuery(uint64_t id, void* component, uint64_t extra) const;
    virtual bool SecondQuery(uint64_t id, void* component, uint64_t extra) const;
    virtual float FloatQuery(uint64_t id, void* component, uint64_t extra) const;
    // The trigger: the participant's step.
    virtual void Trigger(uint64_t id, void* component, uint64_t extra);
    // The forwarded operation: the block cleared and the end of a performance told.
    virtual void Forward(uint64_t a, uint64_t b, uint64_t c) { ClearBlockAndNotify(a, b, c); }

    void OnForwardedMessageA(const NamedMessage& message) override;
    void OnForwardedMessageB(const NamedMessage& message) override;

    float lastFloats[2] = {};
    uint64_t lastForwarded[2] = {};  // the ids the two forwardings took last
    uint32_t triggers = 0;
};

class FamilyBCarrierEntity : public PropEntity {
public:
    static constexpr uint64_t kTypeHash = 0xf25c0826081a3475;
    static ClassDescriptor descriptor;

    static constexpr uint64_t kDefinitionKey = 0xa8e032b1af38b25c;
    static constexpr uint64_t kFirstKey = 0x8813d411d1692d14;
    static constexpr uint64_t kSecondKey = 0xc3475ff04dbf0ffe;
    static constexpr uint64_t kThirdKey = 0xda5c5b3feca7cc3b;
    static constexpr uint64_t kDefaultId = 0;
    static constexpr uint16_t kInterfaceEnabledBit = 1u << 7;
    // The forwarded messages.
    static constexpr uint64_t kFirstFloat = 0x4e47cd12355a47b1;
    static constexpr uint64_t kSecondFloat = 0xa5c5f390d3914e13;
    static constexpr uint64_t kToHandlerB = 0x66d87c456cc7629b;
    static constexpr uint64_t kToHandlerA = 0xc49f6a3f5091adb6;
    static constexpr uint64_t kFirstQuery = 0xfb28a7ce248e1556;
    static constexpr uint64_t kSecondQuery = 0x6e9cb3bbe83e104f;
    static constexpr uint64_t kFloatQuery = 0x9c9db732620ac0cf;
    static constexpr uint64_t kTrigger = 0xf70d06c08df67c05;

    FamilyBCarrierEntity();
    ~FamilyBCarrierEntity() override;
    static FamilyBCarrierEntity* Cast(WorldEntity* entity) {
        return CheckedCast<FamilyBCarrierEntity>(entity);
    }

    CarriedFamilyBPart* GetPart() { return &part; }
    EntityRequestHandler* GetFamilyBEntity() override { return &part; }
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // The carrier's logic component takes its messages: the listed ids go to the part.
    void HandleMessage(NamedMessage* message) override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;
    // The forwarded operation: the part's, then the base's.
    void ForwardOperation(uint64_t a, uint64_t b, uint64_t c);

    CarriedFamilyBPart part;
    uint32_t baseMessages = 0;  // messages handed to the base handler
};

class FamilyBHostEntity : public HostEntity {
public:
    static constexpr uint64_t kTypeHash = 0xbe6463f4eded4cc7;
    static ClassDescriptor descriptor;

    FamilyBHostEntity();
    ~FamilyBHostEntity() override;
    static FamilyBHostEntity* Cast(WorldEntity* entity) { return CheckedCast<FamilyBHostEntity>(entity); }

    EntityRequestHandler* GetFamilyBEntity() override { return &part; }
    LogicComponent* CreateLogicComponent(void* argument) override;
    LogicComponent* CreateSecondLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;

    CarriedFamilyBPart part;
    int32_t word = 256;
    uint8_t flag = 0;
};
