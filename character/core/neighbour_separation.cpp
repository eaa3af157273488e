/*
 * Shifts a desired position, given in the character's own frame, out of the bodies of nearby
 * movers. SeparateFromNeighbours returns at once for a character its item exempts; otherwise it
 * walks the current roster, or a registry snapshot when there is none, and hands eligible movers
 * to one visit step. That step drops neighbours by reach, type and item rules, then adds a
 * horizontal push to the running result. The next neighbour is tested against the position already
 * pushed, so the outcome depends on the order of the walk.
 */
#include <cmath>

#include "character/class/character.h"
#include "character/core/direction_math.h"
#include "character/core/mover_roster.h"
#include "character/variants/character_variants.h"
#include "engine/actors/actor_capsule.h"
#include "engine/actors/held_item.h"
#include "engine/memory/profile_scope.h"
#include "engine/motion/mover_registry.h"
#include "engine/players/player_entities.h"
#include "engine/spatial/segment_closest.h"

namespace {

// How far a push moves the character per unit of overlap: whole with the full scale, softly
// otherwise.
constexpr float kFullPushScale = 1.0f;
constexpr float kSoftPushScale = 0.35f;
constexpr float kReachMargin = 0.05f;
constexpr float kDefaultActorRadius = 0.5f;
// Compared with squared distances, so a segment shorter than 0.001 counts as a point.
constexpr float kPointSegmentLength = 1.0e-6f;
// The cosine above which a touched neighbour lies ahead of the movement.
constexpr float kAheadCosine = 0.5f;
constexpr Vec4 kDefaultPushDirection{1.0f, 0.0f, 0.0f, 0.0f};
constexpr uint8_t kItemKindCarried = 20;
constexpr int32_t kCarrierTypeCode = 7;
constexpr uint64_t kFreeUseBit = uint64_t{1} << 55;
constexpr uint64_t kIgnoredByNeighboursBit = uint64_t{1} << 10;
constexpr uint32_t kUseKeepsClearFlag = 0x10;
constexpr uint32_t kUseNoRadiusFlag = 0x80;

struct Capsule {
    Vec4 a;
    Vec4 b;
};

const HeldItem* HeldOf(const WorldEntity* entity) {
    return static_cast<const HeldItem*>(entity->GetHeldItem());
}

// A missing item or definition reads as a clear bit, so callers that negate the result treat empty
// hands like an item without the bit.
bool HasDefinitionBit(const HeldItem* item, uint64_t bit) {
    return item != nullptr && item->definition != nullptr && (item->definition->flagWord & bit) != 0;
}

bool HasKind(const HeldItem* item, uint8_t kind) {
    return item != nullptr && item->definition != nullptr && item->definition->categoryRecord != nullptr &&
           item->definition->categoryRecord->kind == kind;
}

// Gives -1 for anything that is no character or has no type record, which can never equal the
// carrier code.
int32_t TypeCodeOf(const WorldEntity* entity) {
    const Character* c = Character::CastAny(const_cast<WorldEntity*>(entity));
    return c != nullptr && c->typeRef.typeRecord != nullptr ? c->typeRef.typeRecord->typeCode : -1;
}

// A usable item (not free-use, not carried, its use not keeping clear) lets the character
// walk through its neighbours while it uses it.
bool IsExemptByItem(const WorldEntity* character) {
    const HeldItem* item = HeldOf(character);
    if (item == nullptr) return false;
    const UseState* use = HeldItem::GetUseState(item, character);
    return use != nullptr && !HasDefinitionBit(item, kFreeUseBit) && !HasKind(item, kItemKindCarried) &&
           (use->recordFlags & kUseKeepsClearFlag) == 0;
}

// The carrier keeps clear only of other carriers that carry no type-X occupant in slot 2.
bool CarrierIgnores(WorldEntity* actor) {
    // True means the neighbour is skipped. A type-X actor is skipped even when its own slot 2
    // holds no such occupant.
    const CharacterVariantB* other = CharacterVariantB::CastAny(actor);
    return other == nullptr || CharacterVariantB::GetOccupantOfTypeX(other, 2) != nullptr ||
           CharacterVariantB::IsTypeX(actor);
}

// The rules by which neighbours sharing or carrying items do not push each other.
bool ItemsKeepApart(const WorldEntity* character, WorldEntity* neighbour, const HeldItem* own,
                    const HeldItem* other, bool otherDead) {
    // True lets the push go ahead. Two holders of one item do not push each other while the
    // neighbour lives; a dead one falls through to the rules below.
    if (own != nullptr && own == other && !otherDead) return false;
    if (own != nullptr && HeldItem::GetHolder(own) == neighbour) return false;
    const int32_t ownCode = TypeCodeOf(character);
    const int32_t otherCode = TypeCodeOf(neighbour);
    // The cast is needed because a neighbour that is no character has code -1, which also differs
    // from the carrier code. The mirrored rule below needs none, as only a character can yield the
    // carrier code.
    if (ownCode == kCarrierTypeCode && Character::CastAny(neighbour) != nullptr &&
        otherCode != kCarrierTypeCode && HasKind(own, kItemKindCarried))
        return false;
    if (otherCode == kCarrierTypeCode && ownCode != kCarrierTypeCode && HasKind(other, kItemKindCarried))
        return false;
    return !HasDefinitionBit(other, kIgnoredByNeighboursBit);
}

// Returns the distance between the centre lines, radii not taken off, and writes the closest point
// on each. A body without length is handled as a point, so the two-segment routine is called only
// with two real segments.
float Closest(const Capsule& own, const Capsule& other, Vec4* onOwn, Vec4* onOther) {
    const bool ownPoint = DistanceSquared3(own.a, own.b) < kPointSegmentLength;
    const bool otherPoint = DistanceSquared3(other.a, other.b) < kPointSegmentLength;
    if (ownPoint && otherPoint) {
        *onOwn = own.a;
        *onOther = other.a;
    } else if (ownPoint) {
        *onOwn = own.a;
        *onOther = ClosestPointOnSegment(own.a, other.a, other.b);
    } else if (otherPoint) {
        *onOwn = ClosestPointOnSegment(other.a, own.a, own.b);
        *onOther = other.a;
    } else {
        ClosestPointsBetweenSegments(own.a, own.b, other.a, other.b, onOwn, onOther);
    }
    return Distance3(*onOwn, *onOther);
}

// Farther apart than the reach and both lengths: the bodies cannot come within the reach.
bool OutOfReach(const Capsule& own, const Capsule& other, float reach, float ownLength) {
    // Each closest point lies at most one segment length from its capsule's first end. With a
    // reach of 1.05 and two lengths of 1 the bound is 3.05; first ends 4 apart give 9.3 < 16, and
    // the neighbour is skipped without the closest-point work.
    const float bound = reach + ownLength + Distance3(other.a, other.b);
    return bound * bound < DistanceSquared3(own.a, other.a);
}

Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

}  // namespace

Vec4* CharacterBase::SeparateFromNeighbours(CharacterBase* character, Vec4* out, const Vec4& origin,
                                            const Vec4& desired, const void* /*unused*/,
                                            uint8_t* outTouchedAhead, uint8_t useFullScale,
                                            uint8_t includeTypeX) {
    const float scale = useFullScale != 0 ? kFullPushScale : kSoftPushScale;
    Vec4 result = desired;
    // An exempt character gets its desired position back unchanged, and outTouchedAhead is not
    // written on this path.
    if (IsExemptByItem(character)) {
        *out = desired;
        return out;
    }
    // Zero when there is no horizontal movement; no neighbour then counts as lying ahead.
    const Vec4 movement = Normalise(Horizontal(desired - origin), Vec4{});
    const Vec4 desiredWorld =
        character->transform.position + Transform::Rotate(&character->transform, desired);
    const float ownRadius = character->GetDefaultReach();
    Capsule own;
    Actor::GetCapsuleAt(character, desired, &own.a, &own.b);
    // Measured once and used after every push, which relies on the capsule keeping its length
    // wherever it is placed.
    const float ownLength = Distance3(own.a, own.b);
    // The own capsule moves only with a push, so it is placed again only after one.
    bool ownPlaced = false;
    bool touchedAhead = false;
    const bool ownIsCarrier = CharacterVariantB::CastAny(character) != nullptr;
    const HeldItem* ownItem = HeldOf(character);

    static ProfileRecord zone{"SeparateFromNeighbours"};
    const uint64_t zoneStart = ProfileScope::Begin(&zone);
    auto visit = [&](const MoverView& entry, WorldEntity* actor, const Character* otherCharacter) {
        Capsule other;
        float radius = kDefaultActorRadius;
        if (otherCharacter != nullptr) {
            if ((entry.flags & MoverEntry::kCapsule) == 0) return;
            radius = otherCharacter->GetDefaultReach();
            Actor::GetCapsuleAtStored(actor, &other.a, &other.b);
        } else {
            other.a = other.b = actor->transform.position;
        }
        if (!ownPlaced) {
            Actor::GetCapsuleAt(character, result, &own.a, &own.b);
            ownPlaced = true;
        }
        // A character out of reach is passed over before its item and type rules are asked
        // (only an item it holds may widen the reach of a neighbour that is no character).
        if (otherCharacter != nullptr && OutOfReach(own, other, radius + ownRadius + kReachMargin, ownLength))
            return;
        if (includeTypeX == 0 && CharacterVariantB::IsTypeX(actor)) return;
        if (ownIsCarrier && CarrierIgnores(actor)) return;
        const bool otherDead = VitalsComponent::GetPoints(&actor->vitals) <= 0;
        const HeldItem* otherItem = HeldOf(actor);
        if (!ItemsKeepApart(character, actor, ownItem, otherItem, otherDead)) return;
        float neighbourScale = scale;
        // A neighbour that is using an item pushes at the full scale even when the caller asked
        // for the soft one, unless the item is free-use.
        if (otherItem != nullptr && HeldItem::GetUseState(otherItem, actor) != nullptr &&
            !HasDefinitionBit(otherItem, kFreeUseBit))
            neighbourScale = kFullPushScale;
        if (otherItem != nullptr && HeldItem::GetHolder(otherItem) == character &&
            !HasDefinitionBit(otherItem, kFreeUseBit)) {
            if (otherCharacter != nullptr) return;
            const UseState* use = HeldItem::GetUseState(otherItem, actor);
            const uint32_t useFlags = use != nullptr ? use->recordFlags : 0;
            if ((useFlags & kUseNoRadiusFlag) != 0) return;
            // The own radius is taken off because the reach adds it back: a recorded 1.2 with an
            // own radius of 0.4 gives 0.8, then a reach of 1.25. The floor at zero keeps the reach
            // from falling below the own radius plus the margin.
            radius = std::fmax(0.0f, (use != nullptr ? use->recordRadius : 0.0f) - ownRadius);
        }

        const float reach = radius + ownRadius + kReachMargin;
        if (OutOfReach(own, other, reach, ownLength)) return;
        Vec4 onOwn, onOther;
        const float d = Closest(own, other, &onOwn, &onOther);
        if (!(d < reach)) return;
        Vec4 direction = Normalise(Horizontal(onOwn - onOther), Vec4{});
        // The closest points can coincide or lie straight above each other, which leaves no
        // horizontal direction. The line from the neighbour's position to the desired one is tried
        // next, then the fixed default.
        if (Dot3(direction, direction) == 0.0f)
            direction =
                Normalise(Horizontal(desiredWorld - actor->transform.position), kDefaultPushDirection);
        // Radii of 0.4 and 0.5 give a reach of 0.95; at a distance of 0.75 the overlap is 0.2, so
        // the push is 0.2 at full scale and 0.07 at the soft one. It is turned back into the
        // character's frame, where the result is kept.
        const Vec4 push =
            Transform::InverseRotate(&character->transform, direction * ((reach - d) * neighbourScale));
        result = result + push;
        ownPlaced = false;
        const Vec4 towardNeighbour = Transform::InverseRotate(&character->transform, direction * -1.0f);
        // Both vectors are in the character's frame and of unit length unless zero, so this holds
        // for a neighbour within 60 degrees of the movement.
        if (Dot3(towardNeighbour, movement) > kAheadCosine) touchedAhead = true;
        character->OnNeighbourContact(actor, onOwn, onOther);
    };
    auto visitable = [&](const MoverView& entry) {
        return (entry.flags & MoverEntry::kActive) != 0 && (entry.flags & MoverEntry::kExcluded) == 0 &&
               entry.entityId != character->id;
    };
    // The roster already holds actors and casts; the snapshot path has to resolve each handle and
    // skip those that yield no actor.
    if (const MoverRoster* roster = MoverRoster::Current()) {
        for (int32_t i = 0; i < roster->count; ++i) {
            const MoverRosterEntry& entry = roster->entries[i];
            if (visitable(entry.view) && entry.actor != nullptr)
                visit(entry.view, entry.actor, entry.character);
        }
    } else {
        MoverView entries[MoverRegistry::kCapacity];
        const int32_t count = MoverRegistry::Snapshot(entries, MoverRegistry::kCapacity);
        for (int32_t i = 0; i < count; ++i) {
            if (!visitable(entries[i])) continue;
            WorldEntity* actor = Entity::CastToActor(entries[i].Handle().Resolve());
            if (actor != nullptr) visit(entries[i], actor, Character::CastAny(actor));
        }
    }
    ProfileScope::End(&zone, zoneStart);
    if (outTouchedAhead != nullptr) *outTouchedAhead = touchedAhead ? 1 : 0;
    *out = result;
    return out;
}
