/*
 * Runs the group registry's update on a bound pair and checks the pair's link, the mate's follow
 * controller and look, the region flag and the choice of a target. The fixture's characters have
 * switches for being blocked or reacting. A test sets those, a link state or an anchor, runs one
 * update and reads the group, the link and the mate. Link state, group state and flags live on
 * between updates, so tests with several cases set them again before each one. The last two tests
 * call ChooseTarget directly and need no update.
 */
#include <gtest/gtest.h>

#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/animation/animation.h"
#include "engine/animation/look.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "events/sorted_key_vector.h"
#include "gameplay/pair_link_object.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"

namespace {

// Looked up in the mate's keyed store after an update; finding it there is how a case sees that
// the mate was told.
constexpr uint64_t kBusyKey = 0xd04e8cbf48e427f8;
constexpr uint64_t kFollowControllerType = 0x91dad8e488ad7ddd;
// Index into bank A of the mate's controller slots, the place where the follow controller comes
// and goes.
constexpr int32_t kFollowSlot = 4;

// A head whose answer to "may it act" is a plain switch, off unless a test sets it.
class TestHead : public CharacterVariantA {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool blocked = false;
};

// The mate can also be reacting, which makes the pair busy without the mate being blocked. The two
// are kept apart because only one of them leaves the mate untold.
class TestMate : public CharacterVariantC {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool IsReactionActive() const override { return reacting; }
    bool blocked = false;
    bool reacting = false;
};

// A bound pair 1 m apart with the mate's link: the update's busy, linked and region paths.
class PairStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharacterGroupRegistry::Init(registry_);
        head_.scriptId = 10;
        mate_.scriptId = 20;
        head_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        mate_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
        // The members stand 1 apart against a threshold of 2, so distance gives the link no reason
        // to let go.
        link_.distanceThreshold = 2.0f;
        // The link is tied from both sides: its end 1 names the head, and the mate holds the
        // link's own handle.
        link_.ends[1] = head_.GetHandle();
        mate_.linkObjectHandle = link_.GetHandle();
        CharacterGroupRegistry::JoinGroupLocked(registry_, &head_, head_.scriptId, CharacterGroup::kPairKind,
                                                GroupMember::kHead, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry_, &mate_, head_.scriptId, CharacterGroup::kPairKind,
                                                GroupMember::kMate, 0);
        CharacterGroupRegistry::FindGroupOf(registry_, &head_, CharacterGroup::kPairKind, &group_);
        ASSERT_NE(group_, nullptr);
    }
    void TearDown() override { CharacterGroupRegistry::Shutdown(registry_); }
    void Update() { CharacterGroupRegistry::Update(registry_); }
    // Tells only whether the key is present; the value read with it is dropped.
    bool MateHolds(uint64_t key) {
        TypedValue value;
        return LockedKeyVector::TryGetValue(mate_.GetKeyedStore(), &key, &value);
    }
    // A reset puts the default controller in this slot, so the tests compare with the follow type
    // and do not look for an empty slot.
    uint64_t FollowType() const { return mate_.controllerSlots->bankA[kFollowSlot].type; }

    CharacterGroupRegistry* registry_ = GetCharacterGroupRegistry();
    TestHead head_;
    TestMate mate_;
    PairLinkObject link_;
    CharacterGroup* group_ = nullptr;
};

TEST_F(PairStepsTest, ABusyPairLetsGoOfItsLinkAndTellsTheMateUnlessTheMateIsTheBlockedOne) {
    struct Case {
        const char* what;
        bool mateReacts;
        bool headBlocked;
        bool mateBlocked;
        bool busyKey;
    };
    const Case cases[] = {
        {"the mate plays a reaction", true, false, false, true},
        {"the head may not act", false, true, false, true},
        {"the mate may not act", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mate_.reacting = c.mateReacts;
        head_.blocked = c.headBlocked;
        mate_.blocked = c.mateBlocked;
        link_.linkState = 3;
        group_->state = 3;
        // The key stays in the store from case to case. Without this the third case, which expects
        // no key, would find the one left by the second.
        LockedKeyVector::Remove(mate_.GetKeyedStore(), &kBusyKey);
        Update();
        // Link and group both drop from 3 to 2 in each case; only the key in the mate's store
        // tells the cases apart.
        EXPECT_EQ(link_.linkState, 2);
        EXPECT_EQ(group_->state, 2);
        EXPECT_EQ(MateHolds(kBusyKey), c.busyKey);
    }
    // Not busy: the link and the group keep their state.
    mate_.reacting = head_.blocked = mate_.blocked = false;
    link_.linkState = 3;
    group_->state = 3;
    Update();
    EXPECT_EQ(link_.linkState, 3);
}

TEST_F(PairStepsTest, ALinkedMateWithNothingToKnowFollowsTheLinkUntilTheLinkIsLetGo) {
    AnimationRecord record;
    // The record has to hang on the mate's animation component before the update, because the look
    // text that the update writes is read back from it.
    Entity::CreateAnimationComponent(&mate_)->record = &record;
    link_.linkState = 3;
    Update();
    EXPECT_EQ(FollowType(), kFollowControllerType);
    EXPECT_EQ(group_->linkControllerActive, 1);
    EXPECT_NE(std::string(record.lookText).find("paired"), std::string::npos) << record.lookText;

    // State 3 has the mate follow and state 1 lets it go; the controller, the group's active mark
    // and the look text all have to change together.
    link_.linkState = 1;
    Update();
    EXPECT_NE(FollowType(), kFollowControllerType) << "reset to the default controller";
    EXPECT_EQ(group_->linkControllerActive, 0);
    EXPECT_NE(std::string(record.lookText).find("free"), std::string::npos) << record.lookText;

    // A head that may not act leaves the mate unlinked however the link stands.
    link_.linkState = 3;
    // The mate was freed in the step before, so this shows that link state 3, which linked it at
    // first, does not link it again while the head is blocked.
    head_.blocked = true;
    Update();
    EXPECT_NE(FollowType(), kFollowControllerType) << "reset to the default controller";
    EXPECT_NE(std::string(record.lookText).find("free"), std::string::npos);
}

TEST_F(PairStepsTest, TheRegionFlagSaysTheHeadStandsNearItsOwnOrItsMatesAnchor) {
    Character anchor;
    struct Case {
        const char* what;
        bool headAnchor;
        Vec4 at;
        uint8_t region;
    };
    // The head stands at the origin, so each anchor's offset is its distance: 3 and 4 count as
    // near, 8 as far. The exact bound between them is not pinned here.
    const Case cases[] = {
        {"near the head's anchor", true, Vec4{3.0f, 0.0f, 0.0f, 1.0f}, 1},
        {"far from the head's anchor", true, Vec4{8.0f, 0.0f, 0.0f, 1.0f}, 0},
        {"near the mate's anchor", false, Vec4{0.0f, 0.0f, 4.0f, 1.0f}, 1},
        {"no anchor", false, Vec4{100.0f, 0.0f, 0.0f, 1.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        anchor.transform.position = c.at;
        head_.anchorEntity = c.headAnchor ? anchor.GetHandle() : EntityHandle{};
        // At most one member has an anchor. With headAnchor false, a region of 1 gives it to the
        // mate and a region of 0 gives it to nobody, so the 100 in the last case is never a
        // distance to an anchor.
        mate_.anchorEntity = c.headAnchor || c.region == 0 ? EntityHandle{} : anchor.GetHandle();
        // A set flag outlives an update, so it is cleared by hand. Otherwise the second case would
        // still read the 1 that the first one left.
        group_->regionFlag = 0;
        Update();
        EXPECT_EQ(group_->regionFlag, c.region);
    }
    // Once set it stays while the update runs.
    head_.anchorEntity = EntityHandle{};
    mate_.anchorEntity = EntityHandle{};
    // With no anchor on either side the update has no reason to set the flag, so a 1 afterwards is
    // the old one kept.
    group_->regionFlag = 1;
    Update();
    EXPECT_EQ(group_->regionFlag, 1);
}

TEST_F(PairStepsTest, ABlockedMemberStoresWhereItStoodOnceAndEndsTheChoiceWithoutATarget) {
    mate_.blocked = true;
    mate_.transform.position = Vec4{5.0f, 0.0f, 2.0f, 1.0f};
    // Starts out as the head, so that null after the call shows the choice was cleared and not
    // just left alone.
    Character* chosen = &head_;
    EXPECT_FALSE(CharacterGroupRegistry::ChooseTarget(registry_, group_, &chosen, 0));
    EXPECT_EQ(chosen, nullptr);
    ASSERT_TRUE(LocationRef::IsValid(group_->targetLocation));
    // The probe is taken while the mate still stands at x 5, the same place the stored location
    // was taken from.
    Transform probe;
    mate_.GetProbeTransform(&probe);
    EXPECT_EQ(group_->targetLocation.position.x, probe.position.x);
    EXPECT_EQ(group_->targetStamp, NowOf(&mate_));
    // Copied out, since a second store would write over this very field.
    const Vec4 stored = group_->targetLocation.position;

    // The stamp is set by now, so the move to x 9 must not reach the stored location.
    mate_.transform.position = Vec4{9.0f, 0.0f, 9.0f, 1.0f};
    CharacterGroupRegistry::ChooseTarget(registry_, group_, &chosen, 0);
    EXPECT_EQ(group_->targetLocation.position.x, stored.x) << "stored once, while the stamp is unset";
}

TEST_F(PairStepsTest, MembersOfEqualBestScoreLeaveThePairWithoutAChosenTarget) {
    // Two members of a third type: both score the default.
    CharacterGroupRegistry::Shutdown(registry_);
    CharacterGroupRegistry::Init(registry_);
    CharacterGroupRegistry::JoinGroupLocked(registry_, &head_, 77, 0, 3, 0);
    CharacterGroupRegistry::JoinGroupLocked(registry_, &mate_, 77, 0, 3, 0);
    CharacterGroup* group = nullptr;
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry_, &head_, 0, &group));
    // The members join and are found under kind 0, and the group is turned into a pair only after
    // that. The lookup above asks for kind 0, so this line has to follow it.
    group->kind = CharacterGroup::kPairKind;
    Character* chosen = &head_;
    EXPECT_TRUE(CharacterGroupRegistry::ChooseTarget(registry_, group, &chosen, 0))
        << "the best score beats the start";
    // True says only that some score beat the start, not that somebody was chosen. Two equal best
    // scores leave the pointer null, so a caller has to look at both.
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(group->targetScriptId, 0u);
}

}  // namespace
