// The character's reaction to a subject ahead of it: a short move its slot-20 component
// plays, at most once per the definition's interval.

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "components/slot_components.h"
#include "engine/world/entity_now.h"

namespace {

// The slot-20 component when it may react now: none vetoes, and its last request of the kind
// is at least the interval old.
CharacterComponent20* ReadyMover(Character* character, float intervalSeconds, GameTime last) {
    auto* mover = dynamic_cast<CharacterComponent20*>(Character::GetComponentOfOwner(character, 20));
    if (mover == nullptr) return nullptr;
    const CharacterComponentTable* table = character->GetComponentTable();
    const ActionBlockingObject* veto = table != nullptr ? table->GetActionBlockingObject() : nullptr;
    if (veto != nullptr && veto->IsBlocked()) return nullptr;
    if (NowOf(character) - last < SecondsToClockTicks(intervalSeconds)) return nullptr;
    return mover;
}

}  // namespace

bool Character::ReactToSubject(Character* character, const Vec4& point, const Vec4& direction) {
    const CharacterDefinition* definition = GetDefinitionRecord(character);
    if (definition->subjectReactions == 0 || character->reactionCounter >= 1) return false;
    const auto* current = dynamic_cast<const CharacterComponent20*>(GetComponentOfOwner(character, 20));
    if (current == nullptr) return false;
    CharacterComponent20* mover =
        ReadyMover(character, definition->subjectReactionInterval, current->lastMoveTime);
    return mover != nullptr && mover->RequestMove(point, direction, false);
}

bool Character::ReactToThreat(Character* character, const Vec4& point, const Vec4& direction) {
    const CharacterDefinition* definition = GetDefinitionRecord(character);
    if (definition->threatReactions == 0) return false;
    const auto* current = dynamic_cast<const CharacterComponent20*>(GetComponentOfOwner(character, 20));
    if (current == nullptr) return false;
    CharacterComponent20* mover =
        ReadyMover(character, definition->threatReactionInterval, current->lastSideMoveTime);
    return mover != nullptr && mover->RequestSideMove(point, direction, false);
}
