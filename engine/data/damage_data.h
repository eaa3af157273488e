#pragma once

// The engine-held damage data the game's hit evaluation reads: the regions of bodies, the
// damage rules, the rule matching table, the bone-to-region map, the weapon, projectile and
// damage-profile records, and the rule lookups by body and by attachment source. Named tables
// are reached through the name registry; the rule lookups through the registry below, which
// start-up or tests fill.

#include <cstdint>

#include "engine/world/transform.h"

// A region of a body that a hit can name.
struct HitRegion {
    uint64_t key;
    uint8_t special;
    uint8_t padding[3];
    uint32_t kind;             // 0: the default anchor bone; 2: zone 11's key anchors; else zone 9's
    uint64_t severDefinition;  // non-zero: a hit here severs
    uint8_t extra[8];
};

// The records of one named region table.
struct HitRegionTable {
    int32_t count;
    const HitRegion* records;
};

struct DamageKeyList {
    int32_t count;
    const uint64_t* keys;
};

struct DamageRuleCondition {
    uint32_t damageTypes;
    float maxDistance;  // 0 or less: no limit
    float minAmount;
    uint8_t flag;
    uint8_t padding[3];
};

struct DamageConditionList {
    int32_t count;
    const DamageRuleCondition* conditions;
};

struct DamageRuleMatchEntry {
    uint32_t damageTypes;
    const DamageKeyList* hitKeys;
    const DamageConditionList* conditions;
    uint32_t bodyTypes;  // 0: any body type
};

// The rule matching table: entry i answers for the rule key identities[i].
struct DamageRuleMatchTable {
    int32_t count;
    const uint64_t* identities;
    const DamageRuleMatchEntry* entries;
};

// Ascending bone keys, each with a record whose first field is a region key.
struct BoneRegionMap {
    int32_t count;
    const uint64_t* boneKeys;
    const uint64_t* const* records;
};

struct DamageNameList {
    int32_t count;
    const char* const* names;
};

struct DamageParameterValue {
    uint64_t key;
    uint64_t value;
};

struct DamageParameterList {
    int32_t count;
    const DamageParameterValue* entries;
};

// One effect a rule spawns; the fields the game reads.
struct DamageEffectEntry {
    uint64_t effectType;
    uint64_t boneKey;
    const Vec4* offset;
    const Quat* rotationOffset;
    const Vec4* direction;
    const Vec4* orientation;
    uint8_t flags;  // bit 0: only on an active hit; bit 2: only while the target may not act; bit 3: only
                    // while it may
    int32_t parameters[3];
    float scale;
    uint16_t group;
    uint8_t atAimPoint;
};

struct DamageEffectList {
    int32_t count;
    const DamageEffectEntry* entries;
};

// A damage rule: how it changes a body's zones and look.
struct DamageRule {
    static constexpr uint32_t kLight = 1u << 0;

    uint32_t anchored;
    uint64_t anchorKey;
    uint8_t recordWoundSlot;
    uint64_t shownPart;
    DamageNameList hiddenParts;
    DamageParameterList parameters;
    uint32_t missingMask;
    uint32_t severedMask;
    uint32_t woundedMask;
    uint32_t pieceMissingMask;
    uint32_t pieceSeveredMask;
    uint64_t attachKey;
    uint64_t severKey;
    uint64_t pieceAttachKey;
    const void* pieceList;
    const DamageKeyList* debrisList;
    const DamageKeyList* debrisListAlt;
    uint32_t debrisAltBodyMask;
    uint64_t woundEffectKey;
    uint32_t woundEffectSlot;
    uint64_t statusEffect;
    uint64_t effectSpawnKey;
    const uint32_t* effectParams;
    float effectScale;
    DamageEffectList effects;
    uint64_t spawnKey;
    uint64_t resultTag;
    uint64_t messageKey;
    uint32_t flags;  // bit 0 light; bits 1 to 3 reported to the candidate filter

    static bool IsLight(const DamageRule* rule) { return (rule->flags & kLight) != 0; }
};

struct WeaponData {
    uint32_t damageTypes;
    uint64_t profileName;
    uint8_t profileValid;
};

struct ProjectileData {
    uint32_t damageTypes;
};

// A damage profile: whether hits of it damage bodies.
struct DamageProfile {
    uint8_t damagesBodies;
};

// A bone as a hit names it: its name key, the region key the engine data gives it (0 for
// none) and its world transform.
struct BoneRecord {
    uint64_t name;
    uint64_t regionKey;
    Transform transform;

    static uint64_t GetRegionKey(const BoneRecord* bone) { return bone->regionKey; }
};

// A reference to an engine record that may have gone away: null resolves to nothing.
struct ReferenceId {
    const BoneRecord* bone;

    static const BoneRecord* Resolve(const ReferenceId& reference) { return reference.bone; }
};

namespace DamageRules {

// The registry holds this many rules of each kind.
constexpr int32_t kCapacity = 256;

// The rule under `key` for a body whose type bits are `bodyBits` (a rule registered with body
// bits 0 fits every body); `source` takes the key of the body record it came from.
const DamageRule* FindForBody(uint64_t key, uint32_t bodyBits, uint64_t* source);
// The rule under `key` for the attachment source `source`.
const DamageRule* FindForSource(uint64_t key, uint64_t source);
// False when the registry is full.
bool RegisterForBody(uint64_t key, uint32_t bodyBits, uint64_t source, const DamageRule* rule);
bool RegisterForSource(uint64_t key, uint64_t source, const DamageRule* rule);
void Reset();

}  // namespace DamageRules
