#include <gtest/gtest.h>

#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "gameplay/pair_link_object.h"

namespace {

// A stand-in in a group, linked to the entity by script id, answers for it; another head,
// an unlinked stand-in or a stand-in in no group does not.
TEST(CharacterGroupLinks, AGroupedStandInLinkedToTheEntityAnswersForIt) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    Character subject;
    subject.scriptId = 9;
    CharacterVariantA standIn;
    standIn.scriptId = 3;
    standIn.linkedId = 9;
    EXPECT_FALSE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle()))
        << "in no group";
    // After the character come the group id, the kind and the role: here group 1, kind 1, role 1.
    // Joining is not enough for an answer until the group also has a target.
    CharacterGroupRegistry::JoinGroupLocked(registry, &standIn, 1, 1, 1, 0);
    EXPECT_FALSE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle()))
        << "its group has no target";
    CharacterGroupRegistry::SetGroupTargetOf(registry, &standIn,
                                             LocationRef::At(Vec4{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle()));
    EXPECT_TRUE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle(), &standIn));
    CharacterVariantA other;
    EXPECT_FALSE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle(), &other));
    // The link is matched by script id, so 10 no longer meets the subject's 9.
    standIn.linkedId = 10;
    EXPECT_FALSE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle()));
    // Each query must give back the shared lock on every way out, found or not.
    EXPECT_EQ(registry->lock.SharedDepthOfThisThread(), 0);
    CharacterGroupRegistry::Shutdown(registry);
}

// A head (role 1) and a mate (role 2) of a kind-1 group, sharing a linked link object; the
// mate heads for the pair's equip mode.
class GroupStateHashTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharacterGroupRegistry::Init(registry_);
        link_.linkState = PairLinkObject::kLinked;
        mate_.linkObjectHandle = link_.GetHandle();
        mate_.headingEquipMode = 5;
        head_.scriptId = 1;
        mate_.scriptId = 2;
        // Both join with group id 1 and kind 1, which puts them in the same group; only the role
        // differs.
        CharacterGroupRegistry::JoinGroupLocked(registry_, &head_, 1, 1, 1, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry_, &mate_, 1, 1, 2, 0);
    }
    // Each entity holds the handle slot its constructor took; a second slot would outlive it.
    void TearDown() override { CharacterGroupRegistry::Shutdown(registry_); }
    uint64_t Hash(const Character* character) {
        // Starts at 1, so a 0 in the result must have been written by the call.
        uint64_t out = 1;
        EXPECT_EQ(CharacterGroupRegistry::GetGroupStateHash(registry_, &out, character), &out);
        EXPECT_EQ(registry_->lock.SharedDepthOfThisThread(), 0);
        return out;
    }

    CharacterGroupRegistry* registry_ = GetCharacterGroupRegistry();
    CharacterVariantA head_;
    CharacterVariantC mate_;
    PairLinkObject link_;
};

TEST_F(GroupStateHashTest, OnlyALinkedMateHeadingForThePairModeCarriesThePairHash) {
    EXPECT_EQ(Hash(&mate_), CharacterGroupRegistry::kLinkedPairHash);
    EXPECT_EQ(Hash(&head_), 0u) << "the head is no role-2 member";
    EXPECT_EQ(Hash(nullptr), 0u);
    // Has the same equip mode and link object as the mate but never joins, so group membership is
    // all that it lacks.
    CharacterVariantC outsider;
    outsider.scriptId = 3;
    outsider.headingEquipMode = 5;
    outsider.linkObjectHandle = link_.GetHandle();
    EXPECT_EQ(Hash(&outsider), 0u) << "a variant-C character in no pair";

    // Each condition is broken alone and mended before the next, so every 0 has a single cause.
    mate_.headingEquipMode = 4;
    EXPECT_EQ(Hash(&mate_), 0u) << "another equip mode";
    mate_.headingEquipMode = 5;
    mate_.stateFlags = 0x2;
    EXPECT_EQ(Hash(&mate_), 0u) << "state 1 set";
    mate_.stateFlags = 0;
    link_.linkState = 0;
    EXPECT_EQ(Hash(&mate_), 0u) << "the link is not linked";
    link_.linkState = PairLinkObject::kLinked;
    // Makes the head's handle dead while its group entry stays. The pointer is cleared along with
    // it so that the released slot is not reached again through the head.
    HandleSlot::Release(head_.handleSlot);
    head_.handleSlot = nullptr;
    EXPECT_EQ(Hash(&mate_), 0u) << "the head is gone";
}

TEST(CharacterGroupValue, TheBaseValueTakesTheRoleTwoBitForTheMateOnly) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    CharacterVariantA head;
    CharacterVariantC mate;
    Character outsider;
    head.scriptId = 1;
    mate.scriptId = 2;
    CharacterGroupRegistry::JoinGroupLocked(registry, &head, 1, 1, 1, 0);
    CharacterGroupRegistry::JoinGroupLocked(registry, &mate, 1, 1, 2, 0);
    CharacterGroup* group = nullptr;
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry, &head, 1, &group));
    // The role bit is added when the value is read: the mate sees 0x11 with the bit set, while the
    // head and a character outside the group see plain 0x11.
    group->value = 0x11;
    EXPECT_EQ(CharacterGroup::GetValueFor(group, &head), 0x11);
    EXPECT_EQ(CharacterGroup::GetValueFor(group, &mate), 0x11 | CharacterGroup::kRoleTwoBit);
    EXPECT_EQ(CharacterGroup::GetValueFor(group, &outsider), 0x11);
    CharacterGroupRegistry::Shutdown(registry);
    // Shutdown drops the groups, so the pointer found earlier must not be used from here on.
    EXPECT_FALSE(CharacterGroupRegistry::FindGroupOf(registry, &head, 1, &group));
}

}  // namespace
