/*
 * Answers the questions a character's engagement turns on: whether it may engage, whether the
 * entity it tracks faces it, how far its target is and which item suits it. The methods read state
 * the character already holds, such as its target request, zone stamp and event tracker;
 * ApplyRolePoseScalar and EquipPreferredItem are the ones that act on the character.
 * GetCurrentTarget and IsEngagingWithin start from the same target request, but only the first
 * falls back to the object of a use task.
 */
#include <cmath>

#include "character/class/character.h"
#include "character/class/engage_reach.h"
#include "character/class/pose_values.h"
#include "character/core/interactive_entity.h"
#include "engine/actors/entity_exclusion.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"

namespace {

// How nearly the tracked entity must face the character: the cosine of the cone's half angle.
constexpr float kStrictFacingCosine = 0.9f;
constexpr float kLooseFacingCosine = 0.5f;
constexpr GameTime kZoneSettle = GameTime{150} << 32;

// Dropping the height keeps a slope or a raised position from changing the facing angle.
Vec4 Flat(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

float Length(const Vec4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

// A nonzero forceCondition answers before the record is looked up, so it holds even for a
// character without one.
bool Character::IsEngageConditionMet(const Character* character) {
    if (character->forceCondition != 0) return true;
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    return record != nullptr && record->IsValid();
}

// The dot product is divided by both lengths, so neither vector has to be normalised first. A
// facing of (0, 0, 1) and an offset of (3, 0, 4) give 4 / 5 = 0.8, which passes the loose test and
// fails the strict one.
bool Character::TrackedEntityFacingTest(const Character* character, bool strict) {
    if (GetCoordinator(character) == nullptr) return false;
    const WorldEntity* tracked = GetTrackedEntity(character);
    if (tracked == nullptr) return false;
    Transform world;
    Transform::GetWorld(&tracked->transform, &world);
    // Copied out because `world` is overwritten with the character's own transform below.
    const Vec4 from = world.position;
    const Vec4 facing = Flat(Transform::Forward(&world));
    Transform::GetWorld(&character->transform, &world);
    const Vec4 toCharacter = Flat(Vec4{world.position.x - from.x, 0.0f, world.position.z - from.z, 0.0f});
    const float lengths = Length(facing) * Length(toCharacter);
    // One entity straight above the other, or a vertical facing, leaves a zero length; that counts
    // as not facing and avoids the division.
    if (lengths <= 0.0f) return false;
    const float cosine = (facing.x * toCharacter.x + facing.z * toCharacter.z) / lengths;
    return cosine >= (strict ? kStrictFacingCosine : kLooseFacingCosine);
}

// Exclusion of the tracked entity is tested first, so it overrides both the busy state and a
// recent zone stamp.
bool Character::EngagementGate(const Character* character) {
    if (IsEntityExcluded(GetTrackedEntity(character))) return false;
    if (character->IsBusy()) return true;
    const GameTime now = NowOf(character);
    // The unset stamp is ruled out before the subtraction, so it cannot pass for a recent one.
    return character->zoneStamp != kNeverTime && now - character->zoneStamp < kZoneSettle;
}

void Character::ApplyRolePoseScalar(Character* character) {
    const ActorCoordinator* coordinator = GetCoordinator(character);
    // No coordinator counts as zero holders, which gives 1 below rather than a division by zero;
    // four holders give 0.25.
    const int32_t holders =
        coordinator != nullptr ? ActorCoordinator::CountRoleHolders(coordinator, kStanceRole) : 0;
    // More members in the stance spread it thinner; alone (or without a group) the scalar is one.
    SetEntityPoseScalar(character, holders > 1 ? 1.0f / static_cast<float>(holders) : 1.0f);
}

int32_t Character::GetPreferredItemKind(const Character* character) {
    const int32_t mode =
        character->eventTracker != nullptr ? EventTracker::GetItemPreference(character->eventTracker) : 0;
    switch (mode) {
        case 1:
            return 1;
        case 2:
            return 2;
        // Preference and kind are separate numberings: they agree for 1 and 2, but preference 3
        // means kind 4.
        case 3:
            return 4;
        default:
            return 0;
    }
}

void Character::EquipPreferredItem(Character* character) {
    if (character->eventTracker == nullptr || IsEquipBlocked(character) || character->IsStateLocked()) return;
    InventoryItem* preferred = EventTracker::GetPreferredItem(character->eventTracker, character);
    // An item already in hand is not equipped a second time.
    if (preferred == nullptr || preferred == character->GetCurrentItem()) return;
    EquipItem(character, preferred, 0);
}

Vec4* Character::GetObjectAimPoint(const EngineObject* object, Vec4* out) const {
    *out = object->position;
    return out;
}

Vec4* Character::GetObjectAimPointB(const EngineObject* object, Vec4* out) const {
    *out = object->position;
    return out;
}

void* Character::GetCurrentTarget() const {
    EntityHandle target;
    switch (targetRequest.kind) {
        case TargetKind::Entity:
            target = targetRequest.entity;
            break;
        case TargetKind::DistinguishedCharacter:
            target = EntityHandle::FromEntity(GetPlayerCharacter());
            break;
        default:
            break;
    }
    // An unset handle and one whose object is no longer found both fall through to the use task's
    // object.
    if (EngineObject* object = target.IsSet() ? ObjectId::FindOwnedBy(target) : nullptr) return object;
    // The object a use task moves the character to is the one it uses.
    return InteractiveEntity::FromObject(Entity::GetTargetObject(this));
}

EngineObject* Character::GetEngineObject(const Character* character) {
    return ObjectId::FindOwnedBy(character->GetHandle());
}

bool IsEngagingWithin(const Character* character, float factor) {
    const TargetRequest& request = character->targetRequest;
    const WorldEntity* target = nullptr;
    if (request.kind == TargetKind::Entity) target = request.entity.Resolve();
    if (request.kind == TargetKind::DistinguishedCharacter) target = GetPlayerCharacter();
    // A request that resolves to the character itself counts as no target.
    if (target == nullptr || target == character) return false;
    const Character::WeaponRecord* weapon = character->GetWeaponRecord();
    // Without a weapon or a positive range there is no distance limit; the negated comparison also
    // sends a NaN range here.
    if (weapon == nullptr || !(weapon->range > 0.0f)) return true;
    const float reach = factor * weapon->range;
    // Comparing squares avoids a square root: range 10 and factor 1.5 give a reach of 15, so 225
    // is the largest squared distance accepted.
    return DistanceSquared3(character->transform.position, target->transform.position) <= reach * reach;
}
