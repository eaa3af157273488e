/*
 * Forwards plain function calls to the Character class, so that callers need just the forward
 * declarations. Nothing is stored here, and the results come straight from the character. Null is
 * handled in three ways: the functions that hand out owned parts test for it here, those that call
 * a static Character function pass the pointer on for the class to deal with, and those that call
 * a member function or read a field directly need a real character.
 */
#include "character/character_fwd.h"

#include "character/class/character.h"

Character* CastToCharacter(WorldEntity* entity) {
    return Character::Cast(entity);
}

const Character* CastToCharacter(const WorldEntity* entity) {
    // Cast takes a non-const entity, so const is removed for the call and returns with the result
    // type. The caller gains no write access.
    return Character::Cast(const_cast<WorldEntity*>(entity));
}

Character* CastAnyToCharacter(WorldEntity* entity) {
    return Character::CastAny(entity);
}

const Character* CastAnyToCharacter(const WorldEntity* entity) {
    return Character::CastAny(const_cast<WorldEntity*>(entity));
}

WorldEntity* EntityOf(Character* character) {
    // The conversion to the base class needs the full class definition, which is why it is done
    // here. The language keeps a null pointer null.
    return character;
}

const WorldEntity* EntityOf(const Character* character) {
    return character;
}

ActorKnowledge* KnowledgeOf(const Character* character) {
    // The part still belongs to the character, so callers must not free it. A const character
    // gives a part that can be changed, because const covers the pointer member and not what it
    // points to.
    return character != nullptr ? character->knowledge : nullptr;
}

TaskController* TaskControllerOf(const Character* character) {
    return character != nullptr ? character->taskController : nullptr;
}

ControllerSlots* ControllerSlotsOf(const Character* character) {
    return character != nullptr ? character->controllerSlots : nullptr;
}

EventTracker* EventTrackerOf(const Character* character) {
    return character != nullptr ? character->eventTracker : nullptr;
}

CharacterComponentTable* ComponentTableOf(const Character* character) {
    return character != nullptr ? character->GetComponentTable() : nullptr;
}

CharacterControlRecord* ControlOf(Character* character) {
    // The record is a member inside the character, so a real character has one and the pointer is
    // valid only as long as the character lives. The null test matters because taking a member's
    // address through null is undefined.
    return character != nullptr ? &character->control : nullptr;
}

const CharacterControlRecord* ControlOf(const Character* character) {
    // Unlike the parts held by pointer, the embedded record stays const when the character is
    // const.
    return character != nullptr ? &character->control : nullptr;
}

BehaviourStateRecord* BehaviourStateOf(const Character* character) {
    return character != nullptr ? character->behaviourState : nullptr;
}

EntityController* EntityControllerOf(const Character* character) {
    return character != nullptr ? character->controller : nullptr;
}

KnowledgeEntryBase* PrimaryKnowledgeRecordOf(const Character* character) {
    return Character::GetPrimaryKnowledgeRecord(character);
}

ActorCoordinator* CoordinatorOf(const Character* character) {
    return Character::GetCoordinator(character);
}

const CharacterDefinition* DefinitionOf(const Character* character) {
    return Character::GetDefinitionRecord(character);
}

LogicComponent* OwnerComponentOf(const Character* owner, int32_t slot) {
    return Character::GetComponentOfOwner(owner, slot);
}

bool IsCharacterBusy(const Character* character) {
    // A member call without a null test: the caller must already know that the character exists.
    return character->IsBusy();
}

bool IsCharacterActionBlocked(const Character* character) {
    return character->IsActionBlocked();
}

void ResetControllerSlotOf(Character* character, int32_t slot, std::source_location loc) {
    // Passing loc on keeps the place of the outer call, which the header's default argument
    // captures. Taking the current location here would name this line for every caller.
    Character::ResetControllerSlot(character, slot, loc);
}

void SetModeCodeOf(Character* character, int32_t code, int32_t blend) {
    Character::SetModeCode(character, code, blend);
}

bool FindFreeInteractionPointOf(Character* character, int32_t kind, InteractionRecord* out, bool skipCurrent,
                                int32_t* outKindValue, bool startUse) {
    return Character::FindFreeInteractionPoint(character, kind, out, skipCurrent, outKindValue, startUse);
}

void SetInteractionRecordOf(Character* character, const InteractionRecord& record, bool hold) {
    Character::SetInteractionRecord(character, record, hold);
}

Transform* QueryPositionOf(const Character* character, Transform* out) {
    return character->GetQueryPosition(out);
}

Transform* EyeTransformOf(const Character* character, Transform* out) {
    return character->GetEyeTransform(out);
}

Vec4* CharacterMotionOf(const Character* character, Vec4* out) {
    return character->GetMotionVector(out);
}

Vec4* ProbePositionOf(const Character* character, Vec4* out) {
    return character->GetProbePosition(out);
}

TimedStatus* TimedStatusOf(const Character* character) {
    // The character must not be null here, unlike in KnowledgeOf, though the status returned may
    // be.
    return character->timedStatus;
}

TargetRequest* TargetRequestOf(Character* character) {
    // Points at the request inside the character, so a change made through it takes effect on the
    // character directly.
    return &character->targetRequest;
}

const TargetRequest* TargetRequestOf(const Character* character) {
    return &character->targetRequest;
}

const char* NameTextOf(const Character* character) {
    return character->GetNameText();
}

bool IsCharacterVetoedByLink(const Character* character) {
    return character->IsVetoedByLink();
}

uint64_t* ActiveModuleIdOf(const Character* character, uint64_t* out) {
    return Character::GetActiveModuleId(character, out);
}

BehaviourModule* ActiveModuleOf(Character* character) {
    return Character::GetActiveModule(character);
}

bool IsCharacterIncapacitated(const Character* character) {
    return character->IsIncapacitated();
}

int32_t PostureModeOf(const Character* character) {
    // Returns a copy of the number, so a caller that keeps it does not see later changes of
    // posture.
    return character->postureMode;
}

uint64_t ArchetypeKeyOf(const Character* character) {
    return Character::GetArchetypeKey(character);
}

WorldEntity* FallbackTrackedEntityOf(const Character* character) {
    return character->GetFallbackTrackedEntity();
}

bool IsCharacterReadyToAct(const Character* character) {
    return character->IsReadyToAct();
}

bool IsCharacterKnowledgeSetFlag1(const Character* character) {
    return Character::IsKnowledgeSetFlag1(character);
}

EventPost* RegistryEntryOf(const Character* character) {
    return Character::GetRegistryEntry(character);
}
