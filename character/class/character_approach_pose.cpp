// The approach pose a character builds from a knowledge record.

#include "character/class/character.h"
#include "knowledge/entries/knowledge_entry_base.h"

bool Character::QueryApproachPose(const KnowledgeEntryBase* record, Transform* pose) const {
    if (record == nullptr || !record->HasPosition()) return false;
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    *pose = record->GetPosition(&known)->transform;
    return true;
}
