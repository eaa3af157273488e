#pragma once

// Pure lookups of the hit evaluation over the engine-held damage data: a hit's damage types,
// the rules that fit a hit at a region, a region by key, the region keys of a hit's direction
// relative to the body, and the mesh part keys a rule names. Nothing here changes a body.

#include <cstdint>

#include "engine/data/damage_data.h"
#include "engine/world/transform.h"

class HitEventMessage;
class WorldEntity;
struct DebugText;
struct DamageBody;

namespace DamageTables {

constexpr uint64_t kRuleMatchTable = 0x169f21766250528a;
constexpr uint64_t kRegionTables[3] = {0xbbdba2e1c696dc37, 0xee0cdeebcf7ee0d6, 0x5bd9d73679faaeeb};
constexpr uint64_t kBoneRegionMap = 0x51212c8480f6b44e;
constexpr uint64_t kAttachmentMatchTable = 0x1679e82fde71bc05;

// The table registered under the id, or null.
const DamageRuleMatchTable* RuleMatchTable();
const HitRegionTable* RegionTable(int32_t index);
const BoneRegionMap* BoneRegions();
// The region key of a bone by bisection over the map; 0 when the map has no such bone.
uint64_t RegionOfBone(uint64_t boneKey);

}  // namespace DamageTables

// The damage types of a hit that names none of its own.
constexpr uint32_t kUntypedKind2Damage = 128;

uint32_t GetHitDamageTypes(const HitEventMessage* hit);

// The rule keys (with their condition flags when `outFlags` is given) whose entries answer
// `hitKey` for these damage types, distance, amount and body type; at most `capacity`.
int32_t FindMatchingDamageRules(uint32_t damageTypes, uint64_t hitKey, float distance, float amount,
                                uint32_t bodyTypeBit, uint64_t* outKeys, int32_t capacity, uint8_t* outFlags);

// The first region of the three tables in order whose key is `key`.
const HitRegion* FindHitRegion(uint64_t key, DebugText* cursor);

// Where a hit touched: a position, the direction it travelled and the bone it names.
struct DirectionalProbe {
    Vec4 position;
    Vec4 direction;
    ReferenceId bone;
};

// The place keys turned into body-relative region keys: 0, 1 or 2 keys. `reference` starts
// as the body's world transform and becomes the probe bone's when the bone resolves.
int32_t GetDirectionalRegionKeys(uint64_t hitKey, const DirectionalProbe& probe, uint64_t outKeys[2],
                                 uint8_t outFlags[2], Transform* reference);

// Up to 32 mesh part keys the names give on the body's mesh.
int32_t BuildMeshPartKeys(uint64_t out[32], const DamageBody* body, uint64_t sourceKey, int32_t nameCount,
                          const char* const* names);

// y0 at and beyond the x0 end, y1 at and beyond the x1 end, linear between.
float InterpolateClamped(float x0, float x1, float y0, float y1, float x);

// Whether the body's attachment list (0 for list 1, 2 for list 3) has a kind-0 attachment
// with the source key.
bool ModelHasAttachment(const DamageBody* body, int32_t list, uint64_t sourceKey);

// The name `name` qualified by the key `base`.
uint64_t CombineNameHash(uint64_t base, const char* name);
