// The character's reaction to a subject ahead of it: a short move its slot-20 component
// plays, at most once per the definition's interval.

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "components/slot_components.h"
#include "engine/world/entity_now.h"

bool Character::ReactToSubject(Character* character, const Vec4& point, const Vec4& direction) {
    const CharacterDefinition* definition = GetDefinitionRecord(character);
    if (definition->subjectReactions == 0 || character->reactionCounter >= 1) return false;
    auto* mover = dynamic_cast<CharacterComponent20*>(GetComponentOfOwner(character, 20));
    if (mover == nullptr) return false;
    const CharacterComponentTable* table = character->GetComponentTable();
    const ActionBlockingObject* veto = table != nullptr ? table->GetActionBlockingObject() : nullptr;
    if (veto != nullptr && veto->IsBlocked()) return false;
    const GameTime interval = SecondsToClockTicks(definition->subjectReactionInterval);
    if (NowOf(character) - mover->lastMoveTime < interval) return false;
    return mover->RequestMove(point, direction, false);
}
