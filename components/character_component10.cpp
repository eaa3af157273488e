#include "components/character_component10.h"

#include <cstring>
#include <new>

#include "character/class/character.h"
#include "engine/memory/memory.h"

CharacterComponent10* CharacterComponent10::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent10));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent10));
    auto* component = new (block) CharacterComponent10();
    component->entity = character;
    return component;
}

CharacterComponent10* CharacterComponent10::Of(const Character* character) {
    if (character == nullptr || character->componentTable == nullptr) return nullptr;
    return dynamic_cast<CharacterComponent10*>(ComponentTable::Get(character->componentTable, 10));
}

bool CharacterComponent10::CommandB(CharacterComponent10* component) {
    ++component->refusedCommands;
    return false;
}

bool CharacterComponent10::CommandC(CharacterComponent10* component) {
    ++component->refusedCommands;
    return false;
}

bool CharacterComponent10::CommandF(CharacterComponent10* component) {
    ++component->refusedCommands;
    return false;
}

bool CharacterComponent10::GetCommandProgress(const CharacterComponent10* /*component*/) {
    return false;
}
