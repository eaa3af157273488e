/*
 * Tests cutting a limb off a body: what the spawned part receives, what changes on the body, and
 * what the sever tables answer. The first test runs a whole hit through ProcessHitDamage, while
 * the second hands SeverBodyPart a candidate directly. The third registers an anchor table of its
 * own and needs no body.
 */
#include <gtest/gtest.h>

#include "engine/core/name_hash.h"
#include "entities/types/owner_actor_entity.h"
#include "targeting/damage/damage_application.h"
#include "targeting/damage/damage_lookup.h"
#include "targeting/damage/hit_evaluation.h"
#include "targeting/damage/sever_body_part.h"
#include "targeting/damage/tests/damage_fixture.h"

namespace damage_test {
namespace {

constexpr uint64_t kSleeve = 0x5e;              // the cut mesh part
constexpr uint64_t kGlove = 0x6f;               // other equipment
constexpr uint64_t kHeld = HashName64("held");  // hidden by the rule

// Three pieces of equipment give three outcomes: one is cut off, one stays on the body and one is
// hidden by the rule. The arrays are members so that they last as long as the fixture that refers
// to them.
class SeverTest : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        cutRule_.severKey = kSleeve;
        cutRule_.hiddenParts = DamageNameList{1, hiddenNames_};
        body_.attachments[0] = equipment_;
        body_.attachmentCounts[0] = 3;
        body_.meshParts = meshParts_;
        body_.meshPartCount = 3;
        target_.nameHash = 0xabc;
        target_.scriptId = 0x51;
    }
    void TearDown() override {
        if (part_ != nullptr) Entity::Destroy(part_);
        DamageFixture::TearDown();
    }

    // The rule lists text while the equipment carries hashes, so this must stay the string kHeld
    // is hashed from.
    const char* hiddenNames_[1] = {"held"};
    ModelAttachment equipment_[3] = {{0, kSleeve, 0}, {0, kGlove, 0}, {0, kHeld, 0}};
    uint64_t meshParts_[3] = {kSleeve, kGlove, kHeld};
    WorldEntity* part_ = nullptr;
};

TEST_F(SeverTest, AHeavyCutSpawnsThePartWithTheCutZoneAndTheEquipmentItTakes) {
    HitEventMessage hit = HitOn({kUpperArm});
    DamageResult result;
    ProcessHitDamage(&result, &hit, &target_);
    // Stored before the first assertion, so TearDown destroys the part even when an assertion ends
    // the test early.
    part_ = result.severedPart.Resolve();
    ASSERT_NE(OwnerActorEntity::Cast(part_), nullptr);
    const DamageBody* part = SeveredPartBody::Of(part_);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part_->nameHash, CombineNameHash(0xabc, SeverTables::PartSuffix(kUpperArm)));
    EXPECT_NE(part_->nameHash, CombineNameHash(0xabc, SeverTables::PartSuffix(kLowerArm)));
    EXPECT_EQ(part_->scriptId, CombineNameHash(0x51, SeverTables::PartSuffix(kUpperArm)));

    const BodyZoneTable& zones = part->zones;
    EXPECT_EQ(zones.zones[1].state, ZoneState::Severed);
    bool holdsCut = false;
    // Bit n of keyMask selects ruleKeys[n], so a mask of 0x5 would mean slots 0 and 2. The search
    // accepts the cut rule in whichever slot it landed.
    for (int32_t slot = 0; slot < BodyZoneTable::kKeyCount; ++slot)
        holdsCut =
            holdsCut || ((zones.zones[1].keyMask & (1u << slot)) != 0 && zones.ruleKeys[slot] == kCutRule);
    EXPECT_TRUE(holdsCut);
    EXPECT_EQ(zones.zones[9].state, ZoneState::Missing);
    EXPECT_EQ(zones.zones[0].state, ZoneState::Missing);

    // The sleeve is shown on the part and hidden on the body; the glove is hidden on the part
    // only.
    EXPECT_TRUE(DamageBody::KeySet::Contains(&part->shownParts, kSleeve));
    EXPECT_TRUE(DamageBody::KeySet::Contains(&body_.hiddenParts, kSleeve));
    EXPECT_TRUE(DamageBody::KeySet::Contains(&part->hiddenParts, kGlove));
    EXPECT_FALSE(DamageBody::KeySet::Contains(&body_.hiddenParts, kGlove));
    EXPECT_TRUE(DamageBody::KeySet::Contains(&part->hiddenParts, kHeld));
    EXPECT_TRUE(DamageBody::KeySet::Contains(&body_.releasedBones, 0x40f32982f879fcdc))
        << "the part's upper arm";
}

TEST_F(SeverTest, TheLookOnlyModeSpawnsNothingAndShowsTheCutEquipmentOnTheBody) {
    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    candidate.rule = &cutRule_;
    candidate.region = &regions1_[0];
    DamageResult result{};
    SeverBodyPart(&candidate, &target_, &result, nullptr, kApplyLookOnly);
    EXPECT_FALSE(result.severedPart.IsValid());
    EXPECT_TRUE(DamageBody::KeySet::Contains(&body_.shownParts, kSleeve));
    EXPECT_TRUE(DamageBody::KeySet::Contains(&body_.hiddenParts, kGlove));

    // Without a sever key or a region list nothing changes.
    DamageBody::Init(&body_);
    cutRule_.severKey = 0;
    SeverBodyPart(&candidate, &target_, &result, nullptr, kApplyFull);
    // The first call left keys in both sets, so this zero also depends on the Init above.
    EXPECT_EQ(body_.shownParts.count + body_.hiddenParts.count, 0u);
}

TEST(SeverTables, TheRootBoneComesFromTheAnchorListAndUnknownRegionsTakeTheDefaultName) {
    const SeverAnchorEntry entries[2] = {{0x11, 0x40f32982f879fcdc}, {0x12, 0x22}};
    const SeverAnchorList list{2, entries};
    // Keys and lists pair up by index. The null list under the first key makes the lookup go by
    // key, not by position.
    const uint64_t keys[2] = {0x01, SeverTables::kAnchorListKey};
    const SeverAnchorList* lists[2] = {nullptr, &list};
    SeverAnchorRecord record{2, keys, lists};
    NameRegistry::Register(SeverTables::kAnchorTable, &record);
    EXPECT_EQ(SeverTables::RootBoneFor(0x11), 0x40f32982f879fcdcu);
    EXPECT_EQ(SeverTables::RootBoneFor(0x13), 0u);
    // The record and its arrays are locals, so the registration has to end within the test.
    NameRegistry::Unregister(SeverTables::kAnchorTable);
    EXPECT_EQ(SeverTables::RootBoneFor(0x11), 0u);
    EXPECT_STRNE(SeverTables::PartSuffix(kUpperArm), SeverTables::PartSuffix(0x1234));
}

}  // namespace
}  // namespace damage_test
