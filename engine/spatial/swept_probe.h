#pragma once

// Swept-sphere probes through the physics scene of a region of the level. A region is a box
// of the level with the scene that holds its bodies; a probe is expressed in that scene's
// frame and meets the static level's shapes and the bodies of the spatial index. Each body it
// meets is offered to the probe's hit filter first: 0 ignores the hit, anything else leaves
// it to the engine's default filter (every body but the prober's own). A body in the probe's
// own non-zero collision group (collision_object.h) is passed through.

#include <cstdint>

#include "engine/spatial/scene_body.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ProbeRegion {
    uint64_t id;
    Vec4 minimum;
    Vec4 maximum;
    const PhysicsScene* scene;
    // A sub-region lies inside a larger region; what moves through it is handled by the
    // enclosing one when that is known.
    uint8_t subRegion = 0;
    const ProbeRegion* enclosing = nullptr;
};

// 0 ignores the hit on the entity; the record is the probe's filter record.
using ProbeHitFilter = uint8_t (*)(const EntityHandle& hit, void* record, uint8_t value);

struct SweptProbe {
    const ProbeRegion* region;
    Vec4 start;  // in the scene's frame
    Vec4 sweep;  // in the scene's frame
    float radius;
    ProbeHitFilter filter;
    void* filterRecord;
    uint8_t filterValue;
    int16_t group;  // 127 by default
    uint32_t word;
    float tolerance;
    int32_t minusOne;
    uint8_t flag;
    EntityHandle prober;  // the default filter leaves its own body out
};

namespace ProbeRegions {

constexpr int32_t kCapacity = 16;

// False when full or for id 0.
bool Add(uint64_t id, const Vec4& minimum, const Vec4& maximum, const PhysicsScene* scene);
// The first region whose box holds the point; null outside every region.
const ProbeRegion* FindRegionAt(const Vec4& point);
// Marks a region as a sub-region of another (enclosing id 0: of none known). False when either
// id is unknown or both are the same region. Made at set-up, before regions are looked up.
bool MarkSubRegion(uint64_t id, uint64_t enclosingId);
void Reset();

}  // namespace ProbeRegions

inline const ProbeRegion* FindRegionAt(const Vec4& point) {
    return ProbeRegions::FindRegionAt(point);
}
// The enclosing region of a marked sub-region, else the region itself (null stays null).
inline const ProbeRegion* OuterRegion(const ProbeRegion* region) {
    if (region == nullptr || region->subRegion == 0 || region->enclosing == nullptr) return region;
    return region->enclosing;
}
inline const PhysicsScene* GetRegionScene(const ProbeRegion* region) {
    return region != nullptr ? region->scene : nullptr;
}

// The probe's fixed settings: the word 0x100, a small tolerance, -1 and the flag 1; group 127.
void InitProbe(SweptProbe* probe);
// The point moved into the scene's frame (its position taken off, its rotation undone), and a
// vector turned into it.
Vec4 ToSceneFrame(const PhysicsScene* scene, const Vec4& point);
Vec4 ToSceneVector(const PhysicsScene* scene, const Vec4& vector);
// How many things the probe met that count: 0 when its way is clear.
int32_t RunProbe(const SweptProbe* probe);
