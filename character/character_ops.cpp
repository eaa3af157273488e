#include "character/character_ops.h"

#include "character/class/character.h"

Vec4* VelocityOf(const Character* character, Vec4* out) {
    return character->GetVelocity(out);
}

ActionRequestHolder* RequestSlotOf(const Character* character) {
    return character->requestSlot;
}

const CharacterTypeRecord* TypeRecordOf(const Character* character) {
    return character->typeRef.typeRecord;
}

void RequestItemOf(Character* character, int32_t item, int32_t flags, const void* options) {
    Character::RequestItem(character, item, flags, options);
}

uint8_t WorldFlagsOf(const Character* character) {
    return character->worldFlags;
}

bool EquipFirstItemOfKind4Of(Character* character, int32_t flag) {
    return Character::EquipFirstItemOfKind4(character, flag);
}

bool IsNavAgentRegisteredFor(const Character* character) {
    return Character::IsNavAgentRegistered(character);
}

void SetNavAgentModeOf(Character* character, int32_t mode) {
    Character::SetNavAgentMode(character, mode);
}

void ResetNavAgentModeOf(Character* character) {
    Character::ResetNavAgentMode(character);
}

OverrideSource* OverrideSourceOf(const Character* character) {
    return Character::GetOverrideSource(character);
}

const EntityHandle* CarrierHandleOf(const Character* character) {
    return &character->carrierHandle;
}

bool HasNavigationProjectionOf(const Character* character) {
    return Character::HasNavigationProjection(character);
}

InteractionRecord* InteractionRecordOf(Character* character) {
    return Character::GetInteractionRecord(character);
}

Vec4* ViewDirectionOf(const Character* character, Vec4* out) {
    return character->GetViewDirection(out);
}

Transform* ProbeTransformOf(const Character* character, Transform* out) {
    return character->GetProbeTransform(out);
}

TargetSlots* TargetSlotsOf(const Character* character) {
    return character->targetSlots;
}

bool CanCharacterUseFeature(const Character* character) {
    return Character::CanUseFeature(character);
}

bool CanCharacterUseControllerSlot(const Character* character, int32_t slot,
                                   const ControllerRequest& request) {
    return character->CanUseControllerSlot(slot, request);
}

uint8_t* StatusFlagsOf(Character* character) {
    return character->statusFlags;
}

const uint8_t* StatusFlagsOf(const Character* character) {
    return character->statusFlags;
}

WorldEntity* TrackedEntityOf(const Character* character) {
    return Character::GetTrackedEntity(character);
}

bool IsEntityKnownToCharacter(const Character* character, const WorldEntity* other, float seconds) {
    return Character::IsEntityKnownWithin(character, other, seconds);
}

bool HasCharacterLookupEntry(const Character* character) {
    return Character::HasDistinguishedLookupEntry(character);
}

const InteractionRecord* InteractionRecordOf(const Character* character) {
    return &character->interaction;
}

bool IsCharacterInteractionPointInRange(const Character* character, float range) {
    return Character::IsInteractionPointInRange(character, range);
}

KnowledgeEntryBase* TrackedCharacterRecordOf(const Character* character) {
    return Character::GetTrackedCharacterRecord(character);
}

bool CharacterNamedPointOf(const Character* character, uint64_t name, Vec4* out) {
    return character->GetNamedPoint(name, out);
}

bool IsCharacterMounted(const Character* character) {
    return character->IsMounted();
}

Vec4 AimDirectionOf(const Character* character) {
    return character->GetAimDirection();
}

WorldEntity* LinkedHostEntityOf(const Character* character) {
    return Character::GetLinkedHostEntity(character);
}

EntityHandle* TrackedHandleOf(const Character* character, EntityHandle* out) {
    return Character::GetTrackedHandle(character, out);
}

int32_t ModeCodeOf(const Character* character) {
    return character->modeCode;
}

bool MayCharacterActGate(const Character* character) {
    return Character::MayActGate(character);
}

NavAgentRecord* NavAgentOf(Character* character) {
    return &character->navAgent;
}

const NavAgentRecord* NavAgentOf(const Character* character) {
    return &character->navAgent;
}

bool IsCharacterMarkedPointOnScreen(const Character* character, float margin) {
    return Character::IsMarkedPointOnScreen(character, margin);
}

uint8_t& NavigationFlagsOf(Character* character) {
    return character->navigationFlags;
}

uint8_t NavigationFlagsOf(const Character* character) {
    return character->navigationFlags;
}

const NavAgentSettings* NavAgentSettingsOf(const Character* character) {
    return &character->navAgentSettings;
}

const CharacterTypeRef* TypeRefOf(const Character* character) {
    return &character->typeRef;
}

bool NavTestPointOf(const Character* character, const Vec4& point, int32_t flag) {
    return Character::NavTestPoint(character, point, flag);
}

uint8_t MoveFlagsOf(const Character* character) {
    return character->moveFlags;
}

NavAgentRecord* NavigationAgentOf(Character* character) {
    return Character::GetNavigationAgent(character);
}

const PointSequence* MovementPathOf(const Character* character) {
    return character->GetMovementPath();
}

bool IsCharacterIdle(const Character* character) {
    return character->IsIdleState();
}

uint8_t PassesTeamRuleOf(const Character* character) {
    return character->PassesTeamRule();
}

int32_t ActiveModuleIndexOf(const Character* character) {
    return Character::GetActiveModuleIndex(character);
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

void SetBehaviourTargetOf(Character* character, const Vec4& point, float followRate, float dwellTime) {
    Character::SetBehaviourTarget(character, point, followRate, dwellTime);
}

WorldEntity* ResolveFallbackTrackedEntityOf(const Character* character) {
    return Character::ResolveFallbackTrackedEntity(character);
}

bool ComputeLookAheadPointOf(const Character* character) {
    return Character::ComputeLookAheadPoint(character);
}

bool NavTryDistanceOf(const Character* character, const Vec4& point, float* out) {
    return character->NavTryDistanceTo(point, out);
}

PathObject* PathOf(Character* character) {
    return &character->path;
}

const PathObject* PathOf(const Character* character) {
    return &character->path;
}

int32_t& NavAgentModeOf(Character* character) {
    return character->navAgentMode;
}

int32_t NavAgentModeOf(const Character* character) {
    return character->navAgentMode;
}

WorldEntity* LinkedEntityOf(const Character* character) {
    return character->GetLinkedEntity();
}

const TuningRecord* TuningRecordOf(const Character* character) {
    return character->tuningRecord;
}

Vec4* AimOriginOf(const Character* character, Vec4* out) {
    return character->GetAimOrigin(out);
}

Vec4* TargetPointValueOf(const Character* character, Vec4* out) {
    return character->GetTargetPointValue(out);
}

const LocationRef& NavigationLocationOf(const Character* character) {
    return character->navigationLocation;
}

const CharacterWeaponRecord* WeaponRecordOf(const Character* character) {
    return character->GetWeaponRecord();
}

const NavigationQuery* NavigationQueryOf(const Character* character) {
    return &character->navigationQuery;
}

bool IsCharacterPointBlocked(const Character* character, const Vec4& point, float radius) {
    return Character::IsPointBlocked(character, point, radius);
}

const CharacterAttachedRecord* AttachedRecordOf(const Character* character) {
    return character->attachedRecord;
}

HandleRecord* GetHandleRecord(const Character* character) {
    return character->handleRecord;
}

bool PassesActionGateA(const Character* character) {
    return character->ActionGateA();
}

Inventory* CharacterInventoryOf(const Character* character) {
    return character->inventory;
}

InventoryItem* CurrentItemOf(const Character* character) {
    return character->GetCurrentItem();
}

InventoryItem* ReadyItemOfKind4Of(const Character* character) {
    return Character::FindReadyItemOfKind4(character);
}

InventoryItem* UsableItemOf(const Character* character) {
    return Character::FindUsableItem(character);
}

KnowledgeEntryBase* SecondaryKnowledgeRecordOf(const Character* character) {
    return Character::GetSecondaryKnowledgeRecord(character);
}

float NavDistanceOf(const Character* character, const LocationRef& location) {
    return Character::NavDistanceTo(character, location);
}

float NavDistanceOf(const Character* character, const Vec4& point) {
    return Character::NavDistanceTo(character, point, 0);
}

int32_t OverridePriorityOf(const Character* character) {
    return character->GetOverridePriority();
}

bool IsCharacterDisabled(const Character* character) {
    return character->IsDisabled();
}

uint64_t* CurrentItemIdOf(const Character* character, uint64_t* out) {
    return Character::GetCurrentItemId(character, out);
}

EntityHandle LinkHandleOf(const Character* character) {
    return Character::GetLinkHandle(character);
}

ParameterSet* SocketSetOf(const Character* character) {
    return character->socketSet;
}

CharacterBody* BodyOf(Character* character) {
    return &character->body;
}

const CharacterBody* BodyOf(const Character* character) {
    return &character->body;
}

LocationRef ResolveLocationOf(const Character* character, const Vec4& point) {
    return Character::ResolveLocation(character, point);
}

KnowledgeEntryBase* TrackedKnowledgeRecordOf(const Character* character) {
    return Character::GetTrackedKnowledgeRecord(character);
}

int32_t PendingModuleIndexOf(const Character* character) {
    return character->pendingModuleIndex;
}
