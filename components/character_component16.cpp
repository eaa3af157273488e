#include "components/character_component16.h"

#include <cstring>
#include <new>

#include "character/class/character.h"
#include "engine/memory/memory.h"

void CharacterComponent16::HandOverObject(CharacterComponent16* component, int32_t /*a*/, int32_t /*b*/,
                                          uint64_t value) {
    if (!component->pending.IsLive()) return;
    component->OnHandOver(component->pending, value);
    component->lastHanded = component->pending;
    ++component->handedCount;
    component->pending.Clear();
}

CharacterComponent16* Character::GetComponent16(const Character* character) {
    return dynamic_cast<CharacterComponent16*>(GetComponentOfOwner(character, 16));
}

CharacterComponent16* CharacterComponent16::Create() {
    void* block = MemAlloc(sizeof(CharacterComponent16));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent16));
    return new (block) CharacterComponent16();
}
