#include "character/character_ops.h"

#include "character/class/character.h"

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

bool HasNavigationProjectionOf(const Character* character) {
    return Character::HasNavigationProjection(character);
}

NavAgentRecord& NavAgentOf(Character* character) {
    return character->navAgent;
}

const NavAgentRecord& NavAgentOf(const Character* character) {
    return character->navAgent;
}

bool NavTryDistanceOf(const Character* character, const Vec4& point, float* out) {
    return character->NavTryDistanceTo(point, out);
}

EntityHandle* TrackedHandleOf(const Character* character, EntityHandle* out) {
    return Character::GetTrackedHandle(character, out);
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

const NavigationQuery* NavigationQueryOf(const Character* character) {
    return &character->navigationQuery;
}
