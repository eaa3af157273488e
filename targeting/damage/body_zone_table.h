#pragma once

// The fourteen zones of a damageable body: each zone's damage state and which of the body's
// sixteen applied rule keys reach it, with the zones' keys, bones and limb pairs. The table is
// a plain value, copied freely while hits are previewed.

#include <cfloat>
#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

enum class ZoneState : uint16_t {
    None = 0,
    Wounded = 1,
    Severed = 2,
    Missing = 3,
};

struct BodyZone {
    uint16_t keyMask;  // bit j: rule key slot j applies to this zone
    ZoneState state;
};

struct BodyZoneTable {
    static constexpr int32_t kZoneCount = 14;
    static constexpr int32_t kKeyCount = 16;

    BodyZone zones[kZoneCount];
    uint64_t ruleKeys[kKeyCount];  // 0: a free slot
    uint8_t applied;

    static void Reset(BodyZoneTable* table);
    // The rule of `key` reaches `zone`; nothing when every slot holds a key a live zone uses.
    static void AddKey(BodyZoneTable* table, int32_t zone, uint64_t key);
    // Frees the key slots no live zone uses; the highest freed slot, or -1.
    static int32_t ClearUnusedKeys(BodyZoneTable* table);
    // Folds `source` into `destination`: a zone takes the source's state and keys when that
    // state is at least its own.
    static void Merge(BodyZoneTable* destination, const BodyZoneTable* source);
};

namespace BodyZones {

// The zone keys of zone 1 to 13 (zone 0 has none), up to three each, 0 after the last.
extern const uint64_t kZoneKeys[BodyZoneTable::kZoneCount][3];
// The zone that goes with a severed zone, -1 for none.
extern const int32_t kLowerZone[BodyZoneTable::kZoneCount];
// The place keys: the default anchor bone (also the directional hit key) and the facing hit key.
constexpr uint64_t kDefaultAnchorBone = 0xe5986422566daccf;
constexpr uint64_t kFacingHitKey = 0xde75e557e1bbbaee;
// The bone used in place of the default anchor by a skeleton without it.
constexpr uint64_t kFallbackAnchorBone = 0x8b29524672c308d3;

// The zone a zone key names, -1 for none.
int32_t ZoneOfKey(uint64_t key);

}  // namespace BodyZones

// The bone keys of `zone` into `out` (room for 4): none for zones 12 and 13, nor for zone 11
// unless asked.
int32_t GetZoneBoneKeys(uint64_t out[4], int32_t zone, bool includeZone11);
// A bone of an upper limb zone in the mask stands for the first bone of its lower zone.
uint64_t RemapZoneBoneKey(uint64_t key, uint32_t zoneMask);

struct DamageRule;
struct HitRegion;

// One way one rule would change one body at one hit location; as a hit location only region,
// bone, score and the directional flag count.
struct DamageCandidate {
    const DamageRule* rule;
    const HitRegion* region;
    const void* bone;
    uint64_t sourceKey;
    BodyZoneTable zones;
    float score;  // lower is preferred
    uint8_t canAct;
    uint8_t directional;

    static void Reset(DamageCandidate* candidate);
};

// What a hit did to a body; all zero when nothing was applied.
struct DamageResult {
    uint64_t anchorKey;
    uint64_t ruleValue;
    const HitRegion* region;
    uint8_t severity;  // 0 nothing, 1 effects, 2 an item attached, 3 a part lost or released
    EntityHandle attached;
    EntityHandle severedPart;
    uint8_t allDirectional;
};
