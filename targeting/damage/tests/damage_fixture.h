/*
 * Keeps the damage tables, rules and body as members of the fixture and files pointers to them in
 * global registries, so they are valid only between SetUp and TearDown. SetUp clears the
 * registries, files tables and rules, then prepares the body and attaches it to target_. A test
 * changes members such as body_ directly and builds its hits with HitOn.
 */
#pragma once

// A small set of damage data registered under the engine's names, and a stand-in body on a
// plain world entity that hits can be aimed at.

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/effects/wound_effects.h"
#include "engine/world/entity.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/sorted_key_vector.h"
#include "targeting/damage/damage_body.h"
#include "targeting/damage/damage_lookup.h"
#include "targeting/damage/damage_page.h"
#include "targeting/damage/hit_event_message.h"

namespace damage_test {

// Region keys of zones 1 (upper arm), 2 (lower arm), 9 and 10, and a region of kind 0.
constexpr uint64_t kUpperArm = 0xe0a58303a5847ea3;
constexpr uint64_t kLowerArm = 0x8c46982f53f909f2;
constexpr uint64_t kZone9 = 0x48372f989dc9d75a;
constexpr uint64_t kZone10 = 0x45ceb2f2ba814c22;
constexpr uint64_t kTorso = 0x7010;

constexpr uint64_t kCutRule = 0xc0;    // heavy: severs the region's zone
constexpr uint64_t kWoundRule = 0xc1;  // light
constexpr uint64_t kHeadRule = 0xc2;   // heavy, at zones 9 and 10
constexpr uint64_t kLoseRule = 0xc3;   // heavy with a missing mask

constexpr uint32_t kBlade = 1u << 0;
constexpr uint32_t kBodyType = 3;

class DamageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The registries are global, so they are emptied first in case something was left in them
        // before this test.
        DamagePage::Reset();
        DamageRules::Reset();
        DamageBodies::Reset();
        WoundEffects::Setup(WoundEffects::Registry());
        NameRegistry::Register(DamageTables::kRegionTables[0], &regionTable1_);
        NameRegistry::Register(DamageTables::kRegionTables[2], &regionTable3_);
        NameRegistry::Register(DamageTables::kRuleMatchTable, &matchTable_);
        NameRegistry::Register(DamageTables::kBoneRegionMap, &boneMap_);

        // A rule is heavy when kLight is not set, so flags of 0 make the heavy ones.
        cutRule_.flags = 0;
        woundRule_.flags = DamageRule::kLight;
        headRule_.flags = 0;
        loseRule_.flags = 0;
        // The mask has one bit per zone: 1 << 2 is 4 and stands for zone 2, the lower arm.
        loseRule_.missingMask = 1u << 2;
        ASSERT_TRUE(DamageRules::RegisterForBody(kCutRule, 0, 0, &cutRule_));
        ASSERT_TRUE(DamageRules::RegisterForBody(kWoundRule, 0, 0, &woundRule_));
        ASSERT_TRUE(DamageRules::RegisterForBody(kHeadRule, 0, 0, &headRule_));
        ASSERT_TRUE(DamageRules::RegisterForBody(kLoseRule, 0, 0, &loseRule_));

        // Init comes before the assignments, which it would otherwise overwrite.
        DamageBody::Init(&body_);
        body_.bodyType = kBodyType;
        body_.modelId = 0x3d;
        body_.dismember = 1;
        body_.skeleton = &skeleton_;
        body_.eventStore = &store_;
        // The store works on the fixture's own array, so it has room for four items and the
        // capacity must match storeItems_.
        store_.vector.items = storeItems_;
        store_.vector.capacity = 4;
        target_.transform = Transform{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
        ASSERT_TRUE(DamageBodies::Attach(&target_, &body_));
    }
    // The registries hold addresses of this fixture's members, so the entries must go before the
    // fixture is destroyed.
    void TearDown() override {
        DamagePage::Reset();
        DamageRules::Reset();
        DamageBodies::Reset();
        for (uint64_t id : {DamageTables::kRegionTables[0], DamageTables::kRegionTables[2],
                            DamageTables::kRuleMatchTable, DamageTables::kBoneRegionMap})
            NameRegistry::Unregister(id);
    }

    // A blade hit naming `keys` in order.
    HitEventMessage HitOn(std::initializer_list<uint64_t> keys, uint32_t kind = 1) {
        HitEventMessage hit;
        hit.hitKind = kind;
        hit.weaponData = &blade_;
        hit.amount = 10.0f;
        // The count doubles as the write index, which keeps the caller's order. There is no bounds
        // check, so a test must not name more keys than hitKeys can hold.
        for (uint64_t key : keys) hit.hitKeys[hit.hitKeyCount++] = key;
        return hit;
    }

    // Tests pick regions by index, for example regions1_[4] for the torso, so new entries belong
    // at the end, and the count in regionTable1_ has to follow.
    HitRegion regions1_[5] = {
        {kUpperArm, 0, {}, 1, 0, {}}, {kLowerArm, 0, {}, 1, 0, {}}, {kZone9, 0, {}, 1, 0, {}},
        {kZone10, 0, {}, 1, 0, {}},   {kTorso, 0, {}, 0, 0, {}},
    };
    // The upper arm is in this table as well, with other values than in regions1_, so a test can
    // tell which table an answer came from.
    HitRegion regions3_[1] = {{kUpperArm, 1, {}, 2, 0, {}}};
    HitRegionTable regionTable1_{5, regions1_};
    HitRegionTable regionTable3_{1, regions3_};

    uint64_t armKeys_[3] = {kUpperArm, kLowerArm, kTorso};
    uint64_t headKeys_[2] = {kZone9, kZone10};
    DamageKeyList armList_{3, armKeys_};
    DamageKeyList headList_{2, headKeys_};
    // Runs parallel to entries_: the rule at index i is matched by the entry at index i. kLoseRule
    // is not listed, so the match table does not lead to it, though it is registered by key.
    uint64_t identities_[3] = {kCutRule, kWoundRule, kHeadRule};
    DamageRuleMatchEntry entries_[3] = {
        {kBlade, &armList_, nullptr, 0},
        {kBlade, &armList_, nullptr, 0},
        {kBlade, &headList_, nullptr, 0},
    };
    DamageRuleMatchTable matchTable_{3, identities_, entries_};

    uint64_t boneKeys_[2] = {0x10, 0x20};
    uint64_t boneRecordA_[1] = {kUpperArm};
    uint64_t boneRecordB_[1] = {kLowerArm};
    // Parallel to boneKeys_: bone 0x10 leads to the upper arm and 0x20 to the lower arm.
    const uint64_t* boneRecords_[2] = {boneRecordA_, boneRecordB_};
    BoneRegionMap boneMap_{2, boneKeys_, boneRecords_};

    DamageRule cutRule_{};
    DamageRule woundRule_{};
    DamageRule headRule_{};
    DamageRule loseRule_{};
    // Carries the same kBlade bit as the entries of the match table, which is what lets a HitOn
    // hit match them.
    WeaponData blade_{kBlade, 0, 0};

    // Zone 1 and zone 2's bones.
    uint64_t boneNames_[4] = {0x40f32982f879fcdc, 0x627cd03a5a30607b, 0x083017c71debf63b, 0x0f8fe2f80927b397};
    Transform boneTransforms_[4] = {};
    Skeleton skeleton_{4, boneNames_, boneTransforms_};
    KeyedValue storeItems_[4] = {};
    LockedKeyVector store_;
    DamageBody body_;
    // A character that may act: every rule applies at every region.
    Character target_;
    ScopedAssertThrow assertThrow_;
};

}  // namespace damage_test
