/*
 * Joins the family-B part to the engine's entity system: both classes enter the class registry
 * during static initialisation, under their own type hashes. A carrier runs the base prop's spawn
 * first and then starts its part with keys read from the spawn parameters. After that, messages
 * with a listed id end at the part and other ids go to the base prop, while query answers travel
 * back in the message's result field. The host overrides neither spawning nor message handling, so
 * here it gets construction, lookup and logic components. Three file-wide atomic counters feed the
 * run summary with the carriers' activity.
 */
#include "events/family_b_carriers.h"

#include <atomic>
#include <string>

#include "engine/core/run_summary.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/base/component_base.h"
#include "events/message_forwarding.h"

// Namespace-scope objects in one source file are initialised in the order they are defined, so
// both descriptors must stay above the registrations that follow.
ClassDescriptor FamilyBCarrierEntity::descriptor{};
ClassDescriptor FamilyBHostEntity::descriptor{};

namespace {

const bool kCarrierRegistered = RegisterClass<FamilyBCarrierEntity>(
    FamilyBCarrierEntity::kTypeHash, kPropEntityType, 0x10000, ClassFactoryOf<FamilyBCarrierEntity>);
// The engine parent is filed first, so the host finds it when the registry is built.
const bool kHostRegistered =
    (HostEntity::Descriptor(),
     RegisterClass<FamilyBHostEntity>(FamilyBHostEntity::kTypeHash, HostEntity::kTypeHash, 0x100000,
                                      ClassFactoryOf<FamilyBHostEntity>));

std::atomic<int32_t> g_carriers{0};
std::atomic<int32_t> g_withKind{0};
std::atomic<int32_t> g_forwarded{0};

// The guard looks at carriers alone: with none set up the text is empty, whatever the other
// counters hold. With 3 carriers, 2 of them with a kind, and 5 messages it reads "3 set up (2
// given a kind), 5 messages forwarded". The counters are loaded separately, so the figures are not
// one atomic snapshot.
std::string DescribeCarriers() {
    if (g_carriers.load() == 0) return {};
    return std::to_string(g_carriers.load()) + " set up (" + std::to_string(g_withKind.load()) +
           " given a kind), " + std::to_string(g_forwarded.load()) + " messages forwarded";
}

const RunSummary::Registration kCarrierSummary{"family-B carriers", &DescribeCarriers};

// A float argument, 0 when missing.
float FloatArgument(const NamedMessage* message) {
    // The result cannot tell a missing argument from a real 0, so a float message without one sets
    // its cooldown to 0.
    return EventArg::GetFloat(message->Arg(0), 0.0f);
}

}  // namespace

void CarriedFamilyBPart::SetFirstFloat(float value, void* /*component*/, uint64_t /*extra*/) {
    lastFloats[0] = value;
    SetStartCooldown(value);
}

void CarriedFamilyBPart::SetSecondFloat(float value, void* /*component*/, uint64_t /*extra*/) {
    lastFloats[1] = value;
    SetIdleCooldown(value);
}

bool CarriedFamilyBPart::FirstQuery(uint64_t /*id*/, void* /*component*/, uint64_t /*extra*/) const {
    return IsBusy();
}

bool CarriedFamilyBPart::SecondQuery(uint64_t /*id*/, void* /*component*/, uint64_t /*extra*/) const {
    return MayStart();
}

float CarriedFamilyBPart::FloatQuery(uint64_t /*id*/, void* /*component*/, uint64_t /*extra*/) const {
    return PresentationValue();
}

// The count goes up before the step runs, so it tells how often a trigger arrived, not whether the
// step started something.
void CarriedFamilyBPart::Trigger(uint64_t /*id*/, void* /*component*/, uint64_t /*extra*/) {
    ++triggers;
    Update();
}

// Only the id is kept, so nothing here depends on the message living on after the call.
void CarriedFamilyBPart::OnForwardedMessageA(const NamedMessage& message) {
    lastForwarded[0] = message.id;
}

void CarriedFamilyBPart::OnForwardedMessageB(const NamedMessage& message) {
    lastForwarded[1] = message.id;
}

FamilyBCarrierEntity::FamilyBCarrierEntity() {
    // The base constructor has already run, so this assignment replaces whatever type record it
    // left.
    typeRecord = ClassRecord<FamilyBCarrierEntity>();
    part.SetLevelClamped(0);
}

// The part is torn down by its own destructor before the prop's base goes.
FamilyBCarrierEntity::~FamilyBCarrierEntity() = default;

void FamilyBCarrierEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    PropEntity::SpawnInit(out, params);
    // A code of 1 or more from the base ends the setup here: the part is not started, the
    // interface bits stay as they are, the carrier is not counted and the base's result reaches
    // the caller unchanged.
    if (out->code >= 1) return;
    const uint64_t definition = SpawnParameterSet::GetU64(params, kDefinitionKey, kDefaultId);
    part.Start(GetHandle(), definition, params);
    part.SetFallbackKey(kDefaultId);
    part.SetStyleKeys(SpawnParameterSet::GetU64(params, kFirstKey, kDefaultId),
                      SpawnParameterSet::GetU64(params, kSecondKey, kDefaultId),
                      SpawnParameterSet::GetU64(params, kThirdKey, kDefaultId));
    interfaceFlags = static_cast<uint16_t>((interfaceFlags & ~kInterfaceDisabledBit) | kInterfaceEnabledBit);
    ++g_carriers;
    // Tested after Start and on the part's own key rather than the requested one, so a carrier
    // counts here when its part really holds a definition.
    if (part.definitionKey != 0) ++g_withKind;
    *out = SpawnResult{};
}

void FamilyBCarrierEntity::HandleMessage(NamedMessage* message) {
    void* component = logicComponent;
    switch (message->id) {
        case kFirstFloat:
            part.SetFirstFloat(FloatArgument(message), component, 0);
            break;
        case kSecondFloat:
            part.SetSecondFloat(FloatArgument(message), component, 0);
            break;
        case kToHandlerB:
            ForwardMessageToHandlerB(&part, message);
            break;
        case kToHandlerA:
            ForwardMessageToHandlerA(&part, message);
            break;
        case kFirstQuery:
            message->result = TypedValue::MakeBool(part.FirstQuery(message->id, component, 0));
            break;
        case kSecondQuery:
            message->result = TypedValue::MakeBool(part.SecondQuery(message->id, component, 0));
            break;
        case kFloatQuery:
            message->result = TypedValue::MakeFloat(part.FloatQuery(message->id, component, 0));
            break;
        case kTrigger:
            part.Trigger(message->id, component, 0);
            break;
        default:
            // Returning from this branch skips the forwarded counter below, so a message is
            // counted either as a base message or as a forwarded one.
            ++baseMessages;
            PropEntity::HandleMessage(message);
            return;
    }
    ++g_forwarded;
}

void FamilyBCarrierEntity::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // The part is stored by value inside the carrier, so it moves by the same distance and needs
    // the same old range as the base to adjust its pointers.
    part.Relocate(delta, oldBegin, oldEnd);
    PropEntity::Relocate(delta, oldBegin, oldEnd);
}

LogicComponent* FamilyBCarrierEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<ComponentBase>(argument);
}

void* FamilyBCarrierEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

void FamilyBCarrierEntity::ForwardOperation(uint64_t a, uint64_t b, uint64_t c) {
    part.Forward(a, b, c);
}

FamilyBHostEntity::FamilyBHostEntity() {
    typeRecord = ClassRecord<FamilyBHostEntity>();
    part.SetLevelClamped(0);
    word = 256;
    flag = 0;
}

FamilyBHostEntity::~FamilyBHostEntity() = default;

LogicComponent* FamilyBHostEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<ComponentBase>(argument);
}

LogicComponent* FamilyBHostEntity::CreateSecondLogicComponent(void* argument) {
    return ComponentBase::Create<ComponentBase>(argument);
}

void* FamilyBHostEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}
