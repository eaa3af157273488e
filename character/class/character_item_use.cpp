#include "character/class/character.h"
#include "components/character_component2.h"
#include "engine/core/random.h"

void Character::PostPointReaction(Character* character, const Vec4& position, float value, GameTime duration) {
    character->pointReaction.position = position;
    character->pointReaction.value = value;
    character->pointReaction.duration = duration;
    ++character->pointReaction.count;
}

void Character::UpdateComponent2Toggle(Character* character) {
    auto* component = dynamic_cast<CharacterComponent2*>(GetComponentOfOwner(character, 2));
    if (component == nullptr) return;
    const uint8_t flags = character->actionFlagBits & 0x03;
    if (flags != 0x03) {
        CharacterComponent2::SetToggle(component, (flags & 0x01) != 0);
        return;
    }
    CharacterComponent2::SetToggle(component, !IsCalm(character) && (RandomUInt() & 1u) != 0);
}
