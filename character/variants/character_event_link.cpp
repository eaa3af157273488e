// The event service's questions about characters, answered here: the event service sits below
// the characters, so this registers the answers before main.

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "events/event_context.h"
#include "events/event_entity_hooks.h"
#include "knowledge/entries/actor_knowledge.h"

namespace {

Character* AsCharacter(const WorldEntity* entity) {
    return Character::Cast(const_cast<WorldEntity*>(entity));
}

bool IsCharacter(const WorldEntity* entity) {
    return AsCharacter(entity) != nullptr;
}

void ClearEventFlag(WorldEntity* entity) {
    if (Character* character = AsCharacter(entity)) Character::ClearEventFlag(character);
}

// A variant A stands in for the character it is bound to.
bool StandInFor(const WorldEntity* entity, EntityHandle* out) {
    const CharacterVariantA* standIn = CharacterVariantA::Cast(const_cast<WorldEntity*>(entity));
    if (standIn == nullptr) return false;
    *out = standIn->boundCharacter;
    return true;
}

bool IsAwareOf(const WorldEntity* entity, const WorldEntity* subject) {
    const Character* character = AsCharacter(entity);
    if (character == nullptr || character->knowledge == nullptr || subject == nullptr) return false;
    const KnowledgeEntryBase* entry =
        ActorKnowledge::FindNewestByHandle(character->knowledge, subject->GetHandle());
    return entry != nullptr && entry->IsAware();
}

// The nearby gathering leaves the stand-ins out by their type.
static_assert(CharacterVariantA::kTypeHash == kNearbyWatcherType);

[[maybe_unused]] const bool kLinked =
    SetEventCharacterHooks({&IsCharacter, &ClearEventFlag, &StandInFor, &IsAwareOf});

}  // namespace
