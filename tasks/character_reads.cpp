#include "tasks/character_reads.h"

#include "character/class/character.h"

HandleRecord* GetHandleRecord(const Character* character) {
    return character->handleRecord;
}

bool SitsInReadyContainer(const Character* /*character*/) {
    return false;
}

const SituationRecord* SituationRecordOf(const Character* character) {
    return character->situationRecord;
}

const void* CurrentTargetOf(const Character* character) {
    return character->GetCurrentTarget();
}
