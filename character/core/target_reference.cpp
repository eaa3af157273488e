// Where the tracked target stands on the navigation surface, and the reference location the
// character keeps relative to it: both recomputed once a frame from the tracked record, the
// target's state object, the path network and the character tracker's answers.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/actors/attached_children.h"
#include "engine/actors/carrier_view.h"
#include "engine/actors/held_item.h"
#include "engine/data/activity_postings.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/path_network.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/frame_state.h"
#include "world/attached_state.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/tracker_queries.h"

namespace {

// The two entry points split this byte between them: UpdateTargetPosition maintains the displaced
// and surface bits, UpdateReferenceLocation the two path bits, and neither clears the other's
// pair.
constexpr uint8_t kTargetOnPath = 0x01;         // targetPositionFlags
constexpr uint8_t kReferenceFromPath = 0x02;    // targetPositionFlags
constexpr uint8_t kTargetDisplaced = 0x04;      // targetPositionFlags
constexpr uint8_t kTargetOnSurface = 0x08;      // targetPositionFlags
constexpr uint8_t kReferenceRecomputed = 0x20;  // busyFlags
constexpr uint8_t kRegionFlagA = 0x80;          // busyFlags
constexpr uint8_t kRegionFlagB = 0x01;          // busyFlags2
constexpr uint8_t kOptionCopyA = 0x02;          // busyFlags2
constexpr uint8_t kLiveOverride = 0x02;         // overrideFlags[0]
constexpr int32_t kPositionlessKind = 7;
constexpr GameTime kSeenRecently = GameTime{60} << 32;
constexpr uint64_t kForcingKey = 0x17e35e014a95764d;
constexpr uint64_t kPathKindType = 0xb850664a71845585;
constexpr uint64_t kKeepSnappedKey = 0x150d50340ed615b9;
constexpr GameTime kMovementChangeBlend = GameTime{300} << 32;
// The carried item's approach and smoothing properties, the kind whose approach keeps a floor,
// and the type flag that drops the lateral term.
constexpr int32_t kApproachProperty = 204;
constexpr int32_t kSmoothingProperty = 205;
constexpr uint8_t kFloorItemKind = 20;
constexpr uint32_t kNoLateralTypeFlag = 0x1000;

// The tuning of both steps.
constexpr float kContainmentTolerance = 0.05f;
// Limits ending in Sq are compared with squared distances, so this one is 0.5 units, kNearLimitSq
// is 20 and kPathLimitSq is 1. Square a new distance before storing it here.
constexpr float kDisplacementLimitSq = 0.25f;
constexpr float kNearLimitSq = 400.0f;
constexpr float kPathLimitSq = 1.0f;
constexpr float kFarDefault = 1000.0f;
constexpr float kOwnPathLimit = 5.0f;
constexpr float kTargetLimit = 5.0f;
// Three unrelated steps share this value: the slack when choosing a path, the reach of the second
// snap attempt, and the distance at which lateral motion has faded to nothing. Changing it moves
// all three.
constexpr float kBaseDistance = 2.0f;
// Used both to pull the path point halfway to the character and to pick the middle of a short
// path.
constexpr float kBlendFactor = 0.5f;
// Must stay at least twice kEndMargin, or the clamp in PlaceOnPath would get a lower bound above
// its upper one.
constexpr float kEndMarginLimit = 4.0f;
constexpr float kEndMargin = 1.0f;
constexpr float kSnapAbove = 2.0f;
constexpr float kSnapBelow = 4.0f;
constexpr float kKeepMargin = 0.5f;
constexpr float kCostMargin = 1.0f;
constexpr float kLateralLimit = 6.0f;
constexpr float kDefaultSmoothing = 4.0f;
constexpr float kStandOffDistance = 3.0f;
constexpr float kItemApproachFloor = 0.5f;

float DistanceSq(const Vec4& a, const Vec4& b) {
    const Vec4 d = a - b;
    return Dot3(d, d);
}

float HorizontalDistanceSq(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The engine's mesh move query from the location over `move`: true, and *out on the polygon it
// ends on, when it ends on one.
bool MoveOnMesh(const LocationRef& from, const Vec4& move, LocationRef* out) {
    NavMesh* mesh = nullptr;
    const NavPolygon* polygon = LocationRef::GetPolygon(&from, &mesh);
    if (polygon == nullptr || mesh == nullptr) return false;
    NavMoveQuery query;
    query.startPolygon = polygon;
    query.start = from.position;
    query.move = move;
    NavMesh::CastMove(mesh, &query);
    // On failure *out is left unwritten. Callers rely on the return value and keep or substitute
    // their own location.
    if (query.endPolygon == nullptr) return false;
    LocationRef::MoveTo(out, query.endPosition, query.endPolygon);
    return true;
}

// The location under the point; off the navigation data it still holds the point.
LocationRef LocationAt(const Vec4& point) {
    const LocationRef location = LocationRef::FromPoint(point);
    return LocationRef::IsValid(location) ? location : LocationRef::At(point);
}

// The plain transform is the starting value, so an entity that is no character is located by it,
// while a character may replace it with its probe transform.
LocationRef ProbeLocationOf(const WorldEntity* entity) {
    Transform placement = entity->transform;
    if (const Character* character = Character::CastAny(const_cast<WorldEntity*>(entity)))
        character->GetProbeTransform(&placement);
    return LocationAt(placement.position);
}

// Gives the place the record holds for its subject, which can differ from where the entity stands
// now; UpdateTargetPosition chooses between the two.
LocationRef RecordLocation(const KnowledgeEntryBase* record) {
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    record->GetPosition(&known);
    return LocationAt(known.transform.position);
}

bool Within(const Character* c, GameTime stamp, GameTime span) {
    // The sentinel is tested first, so a stamp that was never set is not subtracted from the
    // clock. The span is exclusive: an age equal to it no longer counts.
    return stamp != kNeverTime && NowOf(c) - stamp < span;
}

// A half-float property of the carried item, or `fallback` without the item or the property.
float ItemProperty(const HeldItem* item, int32_t code, float fallback) {
    Vec4 value;
    return HeldItem::FindPropertyValue(item, code, 0, &value) ? value.x : fallback;
}

void SetBit(uint8_t* byte, uint8_t bit, bool on) {
    *byte = on ? static_cast<uint8_t>(*byte | bit) : static_cast<uint8_t>(*byte & ~bit);
}

// Whether the distinguished character's attached objects turn the forcing option on: the first
// that defines it decides (none gives false).
bool ForcingOptionOn() {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return false;
    for (const AttachedChild* child = Entity::FirstChild(player); child != nullptr;
         child = Entity::NextSibling(child))
        if (const TypedValue* value = AttachedChild::FindParameter(child, kForcingKey))
            return EventArg::GetBool(*value, false);
    return false;
}

// Bits 2 and 3 from the target's polygon, and the target moved onto the mesh move query's
// answer.
void PlaceOnSurface(Character* c) {
    NavMesh* mesh = nullptr;
    const NavPolygon* polygon = LocationRef::GetPolygon(&c->targetLocation, &mesh);
    if (polygon == nullptr || mesh == nullptr) {
        c->targetPositionFlags &= ~kTargetOnSurface;
        return;
    }
    const Vec4 position = c->targetLocation.position;
    // Containment and the agent's own test both use the position before the mesh move below;
    // testing afterwards would describe the corrected point instead of where the target stood.
    const bool contained = NavPolygon::ContainsPoint(polygon, position, kContainmentTolerance);
    // Without a bound nav agent there is nothing to test with, so containment alone decides the
    // surface bit.
    const bool accepted =
        c->navAgent.index == NavAgentRecord::kUnbound || Character::NavTestPoint(c, position, 0);
    SetBit(&c->targetPositionFlags, kTargetOnSurface, contained && accepted);
    LocationRef moved;
    // A zero move asks the mesh just for the point belonging to this position, with no travel. If
    // it fails, the target keeps its unmoved position.
    if (!MoveOnMesh(c->targetLocation, Vec4{}, &moved)) return;
    // Height is left out, so settling onto the ground below does not count as displacement. A
    // shift of 0.3 by 0.4 gives exactly 0.25 and leaves the bit alone; 0.6 along one axis gives
    // 0.36 and sets it.
    if (HorizontalDistanceSq(moved.position, position) > kDisplacementLimitSq)
        c->targetPositionFlags |= kTargetDisplaced;
    c->targetLocation = moved;
}

void ValidateTargetNearby(Character* c, const WorldEntity* entity) {
    if (c->IsEngaged()) return;
    // The tracked target may be any entity; only a character can be carried.
    const CharacterBase* target = CharacterBase::Cast(const_cast<WorldEntity*>(entity));
    if (Character::IsTypeCode16(c) && target != nullptr && target->IsCarried()) return;
    const bool forcing = ForcingOptionOn();
    // Beyond 20 units the tracker is not asked, which leaves the target where PlaceOnSurface put
    // it, unless the forcing option is on. The negated comparison also rejects a distance that is
    // not a number.
    if (!(DistanceSq(c->transform.position, c->targetLocation.position) < kNearLimitSq) && !forcing) return;
    uint8_t displaced = 0;
    InteractionRecord interaction;
    InteractionRecord::Init(&interaction);
    int32_t code = 0;
    // The same field is handed in and out, so the tracker's answer replaces the target in place.
    // The return value is not used here, unlike in UpdateReferenceLocation; the results are read
    // from displaced, interaction and code.
    CharacterTracker::ValidateReferenceLocation(GetCharacterTracker(), c, c->targetLocation,
                                                &c->targetLocation, &displaced, &interaction, &code);
    // With forcing on, code 1 brings back the last target that came with a valid interaction, and
    // reports it as displaced. The saved copy lasts until UpdateTargetPosition finds no record or
    // no entity.
    if (forcing && code == 1 && c->savedTargetValid != 0) {
        c->targetLocation = c->savedTargetLocation;
        displaced = 1;
    }
    // Comes after the restore, so if both apply the restored location is saved again and the saved
    // copy does not change.
    if (InteractionRecord::IsValid(&interaction)) {
        c->savedTargetLocation = c->targetLocation;
        c->savedTargetValid = 1;
    }
    if (displaced != 0) c->targetPositionFlags |= kTargetDisplaced;
}

void AskRegion(Character* c) {
    CharacterTracker::RegionRecord region;
    // The query uses the target after surface placement and validation, so it has to follow both.
    // On failure the distance stays at the FLT_MAX set at the start of UpdateTargetPosition.
    if (!CharacterTracker::QueryRegion(GetCharacterTracker(), {c->GetHandle(), c->targetLocation.position},
                                       &region)) {
        c->regionStamp = kNeverTime;
        return;
    }
    c->targetDistance =
        (region.flags & CharacterTracker::RegionRecord::kDistanceValid) != 0 ? region.distance : FLT_MAX;
    // The region bits are set here but not cleared; UpdateTargetPosition clears them before each
    // pass, and without that a region once entered would stay marked.
    if ((region.flags & CharacterTracker::RegionRecord::kRegionA) != 0)
        Character::BusyFlags(c) |= kRegionFlagA;
    if ((region.flags & CharacterTracker::RegionRecord::kRegionB) != 0)
        Character::BusyFlags2(c) |= kRegionFlagB;
    // Without this flag a successful query keeps the earlier stamp, so the stamp tells when the
    // tracker last asked for one.
    if ((region.flags & CharacterTracker::RegionRecord::kStampNow) != 0) c->regionStamp = NowOf(c);
}

// Working data for one pass of UpdateReferenceLocation. The previous values are copied before the
// character's fields are reset, and are the sole source for holding, restoring or springing from
// last frame's result. The helpers use record and state unchecked, because they run after both
// were found non-null.
struct ReferenceState {
    Character* c;
    const KnowledgeEntryBase* record;
    const AttachedStateB* state;
    LocationRef previousReference;
    Vec4 previousOffset;
    Vec4 previousRate;
    bool hasCarrier = false;
    CarrierView carrier;
};

// A target on a path is far from its surface while it carries someone, or, when it is no
// carrier, while it stands off its polygon.
bool FarFromSurface(const ReferenceState* s) {
    // For a carrier the occupant count settles the question and its height is never measured; an
    // empty one is not far.
    if (s->hasCarrier) return s->carrier.occupantCount >= 1;
    const Vec4 target = s->state->location.position;
    NavMesh* mesh = nullptr;
    const NavPolygon* polygon = LocationRef::GetPolygon(&s->state->location, &mesh);
    // With no polygon there is nothing to measure against, so the target counts as not far and the
    // path branch is declined.
    if (polygon == nullptr) return false;
    Vec4 closest;
    NavPolygon::ProjectPoint(&closest, mesh, polygon, target, 0);
    return DistanceSq(closest, target) > kPathLimitSq;
}

// What the target rides raises or lowers the reference by its height over the target.
void RaiseToRiddenObject(ReferenceState* s) {
    EntityHandle ridden = s->carrier.ridden;
    if (!s->hasCarrier)
        if (const CharacterSnapshot* snapshot = CharacterSnapshot::CastAny(s->state))
            ridden = snapshot->carrierHandle;
    const WorldEntity* object = ridden.Resolve();
    if (object == nullptr) return;
    Vec4 raised = s->c->referenceLocation.position;
    // An object at height 3 under a target state at height 1.5 lifts the reference by 1.5; a lower
    // object brings it down. The polygon is kept, so the location can stand off its surface and
    // still belong to the mesh.
    raised.y += object->transform.position.y - s->state->locationTransform.position.y;
    LocationRef::SetPositionKeepPolygon(&s->c->referenceLocation, raised);
}

// A character in front of a carrier it sees from region B refers to the carrier's driver.
void TakeDriverView(ReferenceState* s) {
    Character* c = s->c;
    // Region B is the bit AskRegion sets, so this depends on UpdateTargetPosition having run
    // before for the same target.
    if (!s->hasCarrier || (Character::BusyFlags2(c) & kRegionFlagB) == 0) return;
    const Character* driver = Character::CastAny(s->carrier.driver.Resolve());
    if (driver == nullptr) return;
    const Vec4 toCharacter = c->transform.position - s->carrier.carrier->transform.position;
    // Strictly positive: a character exactly beside the carrier, or behind it, keeps the reference
    // it had. Otherwise the driver's location replaces the blended and raised one entirely.
    if (!(Dot3(toCharacter, s->carrier.facing) > 0.0f)) return;
    c->referenceLocation = ProbeLocationOf(driver);
}

// The path branch: a target far from its surface on a path has its reference on the nearer
// path; false when no path is found.
bool PlaceOnPath(ReferenceState* s) {
    Character* c = s->c;
    const Vec4 target = s->state->location.position;
    if (!FarFromSurface(s)) return false;
    // Set before any path is looked up, so it stays set when this method returns false.
    // kReferenceFromPath, in contrast, marks success.
    c->targetPositionFlags |= kTargetOnPath;
    NearestPathPoint ofTarget;
    NearestPathPoint ofCharacter;
    const bool targetPath = FindNearestPath(target, &ofTarget);
    const bool ownPath = FindNearestPath(c->transform.position, &ofCharacter);
    const float l = targetPath ? ofTarget.distance : kFarDefault;
    const NearestPathPoint* chosen = targetPath ? &ofTarget : nullptr;
    if (ownPath && ofCharacter.distance <= kOwnPathLimit) {
        // The character's own path, if within 5 units of it, is judged by how near it passes to
        // the target. It wins at up to 5 units, or up to 2 more than the target's path: with that
        // at 7, an own path at 8.5 is chosen and one at 9.5 is not. With no target path the
        // comparison starts from 1000.
        const float onOwn = std::sqrt(DistanceSq(
            EvaluatePath(ofCharacter.path, NavPath::ProjectDistance(ofCharacter.path, target)), target));
        if (onOwn <= kTargetLimit || onOwn <= l + kBaseDistance) chosen = &ofCharacter;
    }
    if (chosen == nullptr) return false;
    const float length = NavPath::GetLength(chosen->path);
    float t = NavPath::ProjectDistance(chosen->path, target);
    // Shortly after a movement change the point is drawn halfway to the character's own place on
    // the path: target at 20 and character at 10 give 15.
    if (Within(c, c->GetMovementChangeStamp(), kMovementChangeBlend)) {
        const float own = NavPath::ProjectDistance(chosen->path, c->transform.position);
        t += (own - t) * kBlendFactor;
    }
    // Keeps the point one unit from either end: on a path of length 10, 9.6 becomes 9. A path
    // shorter than 4 uses its middle, so length 3 gives 1.5.
    t = length >= kEndMarginLimit ? std::clamp(t, kEndMargin, length - kEndMargin) : length * kBlendFactor;
    const Vec4 point = EvaluatePath(chosen->path, t);
    LocationRef snapped;
    LocationRef::FindNearest(&snapped, point, 1, 0.0f, Vec4{}, kSnapBelow, kSnapAbove, 0xffff);
    if (!LocationRef::IsValid(snapped))
        LocationRef::FindNearest(&snapped, point, 1, 0.0f, Vec4{}, kBaseDistance, kBaseDistance, 0xffff);
    // Up to here just the kTargetOnPath bit has been written, so a failed snap leaves the
    // reference intact for the general branch.
    if (!LocationRef::IsValid(snapped)) return false;
    Vec4 direction = Path::GetTangent(chosen->path, Path::Locate(chosen->path, t));
    // Flattened so that both the stored rotation and the push along the mesh stay horizontal on a
    // sloping path.
    direction.y = 0.0f;
    c->pathOwnerId = chosen->ownerId;
    c->pathTransform = s->state->locationTransform;
    c->pathTransform.position = snapped.position;
    Quat::FromDirection(&c->pathTransform.rotation, direction, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    c->referenceLocation = snapped;
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    LocationRef pushed;
    const bool keep = coordinator != nullptr && ActorCoordinator::HasRole(coordinator, c, kKeepSnappedKey);
    // The snapped point, already stored, is moved on by the tangent. It stays as it is when the
    // role asks for that or the mesh move fails.
    if (!keep && MoveOnMesh(snapped, direction, &pushed)) c->referenceLocation = pushed;
    c->publishedReference = c->referenceLocation;
    // This branch never reaches Spring, so the offset and the rate, which the caller has zeroed,
    // start from rest when the general branch takes over again.
    c->referenceOffset = Vec4{};
    c->targetPositionFlags |= kReferenceFromPath;
    return true;
}

// Walks from a towards b over the mesh instead of interpolating positions, so an intermediate
// result lies on a polygon. With the two 8 apart and z at 0.25 the move is 2 long. A failed move
// gives b whole, not a partial blend.
LocationRef Blend(const LocationRef& a, const LocationRef& b, float z) {
    if (z <= 0.0f) return a;
    if (z >= 1.0f) return b;
    LocationRef out;
    if (!MoveOnMesh(a, (b.position - a.position) * z, &out)) return b;
    return out;
}

// Keeps last frame's reference while it is about as near the target and as cheap to reach.
void KeepPreviousIfAsGood(ReferenceState* s, const Vec4& target) {
    Character* c = s->c;
    LocationRef previous = s->previousReference;
    NavMesh* mesh = nullptr;
    const NavPolygon* polygon = LocationRef::GetPolygon(&previous, &mesh);
    if (polygon == nullptr) return;
    // Last frame's point may have left its polygon, so it is put back on the mesh before being
    // compared; if that fails, the new reference stands.
    if (!NavPolygon::ContainsPoint(polygon, previous.position, 0.0f)) {
        LocationRef pushed;
        if (!MoveOnMesh(previous, Vec4{}, &pushed)) return;
        previous = pushed;
    }
    const float previousDistance = std::sqrt(DistanceSq(previous.position, target));
    const float newDistance = std::sqrt(DistanceSq(c->referenceLocation.position, target));
    // The margins stop the reference from flipping between two nearly equal spots. Both must hold:
    // with the new one 5.0 from the target, a previous one at 5.4 can stay and one at 5.5 cannot,
    // and its travel distance must also be less than one unit longer.
    if (!(previousDistance < newDistance + kKeepMargin)) return;
    if (!(Character::NavDistanceTo(c, previous) <
          Character::NavDistanceTo(c, c->referenceLocation) + kCostMargin))
        return;
    bool onSurface = false;
    const bool previousReachable = Character::NavTestPointFlag(c, previous, &onSurface);
    const bool newReachable = Character::NavTestPointFlag(c, c->referenceLocation, &onSurface);
    // Reachability overrules the margins in one case: the old point fails and the new one passes.
    // If both fail, the old one is still kept.
    if (!previousReachable && newReachable) return;
    c->referenceLocation = previous;
}

void TakeInteractionPoint(Character* c, const InteractionRecord& found) {
    if (!InteractionRecord::IsValid(&found)) {
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(c, empty, false);
        return;
    }
    // A reference to the character's own record, not a copy, so the comparisons have to be
    // finished before SetInteractionRecord is called.
    const InteractionRecord& held = c->interaction;
    if (InteractionRecord::Equals(&found, &held)) return;
    Vec4 foundPoint;
    Vec4 heldPoint;
    const float foundSq = InteractionRecord::GetPoint(&found, &foundPoint)
                              ? DistanceSq(foundPoint, c->transform.position)
                              : FLT_MAX;
    const float heldSq = InteractionRecord::IsValid(&held) && InteractionRecord::GetPoint(&held, &heldPoint)
                             ? DistanceSq(heldPoint, c->transform.position)
                             : FLT_MAX;
    // A missing point counts as FLT_MAX, so a find without one cannot displace what is held, while
    // a find with a point readily replaces a held record that has none. On a tie the held record
    // stays.
    if (foundSq < heldSq) Character::SetInteractionRecord(c, found, true);
}

// The goal the published reference moves to: the target's motion split along the line to the
// character (clamped to what is left of the stand-off) and across it (faded out near the
// character). Returns the goal offset from the raw reference.
Vec4 OffsetGoal(ReferenceState* s, float z) {
    Character* c = s->c;
    const auto* item = static_cast<const HeldItem*>(c->GetHeldItem());
    // An approach of zero or less turns the lead off: the goal is zero, so Spring eases the offset
    // back to the raw reference, which the caller has already published.
    if (!(ItemProperty(item, kApproachProperty, 1.0f) > 0.0f)) return Vec4{};
    Vec4 velocity{};
    if (const WorldEntity* subject = s->record->GetSubjectEntity()) subject->GetMotion(&velocity);
    if (z > 0.0f) {
        Vec4 known{};
        s->record->GetMotion(&known);
        // Uses the same weight as the location blend: 0 takes the entity's actual motion, 1 the
        // motion the record knows.
        velocity = velocity + (known - velocity) * z;
    }
    Vec4 line = c->transform.position - c->referenceLocation.position;
    line.y = 0.0f;
    const float distance = std::sqrt(Dot3(line, line));
    // The axis points from the reference to the character, so a positive radial part means the
    // target is closing in. At zero distance the axis is zero, which avoids the division and
    // leaves the whole motion lateral.
    const Vec4 axis = distance > 0.0f ? line * (1.0f / distance) : Vec4{};
    const float radial = Dot3(velocity, axis);
    Vec4 lateral = velocity - axis * radial;
    const ActivityObject* activity = ActivityObjects::Find(Character::GetIndexedRecordObject(c));
    // The lateral part is zero up to 2 units, half at 4 and full from 6. A record object with its
    // lateral field set keeps it in full at any distance, though the type flag below can still
    // remove it.
    if (activity == nullptr || activity->lateral == 0)
        lateral =
            lateral * std::clamp((distance - kBaseDistance) / (kLateralLimit - kBaseDistance), 0.0f, 1.0f);
    const CharacterTypeRecord* type = c->typeRef.typeRecord;
    if (type != nullptr && (type->flagWord & kNoLateralTypeFlag) != 0) lateral = Vec4{};
    const float floor = item != nullptr && item->kind == kFloorItemKind ? kItemApproachFloor : 0.0f;
    // Motion away from the character is raised to the floor, and approach stops 3 units short: at
    // distance 8 a radial of 7 becomes 5. At distance 2 the upper bound would be -1, so the max
    // lifts it to the floor, as std::clamp needs ordered bounds. The motion is used directly as a
    // displacement, not scaled by the frame time.
    const float clampedRadial = std::clamp(radial, floor, std::max(floor, distance - kStandOffDistance));
    const Vec4 move = axis * clampedRadial + lateral;
    LocationRef goal;
    if (!MoveOnMesh(c->referenceLocation, move, &goal)) {
        c->publishedReference = c->referenceLocation;
        return Vec4{};
    }
    // The published reference jumps to the goal at once, while the returned offset is what Spring
    // eases referenceOffset towards.
    c->publishedReference = goal;
    return goal.position - c->referenceLocation.position;
}

// One exact step of a critically damped spring, which approaches a fixed goal without oscillating
// and does not grow unstable on long frames. With stiffness 4, a step of 0.1 s, an offset 1 from
// the goal and no rate, step is 0.4 and e about 0.67, leaving 0.94 to go at a rate of about -1.07.
void Spring(ReferenceState* s, const Vec4& goal) {
    Character* c = s->c;
    const float k =
        ItemProperty(static_cast<const HeldItem*>(c->GetHeldItem()), kSmoothingProperty, kDefaultSmoothing);
    // A negative smoothing property freezes the offset; the rate stays as the caller restored it.
    // Zero is different: the offset then drifts on at its old rate, with no pull to the goal.
    if (k < 0.0f) {
        c->referenceOffset = s->previousOffset;
        return;
    }
    // The frame's step, not the clock's reading: the spring advances by one frame.
    const float dt = static_cast<float>(TimeToSeconds(ClockOf(c)->elapsed));
    const float e = std::exp(-k * dt);
    const Vec4 d = s->previousOffset - goal;
    const Vec4 step = (d * k + s->previousRate) * dt;
    c->referenceOffsetRate = (s->previousRate - step * k) * e;
    c->referenceOffset = (d + step) * e + goal;
}

}  // namespace

float Character::GetTargetBlend(const KnowledgeEntryBase* record) const {
    (void)record;
    // Zero makes Blend return the target's own location and OffsetGoal use the entity's motion, so
    // the record's knowledge has no weight in either.
    return 0.0f;
}

// Resets the outputs first, so each early return leaves a consistent "no target" result, then
// picks a location, puts it on the surface, has it validated and asks for its region. The order
// matters: each step reads the targetLocation the one before it wrote.
void Character::UpdateTargetPosition(Character* c) {
    c->targetLocation = LocationRef::At(Vec4{});
    c->targetDistance = FLT_MAX;
    BusyFlags(c) &= ~kRegionFlagA;
    BusyFlags2(c) &= ~kRegionFlagB;
    KnowledgeEntryBase* record = GetTrackedKnowledgeRecord(c);
    if (record == nullptr) {
        c->savedTargetValid = 0;
        return;
    }
    const WorldEntity* entity = record->GetSubjectEntity();
    if (entity == nullptr) {
        // With a record but no entity only the travel distance is worked out; targetLocation stays
        // at the zero point. This kind of record is not asked for a position at all.
        if (record->Kind != kPositionlessKind) {
            const LocationRef known = RecordLocation(record);
            float distance = FLT_MAX;
            if (c->NavTryDistanceTo(known.position, &distance)) c->targetDistance = distance;
        }
        c->savedTargetValid = 0;
        return;
    }
    static ProfileRecord profile{"target position"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    GameTime seen = kNeverTime;
    record->GetLastSeenStamp(&seen, 0);
    const bool recent = seen > kNeverThreshold && NowOf(c) - seen < kSeenRecently;
    // The override wins outright. Otherwise the record must be known and, while the option bit is
    // set, also recently seen; if not, the target is placed where the record remembers it.
    const bool live = (c->overrideFlags[0] & kLiveOverride) != 0 ||
                      (record->IsKnown() && ((BusyFlags2(c) & kOptionCopyA) == 0 || recent));
    c->targetLocation = live ? ProbeLocationOf(entity) : RecordLocation(record);
    // Cleared before the two steps below, since both can set it and neither clears it.
    c->targetPositionFlags &= ~kTargetDisplaced;
    PlaceOnSurface(c);
    ValidateTargetNearby(c, entity);
    AskRegion(c);
    ProfileScope::End(&profile, profileStart);
}

void Character::UpdateReferenceLocation(Character* c) {
    // Must come first: the lines below overwrite the three fields copied here.
    ReferenceState s{
        c, nullptr, nullptr, c->referenceLocation, c->referenceOffset, c->referenceOffsetRate, false, {}};
    c->referenceOffset = Vec4{};
    c->referenceOffsetRate = Vec4{};
    // The character's own place is the fallback, so without a registry entry, a valid record or an
    // attached state the reference is the character itself, with no offset.
    c->referenceLocation = ProbeLocationOf(c);
    c->publishedReference = c->referenceLocation;
    BusyFlags(c) |= kReferenceRecomputed;
    s.record = GetTrackedKnowledgeRecord(c);
    if (c->registryEntry == nullptr || s.record == nullptr || !s.record->IsValid()) return;
    const WorldEntity* subject = s.record->GetSubjectEntity();
    s.state = subject != nullptr ? GetAttachedStateB(subject) : nullptr;
    if (s.state == nullptr) return;
    c->referenceLocation = s.state->location;
    c->publishedReference = s.state->location;
    if (!IsOfClass(s.state->typeRecord, TypeRegistry::Find(kPathKindType))) return;
    static ProfileRecord profile{"reference location"};
    // Every return from here on has to end this profile scope.
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    s.hasCarrier = Entity::AsCarrier(const_cast<WorldEntity*>(subject), &s.carrier);
    c->pathOwnerId = 0;
    c->targetPositionFlags &= ~(kTargetOnPath | kReferenceFromPath);
    // A character target moves along a path while its own path holds a route.
    const Character* moving = Character::CastAny(const_cast<WorldEntity*>(subject));
    const bool onPath = moving != nullptr && moving->path.count >= 2;
    // The path attempt comes first, so a target on a path gets its path reference even if the
    // character is not busy. If the attempt fails and the character is neither busy nor marked,
    // the reference stays at the target's state location with no offset.
    if ((onPath && PlaceOnPath(&s)) || !IsBusyOrTargetMarked(c)) {
        ProfileScope::End(&profile, profileStart);
        return;
    }
    const float z = c->GetTargetBlend(s.record);
    c->referenceLocation = Blend(s.state->location, RecordLocation(s.record), z);
    RaiseToRiddenObject(&s);
    TakeDriverView(&s);
    InteractionRecord found;
    InteractionRecord::Init(&found);
    LocationRef validated = c->referenceLocation;
    if (!CharacterTracker::ValidateReferenceLocation(GetCharacterTracker(), c, c->referenceLocation,
                                                     &validated, nullptr, &found, nullptr)) {
        // A refused location falls back to last frame's reference. The offset and rate remain
        // zero, so the spring starts from rest next time.
        c->referenceLocation = s.previousReference;
        c->publishedReference = s.previousReference;
        ProfileScope::End(&profile, profileStart);
        return;
    }
    c->referenceLocation = validated;
    KeepPreviousIfAsGood(&s, s.state->location.position);
    TakeInteractionPoint(c, found);
    NavMesh* mesh = nullptr;
    if (LocationRef::GetPolygon(&c->referenceLocation, &mesh) != nullptr && mesh != nullptr) {
        // The reset values are put back only once a mesh and polygon exist for OffsetGoal to move
        // on. The rate is needed for the case where Spring holds the offset, and the published
        // reference for the case where OffsetGoal returns early.
        c->referenceOffset = s.previousOffset;
        c->referenceOffsetRate = s.previousRate;
        c->publishedReference = c->referenceLocation;
        Spring(&s, OffsetGoal(&s, z));
    }
    ProfileScope::End(&profile, profileStart);
}
