/*
 * Writes and reads a character's core record as three position floats, then a team byte and a mode
 * byte, an order both functions must share.
 */
#include "character/class/character_stream.h"

#include "character/class/character.h"

namespace CharacterStream {

bool WriteCoreRecord(const Character* character, StreamWriter* out) {
    const Vec4& position = character->transform.position;
    out->PutValue(position.x);
    out->PutValue(position.y);
    out->PutValue(position.z);
    out->PutValue(character->team);
    // The mode is cut to its low byte: 0x102 would be read back as 2.
    return out->PutValue(static_cast<uint8_t>(character->modeWord));
}

bool ReadCoreRecord(Character* character, StreamReader* in) {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint8_t team = 0;
    uint8_t mode = 0;
    in->TakeValue(&x);
    in->TakeValue(&y);
    in->TakeValue(&z);
    in->TakeValue(&team);
    if (!in->TakeValue(&mode)) return false;
    character->transform.position = {x, y, z, 1.0f};
    character->team = team;
    character->modeWord = mode;
    return true;
}

}  // namespace CharacterStream
