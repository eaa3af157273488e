#include "character/character_ops.h"

#include "character/class/character.h"

Vec4* VelocityOf(const Character* character, Vec4* out) {
    return character->GetVelocity(out);
}

const EntityHandle* CarrierHandleOf(const Character* character) {
    return &character->carrierHandle;
}

bool IsCharacterMounted(const Character* character) {
    return character->IsMounted();
}

CharacterBody* BodyOf(Character* character) {
    return &character->body;
}

const CharacterBody* BodyOf(const Character* character) {
    return &character->body;
}

uint8_t MoveFlagsOf(const Character* character) {
    return character->moveFlags;
}

const PointSequence* MovementPathOf(const Character* character) {
    return character->GetMovementPath();
}

PathObject* PathOf(Character* character) {
    return &character->path;
}

const PathObject* PathOf(const Character* character) {
    return &character->path;
}

bool IsCharacterPointBlocked(const Character* character, const Vec4& point, float radius) {
    return Character::IsPointBlocked(character, point, radius);
}

NavAgentRecord* NavAgentOf(Character* character) {
    return &character->navAgent;
}

const NavAgentRecord* NavAgentOf(const Character* character) {
    return &character->navAgent;
}

NavAgentRecord* NavigationAgentOf(Character* character) {
    return Character::GetNavigationAgent(character);
}

const NavAgentSettings* NavAgentSettingsOf(const Character* character) {
    return &character->navAgentSettings;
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

int32_t& NavAgentModeOf(Character* character) {
    return character->navAgentMode;
}

int32_t NavAgentModeOf(const Character* character) {
    return character->navAgentMode;
}

uint8_t& NavigationFlagsOf(Character* character) {
    return character->navigationFlags;
}

uint8_t NavigationFlagsOf(const Character* character) {
    return character->navigationFlags;
}

const NavigationQuery* NavigationQueryOf(const Character* character) {
    return &character->navigationQuery;
}

bool HasNavigationProjectionOf(const Character* character) {
    return Character::HasNavigationProjection(character);
}

const LocationRef& NavigationLocationOf(const Character* character) {
    return character->navigationLocation;
}

LocationRef ResolveLocationOf(const Character* character, const Vec4& point) {
    return Character::ResolveLocation(character, point);
}

bool NavTestPointOf(const Character* character, const Vec4& point, int32_t flag) {
    return Character::NavTestPoint(character, point, flag);
}

bool NavTryDistanceOf(const Character* character, const Vec4& point, float* out) {
    return character->NavTryDistanceTo(point, out);
}

float NavDistanceOf(const Character* character, const LocationRef& location) {
    return Character::NavDistanceTo(character, location);
}

float NavDistanceOf(const Character* character, const Vec4& point) {
    return Character::NavDistanceTo(character, point, 0);
}

Vec4* ViewDirectionOf(const Character* character, Vec4* out) {
    return character->GetViewDirection(out);
}

Transform* ProbeTransformOf(const Character* character, Transform* out) {
    return character->GetProbeTransform(out);
}

Vec4 AimDirectionOf(const Character* character) {
    return character->GetAimDirection();
}

Vec4* AimOriginOf(const Character* character, Vec4* out) {
    return character->GetAimOrigin(out);
}

Vec4* TargetPointValueOf(const Character* character, Vec4* out) {
    return character->GetTargetPointValue(out);
}

bool CharacterNamedPointOf(const Character* character, uint64_t name, Vec4* out) {
    return character->GetNamedPoint(name, out);
}

ParameterSet* SocketSetOf(const Character* character) {
    return character->socketSet;
}

bool IsCharacterMarkedPointOnScreen(const Character* character, float margin) {
    return Character::IsMarkedPointOnScreen(character, margin);
}

bool ComputeLookAheadPointOf(const Character* character) {
    return Character::ComputeLookAheadPoint(character);
}

void SetBehaviourTargetOf(Character* character, const Vec4& point, float followRate, float dwellTime) {
    Character::SetBehaviourTarget(character, point, followRate, dwellTime);
}

WorldEntity* TrackedEntityOf(const Character* character) {
    return Character::GetTrackedEntity(character);
}

EntityHandle* TrackedHandleOf(const Character* character, EntityHandle* out) {
    return Character::GetTrackedHandle(character, out);
}

KnowledgeEntryBase* TrackedCharacterRecordOf(const Character* character) {
    return Character::GetTrackedCharacterRecord(character);
}

KnowledgeEntryBase* TrackedKnowledgeRecordOf(const Character* character) {
    return Character::GetTrackedKnowledgeRecord(character);
}

WorldEntity* ResolveFallbackTrackedEntityOf(const Character* character) {
    return Character::ResolveFallbackTrackedEntity(character);
}

bool IsEntityKnownToCharacter(const Character* character, const WorldEntity* other, float seconds) {
    return Character::IsEntityKnownWithin(character, other, seconds);
}

KnowledgeEntryBase* SecondaryKnowledgeRecordOf(const Character* character) {
    return Character::GetSecondaryKnowledgeRecord(character);
}

TargetSlots* TargetSlotsOf(const Character* character) {
    return character->targetSlots;
}

bool HasCharacterLookupEntry(const Character* character) {
    return Character::HasDistinguishedLookupEntry(character);
}

WorldEntity* LinkedEntityOf(const Character* character) {
    return character->GetLinkedEntity();
}

EntityHandle LinkHandleOf(const Character* character) {
    return Character::GetLinkHandle(character);
}

WorldEntity* LinkedHostEntityOf(const Character* character) {
    return Character::GetLinkedHostEntity(character);
}

ActionRequestHolder* RequestSlotOf(const Character* character) {
    return character->requestSlot;
}

void RequestItemOf(Character* character, int32_t item, int32_t flags, const void* options) {
    Character::RequestItem(character, item, flags, options);
}

bool EquipFirstItemOfKind4Of(Character* character, int32_t flag) {
    return Character::EquipFirstItemOfKind4(character, flag);
}

Inventory* CharacterInventoryOf(const Character* character) {
    return character->inventory;
}

InventoryItem* CurrentItemOf(const Character* character) {
    return character->GetCurrentItem();
}

uint64_t* CurrentItemIdOf(const Character* character, uint64_t* out) {
    return Character::GetCurrentItemId(character, out);
}

InventoryItem* ReadyItemOfKind4Of(const Character* character) {
    return Character::FindReadyItemOfKind4(character);
}

InventoryItem* UsableItemOf(const Character* character) {
    return Character::FindUsableItem(character);
}

const CharacterAttachedRecord* AttachedRecordOf(const Character* character) {
    return character->attachedRecord;
}

HandleRecord* HandleRecordOf(const Character* character) {
    return character->handleRecord;
}

const CharacterWeaponRecord* WeaponRecordOf(const Character* character) {
    return character->GetWeaponRecord();
}

InteractionRecord* InteractionRecordOf(Character* character) {
    return Character::GetInteractionRecord(character);
}

const InteractionRecord* InteractionRecordOf(const Character* character) {
    return &character->interaction;
}

bool IsCharacterInteractionPointInRange(const Character* character, float range) {
    return Character::IsInteractionPointInRange(character, range);
}

const CharacterTypeRecord* TypeRecordOf(const Character* character) {
    return character->typeRef.typeRecord;
}

const CharacterTypeRef* TypeRefOf(const Character* character) {
    return &character->typeRef;
}

const TuningRecord* TuningRecordOf(const Character* character) {
    return character->tuningRecord;
}

uint8_t WorldFlagsOf(const Character* character) {
    return character->worldFlags;
}

uint8_t* StatusFlagsOf(Character* character) {
    return character->statusFlags;
}

const uint8_t* StatusFlagsOf(const Character* character) {
    return character->statusFlags;
}

int32_t ModeCodeOf(const Character* character) {
    return character->modeCode;
}

bool IsCharacterIdle(const Character* character) {
    return character->IsIdleState();
}

bool IsCharacterDisabled(const Character* character) {
    return character->IsDisabled();
}

bool MayCharacterActGate(const Character* character) {
    return Character::MayActGate(character);
}

bool PassesActionGateA(const Character* character) {
    return character->ActionGateA();
}

uint8_t PassesTeamRuleOf(const Character* character) {
    return character->PassesTeamRule();
}

bool CanCharacterUseFeature(const Character* character) {
    return Character::CanUseFeature(character);
}

bool CanCharacterUseControllerSlot(const Character* character, int32_t slot,
                                   const ControllerRequest& request) {
    return character->CanUseControllerSlot(slot, request);
}

OverrideSource* OverrideSourceOf(const Character* character) {
    return Character::GetOverrideSource(character);
}

int32_t OverridePriorityOf(const Character* character) {
    return character->GetOverridePriority();
}

int32_t ActiveModuleIndexOf(const Character* character) {
    return Character::GetActiveModuleIndex(character);
}

int32_t PendingModuleIndexOf(const Character* character) {
    return character->pendingModuleIndex;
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
