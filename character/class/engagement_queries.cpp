/*
 * Answers questions about a character's tracked entity and its group roles, and holds a few
 * position and turning helpers. The engagement questions ignore the record passed in and read the
 * character instead: they start from its tracked knowledge record or handle, and the role
 * questions then go to its coordinator. A null character gets false from each of them, while the
 * last three helpers need a character that is not null.
 */
#include <cmath>

#include "character/class/character.h"
#include "character/class/engagement_record.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/attached_state.h"

namespace {

// The tracked record while it is there and not lost.
KnowledgeEntryBase* LiveTrackedRecord(const Character* character) {
    KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(character);
    return record != nullptr && record->IsValid() ? record : nullptr;
}

}  // namespace

bool EngagementRecord::CanTakeAttackRole(const EngagementRecord* /*record*/, const Character* character) {
    if (character == nullptr || LiveTrackedRecord(character) == nullptr) return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr || !ActorCoordinator::IsRoleWanted(coordinator, character, kAttackerRole))
        return false;
    if (!character->ActionGateA()) return false;
    return ActorCoordinator::HasRole(coordinator, character, kFighterRole);
}

bool EngagementRecord::HasLiveTarget(const EngagementRecord* /*record*/, const Character* character) {
    const KnowledgeEntryBase* record = character != nullptr ? LiveTrackedRecord(character) : nullptr;
    return record != nullptr && record->GetSubjectEntity() != nullptr;
}

bool EngagementRecord::NotifySubject(const EngagementRecord* /*record*/, Character* character) {
    if (character == nullptr || CharacterVariantE::CastAny(character) != nullptr) return false;
    const KnowledgeEntryBase* record = LiveTrackedRecord(character);
    if (record == nullptr || character->knowledge == nullptr) return false;
    // A valid record may still have no subject entity to give; then nothing is sent.
    if (const WorldEntity* subject = record->GetSubjectEntity())
        character->knowledge->NotifySubject(subject->GetHandle());
    return false;
}

bool EngagementRecord::SkipsGroupWatch(const EngagementRecord* /*record*/, const Character* character) {
    if (character == nullptr) return false;
    // Works from the tracked handle rather than the record, so unlike the other questions it makes
    // no validity test of its own.
    EntityHandle tracked;
    Character::GetTrackedHandle(character, &tracked);
    if (GetAttachedStateB(tracked) == nullptr) return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    return coordinator != nullptr && ActorCoordinator::HasRole(coordinator, character, kWatchRole);
}

bool Character::FindNavPointNear(const Character* character, Vec4* out, const Vec4& point, float radius,
                                 int32_t /*flag*/, float height) {
    const LocationRef location = ResolveLocation(character, point);
    if (!LocationRef::IsValid(location)) return false;
    const Vec4 found = LocationRef::GetPosition(location);
    const float dx = found.x - point.x, dz = found.z - point.z;
    // Distance is tested as an upright cylinder: the radius bounds x and z together, the height
    // bounds y alone, and the limits themselves pass. With radius 2, an offset of 1 and 1 gives 2
    // against 4 and is kept; 2 and 1 gives 5 and is refused. On any failure `out` keeps its old
    // value.
    if (dx * dx + dz * dz > radius * radius || std::fabs(found.y - point.y) > height) return false;
    *out = found;
    return true;
}

const WorldEntity* Character::GetAnchorRecord(const Character* character) {
    return character->anchorEntity.Resolve();
}

bool Character::CanTurnInPlace(const Character* character) {
    return !character->IsBusy() && !character->IsIncapacitated();
}

void Character::ApplyTurn(Character* character, const Quat& rotation) {
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y +
                                   rotation.z * rotation.z + rotation.w * rotation.w);
    // Written as a negated test so that a NaN length is turned away along with zero; the old
    // rotation then stays.
    if (!(length > 0.0f)) return;
    const float scale = 1.0f / length;
    // Replaces the rotation outright and does not add to the current one. A quaternion of 0, 0, 0,
    // 2 is stored as 0, 0, 0, 1.
    character->transform.rotation =
        Quat{rotation.x * scale, rotation.y * scale, rotation.z * scale, rotation.w * scale};
}
