/*
 * Tells whether the subject of the character's primary knowledge record is within the entry's
 * close distance, provided activityFlags allows the test.
 */
#include "character/variants/character_variants.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/handle_and_transform.h"

namespace {

Vec4 WorldPositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

}  // namespace

bool CharacterVariantE::IsCloseApproach(CharacterVariantE* character, int32_t flag) {
    if ((character->activityFlags & kCloseApproachAllowed) == 0) return false;
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    if (record == nullptr) return false;
    const WorldEntity* subject = record->GetSubjectEntity();
    if (subject == nullptr) return false;
    Vec4 at = WorldPositionOf(subject);
    // A nonzero flag measures from the position the record gives instead of the subject's own
    // transform.
    if (flag != 0) {
        HandleAndTransform placed;
        HandleAndTransform::Init(&placed);
        at = record->GetPosition(&placed)->transform.position;
    }
    const float close = GetRequiredEntry(character)->closeDistance;
    // Squared values avoid a root: a limit of 3 compares with 9, and exactly 3 still counts.
    return DistanceSquared3(at, WorldPositionOf(character)) <= close * close;
}
