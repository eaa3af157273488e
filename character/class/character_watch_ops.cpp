/*
 * Answers questions about a character's state, timing, facing and permission to act. The timed
 * tests compare stamps on the character, read against its own current time, with limits from its
 * definition record. SetFacePoint is the one function here that writes a character field; the
 * others take the character as const.
 */
#include <cmath>

#include "character/class/character.h"
#include "character/class/character_debug_variables.h"
#include "character/core/character_definition.h"
#include "engine/actors/held_item.h"
#include "engine/interaction/interaction.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/player_record80.h"
#include "options/team_index.h"
#include "world/tracker/tracker_queries.h"

namespace {

double SecondsSince(const Character* character, GameTime stamp) {
    return TimeToSeconds(NowOf(character) - stamp);
}

Transform WorldOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world;
}

}  // namespace

bool Character::HeldItemIsNotKind20(const Character* character) {
    const auto* item = static_cast<const HeldItem*>(character->GetHeldItem());
    // An empty hand also answers false, so false alone does not mean the item is of kind 20.
    return item != nullptr && !IsDescriptorKind20(item);
}

bool Character::IsFlaggedOrStampElapsed(const Character* character) {
    if (character->IsInSpecialState()) return true;
    const CharacterDefinition* definition = GetDefinitionRecord(character);
    // Reaching the timeout exactly is enough: with a timeout of 5, 5.0 seconds passes and 4.9 does
    // not.
    return SecondsSince(character, character->specialStateStamp) >= definition->specialStateTimeout;
}

bool Character::IsNearDistinguishedOrStale(const Character* character) {
    if (!character->IsInSpecialState()) return true;
    const CharacterDefinition* definition = GetDefinitionRecord(character);
    if (const WorldEntity* player = GetPlayerCharacter()) {
        const Vec4 a = WorldOf(character).position;
        const Vec4 b = WorldOf(player).position;
        const Vec4 d{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
        // Both sides are squared, which spares the root: a limit of 25 means nearer than 5, and
        // exactly 5 is not near. Without a player, only the elapsed time below can answer true.
        if (Dot3(d, d) < definition->nearPlayerDistanceSq) return true;
    }
    return SecondsSince(character, character->normalStateStamp) >= definition->specialStateTimeout;
}

namespace {

// A player's record counts as in play while its first state (its count) is positive.
bool PlayerRecordCounts(const WorldEntity* entity) {
    PlayerRecord80* record = PlayerRecord80::ForEntity(entity);
    if (record == nullptr) return false;
    record->lock.LockShared();
    // The count is copied under the shared lock, so the answer may be out of date once the lock is
    // released.
    const bool counts = record->stateA > 0;
    record->lock.UnlockShared();
    return counts;
}

}  // namespace

bool Character::PassesActionRules(const Character* character) {
    // The order of the tests decides: a positive player record passes before any refusal below is
    // tried.
    if (PlayerRecordCounts(character->GetFallbackTrackedEntity())) return true;
    const CharacterDefinition* definition = GetDefinitionRecord(character);
    KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    // A missing knowledge record refuses nothing; only a valid one valued below the minimum does.
    if (record != nullptr && record->GetValueA(0.0f) < definition->minimumRecordValue) return false;
    // This refusal comes before the flag byte and the team, so neither can let such a character
    // through.
    if (IsTypeCode16(character)) return false;
    constexpr int32_t kAlwaysPassesByte = 3;
    if (definition->flagBytes[kAlwaysPassesByte] != 0) return true;
    uint8_t team4 = 0;
    if (character->team == *GetFixedTeam4(&team4)) return true;
    return GetCharacterDebugVariables()->teamRuleDefault != 0;
}

void Character::SetFacePoint(Character* character, const Vec4& point) {
    character->facePoint = point;
    character->facePointSet = 1;
}

bool Character::IsAligning(const Character* character) {
    // The end time is exclusive: once now equals it, the request no longer counts.
    return character->faceRequest.kind != FaceRequest::kNone &&
           NowOf(character) < character->faceRequest.until;
}

// Turns the held point's forward axis into the character's own frame. An invalid interaction
// record leaves the zero vector, so check for that before normalising.
Vec4* Character::GetPointDirection(const Character* character, Vec4* out) {
    *out = Vec4{};
    const InteractionRecord* held = &character->interaction;
    if (!InteractionRecord::IsValid(held)) return out;
    Transform point;
    InteractionRecord::GetTransform(held, &point);
    const Transform own = WorldOf(character);
    *out = Transform::InverseRotate(&own, Transform::Forward(&point));
    return out;
}

// The point is reachable when the world places it and no other character uses it.
WorldEntity* Character::GetPairedCharacter(const Character* character) {
    const EntityHandle& pair = character->pairHandle;
    if (pair.slot == nullptr || pair.id == 0) return nullptr;
    return pair.ResolveAndTouch();
}

Vec4* Character::GetFacingVector(Vec4* out) const {
    const Transform world = WorldOf(this);
    *out = Transform::Forward(&world);
    return out;
}

bool Character::IsWatching() const {
    return IsAligning(this);
}
