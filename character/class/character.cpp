#include "character/class/character.h"

#include "knowledge/actor_knowledge.h"

Character::~Character() { delete knowledge; }

void Character::TickKnowledge(Character* character, Character* self) {
    if (character->knowledge == nullptr) return;
    character->knowledge->Tick(self);
}

void Character::WorldStep(Character* character) {
    character->MovementStep();
    character->activeOrHolding = character->IsActive() || character->GetHeldItem() != nullptr ? 1 : 0;
}
