#pragma once

// The world's sphere volumes: one global fixed set of up to 64 spheres, each placed by a
// transform with a radius, an expiry, the owner key it was added under, the entity it lives
// with and its definition record. Gameplay asks which volume is nearest a point, which overlap
// a sphere and whether a segment or a placed polyline meets one; path searches pay a penalty
// for steps that cross one; the frame's last phase prunes the expired ones; the presentation
// gather hands the live ones to the volume system.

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
    // As Init, with the named definition record giving the radius: its far radius when above 0,
    // else its near radius. A record that is not filed is a failed check.
    static void InitFromRecord(SphereVolume* volume, uint64_t record, const Vec4& position,
                               const Quat& rotation, const GameTime& expiry, const WorldEntity* entity,
                               int32_t value);
    static void InitEmpty(SphereVolume* volume);
    // A volume that never expires goes with its entity; any other once its expiry has passed.
    static bool IsExpired(const SphereVolume* volume, GameTime now);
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
    // Once a frame: empties the set when the player character asks for a reset, else removes
    // the expired volumes (the last volume fills each gap).
    static void Prune(SphereVolumeSet* set);
};

// Whether the player character's state asks for every volume to go (set by the character
// code; none registered asks nothing). While the guard is set no reset is taken.
using VolumeResetTest = bool (*)(const WorldEntity* player);
extern VolumeResetTest CharacterVolumeResetTest;
extern uint8_t VolumeResetGuard;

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

// Whether the segment p-q meets a volume of the global set (grown by a positive margin): the
// volumes near the segment are tested in set order and the first hit answers.
bool TestSegmentAgainstVolumeSet(const Vec4& p, const Vec4& q, float margin, Vec4* hit, Vec4* sphere);

// A polyline in its own space, read point by point.
class PointShape {
public:
    virtual ~PointShape() = default;
    virtual uint32_t GetPointCount() const = 0;
    virtual Vec4 GetPoint(uint32_t index) const = 0;
};

// Whether the shape, placed by the transform, touches a volume of the global set: one point
// by the nearest-volume test with the margin as its radius; a polyline segment by segment,
// where a segment that only comes within the margin counts when it starts inside a volume or
// still approaches the volume's centre at its end.
bool TestShapeAgainstVolumes(const PointShape* shape, const Transform& transform, float margin, Vec4* hit,
                             Vec4* sphere);
// The point (radius in its fourth lane) overlaps its nearest volume of the global set.
bool IsPointInVolume(const Vec4& point);

// What a path search hands the volume cost: the margin volumes are grown by, and where a
// crossing is reported (null: not reported).
struct VolumeCostCallback {
    float margin;
    uint8_t* report;
};

// A path edge's shape: its two control points between its ends.
struct VolumePathEdge {
    Vec4 controls[2];
};

// The search's frame: points are mapped through it before they are tested (null: world space).
using VolumePathContext = Transform;

constexpr uint64_t kVolumeSegmentCostName = 0x178e8ba985e4d980;
// How much dearer a step that crosses a volume is than its length.
constexpr float kVolumeCrossingPenalty = 8.0f;

// The cost of a path step from `from` to `to`: its length, times the crossing penalty when the
// step (or, for an edge, the path through its control points' midpoint) meets a volume; a
// crossing sets *outFlag when the callback reports and a flag is given.
float VolumeSegmentCost(const VolumeCostCallback* callback, const VolumePathContext* context,
                        const VolumePathEdge* edge, const Vec4& from, const Vec4& to, uint8_t* outFlag);
// Once at start-up: files the volume cost with the path search and the point test hook.
void RegisterVolumeCallbacks();
