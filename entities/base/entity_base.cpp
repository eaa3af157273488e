/*
 * Defines the two root entity classes and registers them with the engine during static
 * initialisation. Most prop operations pass straight to EntityBase and on to WorldEntity, so a
 * derived class can call its direct base at every level. What is added here is clip playback from
 * messages, a one-place request box for the prop's states, and a pointer fix when the entity's
 * memory moves.
 */
#include "entities/base/entity_base.h"

#include "engine/animation/anim_layer_node.h"
#include "engine/animation/anim_play_request.h"
#include "engine/world/entity_state.h"
#include "entities/appstate/named_services.h"
#include "entities/base/class_registry.h"

ClassDescriptor EntityBase::descriptor{};
ClassDescriptor PropEntity::descriptor{};

namespace {

// EntityBase itself is abstract; the plain prop is spawnable.
const bool kEntityBaseRegistered =
    RegisterClass<EntityBase>(0x1fb00af329d6b0c2, kWorldEntityTypeHash, 0x10000, AbstractFactory);
// The parent hash must match the one EntityBase is registered under above.
const bool kPropEntityRegistered =
    RegisterClass<PropEntity>(0x7aba5786dc9b78ca, 0x1fb00af329d6b0c2, 0x10000, ClassFactoryOf<PropEntity>);

}  // namespace

void* EntityInterface::NamedTeamSetLookup(uint64_t nameHash, uint64_t, uint64_t) {
    return FindNamedService(nameHash);
}

EntityBase::EntityBase() {
    typeRecord = ClassRecord<EntityBase>();
}

void EntityBase::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    WorldEntity::SpawnInit(out, params);
}

void EntityBase::HandleMessage(NamedMessage* message) {
    // The tag is checked before the argument is read as a record. The message goes on to
    // WorldEntity whether or not a clip was played.
    if (message->id == kAnimPlayMessage && message->Arg(0).tag == ValueTag::MessageRecord) {
        if (const auto* request = static_cast<const AnimPlayRequest*>(message->Arg(0).GetRecord()))
            AnimLayers::Play(Entity::GetAnimationComponent(this), *request);
    }
    WorldEntity::HandleMessage(message);
}

void EntityBase::UpdateStep() {
    WorldEntity::UpdateStep();
}

PropEntity::PropEntity() {
    // Base constructors run first, so this replaces the record EntityBase stored. CheckedCast
    // reads the class bits from it.
    typeRecord = ClassRecord<PropEntity>();
}

PropEntity* PropEntity::Cast(WorldEntity* object) {
    return CheckedCast<PropEntity>(object);
}
PropEntity* PropEntity::CastAny(void* object) {
    return CheckedCastAny<PropEntity>(object);
}

void PropEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    EntityBase::SpawnInit(out, params);
}

void PropEntity::HandleMessage(NamedMessage* message) {
    EntityBase::HandleMessage(message);
}

void PropEntity::OnStartMessage(NamedMessage* /*message*/, uint64_t /*id*/, const TypedValue& /*argument*/) {
    // One place, not a queue: a start followed by a link before the next take leaves just the
    // link.
    pendingRequest = kStartRequest;
}

void PropEntity::OnResetMessage(NamedMessage* /*message*/, uint64_t /*id*/, const TypedValue& /*argument*/) {
    pendingRequest = kResetRequest;
}

void PropEntity::OnLinkMessage(NamedMessage* /*message*/, uint64_t /*id*/, const TypedValue& /*argument*/) {
    pendingRequest = kLinkRequest;
}

PropEntity::PropRequest PropEntity::TakeRequest() {
    const PropRequest taken = pendingRequest;
    pendingRequest = kNoRequest;
    return taken;
}

void PropEntity::FrameUpdate() {
    EntityBase::FrameUpdate();
}

void PropEntity::UpdateStep() {
    EntityBase::UpdateStep();
}

void PropEntity::Remove() {
    EntityBase::Remove();
}

void PropEntity::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    EntityBase::Relocate(delta, oldBegin, oldEnd);
    auto* object = static_cast<uint8_t*>(interfaceObject);
    // The pointer is shifted only if it pointed into the old block, whose end is exclusive. With a
    // block from 0x1000 to 0x1400 and delta 0x200, 0x1100 becomes 0x1300 while 0x1400 stays as it
    // is.
    if (object >= static_cast<const uint8_t*>(oldBegin) && object < static_cast<const uint8_t*>(oldEnd)) {
        interfaceObject = object + delta;
    }
}

void* PropEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}
