#include "behaviour/character_reads.h"

#include "character/class/character.h"

uint8_t ControlFlagsOf(const Character* character) {
    return character->controlFlags;
}

int32_t PostureModeOf(const Character* character) {
    return character->postureMode;
}

const char* NameTextOf(const Character* character) {
    return character->GetNameText();
}

EntityHandle ControlHandleOf(const Character* character) {
    return character->controlHandle;
}

bool IsCharacterActBlocked(const Character* character) {
    return character->IsActBlocked();
}
