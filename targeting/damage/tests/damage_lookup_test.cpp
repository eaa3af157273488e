/*
 * Exercises the lookups that turn a hit into damage types, matching rules, body regions,
 * directional place keys and mesh part keys, plus the clamped interpolation. The tests call these
 * functions directly on the fixture's tables, so no body is damaged here. Several lookups share
 * state: the switches on `DamagePage` and the tables under names in `NameRegistry`, which some
 * tests change halfway to reach another branch. Output goes to arrays the test supplies together
 * with a capacity or a fixed limit, and the returned count says how many entries are valid.
 */
#include "targeting/damage/damage_lookup.h"

#include <gtest/gtest.h>

#include <cmath>

#include "targeting/damage/body_zone_table.h"
#include "targeting/damage/tests/damage_fixture.h"

namespace damage_test {
namespace {

using DamageLookupTest = DamageFixture;

// The sources are asked in a fixed order. An override other than -1 wins (5, although the blade
// has types), then weapon types that are not 0, then the projectile's (1 << 3 = 8). With none of
// these, a kind-2 hit falls back to 128, which is bit 7, and a kind-1 hit has no type at all.
TEST_F(DamageLookupTest, DamageTypesComeFromTheOverrideTheWeaponTheProjectileOrTheKind) {
    const WeaponData untyped{0, 0, 0};
    const ProjectileData arrow{1u << 3};
    struct Case {
        int32_t override;
        const WeaponData* weapon;
        const ProjectileData* projectile;
        uint32_t kind;
        uint32_t types;
    };
    const Case cases[] = {
        {5, &blade_, &arrow, 2, 5},      {-1, &blade_, &arrow, 2, kBlade}, {-1, &untyped, &arrow, 0, 1u << 3},
        {-1, &untyped, nullptr, 2, 128}, {-1, nullptr, nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        DamagePage::damageTypeOverride = c.override;
        HitEventMessage hit;
        hit.hitKind = c.kind;
        hit.weaponData = c.weapon;
        hit.projectileData = c.projectile;
        EXPECT_EQ(GetHitDamageTypes(&hit), c.types) << c.override << " " << c.kind;
    }
}

TEST_F(DamageLookupTest, RulesMatchWhenEveryConditionOfTheirTypesPassesAndTakeTheLastFlag) {
    // Each row reads as types, greatest distance, least amount and flag. At distance 2 and amount
    // 10 the first row passes (2 is within 5) and so does the third (10 reaches 4); a distance
    // limit of 0 does not restrict. The flags of the passing rows are 0 and then 2, so the rule
    // reports 2.
    const DamageRuleCondition conditions[3] = {
        {kBlade, 5.0f, 0.0f, 0, {}},
        {1u << 7, 1.0f, 99.0f, 1, {}},  // other types: never asked
        {kBlade, 0.0f, 4.0f, 2, {}},
    };
    const DamageConditionList list{3, conditions};
    entries_[0].conditions = &list;
    entries_[1].bodyTypes = 1u << 5;
    uint64_t keys[4];
    uint8_t flags[4];

    // The flagged first entry needs the page's toggle; the second needs body type 5.
    EXPECT_EQ(FindMatchingDamageRules(kBlade, kUpperArm, 2.0f, 10.0f, 5, keys, 4, flags), 1);
    // Results are packed: the skipped first rule leaves no gap, so the second rule's key lands in
    // slot 0 and moves to slot 1 once the toggle lets the first one in.
    EXPECT_EQ(keys[0], kWoundRule);
    DamagePage::flaggedRules = 1;
    ASSERT_EQ(FindMatchingDamageRules(kBlade, kUpperArm, 2.0f, 10.0f, 5, keys, 4, flags), 2);
    EXPECT_EQ(keys[0], kCutRule);
    EXPECT_EQ(flags[0], 2);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(FindMatchingDamageRules(kBlade, kUpperArm, 6.0f, 10.0f, kBodyType, keys, 4, flags), 0)
        << "too far for the first, wrong body for the second";
    EXPECT_EQ(FindMatchingDamageRules(kBlade, kUpperArm, 2.0f, 3.0f, 5, keys, 4, flags), 1) << "too little";
    EXPECT_EQ(FindMatchingDamageRules(kBlade, kUpperArm, 2.0f, 10.0f, 5, keys, 1, flags), 1) << "capacity";
    // Zero damage types or a zero region key match nothing, even though the entries would accept
    // the other arguments.
    EXPECT_EQ(FindMatchingDamageRules(0, kUpperArm, 2.0f, 10.0f, 5, keys, 4, flags), 0);
    EXPECT_EQ(FindMatchingDamageRules(kBlade, 0, 2.0f, 10.0f, 5, keys, 4, flags), 0);
    // The flag array is optional; a null one still yields the count and the keys.
    EXPECT_EQ(FindMatchingDamageRules(kBlade, kZone9, 2.0f, 10.0f, 5, keys, 4, nullptr), 1);
    NameRegistry::Unregister(DamageTables::kRuleMatchTable);
    EXPECT_EQ(FindMatchingDamageRules(kBlade, kUpperArm, 2.0f, 10.0f, 5, keys, 4, flags), 0) << "no table";
}

TEST_F(DamageLookupTest, RegionsAreSearchedInTableOrderAndBonesByBisection) {
    const HitRegion* region = FindHitRegion(kUpperArm, nullptr);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region, &regions1_[0]) << "table 1 before table 3";
    EXPECT_EQ(FindHitRegion(0x9999, nullptr), nullptr);
    // Dropping the first table shows that the second region was hidden by order alone: the same
    // key now resolves to the entry in table 3.
    NameRegistry::Unregister(DamageTables::kRegionTables[0]);
    EXPECT_EQ(FindHitRegion(kUpperArm, nullptr), &regions3_[0]);

    EXPECT_EQ(DamageTables::RegionOfBone(0x20), kLowerArm);
    EXPECT_EQ(DamageTables::RegionOfBone(0x10), kUpperArm);
    // 0x15 lies between the two known bones 0x10 and 0x20, so the bisection ends without an exact
    // match and gives 0 instead of a neighbour's region.
    EXPECT_EQ(DamageTables::RegionOfBone(0x15), 0u);
}

// The reference stands at the origin without rotation, so a probe's position and direction can be
// read directly in the reference's own axes. A place key gives two region keys, first the one
// without a side and then the one with it.
TEST_F(DamageLookupTest, PlaceKeysBecomeRegionKeysByBandFrontAndSide) {
    Transform reference{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    uint64_t keys[2];
    uint8_t flags[2];
    // Straight down the body from above, in front and to the right: the high band.
    DirectionalProbe fromAbove{Vec4{1.0f, 1.0f, 1.0f, 1.0f}, Vec4{0.0f, -1.0f, 0.0f, 0.0f},
                               ReferenceId{nullptr}};
    ASSERT_EQ(GetDirectionalRegionKeys(BodyZones::kDefaultAnchorBone, fromAbove, keys, flags, &reference), 2);
    EXPECT_EQ(keys[0], 0x325857a5a95724bfu);  // front
    EXPECT_EQ(keys[1], 0x3ef627e54e1b3542u);  // front, side
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);

    // Along the forward axis from behind and to the left: the middle band.
    DirectionalProbe along{Vec4{-1.0f, 0.0f, -1.0f, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f},
                           ReferenceId{nullptr}};
    ASSERT_EQ(GetDirectionalRegionKeys(BodyZones::kFacingHitKey, along, keys, flags, &reference), 2);
    EXPECT_EQ(keys[0], 0x545a42d8bbd1d2d7u);
    EXPECT_EQ(keys[1], 0x1685f74569b4ff82u);
    // Travelling back out towards the front: the back keys.
    DirectionalProbe back{Vec4{-1.0f, 0.0f, -1.0f, 1.0f}, Vec4{0.0f, 0.0f, -1.0f, 0.0f},
                          ReferenceId{nullptr}};
    ASSERT_EQ(GetDirectionalRegionKeys(BodyZones::kDefaultAnchorBone, back, keys, flags, &reference), 2);
    EXPECT_EQ(keys[0], 0x411367a3cb29b8a5u);
    EXPECT_EQ(keys[1], 0x3cc806f096e2bc24u);

    // The facing key with a bone: one key by the side of the bone's axis, and the bone becomes
    // the reference.
    const BoneRecord bone{0x10, 0, Transform{Vec4{0.0f, 2.0f, 0.0f, 1.0f}, Quat{}}};
    DirectionalProbe onBone{Vec4{0.0f, 1.0f, 0.0f, 1.0f}, Vec4{}, ReferenceId{&bone}};
    ASSERT_EQ(GetDirectionalRegionKeys(BodyZones::kFacingHitKey, onBone, keys, flags, &reference), 1);
    EXPECT_EQ(keys[0], 0x850b2832dabbded0u);
    // The reference is an in-out argument: the call replaced the origin with the bone's transform,
    // so a caller that needs the old reference must keep a copy.
    EXPECT_EQ(reference.position.y, 2.0f);
    // An ordinary region key is no place key, so nothing is written for it even when a bone is
    // present.
    EXPECT_EQ(GetDirectionalRegionKeys(kUpperArm, onBone, keys, flags, &reference), 0);
}

TEST_F(DamageLookupTest, InterpolationClampsAtEitherEndInEitherOrder) {
    EXPECT_FLOAT_EQ(InterpolateClamped(0.0f, 2.0f, 10.0f, 20.0f, 1.0f), 15.0f);
    EXPECT_FLOAT_EQ(InterpolateClamped(0.0f, 2.0f, 10.0f, 20.0f, -1.0f), 10.0f);
    EXPECT_FLOAT_EQ(InterpolateClamped(0.0f, 2.0f, 10.0f, 20.0f, 3.0f), 20.0f);
    // With the input range reversed, 2 maps to 10 and 0 maps to 20, so 3 lies before the start and
    // clamps to 10. An input of 0.5 is (0.5 - 2) / (0 - 2) = 0.75 of the way, which gives 17.5.
    EXPECT_FLOAT_EQ(InterpolateClamped(2.0f, 0.0f, 10.0f, 20.0f, 3.0f), 10.0f);
    EXPECT_FLOAT_EQ(InterpolateClamped(2.0f, 0.0f, 10.0f, 20.0f, -1.0f), 20.0f);
    EXPECT_FLOAT_EQ(InterpolateClamped(2.0f, 0.0f, 10.0f, 20.0f, 0.5f), 17.5f);
}

TEST_F(DamageLookupTest, MeshPartKeysTryEachFormOfANameAndStopAt32) {
    const char* names[2] = {"sleeve", "cuff"};
    const uint64_t source = 0x5c;
    const ModelAttachment attachments[1] = {{0, source, 1}};
    body_.attachments[0] = attachments;
    body_.attachmentCounts[0] = 1;
    const uint64_t variantBase = CombineNameHash(body_.modelId, "_variant1");
    // The body owns four part keys, one for each way a name can be hashed: alone, with the model,
    // with the model's variant, and with the attachment source. "sleeve" hits the first three and
    // "cuff" the last, hence 4 results from 2 names.
    const uint64_t parts[4] = {HashName64("sleeve"), CombineNameHash(body_.modelId, "sleeve"),
                               CombineNameHash(variantBase, "sleeve"), CombineNameHash(source, "cuff")};
    body_.meshParts = parts;
    body_.meshPartCount = 4;
    uint64_t out[32];
    ASSERT_EQ(BuildMeshPartKeys(out, &body_, source, 2, names), 4);
    EXPECT_EQ(out[2], parts[2]);
    EXPECT_EQ(out[3], parts[3]);
    EXPECT_EQ(BuildMeshPartKeys(out, &body_, 0, 2, names), 2) << "no source: no variant and no source form";

    const char* many[40];
    for (const char*& name : many) name = "sleeve";
    uint64_t same[1] = {HashName64("sleeve")};
    body_.meshParts = same;
    body_.meshPartCount = 1;
    // Forty names with one match each would give 40 keys; the cap of 32 is what keeps the writes
    // inside `out`.
    EXPECT_EQ(BuildMeshPartKeys(out, &body_, 0, 40, many), 32);
    // The count stays at 1 here, so the null list itself has to be what ends the search.
    body_.meshParts = nullptr;
    EXPECT_EQ(BuildMeshPartKeys(out, &body_, source, 2, names), 0);
}

}  // namespace
}  // namespace damage_test
