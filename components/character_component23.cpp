#include "components/character_component23.h"

#include <cstring>
#include <new>

#include "character/class/character.h"
#include "engine/memory/memory.h"

CharacterComponent23* CharacterComponent23::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent23));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent23));
    auto* component = new (block) CharacterComponent23();
    component->entity = character;
    return component;
}

CharacterComponent23* CharacterComponent23::Of(const Character* character) {
    if (character == nullptr || character->componentTable == nullptr) return nullptr;
    return dynamic_cast<CharacterComponent23*>(ComponentTable::Get(character->componentTable, 23));
}

bool CharacterComponent23::ChooseSpot(CharacterComponent23* c, uint32_t mask) {
    const Character* owner = Character::CastAny(c->entity);
    if (owner == nullptr) return false;
    const EntityHandle self = owner->GetHandle();
    for (int32_t i = 0; i < kSpotCount; ++i) {
        CombatSpot* spot = c->spots[i];
        if ((mask & (1u << i)) == 0 || spot == nullptr) continue;
        if (spot->holder.Resolve() != nullptr && !(spot->holder == self)) continue;
        spot->holder = self;
        c->current = i;
        c->currentLocation = spot->location;
        c->currentKey = spot->key;
        c->currentObject = spot->objectId;
        c->rememberedTracked = EntityHandle::FromEntity(owner->GetFallbackTrackedEntity());
        return true;
    }
    return false;
}

bool CharacterComponent23::IsSpotHeld(const CharacterComponent23* c) {
    if (c->currentObject == ObjectId::kNone || c->current < 0) return false;
    const CombatSpot* spot = c->spots[c->current];
    const Character* owner = Character::CastAny(c->entity);
    return spot != nullptr && owner != nullptr && spot->holder == owner->GetHandle();
}

void CharacterComponent23::ReleaseSpot() {
    if (current >= 0 && spots[current] != nullptr) {
        const Character* owner = Character::CastAny(entity);
        if (owner != nullptr && spots[current]->holder == owner->GetHandle())
            spots[current]->holder = EntityHandle{};
    }
    current = -1;
    currentObject = ObjectId::kNone;
    currentKey = 0;
}
