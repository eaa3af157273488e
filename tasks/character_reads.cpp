#include "tasks/character_reads.h"

#include "character/class/character.h"

HandleRecord* GetHandleRecord(const Character* character) {
    return character->handleRecord;
}

bool SitsInReadyContainer(const Character* /*character*/) {
    return false;
}
