/*
 * Checks the AreaQuad geometry and its debug drawing, then the rules by which IsSubjectNoticeable
 * lets an owner notice a subject. NoticeTest builds a scene where radius, area and facing all
 * hold, and leaves only the perception stamps for each test to set. The check finds its inputs
 * along separate paths: the radius record by the owner's type key, the stamps in component slot 5,
 * the area through the owner's knowledge, and the facing from the subject's attached controller.
 * The tests break one of these at a time and put it back before the next.
 */
#include <gtest/gtest.h>

#include "character/variants/character_variants.h"
#include "engine/data/registry_entries.h"
#include "engine/render/debug_draw.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/area_quad.h"
#include "knowledge/entries/subject_notice.h"
#include "knowledge/entries/tests/knowledge_fixture.h"

namespace {

TEST(AreaQuadContains, PointsMustProjectOntoBothEdgesWithinTheirLengths) {
    // The origin is (1, 1) on the ground with edges of 4 along x and 2 along z, so the area covers
    // x 1 to 5 and z 1 to 3. Both ends count as inside: x 5 is in, 5.1 is out.
    const AreaQuad area{Vec4{1, 0, 1, 1}, Vec4{4, 0, 0, 0}, Vec4{0, 0, 2, 0}};
    struct Case {
        Vec4 point;
        bool inside;
    } cases[] = {
        {{1, 0, 1, 1}, true},     {{5, 0, 3, 1}, true},     {{3, 7, 2, 1}, true},  // height is not measured
        {{5.1f, 0, 2, 1}, false}, {{3, 0, 3.1f, 1}, false}, {{0.9f, 0, 2, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AreaQuad::Contains(&area, c.point), c.inside) << c.point.x << " " << c.point.z;

    // A degenerate edge holds only the origin.
    const AreaQuad flat{Vec4{0, 0, 0, 1}, Vec4{4, 0, 0, 0}, Vec4{}};
    EXPECT_TRUE(AreaQuad::Contains(&flat, Vec4{0, 0, 0, 1}));
    // The point lies on the first edge, yet the zero second edge is enough to refuse it.
    EXPECT_FALSE(AreaQuad::Contains(&flat, Vec4{1, 0, 0, 1}));
}

TEST(AreaQuadDraw, EdgesInTheirColoursAndAMarkerOfEachAtTheFarCorner) {
    // The draw lists are shared, and the counts below hold only if they start empty.
    DebugDraw::Clear();
    const AreaQuad area{Vec4{1, 0, 1, 1}, Vec4{4, 0, 0, 0}, Vec4{0, 0, 2, 0}};
    AreaQuad::DebugDraw(&area);
    // Stops the test here on a wrong count, before the lines are read by index.
    ASSERT_EQ(DebugDraw::LineCount(), 2u);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0xffff0000u);
    // Each line runs from the origin along one edge: the first ends at x 1 + 4 = 5, the second at
    // z 1 + 2 = 3.
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(0).to.x, 5.0f);
    EXPECT_EQ(DebugDraw::LineAt(1).colour, 0xff0000ffu);
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(1).to.z, 3.0f);
    ASSERT_EQ(DebugDraw::SphereCount(), 2u);
    EXPECT_EQ(DebugDraw::SphereAt(0).colour, 0xffff0000u);
    EXPECT_EQ(DebugDraw::SphereAt(1).colour, 0xff0000ffu);
    // The far corner is the origin plus both edges, (5, 3).
    EXPECT_FLOAT_EQ(DebugDraw::SphereAt(1).centre.x, 5.0f);
    EXPECT_FLOAT_EQ(DebugDraw::SphereAt(1).centre.z, 3.0f);
    DebugDraw::Clear();
}

// A container that keeps one area about every subject.
class AreaKnowledge : public CharacterKnowledge {
public:
    // On false the caller's area is left as it was.
    bool GetSubjectArea(const EntityHandle& /*subject*/, AreaQuad* out) const override {
        if (!hasArea) return false;
        *out = area;
        return true;
    }
    bool hasArea = true;
    // Covers x -5 to 5 and z 0 to 20, with the subject at z 10 inside.
    AreaQuad area{Vec4{-5, -5, 0, 1}, Vec4{10, 0, 0, 0}, Vec4{0, 0, 20, 0}};
};

class NoticeTest : public KnowledgeFixture {
protected:
    void SetUp() override {
        KnowledgeFixture::SetUp();
        CharacterComponentTable* table = CharacterComponentTable::Create();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a null
        // table.
        ASSERT_NE(table, nullptr);
        owner_.componentTable = table;  // the owner's from now on
        perception_ = new NoticePerception;
        ComponentTable::Set(table, 5, perception_);
        owner_.typeKey = kOwnerType;
        owner_.knowledge = &knowledge_;
        // The registry is given the address of record_, so a test can change the radius in place.
        // The teardown has to replace the entry, as record_ goes away with the fixture.
        NameRegistry::RegisterTagged(NoticeRecord::kGroup, kOwnerType, &record_, 0);
        subject_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        // Half a turn about y: the subject at z 10 looks back along -z at the owner.
        subject_.transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};  // facing the owner
        subject_.attachedState = &controller_;
        controller_.flags = NoticeController::kFacing;
        Start(&entry_);
        // Keeps the entry's last known position and the live transform at the same distance of 10.
        entry_.Perception.lastPosition.transform.position = subject_.transform.position;
    }
    void TearDown() override {
        NameRegistry::RegisterTagged(NoticeRecord::kGroup, kOwnerType, nullptr, 0);
        subject_.attachedState = nullptr;
        owner_.knowledge = nullptr;
        KnowledgeFixture::TearDown();
    }

    static constexpr uint64_t kOwnerType = 0x1234;
    NoticePerception* perception_ = nullptr;
    NoticeRecord record_{15.0f};
    AreaKnowledge knowledge_;
    NoticeController controller_;
    KnowledgeEntry entry_;
};

TEST_F(NoticeTest, ARecentPerceptionNeedsTheRadiusTheAreaAndTheFacing) {
    // Only the first stamp is fresh here, which selects the branch that asks for radius, area and
    // facing together.
    perception_->firstStamp = Now();
    EXPECT_TRUE(IsSubjectNoticeable(&owner_, &entry_, false));

    record_.radius = 5.0f;  // the subject is 10 away
    EXPECT_FALSE(IsSubjectNoticeable(&owner_, &entry_, false));
    record_.radius = 15.0f;
    knowledge_.area.edgeB = Vec4{0, 0, 5, 0};  // the area stops short of the subject
    EXPECT_FALSE(IsSubjectNoticeable(&owner_, &entry_, false));
    knowledge_.area.edgeB = Vec4{0, 0, 20, 0};
    knowledge_.hasArea = false;
    EXPECT_FALSE(IsSubjectNoticeable(&owner_, &entry_, false));
    knowledge_.hasArea = true;
    // The rotation still faces the owner, so the controller's flag is needed as well.
    controller_.flags = 0;
    EXPECT_FALSE(IsSubjectNoticeable(&owner_, &entry_, false));
}

TEST_F(NoticeTest, LaterOnlyTheSecondStampAndTheFacingDecide) {
    perception_->firstStamp = Now();
    perception_->secondStamp = Now();
    Advance(3);  // past the window
    EXPECT_FALSE(IsSubjectNoticeable(&owner_, &entry_, false));
    // Only the second stamp is renewed. The first stays 3 units old, outside its window, so the
    // answer no longer comes from the radius and the area.
    perception_->secondStamp = Now();
    record_.radius = 1.0f;  // radius and area no longer matter
    knowledge_.hasArea = false;
    EXPECT_TRUE(IsSubjectNoticeable(&owner_, &entry_, false));
    // The controller's flag is still set, so the rotation alone decides this one.
    subject_.transform.rotation = Quat{};  // turned away from the owner

    EXPECT_FALSE(IsSubjectNoticeable(&owner_, &entry_, false));
}

TEST_F(NoticeTest, NothingIsNoticedWithoutThePerceptionRecordOrASubject) {
    perception_->firstStamp = Now();
    // With slot 5 empty there are no stamps to read, although the fresh one was set just before.
    ComponentTable::Set(owner_.componentTable, 5, nullptr);
    EXPECT_FALSE(IsSubjectNoticeable(&owner_, &entry_, false));
    EXPECT_FALSE(IsSubjectNoticeable(&owner_, nullptr, false));
    EXPECT_FALSE(IsSubjectNoticeable(nullptr, &entry_, false));
}

TEST_F(NoticeTest, FollowingThePlayerAVariantDSubjectIsNoticedAsTheOwnersEntryAboutThePlayerIs) {
    perception_->firstStamp = Now();
    CharacterVariantD companion;
    // At 40 the companion is far outside the radius of 15, so it cannot be noticed on its own
    // account.
    companion.transform.position = Vec4{0.0f, 0.0f, 40.0f, 1.0f};  // beyond the radius
    Character player;
    // The player takes over the subject's place, rotation and controller, and so meets every
    // condition the companion fails.
    player.transform = subject_.transform;
    player.attachedState = &controller_;
    SetPlayerCharacter(&player);
    KnowledgeEntry aboutCompanion;
    Start(&aboutCompanion);
    aboutCompanion.Perception.subjectHandle = companion.GetHandle();
    aboutCompanion.Perception.lastPosition.transform.position = companion.transform.position;
    EXPECT_FALSE(IsSubjectNoticeable(&owner_, &aboutCompanion, true));  // no entry about the player

    entry_.Perception.subjectHandle = player.GetHandle();
    knowledge_.AppendEntry(&entry_);
    // The companion still stands at 40; the true comes from the entry about the player. With the
    // last argument false the companion is measured itself and fails.
    EXPECT_TRUE(IsSubjectNoticeable(&owner_, &aboutCompanion, true));
    EXPECT_FALSE(IsSubjectNoticeable(&owner_, &aboutCompanion, false));
    player.attachedState = nullptr;
    // The player is a local, and the shared pointer to it would outlast this test.
    SetPlayerCharacter(nullptr);
}

}  // namespace
