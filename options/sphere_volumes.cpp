#include "options/sphere_volumes.h"

#include <cmath>

#include "engine/world/world.h"

namespace {

SphereVolumeSet* BuildSet() {
    static SphereVolumeSet set;
    for (SphereVolume& volume : set.items) SphereVolume::InitEmpty(&volume);
    set.count = 0;
    set.capacity = SphereVolumeSet::kCapacity;
    set.volumes = set.items;
    return &set;
}

// The first t in [0, 1] at which p + (q - p) t lies on or in the sphere; false when none does.
bool IntersectSegment(const Vec4& sphere, const Vec4& p, const Vec4& q, float* t) {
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
    const float first = (-b - std::sqrt(discriminant)) / a;
    if (first > 1.0f) return false;
    *t = first;
    return true;
}

void RemoveAt(SphereVolumeSet* set, uint32_t i) {
    set->volumes[i] = set->volumes[set->count - 1];
    --set->count;
}

}  // namespace

void SphereVolume::Init(SphereVolume* volume, const Vec4& sphere, const Quat& rotation,
                        const GameTime& expiry, const WorldEntity* entity, int32_t value) {
    volume->transform = Transform{Vec4{sphere.x, sphere.y, sphere.z, 1.0f}, rotation};
    volume->radius = sphere.w;
    volume->expiry = expiry;
    volume->owner = 0;
    volume->entity = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    volume->value = value;
    volume->record = kNoRecord;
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

SphereVolumeSet* GetSphereVolumeSet() {
    static SphereVolumeSet* set = BuildSet();
    return set;
}

namespace {
[[maybe_unused]] const SphereVolumeSet* const kBuiltSet = GetSphereVolumeSet();
}  // namespace

bool SpheresOverlap(const Vec4& a, const Vec4& b) {
    const float reach = a.w + b.w;
    return DistanceSquared3(a, b) <= reach * reach;
}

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
        if (nearest != nullptr && squared >= best) continue;
        nearest = &volume;
        best = squared;
    }
    return nearest;
}

bool FindNearestVolume(const SphereVolumeSet* set, const Vec4& query, const uint64_t* excludedOwner,
                       Vec4* out) {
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
