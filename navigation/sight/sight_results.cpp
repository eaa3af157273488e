#include <algorithm>

#include "character/character_fwd.h"
#include "character/class/shared_settings.h"
#include "components/slot_components.h"
#include "engine/actors/sight_world.h"
#include "engine/navigation/nav_region.h"
#include "engine/spatial/probe_queue.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/event_tracker.h"
#include "navigation/sight/character_reads.h"
#include "navigation/sight/sight_rays.h"
#include "navigation/sight/sight_run_counts.h"
#include "navigation/sight/variant_selector.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kSameRegionType = 3;
// A contact younger than 600 s still lets a hit on its entity count as seeing the actor.
constexpr GameTime kContactAgeLimit = 0x25800000000;
constexpr float kAimReadyThreshold = 0.5f;
// A ray starting this far above the owner's feet or higher is no special sighting.
constexpr float kSpecialStartHeight = 1.0f;

// What the rays of one target are read against.
struct RayReading {
    const WorldEntity* target;
    WorldEntity* targetActor;  // the target's actor interface as targeting names it
    WorldEntity* actor;        // its actor interface
    const Character* owner;
    bool linkedSpecial;
    const void* linkedRecord;  // the record the owner's component 13 links
    bool aimsAtOwner;
    bool ownerIsPlayer;
};

struct RayOutcome {
    bool directSeen = false;
    bool otherSeen = false;
    bool altBlocked = false;
    bool heightA = false;
    bool heightB = false;

    bool Seen() const { return directSeen || otherSeen; }
};

// A blocked ray still sees the target when what it hit is the target itself, the entity linked
// to the target's actor, or the entity of the actor's recent, valid contact.
bool HitCounts(const ProbeQueue* batch, uint16_t id, const RayReading& reading) {
    if (!ProbeQueue::IsBlocked(batch, id)) return true;
    EntityHandle hit;
    ProbeQueue::GetHitEntity(batch, &hit, id);
    if (!hit.IsSet()) return false;
    if (hit == reading.target->GetHandle()) return true;
    if (reading.targetActor != nullptr && hit.IsLive()) {
        EntityHandle linked;
        if (*Entity::GetLinkedHandle(reading.targetActor, &linked) == hit) return true;
    }
    const ContactRecord* contact = Entity::GetContactRecord(reading.actor);
    if (contact == nullptr || ContactRecord::GetAge(contact, NowOf(reading.actor)) >= kContactAgeLimit ||
        !ContactRecord::IsValid(contact))
        return false;
    EntityHandle contactEntity;
    return *ContactRecord::GetEntityHandle(contact, &contactEntity) == hit;
}

// The actor aims at the owner: in its aiming state, its aim ready and its target the owner.
bool AimsAtOwner(const WorldEntity* actor, const Character* owner) {
    if (actor == nullptr || !Entity::TestState(actor, SightState::kStateC)) return false;
    const AimObject* aim = Entity::GetAimObject(actor);
    const TargetingObject* targeting = Entity::GetTargetingObject(actor);
    if (aim == nullptr || !AimObject::IsReady(aim, 0, kAimReadyThreshold) || targeting == nullptr)
        return false;
    EntityHandle aimedAt;
    return *TargetingObject::GetTargetHandle(targeting, &aimedAt) == EntityOf(owner)->GetHandle();
}

// A ray from low down sees an alert actor that holds the owner's special linked record.
bool SpecialSighting(const RayReading& reading, const Vec4& start) {
    if (reading.actor == nullptr || !reading.linkedSpecial ||
        !Entity::TestState(reading.actor, SightState::kStateB))
        return false;
    if (!(start.y < EntityOf(reading.owner)->transform.position.y + kSpecialStartHeight)) return false;
    return Entity::TestLinkedRecord(reading.actor, reading.linkedRecord);
}

RayOutcome ReadRays(const ProbeQueue* batch, const SightQueryRecord& record, const RayReading& reading) {
    const float tolerance = GetSharedSettingsRecord()->alternateRayTolerance;
    const uint8_t mode = record.set.Mode();
    RayOutcome outcome;
    uint16_t i = record.group;
    for (uint8_t r = 0; r < record.set.Count(); ++r) {
        Vec4 start;
        Vec4 end;
        ProbeQueue::GetStartPoint(batch, &start, i);
        ProbeQueue::GetEndPoint(batch, &end, i);
        bool visible = HitCounts(batch, i, reading);
        ++i;
        if (mode == 1 || mode == 2) {
            // The alternate ray is measured against the target point the ray itself aimed at: a
            // block that near the target is the target's own outline.
            if (ProbeQueue::IsBlocked(batch, i)) {
                outcome.altBlocked = true;
                Vec4 hit;
                ProbeQueue::GetHitPosition(batch, &hit, i);
                if (DistanceSquared3(hit, end) > tolerance * tolerance) visible = false;
            }
            ++i;
        }
        if (!visible && !reading.aimsAtOwner && !reading.ownerIsPlayer && !SpecialSighting(reading, start))
            continue;
        if ((record.set.rays[r].flags & SightRay::kDirect) != 0) {
            outcome.directSeen = true;
        } else {
            outcome.otherSeen = true;
        }
    }
    if (!outcome.Seen() || reading.linkedSpecial) outcome.altBlocked = false;
    if (mode == 2) {
        outcome.heightA = ProbeQueue::IsBlocked(batch, i);
        outcome.heightB = ProbeQueue::IsBlocked(batch, static_cast<uint16_t>(i + 1));
    }
    return outcome;
}

bool InSameTypedRegion(const Character* owner, WorldEntity* actor) {
    Vec4 ownerProbe;
    ProbePositionOf(owner, &ownerProbe);
    Vec4 actorProbe = actor->transform.position;
    if (const Character* character = CastToCharacter(actor)) ProbePositionOf(character, &actorProbe);
    const NavRegion* a = NavRegion::FromPoint(ownerProbe);
    const NavRegion* b = NavRegion::FromPoint(actorProbe);
    return a != nullptr && a == b && NavRegion::GetType(a) == kSameRegionType &&
           NavRegion::GetType(b) == kSameRegionType;
}

// A special-team character hostile to the owner stays unseen unless its event tracker says
// the owner was exposed to it.
bool IsHiddenSpecial(const Character* owner, WorldEntity* target) {
    const Character* character = CastToCharacter(target);
    if (character == nullptr || !HasSpecialTeamFlag(character)) return false;
    if (!TeamRelations::Test(EntityOf(owner)->team, target->team)) return false;
    const EventTracker* tracker = EventTrackerOf(character);
    return tracker == nullptr || !EventTracker::IsExposedTo(tracker, character, owner);
}

Vec4 MotionVectorOf(WorldEntity* target) {
    Vec4 motion;
    if (const Character* character = CastToCharacter(target)) return *CharacterMotionOf(character, &motion);
    return *target->GetMotion(&motion);
}

// The place on the navigation surface under `point`; a point off the surface keeps itself as
// the observed position rather than the empty location's far-away one.
LocationRef SurfaceLocationAt(const Vec4& point, Vec4* position) {
    const LocationRef location = LocationRef::FromPoint(point);
    if (LocationRef::IsValid(location)) *position = LocationRef::GetPosition(location);
    return location;
}

// Where the knowledge record says the target was seen: the main observation (and, for a
// controlled device, the device's own) with their surface locations.
void FillObservations(TrackedRecordE* knowledge, const SightQueryRecord& record, WorldEntity* target,
                      WorldEntity* targetActor, const Vec4& pointP) {
    Vec4 observed = target->transform.position;
    LocationRef location;
    target->GetProbeLocation(&location);
    if (Entity::AsControlledDevice(target) != nullptr) {
        Transform device = target->transform;
        device.position = pointP;
        const LocationRef deviceLocation = SurfaceLocationAt(pointP, &device.position);
        TrackedRecordE::SetObservation(&knowledge->secondPosition, &knowledge->secondLocation, record.target,
                                       device, deviceLocation);
        knowledge->modeBits |= TrackedRecordE::kSecondPosition;
        location = SurfaceLocationAt(observed, &observed);
    } else if (targetActor != nullptr && targetActor->IsInactive()) {
        Entity::GetNamedPoint(target, kMainBodyPoint, &observed);
        location = LocationRef::FromPoint(observed);
    }
    Transform main = target->transform;
    main.position = observed;
    TrackedRecordE::SetObservation(&knowledge->position, &knowledge->location, record.target, main, location);
}

int32_t LevelOf(const Character* owner, WorldEntity* target, const RayOutcome& outcome, bool primaryIn,
                bool secondaryIn, bool suppressed, bool ownerIsPlayer, const Vec4& pointP,
                const Vec4& observed) {
    if (suppressed || KnowledgeOf(owner)->QueryFromOwner(pointP) || SightZoneQuery::TestPoint(observed) ||
        IsHiddenSpecial(owner, target))
        return 1;
    if (ownerIsPlayer) return 4;
    if (!outcome.Seen()) return 1;
    if (TeamRelations::AreAllied(EntityOf(owner)->team, target->team))
        return primaryIn || secondaryIn ? 4 : 2;
    if (primaryIn && outcome.directSeen) return 4;
    return secondaryIn ? 3 : 2;
}

void ReadOne(VariantSelector* selector, Character* owner, const ProbeQueue* batch,
             const SightQueryRecord& record, bool suppressed, bool linkedSpecial, const void* linkedRecord) {
    WorldEntity* target = record.target.Resolve();
    if (target == nullptr || record.group == 0xffff) return;
    CandidateEntry* entry = VariantSelector::FindCandidate(selector, record.target);
    if (entry == nullptr) return;
    WorldEntity* targetActor = Entity::AsTargetActor(target);
    WorldEntity* actor = Entity::AsActor(target);
    const bool ownerIsPlayer = actor != nullptr && IsCharacterControlledByPlayer(owner);
    const RayReading reading{
        target,       targetActor, actor, owner, linkedSpecial, linkedRecord, AimsAtOwner(actor, owner),
        ownerIsPlayer};

    RayOutcome outcome = ReadRays(batch, record, reading);
    if (targetActor != nullptr && GetSharedSettingsRecord()->sameRegionSwitch != 0 &&
        InSameTypedRegion(owner, targetActor)) {
        outcome.altBlocked = true;
    }

    TrackedRecordE knowledge;
    knowledge.firstHandle = record.target;
    const Vec4 pointP = (record.set.pointMask & 1) != 0 ? record.set.points[0] : target->transform.position;
    FillObservations(&knowledge, record, target, targetActor, pointP);
    // The sight-zone test reads the point of the observed location (the observed position off
    // the surface).
    const Vec4 observed = LocationRef::IsValid(knowledge.location)
                              ? LocationRef::GetPosition(knowledge.location)
                              : knowledge.position.transform.position;

    entry->SetSightLevel(outcome.altBlocked ? (outcome.heightB ? 3 : outcome.heightA ? 2 : 1) : 0);
    VariantSelector::ReleaseCacheFor(selector, record.target);
    bool primaryIn = false;
    bool secondaryIn = false;
    const Vec4 sphere{pointP.x, pointP.y, pointP.z, kSightTestRadius};
    VariantSelector::TestPoint(selector, target, VariantSelector::SelectForTarget(selector, target, true),
                               sphere, &primaryIn, &secondaryIn);

    int32_t level =
        LevelOf(owner, target, outcome, primaryIn, secondaryIn, suppressed, ownerIsPlayer, pointP, observed);
    // A character riding a vehicle is observed where the vehicle is.
    if (CastToCharacter(target) != nullptr) {
        EntityHandle linked;
        if (WorldEntity* vehicle =
                Entity::AsMountedVehicle(Entity::GetLinkedHandle(targetActor, &linked)->Resolve())) {
            knowledge.position.transform = vehicle->transform;
            vehicle->GetProbeLocation(&knowledge.location);
        }
    }
    if (IsHiddenFromSight(EntityOf(owner), target)) level = 1;
    knowledge.modeBits =
        static_cast<uint8_t>((knowledge.modeBits & ~0x0f) | (level & TrackedRecordE::kModeMask) |
                             (outcome.altBlocked ? TrackedRecordE::kPartial : 0));
    knowledge.motionVector = MotionVectorOf(target);
    KnowledgeOf(owner)->Perceive(&knowledge);
    CountSightResult(level, LocationRef::IsValid(knowledge.location));

    if (!suppressed && !outcome.altBlocked && actor != nullptr &&
        TeamRelations::Test(EntityOf(owner)->team, actor->team) && outcome.Seen()) {
        if (WorldEntityManager* world = GetWorldEntityManager()) WorldEntityManager::StampLastSighting(world);
    }
}

}  // namespace

void VariantSelector::ReadSightResults(VariantSelector* selector, ProbeQueue* batch) {
    if (selector->disabled != 0 || selector->queryRecords == nullptr) return;
    WorldEntity* entity = selector->owner.ResolveAndTouch();
    Character* owner = entity != nullptr ? CastToCharacter(entity) : nullptr;
    if (owner == nullptr || KnowledgeOf(owner) == nullptr) return;
    const bool suppressed = IsSightSuppressed(owner);
    ComponentTable* table = EntityOf(owner)->componentTable;
    const CharacterComponent13* component13 =
        table != nullptr ? static_cast<CharacterComponent13*>(ComponentTable::Get(table, 13)) : nullptr;
    const bool linkedSpecial =
        component13 != nullptr && CharacterComponent13::IsLinkedRecordSpecial(component13);
    LinkedRecordRef linkedRecord{};
    if (component13 != nullptr) CharacterComponent13::GetLinkedRecord(component13, &linkedRecord);
    for (uint16_t i = 0; i < selector->queryCount; ++i)
        ReadOne(selector, owner, batch, selector->queryRecords[i], suppressed, linkedSpecial,
                linkedRecord.record);
    selector->totalQueries = static_cast<uint16_t>(selector->totalQueries + selector->queryCount);
    selector->queryRecords = nullptr;
}
