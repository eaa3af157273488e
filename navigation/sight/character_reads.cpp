#include "navigation/sight/character_reads.h"

#include "character/class/character.h"
#include "character/core/interactive_entity.h"

bool HasSpecialTeamFlag(const Character* character) {
    return (character->sightTeamFlags & Character::kSpecialTeam) != 0;
}

namespace {

// How far above the spot's use location a character's eyes come when it looks over the spot.
constexpr float kOverLift = 0.3f;

Vec4 EyeHeightAt(const Character* character, const Vec4& point, float lift) {
    Transform view;
    character->GetQueryPosition(&view);
    return Vec4{point.x, view.position.y + lift, point.z, 1.0f};
}

}  // namespace

// The spot names the side a user leans out to as its point A: the character peeks there at
// its own eye height, and over the spot from where it stands to use it.
Vec4 PeekPointFor(const Character* character, const InteractiveEntity* spot) {
    return EyeHeightAt(character, InteractiveEntity::GetPointA(spot), 0.0f);
}

Vec4 OverPointFor(const Character* character, const InteractiveEntity* spot) {
    return EyeHeightAt(character, LocationRef::GetPosition(spot->location), kOverLift);
}

Vec4 SpotPeekPoint(const InteractiveEntity* spot) {
    return InteractiveEntity::GetPointA(spot);
}

bool IsCharacterControlledByPlayer(const Character* character) {
    return Character::IsControlledByPlayer(character);
}

bool IsSightSuppressed(const Character* character) {
    return (character->sightState & Character::kSightSuppressed) != 0;
}

bool HasDistinguishedEntry(const Character* character) {
    return character->HasDistinguishedLookupEntry();
}

bool HasFlagB(const Character* character) {
    return character->GetFlagB();
}

const VariantSelector* VariantSelectorOf(const Character* character) {
    return &character->variantSelector;
}
