#include "character/class/character.h"

#include "character/core/name_hash.h"
#include "engine/world.h"
#include "knowledge/actor_knowledge.h"
#include "world/world_entity_manager.h"

ClassDescriptor* Character::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        TypeRegistry::Register(&descriptor, nullptr, HashName64("Character"), Create, 0,
                               kWorldEntityTypeHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

// Registered from a static initialiser like every class, so the registry knows it at start-up.
static const ClassDescriptor* const kCharacterDescriptor = Character::Descriptor();

const TypeRecord* Character::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

void* Character::Create(void* /*argument*/, void* place) {
    return FactoryCreate<Character>(place);
}

Character::Character() {
    typeRecord = StaticType();
}

Character::~Character() {
    // A destroyed character leaves the world, so that no pool record outlives it.
    if (WorldEntityManager* manager = GetWorldEntityManager())
        WorldEntityManager::RemoveEntity(manager, this);
    delete knowledge;
}

Character* Character::Cast(WorldEntity* object) {
    if (object == nullptr || !IsOfClass(object->typeRecord, Descriptor())) return nullptr;
    return static_cast<Character*>(object);
}

void Character::TickKnowledge(Character* character, Character* self) {
    if (character->knowledge == nullptr) return;
    character->knowledge->Tick(self);
}

void Character::WorldStep(Character* character) {
    character->MovementStep();
    character->activeOrHolding = character->IsActive() || character->GetHeldItem() != nullptr ? 1 : 0;
}

void Character::FrameStep(Character* character) {
    character->frameFlags |= 1u;
    character->HoldOffFrames = character->HoldOffFrames > 0 ? character->HoldOffFrames - 1 : 0;
    character->PhaseTwoWork();
}
