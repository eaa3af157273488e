/*
 * Checks what a damage rule does to a body's look and equipment. AttachTest adds an inventory, a
 * tint, model parameters and a mesh override to the shared fixture's body, so that
 * AttachDamageItem has something to copy onto the item it creates. Further tests run
 * ApplyDamageRuleToBody in two modes and call MatchAttachmentPart directly with single parts.
 */
#include "targeting/damage/damage_application.h"

#include <gtest/gtest.h>

#include "engine/world/entity_look.h"
#include "navigation/inventory.h"
#include "options/options_services.h"
#include "targeting/damage/tests/damage_fixture.h"
#include "targeting/damage/triple_buffer.h"

namespace {

using namespace damage_test;

constexpr uint64_t kItem = 0x3a;
constexpr uint64_t kPieceItem = 0x3b;

class AttachTest : public DamageFixture {
protected:
    // The base set-up runs first because it initialises body_, which would wipe the fields set
    // here.
    void SetUp() override {
        DamageFixture::SetUp();
        Inventory::SetOwner(&inventory_, target_.GetHandle());
        body_.inventory = &inventory_;
        body_.modelTint = &tint_;
        body_.modelParameters = &modelParameters_;
        // The two overrides differ in their last field, the active flag, so the test can tell that
        // only active ones are copied.
        buffer_.inlineEntry.overrides[0] = MaterialOverride{0x71, 9, 0.5f, 2, 1};
        buffer_.inlineEntry.overrides[1] = MaterialOverride{0x72, 8, 0.5f, 2, 0};  // not active
        mesh_.slots[3] = &buffer_;
        body_.meshRecords = meshRecords_;
        body_.meshRecordCount = 1;
        // Two flags are set so that the test can see 0x800 reach the item and 0x1 stay behind.
        body_.meshFlags = 0x800 | 0x1;
        rule_.attachKey = kItem;
        rule_.pieceAttachKey = kPieceItem;
    }
    // Looks are forgotten while the inventory can still resolve its items; the look data is kept
    // outside this fixture and would otherwise remain for later tests.
    void TearDown() override {
        for (int32_t i = 0; i < Inventory::GetItemCount(&inventory_); ++i)
            Entity::ForgetLook(Inventory::GetItem(&inventory_, i)->entity.Resolve());
        DamageFixture::TearDown();
    }
    // Gives 0 for a parameter that is not there, so the tests use non-zero values for those they
    // expect.
    static uint64_t ParameterValue(const WorldEntity* item, uint64_t key) {
        Entity::MaterialParameter parameter{};
        return Entity::FindMaterialParameter(item, key, &parameter) ? parameter.value : 0;
    }

    Inventory inventory_;
    Vec4 tint_{0.2f, 0.4f, 0.6f, 1.0f};
    DamageParameterValue parameterValues_[1] = {{0x61, 5}};
    DamageParameterList modelParameters_{1, parameterValues_};
    TripleBuffer buffer_{};
    MeshOverrideRecord mesh_{};
    MeshOverrideRecord* meshRecords_[1] = {&mesh_};
    DamageRule rule_{};
};

TEST_F(AttachTest, AnAttachedItemGoesIntoTheInventoryAfreshAndTakesTheBodysLook) {
    ASSERT_TRUE(Inventory::AddByName(&inventory_, kItem, 0));
    // A replaced item starts again at 0, so a leftover 7 would show that the old one was kept.
    Inventory::GetItem(&inventory_, 0)->value = 7.0f;  // marks the item held before

    WorldEntity* item = AttachDamageItem(&rule_, &target_, 0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(Inventory::GetItemCount(&inventory_), 1) << "the item the rule held before is replaced";
    const InventoryItem* added = Inventory::GetItem(&inventory_, 0);
    EXPECT_EQ(added->value, 0.0f) << "a new item";
    EXPECT_EQ(added->id, kItem);
    EXPECT_EQ(added->entity.Resolve(), item);

    Entity::MaterialParameter overridden{};
    ASSERT_TRUE(Entity::FindMaterialParameter(item, 0x71, &overridden)) << "the mesh's active override";
    EXPECT_EQ(overridden.value, 9u);
    EXPECT_FLOAT_EQ(overridden.blend, 0.5f);
    EXPECT_EQ(overridden.flag, 2);
    EXPECT_EQ(ParameterValue(item, 0x72), 0u) << "an inactive override is not taken";
    Entity::MaterialParameter modelParameter{};
    ASSERT_TRUE(Entity::FindMaterialParameter(item, 0x61, &modelParameter));
    EXPECT_EQ(modelParameter.value, 5u);
    // Model parameters arrive with flag 1, while the mesh override above kept its own flag of 2.
    EXPECT_EQ(modelParameter.flag, 1);
    Vec4 tint{};
    ASSERT_TRUE(Entity::FindVectorProperty(item, 11, &tint));
    EXPECT_EQ(tint, tint_);
    EXPECT_EQ(Entity::GetMeshFlags(item), 0x800u) << "only the shared mesh flag";
    EXPECT_EQ(ParameterValue(item, 0x367314994eee81eb), 0u) << "not marked outside the restricted mode";

    // A severed part's item is the rule's piece item.
    WorldEntity* piece = AttachDamageItem(&rule_, &target_, 1);
    ASSERT_NE(piece, nullptr);
    EXPECT_GE(Inventory::FindIndexByName(&inventory_, kPieceItem), 0);
    EXPECT_EQ(Inventory::GetItemCount(&inventory_), 2);
}

TEST_F(AttachTest, NoItemIsAttachedWithoutARuleAModelOrAnInventory) {
    EXPECT_EQ(AttachDamageItem(nullptr, &target_, 0), nullptr);
    body_.modelId = 0;
    EXPECT_EQ(AttachDamageItem(&rule_, &target_, 0), nullptr);
    // The model id is restored before the inventory is taken away, so each call fails for one
    // reason only.
    body_.modelId = 0x3d;
    body_.inventory = nullptr;
    EXPECT_EQ(AttachDamageItem(&rule_, &target_, 0), nullptr);
    EXPECT_EQ(Inventory::GetItemCount(&inventory_), 0);
}

TEST_F(AttachTest, InTheRestrictedModeAnAttachedItemIsMarked) {
    OptionsServices services{};
    services.isRestrictedMode = [] { return true; };
    SetOptionsServices(services);
    const WorldEntity* item = AttachDamageItem(&rule_, &target_, 0);
    // Put back before the first ASSERT, which would leave the test early on failure and keep the
    // restricted mode on for later tests.
    SetOptionsServices(OptionsServices{});
    ASSERT_NE(item, nullptr);
    Entity::MaterialParameter mark{};
    ASSERT_TRUE(Entity::FindMaterialParameter(item, 0x367314994eee81eb, &mark));
    EXPECT_EQ(mark.value, 0x84a9d5a4e30d4a8au);
    EXPECT_EQ(mark.flag, 0);
}

TEST_F(AttachTest, AFullApplicationTellsTheBodyItsLookChangedAndHandsBackTheAttachedItem) {
    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    candidate.rule = &rule_;
    candidate.region = &regions1_[4];
    uint16_t slots[4] = {};
    DamageResult result;
    // Look-only has to come first: it must find no item, and the full pass attaches one to the
    // same inventory.
    for (const int32_t mode : {kApplyLookOnly, kApplyFull}) {
        SCOPED_TRACE(mode);
        // The counter is compared with its value before the pass and the flag is cleared, so each
        // mode has to report the change itself.
        const uint32_t before = body_.lookChangeNotices;
        body_.lookChanged = 0;
        ApplyDamageRuleToBody(&result, &candidate, &target_, mode, nullptr, false, slots);
        EXPECT_EQ(body_.lookChangeNotices, before + 1) << "every mode changes the look";
        EXPECT_EQ(body_.lookChanged, 1);
        const int32_t index = Inventory::FindIndexByName(&inventory_, kItem);
        if (mode == kApplyLookOnly) {
            EXPECT_LT(index, 0) << "the look alone attaches nothing";
            EXPECT_EQ(result.attached.Resolve(), nullptr);
            continue;
        }
        ASSERT_GE(index, 0);
        EXPECT_EQ(result.attached.Resolve(), Inventory::GetItem(&inventory_, index)->entity.Resolve());
        EXPECT_NE(result.attached.Resolve(), nullptr);
        EXPECT_EQ(result.severity, 2);
    }
}

// The match returns false to end the walk and true to go on, and it sets found only when it stops.
// A part must be on the mesh, not hidden, and carry the anchored word.
TEST_F(AttachTest, ThePartWalkStopsAtTheFirstPartShownOnTheMeshThatSharesTheAnchoredWord) {
    const uint64_t meshParts[2] = {0x81, 0x82};
    body_.meshParts = meshParts;
    body_.meshPartCount = 2;
    // Part 0x82 is on the mesh and has the right word in its case, so being hidden is the one
    // thing that rules it out.
    ASSERT_TRUE(DamageBody::KeySet::Add(&body_.hiddenParts, 0x82));
    struct Case {
        const char* what;
        ModelPart part;
        bool withMesh;
        bool stops;
    } cases[] = {
        {"shown, same word", {0x81, 3}, true, true},
        {"another anchored word", {0x81, 4}, true, false},
        {"hidden on the mesh", {0x82, 3}, true, false},
        {"a body without a mesh", {0x81, 3}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a mesh part list the first case's part no longer counts as shown, although its
        // word still matches.
        body_.meshParts = c.withMesh ? meshParts : nullptr;
        AttachmentPartSearch search{&target_, 3, nullptr};
        EXPECT_EQ(MatchAttachmentPart(nullptr, &c.part, &search), !c.stops);
        EXPECT_EQ(search.found, c.stops ? &c.part : nullptr);
    }
}

}  // namespace
