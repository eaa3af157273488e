/*
 * Decides whether a character can act on its target now, and shifts points by its class offset.
 */
#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "knowledge/entries/knowledge_entry_base.h"

bool Character::IsResponsive() const {
    return !IsIncapacitated() && !IsDisabled();
}

// Tests run in order, the character's own state before its knowledge record; the first failure
// gives false.
bool Character::IsReadyForTargetAction(const Character* character) {
    if (!character->IsFreeToAct() || !character->IsResponsive()) return false;
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    if (record == nullptr || !record->IsVisible()) return false;
    // A definition without a reaction range sets no limit.
    const CharacterDefinition* definition = GetDefinitionRecord(character);
    const float range = definition != nullptr ? definition->reactNearRadius : 0.0f;
    if (range > 0.0f && record->GetDistance() > range) return false;
    // One recent sign of the target is enough: a fresh local target or either mark.
    return character->HasFreshLocalTarget() || IsMarkARecent(character) || IsMarkBRecent(character);
}

// The offset moves x, y and z only; w stays the point's own.
Vec4* Character::ApplyClassOffset(const Character* character, Vec4* out, const Vec4& point) {
    Vec4 offset;
    GetClassOffset(character, &offset);
    *out = Vec4{point.x + offset.x, point.y + offset.y, point.z + offset.z, point.w};
    return out;
}
