#include "character/class/character_area.h"

#include "character/class/character.h"

AreaHandle* GetCharacterAreaHandle(const Character* character, AreaHandle* out) {
    *out = AreaHandle{0xffffffffu, 0xffff};
    if (character == nullptr || character->areaHandle.slot < 0) return out;
    out->id = static_cast<uint32_t>(character->areaHandle.id);
    out->slot = static_cast<uint16_t>(character->areaHandle.slot);
    return out;
}
