// The setters of a character's navigation reference. A null character, a locked reference or a
// character without a record is left alone; every change tells the character, so that its
// navigation flags follow the new reference (the mode setter excepted).

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_flags.h"
#include "navigation/nav_reference.h"
#include "navigation/nav_reference_record.h"
#include "world/character_reads.h"
#include "world/world_entity_manager.h"

namespace {

// Applies `change` to the character's reference and refreshes the character; nothing without a
// reference the setters may change. `change` answers false when it changed nothing.
template <typename Change>
void ChangeReference(WorldEntityManager* m, Character* character, Change&& change) {
    NavReferenceRecord* record = WorldEntityManager::GetCharacterReferenceRecord(m, character);
    if (record == nullptr) return;
    if (!change(&record->reference)) return;
    RefreshNavigationFlagsOf(character);
}

}  // namespace

NavReferenceRecord* WorldEntityManager::GetCharacterReferenceRecord(WorldEntityManager* /*m*/,
                                                                    Character* character) {
    if (character == nullptr || (NavigationFlagsOf(character) & kReferencePointLocked) != 0) return nullptr;
    return ReferenceRecordOf(character);
}

void WorldEntityManager::SetCharacterReferenceTransform(WorldEntityManager* m, Character* character,
                                                        const Transform& transform, float radius) {
    ChangeReference(m, character, [&](NavReference* reference) {
        const Transform copy = transform;
        NavReference::SetTransform(reference, copy, radius);
        return true;
    });
}

void WorldEntityManager::SetCharacterReferenceEntity(WorldEntityManager* m, Character* character,
                                                     const EntityHandle& target, float radius) {
    ChangeReference(m, character, [&](NavReference* reference) {
        const EntityHandle copy = target;
        NavReference::SetEntity(reference, copy, radius);
        return true;
    });
}

void WorldEntityManager::SetCharacterReferenceEntityRange(WorldEntityManager* m, Character* character,
                                                          const EntityHandle& target, float range,
                                                          uint32_t value) {
    ChangeReference(m, character, [&](NavReference* reference) {
        const EntityHandle copy = target;
        NavReference::SetEntityRange(reference, copy, range, value);
        return true;
    });
}

void WorldEntityManager::SetCharacterReferencePoint(WorldEntityManager* m, Character* character,
                                                    const void* object) {
    ChangeReference(m, character, [&](NavReference* reference) {
        // The same object again neither rebuilds the reference nor refreshes the character.
        if (NavReference::TargetObject(reference) == object) return false;
        NavReference::SetObject(reference, object);
        return true;
    });
}

void WorldEntityManager::UpdateCharacterReferencePoint(WorldEntityManager* m, Character* character,
                                                       const NavParameterRecord* parameters, float radius) {
    ChangeReference(m, character, [&](NavReference* reference) {
        NavReference::SetFromRecord(reference, parameters, radius);
        return true;
    });
}

void WorldEntityManager::AdjustCharacterReference(WorldEntityManager* m, Character* character,
                                                  float adjustment) {
    ChangeReference(m, character, [&](NavReference* reference) {
        NavReference::Adjust(reference, adjustment);
        return true;
    });
}

bool WorldEntityManager::SetCharacterReferenceMode(WorldEntityManager* m, Character* character,
                                                   int32_t mode) {
    NavReferenceRecord* record = GetCharacterReferenceRecord(m, character);
    if (record == nullptr) return true;
    // A held reference keeps its mode unless the mode is cleared.
    if (NavReference::IsSet(&record->reference) && mode != 0) return false;
    NavReference::SetMode(&record->reference, mode);
    return true;
}

void WorldEntityManager::SetCharacterNavigationFlag(WorldEntityManager* /*m*/, Character* character,
                                                    bool value) {
    if (character == nullptr) return;
    uint8_t& flags = NavigationFlagsOf(character);
    flags = static_cast<uint8_t>((flags & ~kNavigationFlag) | (value ? kNavigationFlag : 0));
}
