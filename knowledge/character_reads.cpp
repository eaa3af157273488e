#include "knowledge/character_reads.h"

#include "character/class/character.h"
#include "knowledge/entries/actor_knowledge.h"

bool IsCharacterIdle(const Character* character) {
    return character->IsIdleState();
}

uint64_t StimulusProfileOverrideOf(const Character* character) {
    return character->stimulusProfileOverride;
}

bool IsReactionBlocked(const Character* character) {
    return (character->knowledgeFlagWord & kReactionBlockedFlag) != 0;
}

float NearRangeFor(const Character* /*character*/, uint8_t /*team*/) {
    return kNearRangeDefault;
}

float FarRangeFor(const Character* character, uint8_t team) {
    return character->GetRangeFor(team);
}

namespace {

// The alerted level; searching and standing down lie above it.
constexpr int32_t kAlertedLevel = 2;

// An actor is alarmed while any entry of its own knowledge has reached the alerted level. Its
// primary entry alone would not do: entries are first kinded before anyone has taken a primary.
bool IsAlarmedActor(const Character* actor) {
    const ActorKnowledge* knowledge = actor->knowledge;
    if (knowledge == nullptr) return false;
    for (KnowledgeEntryBase* entry = knowledge->Begin(); entry != knowledge->End(); entry = entry->Next)
        if (entry->Level >= kAlertedLevel) return true;
    return false;
}

}  // namespace

int32_t DeriveKindFromHandle(const EntityHandle& handle) {
    const Character* actor = Character::Cast(handle.Resolve());
    if (actor == nullptr) return 1;
    return IsAlarmedActor(actor) ? 12 : 2;
}

float NavDistanceOf(const Character* character, const LocationRef& location) {
    return Character::NavDistanceTo(character, location);
}

ActionRequestHolder* RequestSlotOf(const Character* character) {
    return character->requestSlot;
}

uint64_t* KnowledgeKeyOf(const Character* character, uint64_t* out) {
    return Character::GetKnowledgeKey(character, out, 0, 0);
}

uint64_t* PrimaryRecordKeyOf(const Character* character, uint64_t* out) {
    return Character::GetPrimaryRecordKey(character, out);
}

bool IsCharacterKnowledgeSetFlag2(const Character* character) {
    return Character::IsKnowledgeSetFlag2(character);
}

bool CanCharacterActNow(const Character* character) {
    return Character::CanActNow(character);
}

bool IsCharacterActionAllowed(const Character* character) {
    return character->IsActionAllowed();
}

bool IsCharacterCarried(const Character* character) {
    return character->IsCarried();
}
