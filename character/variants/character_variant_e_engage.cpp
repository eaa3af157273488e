/*
 * Supplies variant E's checks around engaging a subject: a timed cooldown, a distance test, and
 * the record of a world point for a later launch. The point is kept in the character's own frame
 * beside a time stamp, and the launch request handler reads both back. The cooldown test only
 * compares the clock with the deadline that starting it wrote.
 */
#include <cmath>

#include "character/variants/character_variants.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

constexpr uint64_t kActiveModuleQuery = 0x64bbedfd07357aea;
constexpr float kSamePointSquared = 1.0e-6f;

Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

// The primary record's subject, when the record and a live subject exist.
WorldEntity* PrimarySubject(const CharacterVariantE* character) {
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
    return primary != nullptr ? primary->GetSubjectEntity() : nullptr;
}

}  // namespace

bool CharacterVariantE::AskActiveModule(CharacterVariantE* character) {
    return Character::SendToActiveModule(character, kActiveModuleQuery);
}

void CharacterVariantE::StartCooldown(CharacterVariantE* character) {
    character->cooldownDeadline = NowOfCharacter(character) + SecondsToClockTicks(kCooldownSeconds);
}

// The deadline itself counts as over: begun at 100 with a span of 5, this is false at 104 and true
// at 105.
bool CharacterVariantE::IsCooldownOver(const CharacterVariantE* character) {
    return NowOfCharacter(character) >= character->cooldownDeadline;
}

// The limit is inclusive: with closeDistance 3, a subject exactly 3 units away gives 9 <= 9 and
// passes.
bool CharacterVariantE::IsCloseApproach(const CharacterVariantE* character, int32_t /*flag*/) {
    if ((character->variantFlagsC & kApproachAllowed) == 0) return false;
    const WorldEntity* subject = PrimarySubject(character);
    if (subject == nullptr || character->requiredEntry == nullptr) return false;
    const float close = character->requiredEntry->closeDistance;
    return DistanceSquared3(PositionOf(subject), PositionOf(character)) <= close * close;
}

// A point within 0.001 units of the character is refused, and the earlier point and stamp stay as
// they were.
bool CharacterVariantE::TurnPointToLocal(CharacterVariantE* character, const Vec4& worldPoint) {
    Transform world;
    Transform::GetWorld(&character->transform, &world);
    const Vec4 offset = worldPoint - world.position;
    if (Dot3(offset, offset) <= kSamePointSquared) return false;
    character->launchPointLocal = Transform::InverseRotate(&world, offset);
    character->eventPointStamp = NowOfCharacter(character);
    return true;
}

// Only notes the key; no item is made or launched here.
bool CharacterVariantE::UseEntryItemByKey(CharacterVariantE* character, uint64_t key) {
    const VariantRequiredEntry* entry = character->requiredEntry;
    if (entry == nullptr || entry->entryItem == 0) return false;
    character->lastUsedItemKey = key;
    return true;
}
