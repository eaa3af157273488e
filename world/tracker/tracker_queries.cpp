/*
 * Answers gameplay queries about how a character stands to the entity it is after, mostly by
 * reading the newest group result for that entity in the tracker's ring. The functions in the
 * unnamed namespace do the shared work; the plain public forms expect the group lock to be held,
 * while the Locked forms run the same work through UnderGroupLock. Sector choice builds on the
 * distance band, whose near distance sets the clearance a sector must offer. Engagement lines and
 * aim lanes have locks of their own. Failed lookups are reported through false, null or an empty
 * value.
 */
#include "world/tracker/tracker_queries.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/actors/actor_state.h"
#include "engine/actors/held_item.h"
#include "engine/actors/secondary_actor.h"
#include "engine/world/entity_queries.h"
#include "engine/world/placement_table.h"
#include "engine/world/vector_math.h"
#include "knowledge/actor_coordinator.h"
#include "options/frame_state.h"
#include "world/attached_state.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/pursuit_job.h"

namespace {

constexpr int32_t kSectorCount = TargetGroupResult::kSectorCount;
constexpr uint8_t kTypeKeepsNoSector = 0x80;  // bit 7 of the type record's first byte
constexpr uint8_t kVariantBandFlag = 0x02;    // bit 1 of a variant E's flag byte

Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

// Brings any sector number into 0 to 15. The remainder of a negative number is negative in C++, so
// the count is added before the second remainder: -3 gives -3, then 13, and 16 gives 0.
int32_t Wrap(int32_t sector) {
    return ((sector % kSectorCount) + kSectorCount) % kSectorCount;
}

// The vertical component of reference x direction: the side of the reference the direction
// turns to. An exact opposite of the reference has none; it is a half turn, not the reference.
float TurnSign(const Vec4& reference, const Vec4& direction, float dot) {
    const float vertical = Cross3(reference, direction).y;
    if (vertical > 0.0f) return 1.0f;
    if (vertical < 0.0f) return -1.0f;
    // With no vertical component the two are parallel. The opposite direction must still get a
    // sign, or its angle of pi would be multiplied by 0 and it would land in sector 0 instead of
    // sector 8.
    return dot < 0.0f ? 1.0f : 0.0f;
}

// The signed angle from the reference about the vertical.
float SignedAngle(const Vec4& reference, const Vec4& direction) {
    // The dot product is read as a cosine, so both vectors must be of unit length. The clamp keeps
    // a rounding error just past 1 from making acos return NaN.
    const float dot = std::clamp(Dot3(reference, direction), -1.0f, 1.0f);
    return std::acos(dot) * TurnSign(reference, direction, dot);
}

// Accepts null and passes it on, so a caller can hand over the result of a failed cast and test
// only the item.
const HeldItem* HeldItemOf(const WorldEntity* entity) {
    return entity != nullptr ? static_cast<const HeldItem*>(entity->GetHeldItem()) : nullptr;
}

// A missing item or definition counts as having no flags, which lets callers test a bit without
// checking for null first.
uint32_t DescriptorFlags(const HeldItem* item) {
    const HeldItemDefinition* descriptor = item != nullptr ? HeldItem::GetDescriptor(item) : nullptr;
    return descriptor != nullptr ? descriptor->flags : 0;
}

// The tracked entity's newest group result for the character, or null.
const TargetGroupResult* GroupOf(CharacterTracker* tracker, const Character* character) {
    EntityHandle tracked;
    Character::GetTrackedHandle(character, &tracked);
    return FindGroupResult(tracker, tracked);
}

// The sector the character is placed in: its side step, its assignment, or where its pursuit
// path arrives from; false when none of them is known.
bool StartSector(CharacterTracker* tracker, const Character* character, const TargetGroupResult* group,
                 int32_t* out) {
    // The sources are tried in order of precedence: a side step under way wins over the assigned
    // sector, so the search starts from where the character is already being steered.
    if ((character->steerFlags & Character::kSideStepActive) != 0) {
        *out = SectorIndexRounded(character->steerDirection);
        return true;
    }
    const EntityHandle self = character->GetHandle();
    // Every slot is visited, whatever the member count says; a slot whose sector is still -1 is
    // passed over, because that value would index outside the sector array.
    for (const GroupMemberSlot& slot : group->assignments) {
        if (slot.member != self || slot.sector < 0) continue;
        *out = slot.sector;
        return true;
    }
    // The path's end direction is negated because a character moving along it comes in from the
    // other side: arriving along +Z puts it on the -Z side of the target, which is sector 8.
    Vec4 end;
    if (!PursuitEndDirectionForSnapshot(tracker, self, &end)) return false;
    *out = SectorIndexRounded(Vec4{} - end);
    return true;
}

// From `start`, up and down in turn: a side ends once it meets a lower clearance than its best
// so far; the first sector with more than the requirement is taken.
bool SearchRisingSectors(const TargetGroupResult* group, int32_t start, float required, int32_t* out) {
    int32_t up = start;
    int32_t down = start;
    float bestUp = group->sectors[start].clearance;
    // Both sides measure from the start's own clearance, so a side whose first neighbour is lower
    // ends on its first step.
    float bestDown = bestUp;
    bool upAlive = true;
    bool downAlive = true;
    while (upAlive || downAlive) {
        if (upAlive) {
            up = Wrap(up + 1);
            // Coming back to the start means this side has passed every other sector without
            // success, so the whole search fails. This also ends the loop when all clearances are
            // equal.
            if (up == start) return false;
            const float clearance = group->sectors[up].clearance;
            // The dip test comes before the requirement test. An equal clearance keeps the side
            // alive, and one exactly at the requirement is not taken but becomes the new best.
            if (clearance < bestUp) {
                upAlive = false;
            } else if (clearance > required) {
                *out = up;
                return true;
            } else {
                bestUp = clearance;
            }
        }
        if (downAlive) {
            down = Wrap(down - 1);
            if (down == start) return false;
            const float clearance = group->sectors[down].clearance;
            if (clearance < bestDown) {
                downAlive = false;
            } else if (clearance > required) {
                *out = down;
                return true;
            } else {
                bestDown = clearance;
            }
        }
    }
    return false;
}

// Outputs are written only once a sector has been settled, so on false they keep what the caller
// had in them. Either may be null.
bool ChooseSector(CharacterTracker* tracker, const EntityHandle& handle, Vec4* outDirection,
                  float* outAngle) {
    const Character* character = Character::Cast(handle.Resolve());
    if (character == nullptr) return false;
    const CharacterProfileRecord* profile = CharacterTypeRef::GetRecord(&character->typeRef);
    // A character without a profile record is not held back by this test; it needs the record to
    // carry the flag.
    if (profile != nullptr && (profile->flags & kTypeKeepsNoSector) != 0) return false;
    EntityHandle tracked;
    Character::GetTrackedHandle(character, &tracked);
    if (!tracked.IsLive()) return false;
    DistanceBand band;
    GetCharacterDistanceBand(nullptr, &band, character);
    // The sector must reach nearly to the inner edge of the band: a near distance of 2 asks for
    // 1.75. As the band is raised by what the target holds, a target with a flagged item asks for
    // at least 2.75.
    const float required = band.nearDistance - SectorClearanceMargin;
    const TargetGroupResult* group = FindGroupResult(tracker, tracked);
    if (group == nullptr) return false;
    // This is the character's own item, whereas the distance band looks at the item of the tracked
    // actor.
    const HeldItem* item = HeldItemOf(character);
    if (item != nullptr &&
        ((DescriptorFlags(item) & kItemKeepsOutOfSectors) != 0 || IsDescriptorKind20(item)))
        return false;
    int32_t sector = 0;
    if (!StartSector(tracker, character, group, &sector)) return false;
    // The start sector is kept when it exactly meets the requirement, while a sector found by the
    // search must exceed it. This favours staying in place over moving.
    if (group->sectors[sector].clearance < required && !SearchRisingSectors(group, sector, required, &sector))
        return false;
    const Vec4 chosen = group->sectors[sector].direction;
    if (outDirection != nullptr) *outDirection = chosen;
    if (outAngle != nullptr) {
        // Preset so that the angle is measured from the default reference when no axis can be
        // found.
        Vec4 axis = SectorReferenceDefault;
        GetGroupAxisLocked(tracker, handle, &axis);
        *outAngle = SignedAngle(axis, chosen) * RadiansToDegrees;
    }
    return true;
}

// Needs a non-null out, unlike the ground and slot queries, whose outputs are optional.
bool GroupAxis(CharacterTracker* tracker, const EntityHandle& handle, Vec4* out) {
    const Character* character = Character::Cast(handle.Resolve());
    if (character == nullptr) return false;
    const WorldEntity* tracked = Character::GetTrackedEntity(character);
    if (tracked == nullptr) return false;
    if (const TargetGroupResult* group = FindGroupResult(tracker, tracked->GetHandle())) {
        *out = group->axis;
        return true;
    }
    // Without a group result the axis is made from the two world positions. When they nearly
    // coincide the division would blow up, so the axis becomes the zero vector and the answer is
    // still true; callers must be ready for an axis of no length.
    const Vec4 d = PositionOf(character) - PositionOf(tracked);
    const float lengthSq = Dot3(d, d);
    *out = lengthSq > DirectionEpsilonSq ? d * (1.0f / std::sqrt(lengthSq)) : Vec4{};
    return true;
}

bool GroundLocation(CharacterTracker* tracker, const EntityHandle& handle, NavLocation* out) {
    const Character* character = Character::Cast(handle.Resolve());
    if (character == nullptr) return false;
    const TargetGroupResult* group = GroupOf(tracker, character);
    if (group == nullptr) return false;
    // With a null out the call only tells whether a group result exists.
    if (out != nullptr) *out = group->groundLocation;
    return true;
}

bool MemberSlot(CharacterTracker* tracker, const EntityHandle& handle, Vec4* outDirection, float* outAngle) {
    const Character* character = Character::Cast(handle.Resolve());
    if (character == nullptr) return false;
    const TargetGroupResult* group = GroupOf(tracker, character);
    if (group == nullptr) return false;
    // Searches the candidates, not the assignments that StartSector reads, so a slot can be found
    // here for a character that has no sector. The angle is handed over in the unit it is stored
    // in, without the conversion to degrees that ChooseSector makes.
    for (const GroupMemberSlot& slot : group->candidates) {
        if (slot.member != handle) continue;
        if (outDirection != nullptr) *outDirection = slot.direction;
        if (outAngle != nullptr) *outAngle = slot.angle;
        return true;
    }
    return false;
}

template <typename Query>
bool UnderGroupLock(CharacterTracker* tracker, Query&& query) {
    tracker->groupLock.LockShared();
    const bool answered = query();
    tracker->groupLock.UnlockShared();
    return answered;
}

}  // namespace

// ---- distance bands ----

DistanceBand* GetCharacterDistanceBandA(const void* ignored, DistanceBand* out, const Character* character) {
    const ActorSettingsRecord* record = GetActorSettingsRecord(ignored, character);
    *out = record != nullptr ? record->first : DistanceBand{};
    return out;
}

DistanceBand* GetCharacterDistanceBandB(const void* ignored, DistanceBand* out, const Character* character) {
    const ActorSettingsRecord* record = GetActorSettingsRecord(ignored, character);
    *out = record != nullptr ? record->second : DistanceBand{};
    return out;
}

DistanceBand* GetCharacterDistanceBand(const void* ignored, DistanceBand* out, const Character* character) {
    // Every path writes the whole band: a caller never reads a kind left from before.
    *out = DistanceBand{};
    // Null for a null character too, so everything below may use the character freely.
    const ActorSettingsRecord* record = GetActorSettingsRecord(ignored, character);
    if (record == nullptr) return out;
    WorldEntity* tracked = Character::GetTrackedEntity(character);
    // This query has a side effect: a tracked secondary actor gets its status refreshed on each
    // call that finds a settings record.
    if (SecondaryActor* secondary = SecondaryActor::Cast(tracked)) secondary->status.Refresh();
    const WorldEntity* trackedActor = Entity::AsActor(tracked);
    const PlacementRecord* placement = Character::GetIndexedRecord(character);
    // Without a placement the band starts at 0 and reaches to 12 for a tracked actor or 8 for
    // anything else. It returns here, so neither the held item nor the variant changes it.
    if (placement == nullptr) {
        *out = {3, 0.0f, trackedActor != nullptr ? BandFarWithActor : BandFarDefault};
        return out;
    }
    switch (placement->bandMode) {
        case 1: {
            // Near and far are equal, which makes the band a single distance: 2, or 0 with the
            // flag.
            const float b = (character->moveFlags & Character::kFixedBandZero) != 0 ? 0.0f : BandFixed;
            *out = {3, b, b};
            break;
        }
        case 2:
            *out = record->first;
            break;
        case 3:
            *out = record->second;
            break;
        // Other modes keep the zero band, but the item step below can still raise its distances,
        // leaving kind 0.
        default:
            break;
    }
    // The raise takes the larger of each pair, so it never narrows a distance already set: a band
    // of 4 to 8 becomes 4 to 10 for a flagged item. The flag takes precedence, and an active item
    // counts only without it. A tracked entity that is no actor gives null here.
    if (const HeldItem* item = HeldItemOf(trackedActor)) {
        if ((DescriptorFlags(item) & kItemRaisesBand) != 0) {
            out->nearDistance = std::max(out->nearDistance, BandItemNearA);
            out->farDistance = std::max(out->farDistance, BandItemFarA);
        } else if (HeldItem::IsActive(item)) {
            out->nearDistance = std::max(out->nearDistance, BandItemNearB);
            out->farDistance = std::max(out->farDistance, BandItemFarB);
        }
    }
    // Comes after the item step on purpose of order: it replaces both distances with 0.1, so a
    // flagged variant in fixed mode ignores any raise. Placed earlier, the maximum would lift the
    // 0.1 again.
    if (placement->bandMode == 1) {
        const CharacterVariantE* variant = CharacterVariantE::CastAny(const_cast<Character*>(character));
        if (variant != nullptr && variant->requiredEntry != nullptr &&
            (variant->requiredEntry->flags & kVariantBandFlag) != 0) {
            out->nearDistance = BandVariantFlagged;
            out->farDistance = BandVariantFlagged;
        }
    }
    return out;
}

const ActorSettingsRecord* GetActorSettingsRecord(const void* /*ignored*/, const Character* character) {
    if (character == nullptr) return nullptr;
    return ActorSettings::Get(ActorSettings::Find(character));
}

// ---- sectors and groups ----

int32_t SectorIndexRounded(const Vec4& direction) {
    // The reference is +Z, so +X is a quarter turn, ratio 4 and sector 4, while -X gives -4, which
    // Wrap turns into 12. A tie such as 2.5 goes to 2 here, but to 3 in SectorIndexOf.
    const float ratio = SignedAngle(SectorReferenceAxis, direction) / SectorAngle;
    // nearbyint rounds in the default mode: to nearest, ties to even.
    return Wrap(static_cast<int32_t>(std::nearbyint(ratio)));
}

int32_t SectorIndexOf(const Vec4& direction) {
    if (Dot3(direction, direction) == 0.0f) return 0;
    // Clamped: a unit vector whose dot product rounds past 1 would give acos a NaN.
    float angle = SignedAngle(SectorReferenceAxis, direction);
    // Needed because the conversion below truncates toward zero. A ratio of -1.2 plus the bias
    // would become 0; lifted by a full turn it is 14.8, then 15.3, and gives sector 15.
    if (angle < 0.0f) angle += FullTurn;
    // Wrap is needed just below a full turn: 15.6 plus 0.5 truncates to 16, which is sector 0
    // again.
    return Wrap(static_cast<int32_t>(angle * SectorScale / FullTurn + SectorRoundBias));
}

const TargetGroupResult* FindGroupResult(CharacterTracker* tracker, const EntityHandle& target) {
    // The ring can hold several results for one target, so the search runs from the newest back
    // and the first match wins. The pointer is into the ring's storage, not a copy.
    return ResultRing<TargetGroupResult>::FindNewest(
        &tracker->groupResults, [&](const TargetGroupResult& result) { return result.target == target; });
}

bool ChooseSectorDirection(CharacterTracker* tracker, const EntityHandle& character, Vec4* outDirection,
                           float* outAngle) {
    return ChooseSector(tracker, character, outDirection, outAngle);
}

bool ChooseSectorDirectionLocked(CharacterTracker* tracker, const EntityHandle& character, Vec4* outDirection,
                                 float* outAngle) {
    return UnderGroupLock(tracker, [&] { return ChooseSector(tracker, character, outDirection, outAngle); });
}

bool ChooseSectorForDirection(CharacterTracker* tracker, const EntityHandle& handle, const Vec4& direction,
                              Vec4* out, float required) {
    // Applies neither the type test nor the held item test of ChooseSector, so a character refused
    // there can still get a sector here.
    return UnderGroupLock(tracker, [&] {
        const Character* character = Character::Cast(handle.Resolve());
        if (character == nullptr) return false;
        EntityHandle tracked;
        Character::GetTrackedHandle(character, &tracked);
        if (!tracked.IsLive()) return false;
        const TargetGroupResult* group = FindGroupResult(tracker, tracked);
        if (group == nullptr) return false;
        const int32_t start = SectorIndexRounded(direction);
        int32_t chosen = start;
        // The start passes when it exactly meets the requirement; the sectors searched below must
        // exceed it.
        if (!(required <= group->sectors[start].clearance)) {
            int32_t up = start;
            int32_t down = start;
            // Widens one step at a time with up tested first, so from 0 the order is 1, 15, 2, 14
            // and up wins at equal distance. Unlike SearchRisingSectors it goes on past a dip in
            // clearance. It fails once up has come round to the start.
            for (;;) {
                up = Wrap(up + 1);
                if (up == start) return false;
                if (required < group->sectors[up].clearance) {
                    chosen = up;
                    break;
                }
                down = Wrap(down - 1);
                if (down == start) return false;
                if (required < group->sectors[down].clearance) {
                    chosen = down;
                    break;
                }
            }
        }
        if (out != nullptr) *out = group->sectors[chosen].direction;
        return true;
    });
}

bool GetGroupAxis(CharacterTracker* tracker, const EntityHandle& character, Vec4* out) {
    return GroupAxis(tracker, character, out);
}

bool GetGroupAxisLocked(CharacterTracker* tracker, const EntityHandle& character, Vec4* out) {
    return UnderGroupLock(tracker, [&] { return GroupAxis(tracker, character, out); });
}

bool GetGroupGroundLocation(CharacterTracker* tracker, const EntityHandle& character, NavLocation* out) {
    return GroundLocation(tracker, character, out);
}

bool GetGroupGroundLocationLocked(CharacterTracker* tracker, const EntityHandle& character,
                                  NavLocation* out) {
    return UnderGroupLock(tracker, [&] { return GroundLocation(tracker, character, out); });
}

bool GetMemberSlotDirection(CharacterTracker* tracker, const EntityHandle& character, Vec4* outDirection,
                            float* outAngle) {
    return MemberSlot(tracker, character, outDirection, outAngle);
}

bool GetMemberSlotDirectionLocked(CharacterTracker* tracker, const EntityHandle& character,
                                  Vec4* outDirection, float* outAngle) {
    return UnderGroupLock(tracker, [&] { return MemberSlot(tracker, character, outDirection, outAngle); });
}

// ---- lanes and lines ----

uint32_t CopyEngagementLines(CharacterTracker* tracker, EngagementLine* out, uint32_t capacity,
                             const WorldEntity* excluded) {
    const uint64_t excludedId = excluded != nullptr ? excluded->scriptId : 0;
    uint32_t copied = 0;
    tracker->engagementLock.LockShared();
    for (uint32_t i = 0; i < tracker->engagementCount && copied < capacity; ++i) {
        // The ids and lines are parallel arrays, so index i must mean the same character in both.
        // A skipped line uses up none of the capacity.
        if (tracker->engagementIds[i] == excludedId) continue;
        out[copied++] = tracker->engagementLines[i];
    }
    tracker->engagementLock.UnlockShared();
    return copied;
}

bool IsSegmentNearAimLane(CharacterTracker* tracker, float margin, const Vec4& a, const Vec4& b,
                          const EntityHandle& excluded) {
    bool near = false;
    tracker->aimLaneLock.LockShared();
    for (uint32_t i = 0; i < tracker->aimLaneCount && !near; ++i) {
        const AimLane& lane = tracker->aimLanes[i];
        if (lane.character == excluded) continue;
        // The test is strict and ends the loop at the first hit: with margin 0.5 and radius 0.4, a
        // distance of 0.8 is near, but one equal to the sum is not.
        near = margin + lane.radius > SegmentToSegmentDistance(a, b, lane.start, lane.end);
    }
    tracker->aimLaneLock.UnlockShared();
    return near;
}

// ---- the bound object handle ----

EntityHandle* GetBoundObjectHandleIfActive(CharacterTracker* tracker, EntityHandle* out) {
    const CharacterSnapshot* snapshot = GetAttachedSnapshot(tracker->boundObjectHandle);
    // Only the answer depends on the snapshot; the tracker keeps its handle, so the same handle is
    // given out again if the flag is later cleared.
    const bool active = snapshot != nullptr && (snapshot->flags & CharacterSnapshot::kOutOfUseFlag) == 0;
    *out = active ? tracker->boundObjectHandle : EntityHandle{};
    return out;
}

int32_t ClearBoundObjectHandle(CharacterTracker* tracker) {
    tracker->boundObjectHandle.Clear();
    return 0;
}

// ---- small tests ----

uint16_t GetTimedValue16(const NavAgentSettings* settings) {
    // The override lapses by comparing times, so nothing has to reset the mask when it runs out.
    if (GetFrameTime() <= settings->overrideStamp) return settings->overrideMask;
    return (settings->flags & NavAgentSettings::kNoDefaultMask) != 0 ? 0 : settings->defaultMask;
}

bool IsDescriptorKind20(const HeldItem* item) {
    if (item == nullptr) return false;
    const HeldItemDefinition* descriptor = HeldItem::GetDescriptor(item);
    return descriptor != nullptr && descriptor->categoryRecord != nullptr &&
           descriptor->categoryRecord->kind == 20;
}

bool HasClassBit(const EntityHandle& handle, const TypeRecord* type) {
    return IsKindOf(handle, type);
}

EntityHandle* CharacterHandles::AsCharacterHandle(EntityHandle* out, const EntityHandle& handle) {
    *out = Character::Cast(handle.Resolve()) != nullptr ? handle : EntityHandle{};
    return out;
}

ActorState* CharacterHandles::GetActorState(const EntityHandle& handle) {
    AttachedStateB* state = GetAttachedStateB(handle);
    // The class test is what makes the downcast below valid, so it must stay ahead of it.
    if (state == nullptr || !IsOfClass(state->typeRecord, ActorState::Descriptor())) return nullptr;
    return static_cast<ActorState*>(state);
}

bool IsTrackedPermissionGranted(const void* /*ignored*/, const Character* character) {
    if (character == nullptr) return false;
    EntityHandle tracked;
    Character::GetTrackedHandle(character, &tracked);
    const AttachedStateB* state = GetAttachedStateB(tracked);
    if (state == nullptr) return false;
    // Only actor states are guarded: an attached state of another class grants permission without
    // asking a coordinator, while having no state at all refuses it.
    if (!IsOfClass(state->typeRecord, ActorState::Descriptor())) return true;
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    // A character without a coordinator is refused, since nobody can allow it the key.
    return coordinator != nullptr &&
           ActorCoordinator::IsRoleWanted(coordinator, character, kTrackedPermissionKey);
}

bool ReturnFalse(const void* /*a*/, const void* /*b*/, const void* /*c*/, const void* /*d*/) {
    return false;
}
