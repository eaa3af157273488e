#include "components/character_component27.h"

#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "engine/memory/memory.h"

CharacterComponent27::CharacterComponent27(Character* character, uint64_t name, bool secondary)
    : secondary(secondary ? 1 : 0) {
    key = name;
    entity = EntityOf(character);
}

CharacterComponent27* CharacterComponent27::Create(Character* character, uint64_t name, bool secondary) {
    void* block = MemAlloc(sizeof(CharacterComponent27));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent27));
    return new (block) CharacterComponent27(character, name, secondary);
}

CharacterComponent27* CharacterComponent27::FromTableInterface(LogicComponent* component) {
    return static_cast<CharacterComponent27*>(static_cast<TableComponent*>(component));
}
