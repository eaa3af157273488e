// The setters of a character's navigation reference that follow an object or a keyed
// parameter record. A locked reference is left alone; every change tells the character.

#include "character/class/character.h"
#include "navigation/nav_reference.h"
#include "navigation/nav_reference_record.h"
#include "world/world_entity_manager.h"

void WorldEntityManager::SetCharacterReferencePoint(WorldEntityManager* m, Character* character,
                                                    const void* object) {
    NavReferenceRecord* record = GetCharacterReferenceRecord(m, character);
    if (record == nullptr) return;
    // The same object again neither rebuilds the reference nor refreshes the character.
    if (NavReference::TargetObject(&record->reference) == object) return;
    NavReference::SetObject(&record->reference, object);
    Character::RefreshNavigationFlags(character);
}

void WorldEntityManager::UpdateCharacterReferencePoint(WorldEntityManager* m, Character* character,
                                                       const NavParameterRecord* parameters, float radius) {
    NavReferenceRecord* record = GetCharacterReferenceRecord(m, character);
    if (record == nullptr) return;
    NavReference::SetFromRecord(&record->reference, parameters, radius);
    Character::RefreshNavigationFlags(character);
}
