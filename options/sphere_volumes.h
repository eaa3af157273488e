#pragma once

// The world's sphere volumes: one global fixed set of up to 64 spheres, each placed by a
// transform with a radius, an expiry, the owner key it was added under, the entity it lives
// with and its definition record. Gameplay asks which volume is nearest a point, which overlap
// a sphere and whether a segment meets one.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

// A volume's definition record: its value near and far, and the radii they reach to.
struct SphereVolumeDefinition {
    float nearValue;
    float nearRadius;
    float farRadius;
    float farValue;
};

struct SphereVolume {
    // The record of a volume added without one.
    static constexpr uint64_t kNoRecord = 0xd6ff00028922b08b;

    Transform transform;
    float radius;
    GameTime expiry;
    uint64_t owner;
    EntityHandle entity;
    int32_t value;
    uint64_t record;

    // The sphere's centre and radius (fourth lane) with the rotation; owner 0, no record.
    static void Init(SphereVolume* volume, const Vec4& sphere, const Quat& rotation, const GameTime& expiry,
                     const WorldEntity* entity, int32_t value);
    static void InitEmpty(SphereVolume* volume);
    static Vec4* GetCentre(const SphereVolume* volume, Vec4* out);
    // The centre with the radius in the fourth lane.
    static Vec4* GetSphere(const SphereVolume* volume, Vec4* out);
    // The volume's definition record, or null when its name files none.
    static const SphereVolumeDefinition* GetRecord(const SphereVolume* volume);
};

struct SphereVolumeSet {
    static constexpr uint32_t kCapacity = 64;

    SphereVolume items[kCapacity];
    uint32_t count;
    uint32_t capacity;
    SphereVolume* volumes;  // the inline items

    // Copies the volume in under the owner key; a full set drops it.
    static void Add(SphereVolumeSet* set, const SphereVolume& volume, uint64_t owner);
    static void Clear(SphereVolumeSet* set);
    // Removes every volume added under the key; the last volume fills each gap.
    static void RemoveByOwner(SphereVolumeSet* set, uint64_t owner);
};

// The program's set, built empty before main.
SphereVolumeSet* GetSphereVolumeSet();
// The same set under the name the volume tests of points and characters use.
inline SphereVolumeSet* GetGlobalVolumeOwner() {
    return GetSphereVolumeSet();
}

// Whether two spheres (centre and radius in the fourth lane) touch or overlap.
bool SpheresOverlap(const Vec4& a, const Vec4& b);
// In set order, up to max volumes whose sphere overlaps the given one; returns how many.
int32_t CollectOverlappingVolumes(const SphereVolumeSet* set, const Vec4& sphere, const SphereVolume** out,
                                  int32_t max);
// The volume whose centre is nearest the point (the earlier of two as near), skipping those
// added under *excludedOwner when it is given; null for none.
const SphereVolume* FindNearestVolumeEntry(const SphereVolumeSet* set, const Vec4& point,
                                           const uint64_t* excludedOwner);
// Whether the nearest volume (only it) overlaps the query sphere; *out := that volume's sphere.
bool FindNearestVolume(const SphereVolumeSet* set, const Vec4& query, const uint64_t* excludedOwner,
                       Vec4* out);
// Whether the segment p-q meets the volume's sphere, its radius grown by a positive margin;
// *hit := the first point met on the segment, *sphere := the volume's sphere without the margin.
bool TestSegmentAgainstVolume(const SphereVolume* volume, const Vec4& p, const Vec4& q, float margin,
                              Vec4* hit, Vec4* sphere);
