/*
 * Files the class descriptors of variants A to D, on which their checked casts rest, and holds a
 * few small operations on A, B, C and E characters. Each CastAny hands its class's descriptor to
 * the engine's class test, and GetBoundCharacter uses those casts to find which variant it was
 * given. The static table asks for the descriptors during static initialisation. The remaining
 * functions read or update one character's own fields, resolving its entity handles at the time of
 * the call.
 */
#include "character/variants/character_variants.h"

#include "engine/actors/pair_notice.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/players/player_entities.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"

namespace {

template <typename T>
T* CastTo(WorldEntity* object) {
    return CastByClass<T>(object, T::Descriptor());
}

}  // namespace

ClassDescriptor* CharacterVariantA::Descriptor() {
    return FiledDescriptor<CharacterVariantA>(
        {kTypeHash, kParentHash, &CharacterVariantA::Create, kRegistrationWord});
}
ClassDescriptor* CharacterVariantB::Descriptor() {
    return FiledDescriptor<CharacterVariantB>(
        {kTypeHash, kParentHash, &CharacterVariantB::Create, kRegistrationWord});
}
ClassDescriptor* CharacterVariantC::Descriptor() {
    return FiledDescriptor<CharacterVariantC>(
        {kTypeHash, kParentHash, &CharacterVariantC::Create, kRegistrationWord});
}
ClassDescriptor* CharacterVariantD::Descriptor() {
    return FiledDescriptor<CharacterVariantD, CharacterVariantC>(
        {kTypeHash, kParentHash, &CharacterVariantD::Create, kRegistrationWord});
}

// Registered from static initialisers like every class, so the registry knows them at start-up.
static ClassDescriptor* const kVariantDescriptors[] = {
    CharacterVariantA::Descriptor(), CharacterVariantB::Descriptor(), CharacterVariantC::Descriptor(),
    CharacterVariantD::Descriptor(), CharacterVariantE::Descriptor()};

// Recomputes the approach from the primary knowledge record. Without a record or a known position
// it is emptied, so a location from an earlier call does not linger.
void CharacterVariantE::RefreshApproach(CharacterVariantE* character) {
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
    if (primary == nullptr || !primary->HasPosition()) {
        character->approach = LocationRef::Empty();
        return;
    }
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    primary->GetPosition(&known);
    character->approach = Character::ResolveLocation(character, known.transform.position);
}

void CharacterVariantA::SetPairFlag(CharacterVariantA* character, uint8_t flag) {
    // Worked out before the store, which overwrites the old value. Going from 0 to 1 counts as
    // turning on; 1 to 2 or 1 to 0 does not. If the bound character is not live at that moment the
    // notice is skipped, and repeating the flag later does not send it: the flag must first return
    // to 0.
    const bool turnsOn = character->pairFlag == 0 && flag != 0;
    character->pairFlag = flag;
    if (turnsOn && character->boundCharacter.Resolve() != nullptr)
        NotifyPairApart(character->transform.position, character->nameHash);
}

CharacterVariantA* CharacterVariantA::CastAny(WorldEntity* object) {
    return CastTo<CharacterVariantA>(object);
}
CharacterVariantB* CharacterVariantB::CastAny(WorldEntity* object) {
    return CastTo<CharacterVariantB>(object);
}
CharacterVariantC* CharacterVariantC::CastAny(WorldEntity* object) {
    return CastTo<CharacterVariantC>(object);
}
CharacterVariantD* CharacterVariantD::CastAny(WorldEntity* object) {
    return CastTo<CharacterVariantD>(object);
}

// Variant A is tried first, and a match ends the search even when its handle gives no character.
// The resolve also touches the bound entity, so this query is not free of side effects.
Character* Character::GetBoundCharacter(const Character* character) {
    auto* entity = const_cast<Character*>(character);
    if (const CharacterVariantA* a = CharacterVariantA::CastAny(entity))
        return Character::CastAny(a->boundCharacter.ResolveAndTouch());
    if (const CharacterVariantC* c = CharacterVariantC::CastAny(entity))
        return Character::CastAny(c->boundCharacter.ResolveAndTouch());
    return nullptr;
}

bool CharacterVariantB::IsCarryingTypeX(const CharacterVariantB* carrier) {
    return carrier->carrierRecord.mode != 1 && !Character::IsInBlockingState(carrier) &&
           IsTypeX(carrier->occupantSlots[0].Resolve());
}

void CharacterVariantB::SetOccupantReaction(CharacterVariantB* carrier, uint64_t clip, bool mirror) {
    // With no character in either slot the previous clip and mirror stay as they were. An occupant
    // that is not a character does not count here.
    if (GetOccupantCharacter(carrier, 0) == nullptr && GetOccupantCharacter(carrier, 1) == nullptr) return;
    carrier->occupantReactionClip = clip;
    carrier->occupantReactionMirror = mirror ? 1 : 0;
}

VariantRequiredEntry* CharacterVariantE::GetRequiredEntry(CharacterVariantE* character,
                                                          std::source_location loc) {
    // Looked up on first use and then kept, so a later change of variantEntryKey does not replace
    // the entry. A failed lookup is tried again on the next call, and key 0 is not looked up. The
    // cast does not test the type, so the key must name a VariantRequiredEntry.
    if (character->requiredEntry == nullptr && character->variantEntryKey != 0)
        character->requiredEntry =
            static_cast<VariantRequiredEntry*>(NameRegistry::Get(character->variantEntryKey));
    Check(character->requiredEntry != nullptr, "character->requiredEntry != nullptr",
          "a variant E has no required entry", loc);
    return character->requiredEntry;
}
