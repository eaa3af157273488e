/*
 * Turns a character's sight candidates into ray probes. IssueSightRays refills used-up candidate
 * lists, picks targets from both in turn, builds a ray set for each and submits it to the batch
 * under the probe lock. BuildRaySet first fills the target's points, then the start points, either
 * from the spot the owner uses or from its view position, and pairs them into rays. Each submitted
 * target gets a query record that holds its handle, its reserved group and its ray set. RaysNeeded
 * and SubmitSet must stay in step, since room in the batch is checked with the first and used by
 * the second.
 */
#include "navigation/sight/sight_rays.h"
#include "navigation/sight/sight_run_counts.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component2.h"
#include "components/slot_components.h"
#include "engine/actors/sight_world.h"
#include "engine/memory/frame_memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/spatial/probe_queue.h"
#include "engine/world/entity_notices.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/sight/character_reads.h"
#include "navigation/sight/variant_selector.h"
#include "navigation/sight/view_volume.h"
#include "options/frame_state.h"
#include "world/world_entity_manager.h"

int32_t SightChecksPerFrame = 5;
// Sight rays are issued only while this is at least kSightIssueThreshold.
int32_t SightIssueValue = 0;

namespace {

constexpr int32_t kFrameMemoryTag = 18;
// The whole seconds sit above 32 fraction bits: 0x96 is 150.
constexpr GameTime kRecentWindow = 0x9600000000;  // 150 s
// Tuning of the points and starts.
constexpr Vec4 kRecentOffsetA{0.0f, 1.2f, 0.0f, 0.0f};
constexpr Vec4 kRecentOffsetB{0.0f, 0.6f, 0.0f, 0.0f};
constexpr Vec4 kAlertOffset{0.0f, 0.9f, 0.0f, 0.0f};
// Raising one of these offsets above kBodyPointLift stops the build.
static_assert(kRecentOffsetA.y <= kBodyPointLift && kRecentOffsetB.y <= kBodyPointLift &&
              kAlertOffset.y <= kBodyPointLift);
// Height difference over which the two blend distances in BodyPoint grow from their A to their B
// values.
constexpr float kBlendHeight = 4.0f;
constexpr float kBlendNearA = 2.0f, kBlendNearB = 6.0f, kBlendFarA = 10.0f, kBlendFarB = 20.0f;
constexpr Vec4 kLinkedStartOffset{0.0f, 0.3f, 0.0f, 0.0f};
constexpr Vec4 kAlertStartOffset{0.0f, 0.2f, 0.0f, 0.0f};
constexpr float kStartLift = 1.0f;
constexpr Vec4 kSideOffset{0.25f, 0.0f, 0.0f, 0.0f};
constexpr float kMinPointSeparationSq = 0.04f;
constexpr float kAdvanceLength = 0.5f;
constexpr float kAdvanceMinSq = 1.0e-4f;
constexpr float kHeightRayA = 0.5f;
constexpr float kHeightRayB = 1.2f;
constexpr float kSpotReach = 1.5f;
// Bit 4 of a spot's option flags: the spot offers an over point.
constexpr uint8_t kSpotHasOverPoint = 0x10;
constexpr int32_t kCrouchSlot = 2;
constexpr int32_t kCrouchedState = 2;
constexpr uint64_t kAdvanceArchetype = 0x61053f0e3ebbd272;
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

Character* OwnerOf(const VariantSelector* selector) {
    WorldEntity* entity = selector->owner.ResolveAndTouch();
    return entity != nullptr ? Character::Cast(entity) : nullptr;
}

Vec4 ViewPosition(const Character* owner) {
    Transform view;
    owner->GetQueryPosition(&view);
    return view.position;
}

// The never stamp is tested first so that it does not enter the subtraction.
bool Recent(GameTime now, GameTime stamp) {
    return stamp != kNeverTime && now - stamp < kRecentWindow;
}

// The stamp starts as never, so an actor that reports none counts as not recently active.
GameTime ActivityStamp(const WorldEntity* actor) {
    int64_t stamp = kNeverTime;
    actor->GetActivityStamp(&stamp);
    return stamp;
}

Vec4 BodyPoint(WorldEntity* target, const WorldEntity* observer, const Vec4& body) {
    WorldEntity* actor = Entity::AsTargetActor(target);
    if (actor == nullptr) return body;
    const GameTime now = NowOf(actor);
    if (!Recent(now, ActivityStamp(actor))) return body;
    const Vec4 base{body.x, target->transform.position.y, body.z, body.w};
    if (Recent(now, actor->sight.stateStamp)) {
        const float dh = target->transform.position.y - observer->transform.position.y;
        // On level ground r1 is 2 and r2 is 10, so at a horizontal distance of 6 w is 0.5 and the
        // point sits 0.9 above the target's position. Nearer targets are looked at lower, down to
        // 0.6, and farther ones higher, up to 1.2. A target 4 or more above the observer stretches
        // the range to 6 and 20.
        const float r1 = ClampedLerp(0.0f, kBlendHeight, kBlendNearA, kBlendNearB, dh);
        const float r2 = ClampedLerp(0.0f, kBlendHeight, kBlendFarA, kBlendFarB, dh);
        const float w = ClampedLerp(
            r2, r1, 0.0f, 1.0f, HorizontalDistance(observer->transform.position, target->transform.position));
        return base + kRecentOffsetA + (kRecentOffsetB - kRecentOffsetA) * w;
    }
    return Entity::TestState(actor, SightState::kStateB) ? base + kAlertOffset : body;
}

// A zero vector becomes +Z, which avoids a division by zero.
Vec4 Normalised(const Vec4& v) {
    const float length = std::sqrt(Dot3(v, v));
    return length > 0.0f ? v * (1.0f / length) : Vec4{0, 0, 1, 0};
}

// Decides whether SubmitSet moves the start of secondary rays towards their end. Either states A
// and E together with the team rule allow it, or the one archetype at variant code 6.
bool AdvancesAlternateStart(const Character* owner) {
    if (Entity::TestState(owner, SightState::kStateA) && Entity::TestState(owner, SightState::kStateE) &&
        owner->PassesTeamRule()) {
        return true;
    }
    return owner->typeKey == kAdvanceArchetype && owner->variantCode == 6;
}

// The target lies in front of the spot's facing, both seen in the horizontal plane.
bool FacesHorizontally(const Transform& spot, const Vec4& toTarget) {
    const Vec4 facing = RotateByQuat(spot.rotation, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const Vec4 a = Normalised(Vec4{facing.x, 0.0f, facing.z, 0.0f});
    const Vec4 b = Normalised(Vec4{toTarget.x, 0.0f, toTarget.z, 0.0f});
    return Dot3(a, b) > 0.0f;
}

// The owner crouches at its spot: its slot-2 component classifies its state as 2.
bool IsCrouched(const Character* owner) {
    const auto* component =
        static_cast<const CharacterComponent2*>(ComponentTable::Get(owner->componentTable, kCrouchSlot));
    // An owner without the component counts as not crouched.
    return component != nullptr && component->ClassifyOwnerState() == kCrouchedState;
}

// Adds the set's rays to the batch; the caller holds the batch lock and checked the room.
uint32_t SubmitSet(const SightRaySet& set, const Character* owner, WorldEntity* target, bool stillListed,
                   ProbeQueue* batch, const QueryFilter* primary, const QueryFilter* secondary) {
    // Returns the number of probes added, which never exceeds set.RaysNeeded().
    uint32_t added = 0;
    const bool advance = AdvancesAlternateStart(owner);
    for (uint8_t r = 0; r < set.Count(); ++r) {
        const SightRay& ray = set.rays[r];
        const Vec4 end = set.points[ray.PointIndex()];
        if ((ray.flags & SightRay::kSphereCast) != 0) {
            ProbeQueue::SubmitSphere(batch, ray.start, end, ray.radius, primary);
        } else {
            ProbeQueue::Submit(batch, ray.start, end, primary);
        }
        ++added;
        // In mode 0 a ray has no secondary partner.
        if (set.Mode() == 0) continue;
        const Vec4 altEnd = set.altPoints[ray.PointIndex()];
        Vec4 start = ray.start;
        const Vec4 toward = altEnd - start;
        const float distanceSq = Dot3(toward, toward);
        // The start moves 0.5 forward, or all the way to the end point when that is nearer. Ends
        // closer than 0.01 are left alone, which keeps the division below away from zero.
        if (advance && distanceSq >= kAdvanceMinSq) {
            const float distance = std::sqrt(distanceSq);
            start = start + toward * (std::min(kAdvanceLength, distance) / distance);
        }
        ProbeQueue::Submit(batch, start, altEnd, secondary);
        ++added;
    }
    // These two extra rays run from the owner's view to 0.5 and 1.2 above the target's position. A
    // target that has left the candidate lists goes without them, so its set uses two probes fewer
    // than were checked for.
    if (set.Mode() == 2 && stillListed) {
        const Vec4 view = ViewPosition(owner);
        ProbeQueue::Submit(batch, view, target->transform.position + kUp * kHeightRayA, secondary);
        ProbeQueue::Submit(batch, view, target->transform.position + kUp * kHeightRayB, secondary);
        added += 2;
    }
    return added;
}

}  // namespace

void SightRay::Construct(SightRay* ray) {
    *ray = {Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, kDirect};
}

// Upper bound of what SubmitSet adds: four rays need 4 probes in mode 0, 8 in mode 1 and 10 in
// mode 2.
uint32_t SightRaySet::RaysNeeded() const {
    const uint32_t count = Count();
    if (Mode() == 1) return 2 * count;
    if (Mode() == 2) return 2 * count + 2;
    return count;
}

// Refuses a ray when the set is full or when its point has no bit in pointMask, so the points must
// be filled in before any ray is added.
bool SightRaySet::AddRay(SightRaySet* set, const SightRay& ray) {
    const uint8_t count = set->Count();
    if (count >= kCapacity || (set->pointMask & (1u << ray.PointIndex())) == 0) return false;
    set->rays[count] = ray;
    set->SetCount(static_cast<uint8_t>(count + 1));
    return true;
}

// The point arrays stay unset; a pointMask of 0 marks none of them as valid.
void SightQueryRecord::Construct(SightQueryRecord* record) {
    record->target.Clear();
    record->group = 0xffff;
    record->set.control = 0;
    record->set.pointMask = 0;
    for (SightRay& ray : record->set.rays) SightRay::Construct(&ray);
}

// A negative setting becomes 0, which issues nothing. The upper bound keeps the count within the
// fixed picks array of IssueSightRays.
uint32_t GetSightChecksPerFrame() {
    return static_cast<uint32_t>(
        std::clamp(SightChecksPerFrame, 0, static_cast<int32_t>(kMaxSightChecksPerFrame)));
}

// Kinds 0 and 1 are the body points, 2 and 3 the sockets. An active device gives its view point
// for every kind. False, with out untouched, comes only from a null argument or an inactive
// device.
bool GetTargetPoint(WorldEntity* target, const WorldEntity* observer, Vec4* out, int32_t kind,
                    bool alternate) {
    if (target == nullptr || observer == nullptr) return false;
    if (const ControlledDevice* device = Entity::AsControlledDevice(target)) {
        if (!ControlledDevice::IsActive(device)) return false;
        *out = ControlledDevice::GetViewPoint(device);
        return true;
    }
    const EntityParameterSet* sockets = Entity::GetSocketSet(target);
    if (kind == 2 || kind == 3) {
        *out = sockets != nullptr
                   ? EntityParameterSet::GetVector(sockets, kind == 2 ? kSocketPointA : kSocketPointB)
                   : target->transform.position;
        return true;
    }
    uint64_t name = kind == 1 ? kSecondBodyPoint : kMainBodyPoint;
    // The alternate name replaces both body points, and only for player-class targets; for others
    // the alternate equals the ordinary point.
    if (alternate && Entity::IsOfPlayerClass(target)) name = kPlayerAltPoint;
    Vec4 body = target->transform.position;
    Entity::GetNamedPoint(target, name, &body);
    // Variant-A observers look at the target's first socket, or its position without one.
    if (CharacterVariantA::CastAny(const_cast<WorldEntity*>(observer)) != nullptr) {
        if (sockets == nullptr || !EntityParameterSet::TryGet(sockets, kSocketPointA, out))
            *out = target->transform.position;
        return true;
    }
    *out = BodyPoint(target, observer, body);
    return true;
}

// Takes handles from the two lists in turn, and nextList carries the turn over to the next call. A
// list is marked failed when it runs out or yields a dead handle, and picking stops once both are
// marked. With lists of 3 and 1 and a max of 5, the order is first, second, first, first, and 4
// are returned.
uint32_t VariantSelector::PickCandidates(VariantSelector* selector, EntityHandle* out, uint32_t max) {
    uint32_t picked = 0;
    bool failed[2] = {false, false};
    while (picked < max && !(failed[0] && failed[1])) {
        CandidateList& list = selector->lists[selector->nextList];
        const uint16_t which = selector->nextList;
        selector->nextList = static_cast<uint16_t>(1 - selector->nextList);
        if (list.cursor >= list.size) {
            failed[which] = true;
            continue;
        }
        // The cursor moves on even for a dead handle, so the same entry is not tried again.
        const EntityHandle handle = list.entries[list.cursor++].target;
        if (handle.Resolve() == nullptr) {
            failed[which] = true;
            continue;
        }
        out[picked++] = handle;
    }
    return picked;
}

// An inactive device fills no point, so AddRay refuses every ray and the set stays empty, which
// makes IssueSightRays pass over the target.
void VariantSelector::BuildRaySet(VariantSelector* selector, WorldEntity* target, SightRaySet* set) {
    set->control &= 0x80;
    set->pointMask = 0;
    Character* owner = OwnerOf(selector);
    if (owner == nullptr) return;
    for (int32_t kind = 0; kind < 4; ++kind) {
        Vec4 point;
        if (!GetTargetPoint(target, owner, &point, kind, false)) continue;
        set->pointMask |= static_cast<uint8_t>(1u << kind);
        set->points[kind] = set->altPoints[kind] = point;
    }
    Vec4 alternate;
    // Secondary rays towards either body point end at this alternate; the socket points keep their
    // ordinary ends.
    if (GetTargetPoint(target, owner, &alternate, 0, true)) set->altPoints[0] = set->altPoints[1] = alternate;

    const Vec4 view = ViewPosition(owner);
    const Vec4 ownerPos = owner->transform.position;
    SightRay plain{view, 0.0f, SightRay::kDirect};
    // Allies get the cheapest paired check: one primary and one secondary ray from the view to
    // point 0.
    if (TeamRelations::AreAllied(owner->team, target->team)) {
        set->SetMode(1);
        SightRaySet::AddRay(set, plain);
        return;
    }
    // The special team flag drops the secondary rays and the two height rays.
    set->SetMode(HasSpecialTeamFlag(owner) ? 0 : 2);
    WorldEntity* actor = Entity::AsTargetActor(target);
    if (actor == nullptr) {
        set->SetMode(0);
        SightRaySet::AddRay(set, plain);
        return;
    }
    const KnowledgeEntryBase* entry = owner->knowledge != nullptr ? ActorKnowledge::FindNewestByHandle(
                                                                        owner->knowledge, target->GetHandle())
                                                                  : nullptr;
    const bool known = entry != nullptr && entry->IsKnown();
    const AwarenessObject* awareness = Entity::GetAwarenessObject(actor);
    const bool alerted =
        awareness != nullptr && awareness->activeCount > 0 && Entity::TestState(actor, SightState::kStateB);
    CharacterComponent13* component13 =
        owner->componentTable != nullptr
            ? static_cast<CharacterComponent13*>(ComponentTable::Get(owner->componentTable, 13))
            : nullptr;
    const bool linkedSpecial =
        component13 != nullptr && CharacterComponent13::IsLinkedRecordSpecial(component13);

    Vec4 starts[4];
    uint8_t kinds[4] = {};
    int32_t count = 4;
    // count goes in as the room in starts and comes back as the number filled. On failure it has
    // been zeroed, so the single view start sets it again.
    if (!GetSpotStartPoints(selector, actor, starts, kinds, &count)) {
        count = 1;
        kinds[0] = 0;
        if (linkedSpecial) {
            starts[0] = view + kLinkedStartOffset;
            // Keeps the start at least 1.0 above the owner's position: a view 0.5 above it becomes
            // 0.8 with the offset, then 1.0.
            starts[0].y = std::max(starts[0].y, ownerPos.y + kStartLift);
        } else {
            starts[0] = known && alerted ? view + kAlertStartOffset : view;
        }
    }
    const GameTime now = NowOf(actor);
    const bool recent = Recent(now, actor->sight.stateStamp) &&
                        !Entity::TestState(actor, SightState::kStateD) && Recent(now, ActivityStamp(actor));
    const bool alert2 = Entity::TestState(actor, SightState::kStateB);
    Quat face;
    Quat::FromDirection(&face, Normalised(target->transform.position - ownerPos), kUp, Quat::kAboutUp);
    for (int32_t s = 0; s < count; ++s) {
        // Rays aim at the first socket point by default, and at the main body point when the actor
        // was recently active or is in state B.
        const uint8_t pointIndex = !recent && !alert2 ? 2 : 0;
        // A known, alerted target gets a thin ray; the radius stays in the record, but SubmitSet
        // reads it only for sphere casts.
        const uint8_t sphere = known && alerted ? 0 : SightRay::kSphereCast;
        const uint8_t flags =
            static_cast<uint8_t>((pointIndex << 5) | (kinds[s] << 2) | SightRay::kDirect | sphere);
        SightRaySet::AddRay(set, SightRay{starts[s], kSightRayRadius, flags});
        const bool bothBody = (set->pointMask & 0x03) == 0x03;
        // The second ray is worth adding only when the body points lie more than 0.2 apart. When
        // BodyPoint has replaced the height, both points share it, so only a horizontal gap can
        // still pass this test.
        if (bothBody && DistanceSquared3(set->points[0], set->points[1]) > kMinPointSeparationSq) {
            const Vec4 side = starts[s] + RotateByQuat(face, kSideOffset);
            // The 0x20 in the flags selects point 1. The start is shifted 0.25 sideways relative
            // to the direction of the target.
            SightRaySet::AddRay(set, SightRay{side, 0.0f, static_cast<uint8_t>((kinds[s] << 2) | 0x22)});
        }
    }
}

// Gives start points only while the owner is within 1.5 of the spot it currently targets and the
// spot faces the target. The kinds written are 1 for a peek and 2 for a look over the spot.
bool VariantSelector::GetSpotStartPoints(VariantSelector* selector, WorldEntity* targetActor, Vec4* points,
                                         uint8_t* kinds, int32_t* count) {
    const int32_t room = *count;
    *count = 0;
    Character* owner = OwnerOf(selector);
    if (owner == nullptr) return false;
    const InteractiveEntity* spot = InteractiveEntity::CastKind0Any(owner->GetCurrentTarget());
    if (spot == nullptr) return false;
    const Vec4 ownerPos = owner->transform.position;
    // The negated comparison also refuses a distance that is not a number.
    if (!(DistanceSquared3(LocationRef::GetPosition(spot->location), ownerPos) <= kSpotReach * kSpotReach))
        return false;
    const Vec4 view = ViewPosition(owner);
    if (!FacesHorizontally(spot->world, targetActor->transform.position - view)) return false;

    const KnowledgeEntryBase* entry =
        owner->knowledge != nullptr
            ? ActorKnowledge::FindNewestByHandle(owner->knowledge, targetActor->GetHandle())
            : nullptr;
    // A crouched owner uses the spot's own peek point until its knowledge entry for the target is
    // confirmed; otherwise the peek is at the owner's eye height.
    const bool ownPoint = !IsCrouched(owner) || (entry != nullptr && entry->IsConfirmed());
    const auto add = [&](uint8_t kind, const Vec4& point) {
        if (*count == room) return;
        points[*count] = point;
        kinds[(*count)++] = kind;
    };
    const auto addPeek = [&] { add(1, ownPoint ? PeekPointFor(owner, spot) : SpotPeekPoint(spot)); };
    switch (spot->subKind) {
        case 0:
        case 1:
            addPeek();
            break;
        case 2:
        case 3:
            // The over point goes first, so its rays take their places in the set before those of
            // the peek.
            if ((spot->flags & kSpotHasOverPoint) != 0) add(2, OverPointFor(owner, spot));
            addPeek();
            break;
        case 4:
            add(2, OverPointFor(owner, spot));
            break;
        // Other spots look from the view itself, raised to at least 1.0 above the owner's position
        // and reported as kind 2.
        default: {
            Vec4 raised = view;
            raised.y = std::max(raised.y, ownerPos.y + kStartLift);
            add(2, raised);
            break;
        }
    }
    return true;
}

namespace {

constexpr uint64_t kPrimaryFilterWord = 0x61da06020e;
constexpr uint64_t kSecondaryFilterWord = 0x61da06000a;
constexpr uint64_t kSecondaryFilterFlags = 0x1000000000000;
constexpr uint64_t kRequiredEntryOptions = 0x10000;
constexpr uint64_t kDefaultOptions = 0x1000000000100;
constexpr int32_t kRequiredEntryRayType = 1;

// A variant-E observer whose required entry is of type 1 traces its rays with options of
// their own.
uint64_t PrimaryOptionsWord(const Character* owner) {
    return owner->GetRequiredEntryType() == kRequiredEntryRayType ? kRequiredEntryOptions : kDefaultOptions;
}

}  // namespace

// Returns the number of probes added to the batch. Every early return comes before the filters and
// the zone are opened, so a new exit further down must close them as the end of the method does.
uint32_t VariantSelector::IssueSightRays(VariantSelector* selector, ProbeQueue* batch) {
    Character* owner = OwnerOf(selector);
    if (owner == nullptr || kSightIssueThreshold > SightIssueValue || selector->disabled != 0) return 0;
    const FrameState* frame = GetFrameState();
    if (frame == nullptr || frame->frameStepSeconds == 0.0f) return 0;
    const uint32_t n = GetSightChecksPerFrame();
    if (n == 0) return 0;

    auto* records =
        static_cast<SightQueryRecord*>(FrameAlloc(sizeof(SightQueryRecord) * n, kFrameMemoryTag, 16));
    if (records == nullptr) return 0;
    for (uint32_t i = 0; i < n; ++i) SightQueryRecord::Construct(&records[i]);
    selector->queryRecords = records;
    ZoneRecord zone{"sight rays", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    EntityHandle picks[kMaxSightChecksPerFrame] = {};

    for (int32_t r = 0; r < 2; ++r) {
        // A list is refreshed only when its cursor has reached the end, so a long list is worked
        // through over several calls.
        if (selector->lists[r].cursor >= selector->lists[r].size) RefreshCandidates(selector, r);
    }
    const uint32_t picked = PickCandidates(selector, picks, n);

    selector->queryCount = 0;
    QueryFilter primary;
    QueryFilter secondary;
    QueryFilter::Init(&primary, owner, kPrimaryFilterWord, PrimaryOptionsWord(owner));
    QueryFilter::Init(&secondary, owner, kSecondaryFilterWord, 0);
    *QueryFilter::GetFlags(&secondary) = kSecondaryFilterFlags;
    WorldEntityManager* world = GetWorldEntityManager();
    uint32_t added = 0;
    for (uint32_t i = 0; i < picked && selector->queryCount < n; ++i) {
        WorldEntity* target = picks[i].Resolve();
        if (target == nullptr) continue;
        SightRaySet set{};
        for (SightRay& ray : set.rays) SightRay::Construct(&ray);
        BuildRaySet(selector, target, &set);
        if (set.Count() == 0) continue;
        const uint32_t need = set.RaysNeeded();
        const bool stillListed = FindCandidate(selector, picks[i]) != nullptr;
        SpinLock* lock = world != nullptr ? &world->probeLock : nullptr;
        if (lock != nullptr) SpinLock::Lock(lock);
        // Room is checked under the same lock that covers the submission, so other users of the
        // lock cannot take it in between. A set goes in whole or not at all, and the first that
        // does not fit ends the loop.
        if (ProbeQueue::FreeRoom(batch) < need) {
            if (lock != nullptr) SpinLock::Unlock(lock);
            break;
        }
        // A record is taken only once the room is certain, so queryCount covers just the targets
        // that were submitted.
        SightQueryRecord& record = records[selector->queryCount++];
        record.group = ProbeQueue::Reserve(batch);
        record.target = picks[i];
        SightRaySet::Assign(&record.set, &set);
        added += SubmitSet(set, owner, target, stillListed, batch, &primary, &secondary);
        if (lock != nullptr) SpinLock::Unlock(lock);
    }
    QueryFilter::Destroy(&primary);
    QueryFilter::Destroy(&secondary);
    ZoneScope::End(&scope);
    CountSightIssue(selector->queryCount, added);
    return added;
}

namespace {

// Where the body points sit on an entity that names none of its own.
const bool g_bodyPointsSet = [] {
    DefaultNamedPoints::Set(kMainBodyPoint, {0.0f, 1.5f, 0.0f, 1.0f});
    DefaultNamedPoints::Set(kSecondBodyPoint, {0.0f, 1.0f, 0.0f, 1.0f});
    DefaultNamedPoints::Set(kPlayerAltPoint, {0.0f, 1.6f, 0.0f, 1.0f});
    return true;
}();

}  // namespace
