#include "character/character_ops.h"

#include "character/class/character.h"

InteractionRecord* InteractionRecordOf(Character* character) {
    return Character::GetInteractionRecord(character);
}

const InteractionRecord* InteractionRecordOf(const Character* character) {
    return &character->interaction;
}

bool IsInteractionPointInRangeFor(const Character* character, float range) {
    return Character::IsInteractionPointInRange(character, range);
}

NavAgentRecord* NavigationAgentOf(Character* character) {
    return Character::GetNavigationAgent(character);
}

void SetNavAgentModeOf(Character* character, int32_t mode) {
    Character::SetNavAgentMode(character, mode);
}

void ResetNavAgentModeOf(Character* character) {
    Character::ResetNavAgentMode(character);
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

int32_t ModeCodeOf(const Character* character) {
    return character->modeCode;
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

bool EquipFirstItemOfKind4Of(Character* character, int32_t flag) {
    return Character::EquipFirstItemOfKind4(character, flag);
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

Vec4* AimOriginOf(const Character* character, Vec4* out) {
    return character->GetAimOrigin(out);
}

Vec4* TargetPointValueOf(const Character* character, Vec4* out) {
    return character->GetTargetPointValue(out);
}

Vec4 AimDirectionOf(const Character* character) {
    return character->GetAimDirection();
}

uint8_t WorldFlagsOf(const Character* character) {
    return character->worldFlags;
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
