/*
 * Answers the read-only questions of hit evaluation from tables the engine registers by id, from
 * the hit and from a body's mesh data. A hit's damage types and a hit key select rules in the
 * match table, while bone and place keys can be turned into region keys for the region tables.
 * Tables are fetched anew on each call, and a missing one gives an empty result. The developer
 * page can replace the damage types and let flagged rules through. Mesh part keys are made by
 * hashing names onto base keys and kept only if the mesh has them.
 */
#include "targeting/damage/damage_lookup.h"

#include <cmath>

#include "engine/data/named_ref.h"
#include "engine/world/world.h"
#include "targeting/damage/body_zone_table.h"
#include "targeting/damage/damage_body.h"
#include "targeting/damage/damage_page.h"
#include "targeting/damage/debug_text.h"
#include "targeting/damage/hit_event_message.h"

namespace {

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// The band axis points down the body: a hit travelling down along it is in the high band.
constexpr Vec4 kBandAxis{0.0f, -1.0f, 0.0f, 0.0f};
constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kSideAxis{1.0f, 0.0f, 0.0f, 0.0f};
constexpr float kBandAngle1 = 0.7853982f;  // 45 degrees
constexpr float kBandAngle2 = 2.0943951f;  // 120 degrees
constexpr float kSmallLength = 1e-4f;
constexpr const char* kVariantSuffixes[2] = {"_variant1", "_variant2"};

constexpr uint64_t kFacingUp = 0x850b2832dabbded0;
constexpr uint64_t kFacingDown = 0xb75b8ae2b9850c36;

// Per band (high, middle, low): W, A, B, C, D, E.
constexpr uint64_t kBandKeys[3][6] = {
    {0xe95104f318c14c5d, 0xa5b4a57dae85343d, 0x55f91a743d28fb34, 0x325857a5a95724bf, 0x14414f53eebc56e3,
     0x3ef627e54e1b3542},
    {0x411367a3cb29b8a5, 0x3cc806f096e2bc24, 0x8ceb59a3ea561fe9, 0x545a42d8bbd1d2d7, 0x1685f74569b4ff82,
     0xa4fcceddfd2900af},
    {0xe49ae3c1ebf70196, 0x4405cc59c0d82d1c, 0xa000404b3bdaed41, 0x5700d1925e1e2270, 0x8acd659655a9d9ea,
     0xdfef2c1b87c83df7},
};
// The values index the columns of kBandKeys, so the two orders have to change together.
enum BandKey { W = 0, A, B, C, D, E };

// The result is untyped: the callers below cast it to the type that belongs to their id, so id and
// cast have to be kept in step.
const void* Table(uint64_t id) {
    const NamedRef ref = NamedRef::InitFromId(id);
    return NamedRef::Get(&ref);
}

bool KeyListHas(const DamageKeyList* list, uint64_t key) {
    if (list == nullptr) return false;
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->keys[i] == key) return true;
    }
    return false;
}

// Whether every condition of the entry's damage types passes; `flag` takes the last one's.
bool ConditionsPass(const DamageConditionList* list, uint32_t damageTypes, float distance, float amount,
                    uint8_t* flag) {
    *flag = 0;
    if (list == nullptr) return true;
    for (int32_t i = 0; i < list->count; ++i) {
        const DamageRuleCondition& condition = list->conditions[i];
        // Conditions for other damage types are skipped, so a list in which none applies passes
        // with flag 0.
        if ((condition.damageTypes & damageTypes) == 0) continue;
        // A maxDistance of 0 or less sets no limit. Both bounds are inclusive: with maxDistance 10
        // and minAmount 5, a hit at distance 10 with amount 5 passes.
        if (condition.maxDistance > 0.0f && distance > condition.maxDistance) return false;
        if (condition.minAmount > amount) return false;
        *flag = condition.flag;
    }
    return true;
}

Vec4 Normalized(const Vec4& v, const Vec4& fallback) {
    const float length = std::sqrt(Dot3(v, v));
    // Avoids dividing by a length at or near zero; the fallback is returned as given, without
    // being normalised.
    if (length < kSmallLength) return fallback;
    return Vec4{v.x / length, v.y / length, v.z / length, 0.0f};
}

}  // namespace

namespace DamageTables {

const DamageRuleMatchTable* RuleMatchTable() {
    return static_cast<const DamageRuleMatchTable*>(Table(kRuleMatchTable));
}

const HitRegionTable* RegionTable(int32_t index) {
    if (index < 0 || index >= 3) return nullptr;
    return static_cast<const HitRegionTable*>(Table(kRegionTables[index]));
}

const BoneRegionMap* BoneRegions() {
    return static_cast<const BoneRegionMap*>(Table(kBoneRegionMap));
}

uint64_t RegionOfBone(uint64_t boneKey) {
    const BoneRegionMap* map = BoneRegions();
    if (map == nullptr || map->count <= 0) return 0;
    // Needs boneKeys in ascending unsigned order, with records[i] belonging to boneKeys[i].
    // Looking for 30 in {10, 20, 30, 40} tries index 1, sets low to 2 and then finds index 2.
    int32_t low = 0;
    int32_t high = map->count - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const uint64_t key = map->boneKeys[middle];
        if (key == boneKey) {
            const uint64_t* record = map->records[middle];
            // A bone with a null record reads the same as a bone the map does not have.
            return record != nullptr ? record[0] : 0;
        }
        if (key < boneKey) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return 0;
}

}  // namespace DamageTables

uint32_t GetHitDamageTypes(const HitEventMessage* hit) {
    // The first source that names types wins: override, weapon, projectile, then the kind 2
    // fallback. The override applies even without a hit, and an override of 0 leaves a hit with no
    // types, so no rule matches it.
    if (DamagePage::damageTypeOverride != -1) return static_cast<uint32_t>(DamagePage::damageTypeOverride);
    if (hit == nullptr) return 0;
    if (const WeaponData* weapon = GetWeaponData(hit); weapon != nullptr && weapon->damageTypes != 0)
        return weapon->damageTypes;
    if (const ProjectileData* projectile = GetProjectileData(hit);
        projectile != nullptr && projectile->damageTypes != 0)
        return projectile->damageTypes;
    return hit->hitKind == 2 ? kUntypedKind2Damage : 0;
}

int32_t FindMatchingDamageRules(uint32_t damageTypes, uint64_t hitKey, float distance, float amount,
                                uint32_t bodyTypeBit, uint64_t* outKeys, int32_t capacity,
                                uint8_t* outFlags) {
    if (damageTypes == 0 || hitKey == 0) return 0;
    const DamageRuleMatchTable* table = DamageTables::RuleMatchTable();
    if (table == nullptr) return 0;
    int32_t count = 0;
    // Entries are taken in table order, so once `capacity` is reached the later ones are dropped.
    for (int32_t i = 0; i < table->count && count < capacity; ++i) {
        const DamageRuleMatchEntry& entry = table->entries[i];
        if ((entry.damageTypes & damageTypes) == 0) continue;
        // A bodyTypes of 0 fits any body. The range test has to come before the shift, as shifting
        // a 32-bit value by 32 or more is undefined; bit 3 tests mask 8.
        if (entry.bodyTypes != 0 && (bodyTypeBit >= 32 || (entry.bodyTypes & (1u << bodyTypeBit)) == 0))
            continue;
        uint8_t flag = 0;
        if (!ConditionsPass(entry.conditions, damageTypes, distance, amount, &flag)) continue;
        if (DamagePage::flaggedRules == 0 && flag != 0) continue;
        if (!KeyListHas(entry.hitKeys, hitKey)) continue;
        // identities runs parallel to entries: the same index names the rule.
        outKeys[count] = table->identities[i];
        if (outFlags != nullptr) outFlags[count] = flag;
        ++count;
    }
    return count;
}

const HitRegion* FindHitRegion(uint64_t key, DebugText* cursor) {
    const HitRegion* found = nullptr;
    for (int32_t t = 0; t < 3 && found == nullptr; ++t) {
        const HitRegionTable* table = DamageTables::RegionTable(t);
        if (table == nullptr) continue;
        for (int32_t i = 0; i < table->count; ++i) {
            if (table->records[i].key != key) continue;
            found = &table->records[i];
            break;
        }
    }
    if (cursor != nullptr) {
        DebugText::Printf(cursor, kWhite, "region %016llx: %s", static_cast<unsigned long long>(key),
                          found != nullptr ? "found" : "not found");
    }
    return found;
}

int32_t GetDirectionalRegionKeys(uint64_t hitKey, const DirectionalProbe& probe, uint64_t outKeys[2],
                                 uint8_t outFlags[2], Transform* reference) {
    const BoneRecord* bone = ReferenceId::Resolve(probe.bone);
    if (bone != nullptr) *reference = bone->transform;
    const Vec4 forward = Transform::Rotate(reference, kForwardAxis);
    // A hit right at the reference's origin has no direction from it, so the forward axis stands
    // in.
    const Vec4 d = Normalized(probe.position - reference->position, forward);

    // Without a resolved bone the facing key falls through to the band keys below and gives two
    // keys instead of one.
    if (hitKey == BodyZones::kFacingHitKey && bone != nullptr) {
        const Vec4 up = Transform::Rotate(reference, kBandAxis);
        outKeys[0] = Dot3(up, d) > 0.0f ? kFacingUp : kFacingDown;
        outFlags[0] = 0;
        return 1;
    }
    if (hitKey != BodyZones::kDefaultAnchorBone && hitKey != BodyZones::kFacingHitKey) return 0;

    const float v = Dot3(Transform::Rotate(reference, kBandAxis), probe.direction);
    // For a direction of unit length v is the cosine of its angle to the band axis: above about
    // 0.707 (under 45 degrees) is band 0, above -0.5 (under 120 degrees) band 1, the rest band 2.
    // A hit at 60 degrees has v = 0.5 and falls in band 1. The direction is not normalised here,
    // so another length would shift the limits.
    const int32_t band = v > std::cos(kBandAngle1) ? 0 : (v > std::cos(kBandAngle2) ? 1 : 2);
    // `front` depends on the way the hit travels, and a travel exactly across the forward axis
    // counts as front; `side` depends on where the hit touched.
    const bool front = Dot3(forward, probe.direction) >= 0.0f;
    const bool side = Dot3(Transform::Rotate(reference, kSideAxis), d) > 0.0f;
    const uint64_t* keys = kBandKeys[band];
    // In band 1 with front and side both true, the keys are kBandKeys[1][3] with flag 1 and
    // kBandKeys[1][5] with flag 0.
    outKeys[0] = front ? keys[C] : keys[W];
    outKeys[1] = side ? (front ? keys[E] : keys[B]) : (front ? keys[D] : keys[A]);
    outFlags[0] = 1;
    outFlags[1] = 0;
    return 2;
}

uint64_t CombineNameHash(uint64_t base, const char* name) {
    uint64_t hash = base;
    for (const char* c = name; *c != '\0'; ++c) {
        // The character is sign-extended before the xor, so a byte from 0x80 up also flips the
        // upper 56 bits: 0xE9 goes in as 0xffffffffffffffe9. An unsigned widening would give such
        // names other keys.
        hash ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(*c)));
        hash *= kNameHashPrime;
    }
    return hash;
}

int32_t BuildMeshPartKeys(uint64_t out[32], const DamageBody* body, uint64_t sourceKey, int32_t nameCount,
                          const char* const* names) {
    if (body == nullptr || body->meshParts == nullptr) return 0;
    uint64_t variantBase = 0;
    for (int32_t i = 0; i < body->attachmentCounts[0]; ++i) {
        const ModelAttachment& attachment = body->attachments[0][i];
        if (attachment.kind != 0 || attachment.sourceKey != sourceKey) continue;
        // Only the first attachment that fits decides. With a variant other than 1 or 2
        // variantBase stays 0, which leaves out the variant form of each name.
        if (attachment.variant == 1 || attachment.variant == 2)
            variantBase = CombineNameHash(body->modelId, kVariantSuffixes[attachment.variant - 1]);
        break;
    }
    int32_t count = 0;
    const auto take = [&](uint64_t key) {
        // One name can offer four keys, so room is tested here as well as in the loop: with 31
        // held, only one more goes in. Repeats are not filtered out.
        if (count < 32 && DamageBody::MeshHasPart(body, key)) out[count++] = key;
    };
    for (int32_t n = 0; n < nameCount && count < 32; ++n) {
        const char* name = names[n];
        take(HashName64(name));
        take(CombineNameHash(body->modelId, name));
        if (variantBase != 0) take(CombineNameHash(variantBase, name));
        if (sourceKey != 0) take(CombineNameHash(sourceKey, name));
    }
    return count;
}

float InterpolateClamped(float x0, float x1, float y0, float y1, float x) {
    // Equal ends would divide by zero below, so the range becomes a step at x0.
    if (x0 == x1) return x <= x0 ? y0 : y1;
    if (x0 < x1) {
        if (x <= x0) return y0;
        if (x >= x1) return y1;
    } else {
        if (x >= x0) return y0;
        if (x <= x1) return y1;
    }
    // Works for a falling range too: x0 = 10, x1 = 0, y0 = 0, y1 = 1 and x = 4 give -6 / -10 =
    // 0.6.
    return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

bool ModelHasAttachment(const DamageBody* body, int32_t list, uint64_t sourceKey) {
    if (body == nullptr || list < 0 || list >= 3) return false;
    for (int32_t i = 0; i < body->attachmentCounts[list]; ++i) {
        const ModelAttachment& attachment = body->attachments[list][i];
        if (attachment.kind == 0 && attachment.sourceKey == sourceKey) return true;
    }
    return false;
}
