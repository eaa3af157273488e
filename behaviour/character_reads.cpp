/*
 * Gives behaviour code access to a character through free functions, so a caller needs only a
 * forward declaration of the class. Nearly every function returns one field or passes its
 * arguments unchanged to one Character operation, so the rules for those arguments are the
 * operation's own. FindRegisteredId does work of its own, and the id functions that add and remove
 * entries build on it. No function here tests the character pointer, and those that read a field
 * need it to be non-null.
 */
#include "behaviour/character_reads.h"

#include "character/class/behaviour_settings.h"
#include "character/class/character.h"
#include "character/class/player_member_object.h"
#include "engine/data/named_ref.h"
#include "tasks/controller_request.h"

uint8_t ControlFlagsOf(const Character* character) {
    return character->controlFlags;
}

EntityHandle ControlHandleOf(const Character* character) {
    // The handle is a copy and may no longer be live, so test IsLive before relying on it, as
    // SignalRequestTarget does.
    return character->controlHandle;
}

bool IsCharacterActBlocked(const Character* character) {
    return character->IsActBlocked();
}

const BehaviourSettingsRecord* BehaviourSettingsOf(const Character* character) {
    // The cast is unchecked: behaviourSettings must name a BehaviourSettingsRecord and no other
    // kind of record. A null result stays null through the cast.
    return static_cast<const BehaviourSettingsRecord*>(NamedRef::Get(&character->behaviourSettings));
}

KeyedRequestHolder* KeyedRequestHolderOf(const Character* character) {
    // Hands out the character's own pointer, so a caller holding a const character can still
    // change the holder behind it.
    return character->keyedRequests;
}

bool IsMemberObjectActive(const Character* character) {
    // The null test has to come first, since it keeps IsActive from being called without a member
    // object.
    return character->memberObject != nullptr && character->memberObject->IsActive();
}

int32_t FindRegisteredId(const Character* character, uint64_t id) {
    // Searches only the entries in use. UnregisterId lowers the count without clearing the last
    // place, so an entry at or past registeredIdCount can still hold a forgotten id. With {5, 9}
    // registered, 9 gives 1 and 7 gives -1; index 0 is a valid answer, so callers compare against
    // 0 and must not treat the result as a truth value.
    for (int32_t i = 0; i < character->registeredIdCount; ++i)
        if (character->registeredIds[i] == id) return i;
    return -1;
}

int32_t ModuleListingOf(const Character* character, int32_t slot) {
    return Character::GetModuleListing(character, slot);
}

bool IsModuleListedFor(const Character* character, int32_t slot) {
    return Character::TypeListsModule(character, slot);
}

BehaviourModuleTable* BehaviourModulesOf(const Character* character) {
    return character->behaviourModules;
}

TargetSlots* TargetSlotsOf(const Character* character) {
    return character->targetSlots;
}

GameTime MarkStampAOf(const Character* character) {
    return character->markStampA;
}

GameTime MarkStampBOf(const Character* character) {
    return character->markStampB;
}

EntityHandle LinkHandleOf(const Character* character) {
    // Yields the handle itself, while LinkedEntityOf yields the entity; keep the handle when the
    // link must outlast this call, because an entity pointer cannot tell that its entity has gone.
    return Character::GetLinkHandle(character);
}

WorldEntity* LinkedEntityOf(const Character* character) {
    return character->GetLinkedEntity();
}

Vec4* ViewDirectionOf(const Character* character, Vec4* out) {
    return character->GetViewDirection(out);
}

Vec4* CharacterTargetPointOf(const Character* character, Vec4* out, bool useService, int32_t a) {
    return Character::GetTargetPoint(character, out, useService, a);
}

LockedKeyVector* NamedValuesOf(Character* character) {
    return character->GetNamedValues();
}

EquipmentComponent* ItemHolderOf(const Character* character) {
    return Character::GetItemHolder(character);
}

const ValueBinding* SelectedEntryRecordOf(const Character* character) {
    return Character::GetSelectedEntryRecord(character);
}

KnowledgeEntryBase* SecondaryKnowledgeRecordOf(const Character* character) {
    return Character::GetSecondaryKnowledgeRecord(character);
}

Vec4* ClassOffsetPointOf(const Character* character, Vec4* out, const Vec4& point) {
    return Character::ApplyClassOffset(character, out, point);
}

TaskNode* CurrentMoveToTaskOf(const Character* character) {
    return Character::GetCurrentMoveToTask(character);
}

WorldEntity* LinkedHostEntityOf(const Character* character) {
    return Character::GetLinkedHostEntity(character);
}

bool IsCharacterInState(const Character* character, int32_t bit) {
    return character->TestState(bit);
}

bool IsCharacterInBlockingState(const Character* character) {
    return Character::IsInBlockingState(character);
}

bool IsModuleZeroActiveFor(const Character* character) {
    return Character::IsModuleZeroActive(character);
}

bool IsCharacterInExclusiveState(const Character* character) {
    return Character::IsInExclusiveState(character);
}

bool IsCharacterEquipBlocked(const Character* character) {
    return Character::IsEquipBlocked(character);
}

bool IsCharacterRunningOwnLogic(const Character* character) {
    return character->RunsOwnLogic();
}

bool CanCharacterUseFeature(const Character* character) {
    return Character::CanUseFeature(character);
}

bool CanCharacterActOnPrimaryRecord(const Character* character) {
    return Character::CanActOnPrimaryRecord(character);
}

bool CanCharacterUseControllerSlot(const Character* character, int32_t slot,
                                   const ControllerRequest& request) {
    return character->CanUseControllerSlot(slot, request);
}

void RequestEquipModeOf(Character* character, int32_t mode, int32_t item) {
    Character::RequestEquipMode(character, mode, item);
}

void EvaluateSelectionSetOf(Character* character) {
    Character::EvaluateSelectionSet(character);
}

void ClearOverrideIdOf(Character* character) {
    Character::ClearOverrideId(character);
}

void ResetInteractionListOf(Character* character, int32_t kind) {
    Character::ResetInteractionList(character, kind);
}

void RequestFaceDefaultOf(Character* character, GameTime duration, std::source_location loc) {
    // The default argument in the header is evaluated where the call is written, so loc names the
    // line of the calling module or state. Passing it on explicitly keeps that line instead of
    // this wrapper's.
    Character::RequestFaceDefault(character, duration, loc);
}

void BeginEngineOverrideOf(Character* character) {
    Character::BeginEngineOverride(character);
}

void EndEngineOverrideOf(Character* character) {
    Character::EndEngineOverride(character);
}

void RefreshEngineStateOf(Character* character) {
    Character::RefreshEngineState(character);
}

void SetUsedObjectOf(Character* character, const CharacterUsedObjectOrder& order) {
    Character::SetUsedObject(character, order);
}

int32_t OverridePriorityOf(const Character* character) {
    return character->GetOverridePriority();
}

bool IsHeldByOverrideOf(const Character* character) {
    return character->IsHeldByOverride();
}

const ScriptWaitLink* RequestWaitOf(const Character* character) {
    // The address of a member inside the character, so it is not null even when no script waits,
    // and it goes stale once the character is destroyed or its memory moves.
    return &character->requestWait;
}
