/*
 * Gives task code its way into a character: nearly every function forwards to one field or
 * operation of Character, so callers need only the forward declarations in the header and not the
 * class definition. No state is kept here, and each result reflects the character at the moment of
 * the call. Functions that read a member directly need a non-null character, since none of them
 * tests the pointer. Some return pointers into the character itself, so writes through those
 * change it at once.
 */
#include "tasks/character_reads.h"

#include "character/class/character.h"
#include "navigation/inventory.h"

HandleRecord* GetHandleRecord(const Character* character) {
    return character->handleRecord;
}

// The argument is ignored, so a caller's branch for a ready container is never taken.
bool SitsInReadyContainer(const Character* /*character*/) {
    return false;
}

const SituationRecord* SituationRecordOf(const Character* character) {
    return character->situationRecord;
}

const void* CurrentTargetOf(const Character* character) {
    return character->GetCurrentTarget();
}

void* WeaponItemOf(const Character* character) {
    return character->GetWeaponItem();
}

int32_t OptionStatusOf(const Character* character) {
    return character->optionStatus;
}

// A character without an inventory gives null before any search, so callers see the same answer as
// for an inventory with no item in state 8.
InventoryItem* ReadyItemOf(const Character* character) {
    constexpr int32_t kReadyItemState = 8;
    if (character->inventory == nullptr) return nullptr;
    return Inventory::FindItemInState(character->inventory, kReadyItemState);
}

const TaskOwnerTable* OwnerTableOf(const Character* character) {
    return character->ownerTable;
}

// Points at a member stored inside the character, so it is not null for a valid character and must
// not be kept past the character's lifetime.
CharacterBody* BodyOf(Character* character) {
    return &character->body;
}

EntityHandle ViewTargetOf(const Character* character) {
    return character->combat.viewTarget;
}

bool IsCharacterBlockingCommands(const Character* character) {
    return character->TestBlockingState();
}

bool PassesActionGateA(const Character* character) {
    return character->ActionGateA();
}

// Both parameters have the same type, so swapping the banks would still compile; keep bank B first
// here and at the call sites.
void ApplyControllerOutputsTo(Character* character, const ControllerOutput& bankB,
                              const ControllerOutput& bankA) {
    character->ApplyControllerOutputs(bankB, bankA);
}

bool TestLookAheadPointsOf(const Character* character, bool* outFlag) {
    return Character::TestLookAheadPoints(character, outFlag);
}

void ResetNavAgentModeOf(Character* character) {
    Character::ResetNavAgentMode(character);
}

KnowledgeEntryBase* TrackedKnowledgeRecordOf(const Character* character) {
    return Character::GetTrackedKnowledgeRecord(character);
}

const PlacementRecord* IndexedRecordOf(const Character* character) {
    return Character::GetIndexedRecord(character);
}

void SetSlotPointerOf(Character* character, int32_t index, uint64_t value) {
    Character::SetSlotPointer(character, index, value);
}

void StartRequestOf(Character* character, uint64_t value, int32_t kind) {
    Character::StartRequest(character, value, kind);
}

PooledRecord* ActiveRequestOf(const Character* character) {
    return Character::GetActiveRequest(character);
}

void ReleaseActiveRequestOf(Character* character) {
    Character::ReleaseActiveRequest(character);
}

bool ReactToThreatOf(Character* character, const Vec4& point, const Vec4& direction) {
    return Character::ReactToThreat(character, point, direction);
}

const Vec4* FacingOriginOf(const Character* character, const Transform* world) {
    return character->GetFacingOrigin(world);
}

// Hands out the live byte and not a copy: a task that sets one bit should combine it with the
// present value, or it wipes the other hints.
uint8_t* LocomotionHintsOf(Character* character) {
    return &character->locomotionHints;
}

LocationRef ResolveLocationOf(const Character* character, const Vec4& point) {
    return Character::ResolveLocation(character, point);
}

bool EquipFirstItemOfKind4Of(Character* character, int32_t flag) {
    return Character::EquipFirstItemOfKind4(character, flag);
}

bool StartLinkedReleaseOf(Character* character, const Vec4* point, int32_t mode) {
    return Character::StartLinkedRelease(character, point, mode);
}

// Also the live word inside the character, so changing one flag needs a read, a mask and a write
// back.
uint32_t* StatusFlagWordOf(Character* character) {
    return &character->statusFlagWord;
}
