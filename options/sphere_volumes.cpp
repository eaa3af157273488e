/*
 * Stores sphere volumes in one static array and answers nearest, overlap and segment queries over
 * it. Init or InitFromRecord fills a volume, Add copies it in and stamps its owner, and
 * RemoveByOwner and Prune take entries out by swapping, so set order is not stable. Segment
 * queries first gather the volumes near the segment and then solve each exactly; the polyline and
 * path cost queries build on them, while point queries look at the nearest centre. The set takes
 * no lock, and pointers into it hold good only until the next change.
 */
#include "options/sphere_volumes.h"

#include <cmath>

#include "engine/core/assert.h"
#include "engine/platform/session.h"
#include "engine/spatial/named_handlers.h"
#include "engine/spatial/point_test_hook.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"

namespace {

SphereVolumeSet* BuildSet() {
    static SphereVolumeSet set;
    for (SphereVolume& volume : set.items) SphereVolume::InitEmpty(&volume);
    set.count = 0;
    set.capacity = SphereVolumeSet::kCapacity;
    // This points into the set itself, so a copied set would still refer to these items.
    set.volumes = set.items;
    return &set;
}

// The first t in [0, 1] at which p + (q - p) t lies on or in the sphere; false when none does.
bool IntersectSegment(const Vec4& sphere, const Vec4& p, const Vec4& q, float* t) {
    // Putting the segment into the sphere's equation gives a t² + 2 b t + c = 0, with c the
    // squared distance from p to the centre less the squared radius. Halving b removes the usual
    // factors of 2 and 4 from the root.
    const Vec4 d = q - p;
    const Vec4 m = p - sphere;
    const float c = Dot3(m, m) - sphere.w * sphere.w;
    if (c <= 0.0f) {
        *t = 0.0f;  // starts inside
        return true;
    }
    const float a = Dot3(d, d);
    const float b = Dot3(m, d);
    if (a <= 0.0f || b >= 0.0f) return false;  // no length, or heading away
    const float discriminant = b * b - a * c;
    if (discriminant < 0.0f) return false;
    // The smaller root is where the segment enters. For a unit sphere at the origin, p at x = -3
    // and q at x = 1: a = 16, b = -12, c = 8, the discriminant is 16 and t = (12 - 4) / 16 = 0.5,
    // which is x = -1.
    const float first = (-b - std::sqrt(discriminant)) / a;
    // With b below 0 and c above 0 the root can't be negative, so only the far end needs a check.
    if (first > 1.0f) return false;
    *t = first;
    return true;
}

// Moves the last entry into the gap: removing index 1 from A, B, C, D leaves A, D, C. Loops that
// remove must run from the end down, so that the entry moved in is one they have already tested.
void RemoveAt(SphereVolumeSet* set, uint32_t i) {
    set->volumes[i] = set->volumes[set->count - 1];
    --set->count;
}

// The smallest sphere holding the segment: its midpoint, half its length.
Vec4 BoundSegment(const Vec4& p, const Vec4& q) {
    const Vec4 centre = (p + q) * 0.5f;
    return Vec4{centre.x, centre.y, centre.z, Distance3(p, q) * 0.5f};
}

// The fourth lane comes back as 0, so a placed point used as a query sphere has no radius until
// the caller sets one.
Vec4 PlacePoint(const Transform& transform, const Vec4& point) {
    const Vec4 turned = Transform::Rotate(&transform, point);
    return Vec4{transform.position.x + turned.x, transform.position.y + turned.y,
                transform.position.z + turned.z, 0.0f};
}

Vec4 MapPoint(const VolumePathContext* context, const Vec4& point) {
    return context != nullptr ? PlacePoint(*context, point) : point;
}

// The engine's search knows only its context and the step's ends: it hands the callback record
// as its context and searches in world space.
float VolumeStepCost(const void* context, const void* /*region*/, const Vec4* from, const Vec4* to) {
    // No flag is passed, so a crossing here raises the cost but is not reported.
    return VolumeSegmentCost(static_cast<const VolumeCostCallback*>(context), nullptr, nullptr, *from, *to,
                             nullptr);
}

}  // namespace

VolumeResetTest CharacterVolumeResetTest = nullptr;
uint8_t VolumeResetGuard = 0;

void SphereVolume::Init(SphereVolume* volume, const Vec4& sphere, const Quat& rotation,
                        const GameTime& expiry, const WorldEntity* entity, int32_t value) {
    volume->transform = Transform{Vec4{sphere.x, sphere.y, sphere.z, 1.0f}, rotation};
    volume->radius = sphere.w;
    volume->expiry = expiry;
    // Add writes the real owner key into the stored copy.
    volume->owner = 0;
    volume->entity = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    volume->value = value;
    volume->record = kNoRecord;
}

void SphereVolume::InitFromRecord(SphereVolume* volume, uint64_t record, const Vec4& position,
                                  const Quat& rotation, const GameTime& expiry, const WorldEntity* entity,
                                  int32_t value) {
    const auto* definition = static_cast<const SphereVolumeDefinition*>(NameRegistry::Get(record));
    if (definition == nullptr) AssertFail("definition != nullptr", "a sphere volume's record is not filed");
    const float radius = definition->farRadius > 0.0f ? definition->farRadius : definition->nearRadius;
    Init(volume, Vec4{position.x, position.y, position.z, radius}, rotation, expiry, entity, value);
    volume->record = record;
}

bool SphereVolume::IsExpired(const SphereVolume* volume, GameTime now) {
    // The entity matters only for a volume that never expires; a timed one stays after its entity
    // is gone.
    if (volume->expiry == kNeverTime) return !volume->entity.IsLive();
    // The comparison is strict, so a volume whose expiry equals now lasts until a later time.
    return volume->expiry < now;
}

void SphereVolume::InitEmpty(SphereVolume* volume) {
    *volume = SphereVolume{};
    volume->transform = Transform{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    volume->record = kNoRecord;
}

Vec4* SphereVolume::GetCentre(const SphereVolume* volume, Vec4* out) {
    *out = volume->transform.position;
    return out;
}

Vec4* SphereVolume::GetSphere(const SphereVolume* volume, Vec4* out) {
    const Vec4& c = volume->transform.position;
    *out = Vec4{c.x, c.y, c.z, volume->radius};
    return out;
}

const SphereVolumeDefinition* SphereVolume::GetRecord(const SphereVolume* volume) {
    // The name is looked up on each call; the volume keeps no pointer to its definition.
    return static_cast<const SphereVolumeDefinition*>(NameRegistry::Get(volume->record));
}

void SphereVolumeSet::Add(SphereVolumeSet* set, const SphereVolume& volume, uint64_t owner) {
    if (set->count >= set->capacity) return;
    set->volumes[set->count] = volume;
    set->volumes[set->count].owner = owner;
    ++set->count;
}

void SphereVolumeSet::Clear(SphereVolumeSet* set) {
    set->count = 0;
}

void SphereVolumeSet::RemoveByOwner(SphereVolumeSet* set, uint64_t owner) {
    for (uint32_t i = set->count; i-- > 0;)
        if (set->volumes[i].owner == owner) RemoveAt(set, i);
}

void SphereVolumeSet::Prune(SphereVolumeSet* set) {
    const WorldEntity* player = GetPlayerCharacter();
    // The order matters: the reset test runs only when it is registered and a player exists, so it
    // never gets null. A nonzero guard or network session flag skips the reset and leaves just the
    // expiry pass.
    if (VolumeResetGuard == 0 && NetworkSessionFlag == 0 && player != nullptr &&
        CharacterVolumeResetTest != nullptr && CharacterVolumeResetTest(player)) {
        set->count = 0;
        return;
    }
    const GameTime now = NowOf(nullptr);
    for (uint32_t i = set->count; i-- > 0;)
        if (SphereVolume::IsExpired(&set->volumes[i], now)) RemoveAt(set, i);
}

SphereVolumeSet* GetSphereVolumeSet() {
    static SphereVolumeSet* set = BuildSet();
    return set;
}

namespace {
// Forces the build during static initialisation. If another file's initialiser calls the getter
// sooner, the set is built then, and still only once.
[[maybe_unused]] const SphereVolumeSet* const kBuiltSet = GetSphereVolumeSet();
}  // namespace

bool SpheresOverlap(const Vec4& a, const Vec4& b) {
    // Squared distances avoid a square root. Radii 2 and 3 reach 5, so centres exactly 5 apart
    // compare 25 with 25 and count as touching.
    const float reach = a.w + b.w;
    return DistanceSquared3(a, b) <= reach * reach;
}

// The results point into the set, so use them before anything is added or removed.
int32_t CollectOverlappingVolumes(const SphereVolumeSet* set, const Vec4& sphere, const SphereVolume** out,
                                  int32_t max) {
    int32_t found = 0;
    for (uint32_t i = 0; i < set->count && found < max; ++i) {
        Vec4 own;
        if (SpheresOverlap(sphere, *SphereVolume::GetSphere(&set->volumes[i], &own)))
            out[found++] = &set->volumes[i];
    }
    return found;
}

const SphereVolume* FindNearestVolumeEntry(const SphereVolumeSet* set, const Vec4& point,
                                           const uint64_t* excludedOwner) {
    const SphereVolume* nearest = nullptr;
    float best = 0.0f;
    for (uint32_t i = 0; i < set->count; ++i) {
        const SphereVolume& volume = set->volumes[i];
        if (excludedOwner != nullptr && volume.owner == *excludedOwner) continue;
        const float squared = DistanceSquared3(volume.transform.position, point);
        // The null check lets the first candidate in, whatever best holds; after that an equal
        // distance keeps the earlier volume.
        if (nearest != nullptr && squared >= best) continue;
        nearest = &volume;
        best = squared;
    }
    return nearest;
}

bool FindNearestVolume(const SphereVolumeSet* set, const Vec4& query, const uint64_t* excludedOwner,
                       Vec4* out) {
    // Nearness goes by centre, not surface. For a point with no radius, a volume of radius 1 at
    // distance 3 is chosen over one of radius 10 at distance 5, and the answer is false although
    // the larger one holds the point.
    const SphereVolume* nearest = FindNearestVolumeEntry(set, query, excludedOwner);
    if (nearest == nullptr) return false;
    Vec4 sphere;
    SphereVolume::GetSphere(nearest, &sphere);
    if (!SpheresOverlap(sphere, query)) return false;
    if (out != nullptr) *out = sphere;
    return true;
}

bool TestSegmentAgainstVolume(const SphereVolume* volume, const Vec4& p, const Vec4& q, float margin,
                              Vec4* hit, Vec4* sphere) {
    Vec4 own;
    SphereVolume::GetSphere(volume, &own);
    Vec4 grown = own;
    if (margin > 0.0f) grown.w += margin;
    float t = 0.0f;
    if (!IntersectSegment(grown, p, q, &t)) return false;
    if (hit != nullptr) *hit = p + (q - p) * t;
    if (sphere != nullptr) *sphere = own;
    return true;
}

bool TestSegmentAgainstVolumeSet(const Vec4& p, const Vec4& q, float margin, Vec4* hit, Vec4* sphere) {
    Vec4 bound = BoundSegment(p, q);
    // Growing the bound by the margin keeps each volume the exact test could accept. A segment
    // from x = 0 to 4 with margin 1 gets centre 2 and radius 3; a volume of radius 1 at x = 6 is 4
    // away, just within reach, and the exact test meets it at t = 1.
    bound.w += margin;
    // Sized to the set's capacity, so the gathering never cuts the list short.
    const SphereVolume* near[SphereVolumeSet::kCapacity];
    const int32_t count = CollectOverlappingVolumes(GetSphereVolumeSet(), bound, near,
                                                    static_cast<int32_t>(SphereVolumeSet::kCapacity));
    // Set order decides which volume answers, so *hit need not be the hit closest to p.
    for (int32_t i = 0; i < count; ++i)
        if (TestSegmentAgainstVolume(near[i], p, q, margin, hit, sphere)) return true;
    return false;
}

bool TestShapeAgainstVolumes(const PointShape* shape, const Transform& transform, float margin, Vec4* hit,
                             Vec4* sphere) {
    const uint32_t count = shape->GetPointCount();
    if (count == 0) return false;
    const SphereVolumeSet* set = GetSphereVolumeSet();
    if (count == 1) {
        Vec4 point = PlacePoint(transform, shape->GetPoint(0));
        // The margin becomes the query's radius, and so *hit carries it in its fourth lane.
        point.w = margin;
        Vec4 found;
        if (!FindNearestVolume(set, point, nullptr, &found)) return false;
        if (hit != nullptr) *hit = point;
        if (sphere != nullptr) *sphere = found;
        return true;
    }
    Vec4 previous = PlacePoint(transform, shape->GetPoint(0));
    for (uint32_t i = 1; i < count; ++i) {
        const Vec4 current = PlacePoint(transform, shape->GetPoint(i));
        Vec4 at;
        Vec4 centre;
        if (TestSegmentAgainstVolumeSet(previous, current, margin, &at, &centre)) {
            // previous has a zero fourth lane, so this asks whether the point itself lies in its
            // nearest volume, without the margin.
            const bool startsInside = FindNearestVolume(set, previous, nullptr, nullptr);
            // Tells a real crossing from a near pass. With the centre at x = 5, radius 1 and
            // margin 2, a segment from x = 0 to 3 gives (3 - 5) * 3 = -6 and counts as still
            // approaching. One at y = 2 from x = 0 to 8 gives 3 * 8 = 24 and doesn't count, so the
            // walk goes on to the next segment.
            const bool crosses = startsInside ||
                                 TestSegmentAgainstVolumeSet(previous, current, 0.0f, nullptr, nullptr) ||
                                 Dot3(current - centre, current - previous) < 0.0f;
            if (crosses) {
                if (hit != nullptr) *hit = at;
                if (sphere != nullptr) *sphere = centre;
                return true;
            }
        }
        previous = current;
    }
    return false;
}

bool IsPointInVolume(const Vec4& point) {
    return FindNearestVolume(GetSphereVolumeSet(), point, nullptr, nullptr);
}

float VolumeSegmentCost(const VolumeCostCallback* callback, const VolumePathContext* context,
                        const VolumePathEdge* edge, const Vec4& from, const Vec4& to, uint8_t* outFlag) {
    // Measured between the unmapped ends; mapping only turns and shifts points, so the length is
    // the same in either space.
    const float length = Distance3(from, to);
    const float margin = callback != nullptr ? callback->margin : 0.0f;
    const Vec4 a = MapPoint(context, from);
    const Vec4 b = MapPoint(context, to);
    bool crosses = TestSegmentAgainstVolumeSet(a, b, margin, nullptr, nullptr);
    // The control points are tried only when the straight line is clear. The curve is approximated
    // by two segments that meet at the average of its controls.
    if (!crosses && edge != nullptr) {
        const Vec4 m = (MapPoint(context, edge->controls[0]) + MapPoint(context, edge->controls[1])) * 0.5f;
        crosses = TestSegmentAgainstVolumeSet(a, m, margin, nullptr, nullptr) ||
                  TestSegmentAgainstVolumeSet(m, b, margin, nullptr, nullptr);
    }
    if (!crosses) return length;
    // report only switches reporting on; the 1 is written through outFlag. The flag is never
    // cleared here, so the caller must set it to 0 first.
    if (callback != nullptr && callback->report != nullptr && outFlag != nullptr) *outFlag = 1;
    // A crossing step of length 3 costs 24, so a search still takes it when each way round costs
    // more.
    return length * kVolumeCrossingPenalty;
}

// Until this runs, neither the path search nor the point test hook is given these functions.
void RegisterVolumeCallbacks() {
    NamedCallbackRegistry::Register(kVolumeSegmentCostName, &VolumeStepCost);
    SetPointTestHook(&IsPointInVolume);
}
