/*
 * Lays out the ground around one pursued entity as a ring of sectors and looks for a sector for
 * each gathered member. RunTargetGroupJob hands its record to ComputeTargetGroup, whose steps
 * share record->result: ground point, sector probes, candidate directions, group axis, sector
 * marks, sort and assignments. The order matters, because LaySectors clears the flags that later
 * steps add to, and the angles and facing marks are taken from the settled axis. Sector flags are
 * 0x01 clear, 0x02 facing the axis, 0x04 out of view, 0x08 occupied and 0x10 inside an armed
 * target's facing cone.
 */
#include "world/tracker/target_group_job.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/actors/actor_entity.h"
#include "engine/actors/actor_settings.h"
#include "engine/actors/held_item.h"
#include "engine/actors/secondary_actor.h"
#include "engine/data/registry_entries.h"
#include "engine/memory/profile_scope.h"
#include "engine/memory/zone_scope.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/path_service.h"
#include "engine/platform/session.h"
#include "engine/render/view_service.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "world/attached_state.h"
#include "world/entity_pool.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/pursuit_job.h"
#include "world/tracker/reachable_location.h"
#include "world/tracker/sort.h"
#include "world/tracker/tracker_queries.h"
#include "world/tracker/tracker_utilities.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kSectors = TargetGroupResult::kSectorCount;
constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr uint32_t kItemEngages = 0x2;                  // descriptor flags bit 1
constexpr uint32_t kItemSpecial = 0x2 | 0x1000 | 0x10;  // bits 1, 12 and 4
constexpr uint8_t kFixedBySector = Character::kEndDirectionSector;

const ClassDescriptor* g_groupTargetClass = GroupTargetClass();

Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

// The unit vector, or `fallback` when the vector is too short to normalise.
Vec4 UnitOr(const Vec4& v, const Vec4& fallback) {
    const float lengthSq = Dot3(v, v);
    if (lengthSq <= DirectionEpsilonSq) return fallback;
    const Vec4 u = v * (1.0f / std::sqrt(lengthSq));
    return Vec4{u.x, u.y, u.z, 0.0f};
}

Vec4 SectorDirection(int32_t k) {
    Vec4 out;
    RotateAboutAxis(&out, SectorReferenceAxis, kUpAxis, static_cast<float>(k) * SectorAngle);
    return out;
}

int32_t WrapSector(int32_t k) {
    // The remainder of a negative k is negative in C++, so kSectors is added before the second
    // one: with sixteen sectors, -1 becomes 15 and 17 becomes 1.
    return ((k % kSectors) + kSectors) % kSectors;
}

const HeldItem* HeldItemOf(const WorldEntity* entity) {
    return entity != nullptr ? static_cast<const HeldItem*>(entity->GetHeldItem()) : nullptr;
}

uint32_t DescriptorFlags(const HeldItem* item) {
    const HeldItemDefinition* descriptor = item != nullptr ? HeldItem::GetDescriptor(item) : nullptr;
    return descriptor != nullptr ? descriptor->flags : 0;
}

// Null when there is no region or no body; ToFrame and FromFrame then pass points through
// unchanged, so local and world coordinates are the same.
const Transform* FrameOf(const NavRegion* region) {
    return region != nullptr && region->body != nullptr ? &region->body->frame : nullptr;
}

Vec4 ToFrame(const Transform* frame, const Vec4& point) {
    if (frame == nullptr) return point;
    Vec4 local = Transform::InverseRotate(frame, point - frame->position);
    local.w = point.w;
    return local;
}

Vec4 FromFrame(const Transform* frame, const Vec4& local) {
    if (frame == nullptr) return local;
    Vec4 world = Transform::Rotate(frame, local) + frame->position;
    world.w = local.w;
    return world;
}

// A probe along the ground from G by `move` (world frame): where it stopped, in the world
// frame, and the node there.
struct ProbeEnd {
    Vec4 start;
    Vec4 end;
    const NavPolygon* node;
};

// The query runs in the region's own frame: the start is moved and turned into it, the ray is only
// turned because it is a direction, and both ends come back to the world. Callers can therefore
// subtract start from end directly.
ProbeEnd Probe(const NavLocation& ground, const Vec4& move) {
    const NavRegion* region = NavLocation::GetRegion(&ground);
    const Transform* frame = FrameOf(region);
    // The ground's probes cross every area, and every shape of the scene stops them.
    NavRayRequest request;
    InitTrackerRay(&request, NavLocation::FindNode(&ground, 0), 0, NavRayRequest::kDefaultAreaMask,
                   NavRayTolerance);
    request.start = ToFrame(frame, ground.position);
    request.ray = frame != nullptr ? Transform::InverseRotate(frame, move) : move;
    RunSpatialQuery(region, &request);
    return {FromFrame(frame, request.start), FromFrame(frame, request.endPoint),
            static_cast<const NavPolygon*>(request.endNode)};
}

// An engaging item counts only while the target itself is its carrier. A secondary actor with an
// engaged entity counts whatever is held.
bool IsArmed(WorldEntity* target, const HeldItem* item) {
    if (item != nullptr && HeldItem::GetCarrier(item) == target &&
        (DescriptorFlags(item) & kItemEngages) != 0)
        return true;
    const SecondaryActor* secondary = SecondaryActor::Cast(target);
    return secondary != nullptr && SecondaryActor::GetEngagedEntity(secondary) != nullptr;
}

// The pursued entity on the navigation surface: its probe location made reachable, then the
// nearest surface point of that location's node.
bool FindGround(WorldEntity* target, NavLocation* ground) {
    NavLocation probe;
    target->GetProbeLocation(&probe);
    if (!NavLocation::IsValid(probe)) return false;
    NavLocation resolved;
    if (!ResolveReachableLocation(nullptr, nullptr, probe, &resolved, nullptr, nullptr, nullptr))
        return false;
    const NavPolygon* node = NavLocation::FindBaseNode(&resolved);
    if (node == nullptr) return false;
    const NavRegion* region = NavRegion::FromPoint(resolved.position);
    if (region == nullptr) return false;
    const NavRegion* byId = NavRegion::FromId(region->id);
    if (byId == nullptr) return false;
    Vec4 nearest;
    if (!NavRegion::FindNearestPointOnNode(byId, node, resolved.position, &nearest)) return false;
    NavLocation::FromWorldPoint(ground, nearest);
    return NavLocation::IsValid(*ground);
}

bool DropsOutOfGroup(const WorldEntity* member) {
    if (member == nullptr || member->IsOutOfAction()) return true;
    const HeldItem* item = HeldItemOf(member);
    return item != nullptr && ((DescriptorFlags(item) & kItemEngages) != 0 || IsDescriptorKind20(item));
}

// The largest far distance of the second band of any live entity's settings.
float GroupReach(WorldEntityManager* manager) {
    // The walk covers the pool and not just the members, so the probe length does not depend on
    // who is in the group.
    float reach = 0.0f;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default, [&](WorldEntity* e) {
        const ActorSettingsRecord* settings = ActorSettings::Get(ActorSettings::Find(e));
        reach = std::max(reach, settings != nullptr ? settings->second.farDistance : 0.0f);
        return true;
    });
    return reach;
}

float Spacing(uint32_t n) {
    if (n == 0) return 0.0f;
    const auto* list = RegistryRecord::As<KeyedFloatList>(
        NameRegistry::FindIn(kSpacingListKey, kSpacingListGroup, 0), kKeyedFloatListTag);
    // Entry n - 1 serves a group of n. A list of 3 answers for n = 3 with values[2]; for n = 4 it
    // is too short, and the result is 3.1416 / 4, about 0.785.
    if (list != nullptr && list->count >= static_cast<int32_t>(n)) return list->values[n - 1];
    return SpacingFullAngle / static_cast<float>(n);
}

void LaySectors(TargetGroupResult* r, float reach, bool armed, const Vec4& facing) {
    Vec4 d = SectorReferenceAxis;
    for (GroupSector& sector : r->sectors) {
        sector.direction = d;
        sector.reachPoint = d * reach;
        sector.flags = 0;
        // A cosine of 0.8 is a cone of about 37 degrees to either side of the target's facing.
        // SearchSector admits only members that CharacterVariantE::CastAny accepts to such a
        // sector.
        if (armed && Dot3(facing, d) > FacingConeCos) sector.flags |= 0x10;
        const ProbeEnd probe = Probe(r->groundLocation, d * reach);
        Vec4 travel = probe.end - probe.start;
        travel.w = 0.0f;
        ClampVectorLength(&sector.nearPoint, travel, Vec4{}, SectorNearPointLength);
        // Clearance is how far the probe got before it stopped. One stopped after 0.8 is under the
        // minimum of 1, so bit 0x01 stays off and SearchSector passes the sector over.
        sector.clearance = std::sqrt(Dot3(travel, travel));
        if (sector.clearance >= SectorMinClearance) sector.flags |= 0x01;
        Vec4 next;
        RotateAboutAxis(&next, d, kUpAxis, SectorAngle);
        d = next;
    }
}

struct Members {
    Character* characters[TargetGroupResult::kMemberCapacity] = {};
    uint32_t count = 0;
};

// Members that still resolve and take part, the dropped ones replaced by the last.
Members GatherMembers(const TargetGroupRecord* record) {
    Members m;
    EntityHandle handles[TargetGroupResult::kMemberCapacity];
    uint32_t n = std::min<uint32_t>(record->memberCount, TargetGroupResult::kMemberCapacity);
    for (uint32_t i = 0; i < n; ++i) handles[i] = record->members[i];
    // Runs from the back so that a handle moved into a gap has already been checked. With A, B, C,
    // D and B stale, D and C are kept, D moves into B's place, and A, D, C remain; member order is
    // not preserved.
    for (uint32_t i = n; i-- > 0;) {
        WorldEntity* member = handles[i].Resolve();
        if (!DropsOutOfGroup(member) && Character::Cast(member) != nullptr) continue;
        handles[i] = handles[n - 1];
        --n;
    }
    for (uint32_t i = 0; i < n; ++i) m.characters[i] = Character::Cast(handles[i].Resolve());
    m.count = n;
    return m;
}

bool SnapshotEndDirection(CharacterTracker* tracker, const Character* member, Vec4* e) {
    const CharacterSnapshot* snapshot = GetAttachedSnapshot(member);
    return snapshot != nullptr &&
           PursuitEndDirection(tracker, member->GetHandle(), snapshot->pursuitTarget, e);
}

// The candidates in member order, the lead member and the sum of their directions.
Character* FillCandidates(CharacterTracker* tracker, TargetGroupResult* r, const Members& m,
                          const Vec4& ground, Vec4* axisSum) {
    Character* lead = nullptr;
    // FLT_MAX lets the first eligible member lead, and the strict comparison keeps the earlier of
    // two at equal distance. With nobody eligible the lead stays null.
    float nearest = FLT_MAX;
    for (uint32_t i = 0; i < m.count; ++i) {
        Character* c = m.characters[i];
        GroupMemberSlot& slot = r->candidates[i];
        slot.member = c->GetHandle();
        if (!Character::HasDistinguishedLookupEntry(c) && Character::IsWithinTimeOfStamp(c, kLeadWindow) &&
            c->trackedDistance < nearest) {
            nearest = c->trackedDistance;
            lead = c;
        }
        Vec4 e;
        // Directions point from the target out to the member's side, so the end direction of the
        // path is negated: an arrival along (1, 0, 0) gives (-1, 0, 0). Without one, the member's
        // offset from the ground point serves.
        const Vec4 raw = SnapshotEndDirection(tracker, c, &e) ? Vec4{} - e : PositionOf(c) - ground;
        slot.direction = UnitOr(Horizontal(raw), SectorReferenceAxis);
        slot.sector = SectorIndexOf(slot.direction);
        // A member that keeps its place is not turned by TurnTowardView and may be given a sector
        // that lies out of view.
        const bool keepsPlace = (ActorEntity::QueryStateA(c) && ActorEntity::GetGait(c) != 0) ||
                                IsDescriptorKind20(HeldItemOf(c));
        slot.flags = keepsPlace ? 0 : GroupMemberSlot::kViewSide;
        *axisSum = *axisSum + slot.direction;
    }
    return lead;
}

// Turns the group toward the camera's look point while the distinguished character plays
// and no networked session runs.
Vec4 TurnTowardView(TargetGroupResult* r, uint32_t n, const Vec4& axis, const ViewFrame& view,
                    const Vec4& v) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || NetworkSessionFlag != 0) return axis;
    const Vec4 f = view.forward;
    const float h = std::sqrt(f.x * f.x + f.z * f.z);
    // The ground distance the view covers while dropping by ViewLookHeight. A forward of (0, -0.6,
    // 0.8) gives 1 * 0.8 / 0.6, about 1.33. A level one of length 1 meets the floor of 0.5 and
    // gives 2 instead of a division by zero.
    const float look = ViewLookHeight * h / std::max(ViewPitchFloor, std::fabs(f.y));
    const Vec4 d = PositionOf(player);
    const Vec4 q = Vec4{view.position.x, d.y, view.position.z, 1.0f} + v * look;
    const Vec4 turned = UnitOr(Horizontal(q - d), v);
    const Quat rotation =
        RotationBetween(Vec4{axis.x, axis.y, axis.z, 0.0f}, Vec4{turned.x, turned.y, turned.z, 0.0f});
    for (uint32_t i = 0; i < n; ++i) {
        GroupMemberSlot& slot = r->candidates[i];
        // Slots without kViewSide keep their direction and sector, although the axis returned is
        // the turned one for the whole group.
        if ((slot.flags & GroupMemberSlot::kViewSide) == 0) continue;
        Transform spin;
        Transform::InitIdentity(&spin);
        spin.rotation = rotation;
        slot.direction = Transform::Rotate(&spin, slot.direction);
        slot.direction.w = 0.0f;
        slot.sector = SectorIndexOf(slot.direction);
    }
    return turned;
}

void MarkFacingAndView(TargetGroupResult* r, const Vec4& axis, const ViewFrame& view, const Vec4& v,
                       const Vec4& ground) {
    for (GroupSector& sector : r->sectors) {
        // Clears just the two bits set below, so 0x01 and 0x10 from LaySectors stay.
        sector.flags = static_cast<uint8_t>(sector.flags & ~0x06);
        // Above 0.7 means within about 45.6 degrees of the axis. When the axis lies along a
        // sector's direction, that sector and two on either side qualify, since the cosine of 45
        // degrees is 0.707.
        if (Dot3(axis, sector.direction) > SectorFacingCos) sector.flags |= 0x02;
        const Vec4 end = ground + sector.direction * sector.clearance;
        if (Dot3(v, end - view.position) < SectorViewMargin) sector.flags |= 0x04;
    }
}

void MarkOccupied(WorldEntityManager* manager, TargetGroupResult* r, const Vec4& ground) {
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default, [&](WorldEntity* e) {
        if (!e->IsOutOfAction()) return true;
        int64_t scratch = 0;
        const int64_t* stamp = e->GetActivityStamp(&scratch);
        // kNeverTime is a marker and no time to measure from, so it is sorted out before the
        // subtraction.
        if (stamp == nullptr || *stamp == kNeverTime) return true;
        if (NowOf(e) - *stamp > kOccupancyWindow) return true;
        const Vec4 toEntity = PositionOf(e) - ground;
        if (Dot3(toEntity, toEntity) > kOccupancyRangeSq) return true;
        r->sectors[SectorIndexOf(UnitOr(toEntity, Vec4{}))].flags |= 0x08;
        return true;
    });
}

void Rotate(GroupMemberSlot* slot, const Vec4& from, float angle) {
    RotateAboutAxis(&slot->direction, from, kUpAxis, angle);
    slot->direction.w = 0.0f;
}

// Re-places sorted candidates from the middle outwards so that neighbours lie g apart.
void Spread(GroupMemberSlot* c, uint32_t n, float g, const Vec4& axis) {
    // Must be called from the middle outwards: each slot is placed by turning the direction of its
    // neighbour nearer the middle, which is final by then. Both angles are renewed because the
    // next pair reads them.
    auto pair = [&](uint32_t l, uint32_t r) {
        if (g > c[l + 1].angle - c[l].angle) Rotate(&c[l], c[l + 1].direction, g * SpacingTurnScale);
        if (g > c[r].angle - c[r - 1].angle) Rotate(&c[r], c[r - 1].direction, -g * SpacingTurnScale);
        GroupMemberSlot::ComputeAngle(&c[l], axis);
        GroupMemberSlot::ComputeAngle(&c[r], axis);
    };
    // For n = 4 the middle slots 1 and 2 are settled first and pair(0, 3) follows. For n = 3 slot
    // 1 keeps its direction and pair(0, 2) is laid against it.
    const uint32_t k = n / 2;
    if (n % 2 == 0) {
        const uint32_t l = k - 1;
        const uint32_t r = k;
        if (g > c[r].angle - c[l].angle) {
            // The middle pair is laid evenly about its bisector. Two opposite directions cancel
            // out in the sum, and the reference axis then stands in.
            const Vec4 b = UnitOr(c[l].direction + c[r].direction, SectorReferenceAxis);
            Rotate(&c[l], b, g * HalfFactor * SpacingTurnScale);
            Rotate(&c[r], b, -g * HalfFactor * SpacingTurnScale);
        }
        GroupMemberSlot::ComputeAngle(&c[l], axis);
        GroupMemberSlot::ComputeAngle(&c[r], axis);
        for (uint32_t j = 1; j < k; ++j) pair(k - 1 - j, k + j);
        return;
    }
    for (uint32_t j = 0; j < k; ++j) pair(k - 1 - j, k + 1 + j);
}

void SortAndSpread(TargetGroupResult* r, uint32_t n, float g, const Vec4& axis) {
    for (uint32_t i = 0; i < n; ++i) GroupMemberSlot::ComputeAngle(&r->candidates[i], axis);
    // Spread must not see n = 0, where k - 1 would wrap round to a huge unsigned index.
    if (n < 2) return;
    static ZoneRecord zone{"group member sort", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    // Whole slots change places here, so an index no longer follows member order. FixCandidates
    // has to run after this, since its fixed[i] speaks of the slot that Assign will read at i.
    SortMemberSlots(r->candidates, n, &GroupMemberSlot::CompareAngleDesc);
    ZoneScope::End(&scope);
    Spread(r->candidates, n, g, axis);
}

// Fixed candidates take the sector their pursuit path arrives from.
void FixCandidates(CharacterTracker* tracker, TargetGroupResult* r, uint32_t n, const WorldEntity* preferred,
                   bool* fixed) {
    for (uint32_t i = 0; i < n; ++i) {
        GroupMemberSlot& slot = r->candidates[i];
        const Character* m = Character::Cast(slot.member.Resolve());
        fixed[i] = false;
        if (m == nullptr) continue;
        const bool wants =
            m == preferred || IsDescriptorKind20(HeldItemOf(m)) || (m->moveFlags & kFixedBySector) != 0;
        Vec4 e;
        // Wanting a fixed sector is not enough: without a pursuit end direction the member stays
        // unfixed and goes through the search in Assign.
        if (!wants || !SnapshotEndDirection(tracker, m, &e)) continue;
        slot.direction = Vec4{} - e;
        slot.sector = SectorIndexOf(slot.direction);
        fixed[i] = true;
    }
}

// The horizontal distance from p to the segment a-b.
float HorizontalSegmentDistance(const Vec4& a, const Vec4& b, const Vec4& p) {
    const Vec4 ab = Horizontal(b - a);
    const Vec4 ap = Horizontal(p - a);
    const float lengthSq = Dot3(ab, ab);
    if (lengthSq < SegmentEpsilonSq) return std::sqrt(Dot3(ap, ap));
    // Clamping keeps the foot on the segment. For a = (0, 0, 0), b = (4, 0, 0) and p = (6, 5, 0),
    // t is 1.5, cut to 1, and the distance is 2; the height of 5 plays no part.
    const float t = std::clamp(Dot3(ap, ab) / lengthSq, 0.0f, 1.0f);
    const Vec4 off = ap - ab * t;
    return std::sqrt(Dot3(off, off));
}

struct MemberPlace {
    Character* member;
    Vec4 position;
    // From the member to the pursued entity's own position, not to the ground point.
    float dist;
    float preferred;
    // Speaks of the pursued entity's item, not the member's.
    bool holdsSpecial;
};

// Whether the member can reach the sector's preferred point without a long detour.
bool PassesPathTest(const TargetGroupResult* r, const MemberPlace& place, int32_t k, const Vec4& t) {
    // The goal is where the probe stopped, so an obstacle short of the preferred distance moves
    // the goal closer and does not by itself fail the sector.
    const ProbeEnd probe = Probe(r->groundLocation, r->sectors[k].direction * place.preferred);
    NavLocation end;
    NavLocation::FromNode(&end, probe.node, Vec4{probe.end.x, probe.end.y, probe.end.z, 1.0f});
    PathRequest request;
    request.requestClass = GetPathRequestClass();
    PathObject path;
    Character::NavQueryPointPair(place.member, &request, end, &path);
    if ((path.flags & PathObject::kProducedFlag) == 0) return false;
    if (path.length <= 1.0f) return true;
    // Half the path's length may go on detours: 4 for a path of 8. When the pursued entity holds a
    // special item the budget is 0, and any detour counted fails the sector.
    const float budget = (place.holdsSpecial ? 0.0f : PathDetourFactor) * path.length;
    // The path service keeps its points in the world's frame, so the target is taken there too.
    const Vec4 p = t;
    const int32_t count = std::min(path.count, PathObject::kPointCapacity);
    float prev = std::sqrt(Dot3(p - path.points[0], p - path.points[0]));
    bool approached = false;
    float detour = 0.0f;
    for (int32_t i = 1; i < count; ++i) {
        const Vec4& pi = path.points[i];
        const float cur = std::sqrt(Dot3(p - pi, p - pi));
        const float near = HorizontalSegmentDistance(path.points[i - 1], pi, p);
        // Nothing is charged until a segment comes closer to the target than the member stands
        // now. From then on the flag stays set.
        if (place.dist > near) approached = true;
        if (approached) {
            // Moving away from the target costs. A segment that passes at 2 and ends at 4 is
            // beyond 2 + 0.5, so the detour grows by 2. Within the slack, only the increase since
            // the previous point is added.
            if (cur > near + PathDetourSlack)
                detour += cur - near;
            else if (cur > prev)
                detour += cur - prev;
        }
        prev = cur;
    }
    return detour <= budget;
}

int32_t CircularDistance(int32_t a, int32_t b) {
    // Takes the shorter way round: with sixteen sectors, 1 and 15 are 14 apart one way and 2 the
    // other.
    const int32_t d = std::abs(a - b);
    return d > kSectors / 2 ? kSectors - d : d;
}

bool SeparatedFromEarlier(const TargetGroupResult* r, uint32_t i, int32_t k, int32_t s) {
    for (uint32_t j = 0; j < i; ++j) {
        const int32_t sector = r->assignments[j].sector;
        if (sector < 0) continue;
        // A negative s, compared unsigned, lets no sector pass.
        if (static_cast<uint32_t>(CircularDistance(k, sector)) <= static_cast<uint32_t>(s)) return false;
    }
    return true;
}

bool TakenEarlier(const TargetGroupResult* r, uint32_t i, int32_t k) {
    for (uint32_t j = 0; j < i; ++j)
        if (r->assignments[j].sector == k) return true;
    return false;
}

// Tries b, then its neighbours in widening pairs, lower side first: for b = 3 that is 3, 2, 4, 1,
// 5 and so on. With sixteen sectors the eight steps cover fifteen and leave out the one opposite
// b. Returns -1 when the steps end without a choice.
int32_t SearchSector(const TargetGroupResult* r, uint32_t i, int32_t b, int32_t s, bool viewSide,
                     float needed, bool checkPath, const DistanceBand& band, const MemberPlace& place,
                     const Vec4& t) {
    int32_t remembered = -1;
    for (int32_t step = 0; step < 8; ++step) {
        const int32_t around[2] = {WrapSector(b - step), WrapSector(b + step)};
        const int32_t count = around[0] == around[1] ? 1 : 2;
        for (int32_t side = 0; side < count; ++side) {
            const int32_t k = around[side];
            const uint8_t flags = r->sectors[k].flags;
            const bool passes = (flags & 0x01) != 0 && ((flags & 0x04) == 0 || !viewSide) &&
                                (flags & 0x08) == 0 && needed <= r->sectors[k].clearance &&
                                ((flags & 0x10) == 0 || CharacterVariantE::CastAny(place.member) != nullptr);
            if (!passes) continue;
            if (checkPath && place.dist < band.farDistance && !PassesPathTest(r, place, k, t)) continue;
            // Keeps hold of an untaken sector that faces the group even if it is too near an
            // earlier member. When the search then reaches a well separated sector that does not
            // face the group, the remembered one is returned, so for view-side members facing
            // outranks spacing.
            if (viewSide && (flags & 0x02) != 0 && !TakenEarlier(r, i, k)) remembered = k;
            if (!SeparatedFromEarlier(r, i, k, s)) continue;
            if (viewSide && (flags & 0x02) == 0 && remembered >= 0) return remembered;
            return k;
        }
    }
    return -1;
}

void AssignSector(GroupMemberSlot* slot, int32_t k) {
    slot->sector = k;
    slot->direction = SectorDirection(k);
}

// A fresh member next to the first sector around its own whose clearance gives cover.
void TakeCover(const TargetGroupResult* r, GroupMemberSlot* slot, int32_t b) {
    for (int32_t step = 0; step < 8; ++step) {
        const int32_t down = WrapSector(b - step);
        // Picks the neighbour on b's side of the tight sector. With b = 4 and sector 2 clear for
        // only 1.2, the slot goes to 3; a tight b itself sends it to b + 1. If no tight sector
        // turns up, the slot keeps what it had.
        if (r->sectors[down].clearance < CoverClearance) return AssignSector(slot, WrapSector(down + 1));
        const int32_t up = WrapSector(b + step);
        if (up == down) continue;
        if (r->sectors[up].clearance < CoverClearance) return AssignSector(slot, WrapSector(up - 1));
    }
}

void Assign(CharacterTracker* tracker, const TargetGroupRecord* record, TargetGroupResult* r, uint32_t n,
            float g, const Vec4& t, const Vec4& axis, const bool* fixed, bool holdsSpecial) {
    // How many sectors to each side of an earlier member are barred. Two members without a spacing
    // list have g = 1.571; divided by 0.3927 that is 4, so s is 3 and the search wants a distance
    // of at least 4.
    const int32_t s = static_cast<int32_t>(std::ceil(g / SpacingSectorWidth)) - 1;
    for (uint32_t i = 0; i < n; ++i) {
        const GroupMemberSlot& candidate = r->candidates[i];
        GroupMemberSlot& slot = r->assignments[i];
        GroupMemberSlot::Reset(&slot);
        Character* m = Character::Cast(candidate.member.Resolve());
        if (m == nullptr) continue;
        slot.member = candidate.member;
        const bool viewSide = (candidate.flags & GroupMemberSlot::kViewSide) != 0;
        const Vec4 position = PositionOf(m);
        const float dist = std::sqrt(DistanceSquared3(position, t));
        DistanceBand band;
        GetCharacterDistanceBand(nullptr, &band, m);
        // A band that starts at 3 asks for a clearance of 2.5.
        const float needed = band.nearDistance - SectorBandMargin;
        const float preferred = (band.nearDistance + band.farDistance) * HalfFactor;
        const PlacementRecord* placement = Character::GetIndexedRecord(m);
        const bool checkPath = placement != nullptr && placement->freePlacement == 0;
        // Taken from the direction, because Spread turns candidates without renewing their sector.
        const int32_t b = SectorIndexOf(candidate.direction);
        // A fixed member skips the tests of flags, clearance and spacing, and TakeCover too.
        // Members later in the order are still measured against its sector.
        if (fixed[i]) {
            AssignSector(&slot, b);
        } else {
            const MemberPlace place{m, position, dist, preferred, holdsSpecial};
            const int32_t k = SearchSector(r, i, b, s, viewSide, needed, checkPath, band, place, t);
            Vec4 e;
            if (k >= 0) {
                AssignSector(&slot, k);
            } else if (PursuitEndDirectionForSnapshot(tracker, EntityHandle::FromEntity(m), &e)) {
                AssignSector(&slot, SectorIndexOf(Vec4{} - e));
            } else {
                // With no sector found and no end direction known, the candidate is kept with its
                // own direction, not the sector's.
                slot = candidate;
                slot.sector = SectorIndexOf(slot.direction);
            }
            if ((record->flags & TargetGroupRecord::kFreshRequestFlag) != 0) TakeCover(r, &slot, b);
        }
        GroupMemberSlot::ComputeAngle(&slot, axis);
    }
}

}  // namespace

ClassDescriptor* GroupTargetClass() {
    static ClassDescriptor descriptor{};
    // The initialiser of a local static runs once, on the first call, even with several threads.
    // The class is thus registered before its descriptor is first handed out.
    static const bool filed = [] {
        TypeRegistry::Register(&descriptor, nullptr, kGroupTargetTypeHash, nullptr, 0,
                               kGroupTargetParentHash);
        return true;
    }();
    (void)filed;
    return &descriptor;
}

bool IsGroupTarget(const WorldEntity* entity) {
    return entity != nullptr && IsOfClass(entity->typeRecord, g_groupTargetClass);
}

void GroupMemberSlot::ComputeAngle(GroupMemberSlot* slot, const Vec4& axis) {
    // Rounding can push the product of two unit vectors just past 1, where acos would return NaN.
    const float dot = std::clamp(Dot3(slot->direction, axis), -1.0f, 1.0f);
    // The sign tells the side. With the axis (0, 0, 1), a direction of (1, 0, 0) gives a cross
    // product with y = 1 and an angle of +1.571, and (-1, 0, 0) gives -1.571. Straight behind
    // counts as positive.
    const float sign = Cross3(axis, slot->direction).y < 0.0f ? -1.0f : 1.0f;
    slot->angle = std::acos(dot) * sign * AngleUnitScale;
}

int GroupMemberSlot::CompareAngleDesc(const void* a, const void* b) {
    const float x = static_cast<const GroupMemberSlot*>(a)->angle;
    const float y = static_cast<const GroupMemberSlot*>(b)->angle;
    return x > y ? -1 : (y > x ? 1 : 0);
}

void RunTargetGroupJob(uint64_t record) {
    // The argument is a bare address, so the record must stay in place until the job has run.
    auto* group = reinterpret_cast<TargetGroupRecord*>(static_cast<uintptr_t>(record));
    ComputeTargetGroup(group->owner, group);
}

void ComputeTargetGroup(CharacterTracker* tracker, TargetGroupRecord* record) {
    static ProfileRecord profile{"target group job"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    TargetGroupResult* r = &record->result;
    // Cleared before anything can fail, so an early exit does not leave an earlier result marked
    // valid.
    r->valid = 0;
    r->target = record->target;
    r->memberCount = 0;
    WorldEntity* target = record->target.Resolve();
    WorldEntityManager* manager = GetWorldEntityManager();
    if (target == nullptr || manager == nullptr || !FindGround(target, &r->groundLocation))
        return ProfileScope::End(&profile, profileStart);
    const HeldItem* item = HeldItemOf(Entity::AsActor(target));
    const bool armed = IsArmed(target, item);
    const bool holdsSpecial = (DescriptorFlags(item) & kItemSpecial) != 0;
    Transform world;
    Transform::GetWorld(&target->transform, &world);
    // Member distances are measured from this position, sector geometry from the ground point on
    // the navigation surface.
    const Vec4 t = world.position;
    const Vec4 facing = Transform::Rotate(&world, kForwardAxis);
    const Vec4 ground = r->groundLocation.position;

    const Members members = GatherMembers(record);
    const uint32_t n = members.count;
    r->memberCount = n;
    const float reach = GroupReach(manager);
    const float g = Spacing(n);
    ViewFrame view;
    ViewService::GetViewFrame(ViewService::Get(), &view);
    const Vec4 v = UnitOr(Horizontal(view.forward), kForwardAxis);
    LaySectors(r, reach, armed, facing);

    Vec4 axisSum{};
    Character* lead = FillCandidates(tracker, r, members, ground, &axisSum);
    const WorldEntity* bound = tracker->boundObjectHandle.Resolve();
    // A bound object goes before the lead member, and the lead is used when the bound handle does
    // not resolve. FixCandidates tries to give the preferred one the sector its path arrives from.
    const WorldEntity* preferred = bound != nullptr ? bound : lead;
    Vec4 axis = UnitOr(axisSum, SectorReferenceAxis);
    axis = TurnTowardView(r, n, axis, view, v);
    r->axis = axis;
    MarkFacingAndView(r, axis, view, v, ground);
    MarkOccupied(manager, r, ground);
    SortAndSpread(r, n, g, axis);
    if (n > 0) {
        bool fixed[TargetGroupResult::kMemberCapacity] = {};
        FixCandidates(tracker, r, n, preferred, fixed);
        Assign(tracker, record, r, n, g, t, axis, fixed, holdsSpecial);
    }
    // Also reached with no members: the sectors are then laid out and valid while memberCount is
    // 0.
    r->valid = 1;
    ProfileScope::End(&profile, profileStart);
}
