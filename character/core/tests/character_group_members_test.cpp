/*
 * Builds groups in the shared registry and checks the state that joining, leaving and resetting
 * give to the group and its members, then two questions that depend on a group's target. The
 * fixture sets the script ids before a join, because JoinPair uses the head's id as the group id.
 * Tests reach into the group through the pointer the registry hands out, which is good only until
 * Shutdown.
 */
#include <gtest/gtest.h>

#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "events/sorted_key_vector.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// Adds nothing to its base; the reaction test needs only that some entry exists.
class AnyRecord : public KnowledgeEntryBase {};

// Knowledge whose primary entry is whatever the test puts in `record`; null stands for a member
// that knows nothing.
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

class GroupMembersTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharacterGroupRegistry::Init(registry_);
        head_.scriptId = 10;
        mate_.scriptId = 20;
    }
    void TearDown() override { CharacterGroupRegistry::Shutdown(registry_); }
    // Both members join under the head's script id and the pair kind, so they meet in one group,
    // and `group_` is then looked up through the head. Fields that a join reads, such as the
    // capabilities, must be set before this call.
    void JoinPair() {
        CharacterGroupRegistry::JoinGroupLocked(registry_, &head_, head_.scriptId, CharacterGroup::kPairKind,
                                                GroupMember::kHead, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry_, &mate_, head_.scriptId, CharacterGroup::kPairKind,
                                                GroupMember::kMate, 0);
        CharacterGroupRegistry::FindGroupOf(registry_, &head_, CharacterGroup::kPairKind, &group_);
        ASSERT_NE(group_, nullptr);
    }
    // Looks in the mate's own keyed store, where joining a pair files the binding keys and leaving
    // removes them.
    bool MateHolds(uint64_t key, TypedValue* value) {
        return LockedKeyVector::TryGetValue(mate_.GetKeyedStore(), &key, value);
    }

    CharacterGroupRegistry* registry_ = GetCharacterGroupRegistry();
    CharacterVariantA head_;
    CharacterVariantC mate_;
    CharacterGroup* group_ = nullptr;
};

TEST_F(GroupMembersTest, APairMasksItsMembersCapabilitiesAndCrossLinksThem) {
    // The group's mask is the AND of its members' values: 0x7 & 0x6 = 0x6. When the mate leaves,
    // the head's 0x7 stands alone.
    head_.capability.value = 0x7;
    mate_.capability.value = 0x6;
    JoinPair();
    EXPECT_EQ(group_->capabilityMask, 0x6);
    EXPECT_EQ(head_.capability.linkedHandle, mate_.GetHandle());
    EXPECT_EQ(mate_.capability.linkedHandle, head_.GetHandle());
    TypedValue bound;
    ASSERT_TRUE(MateHolds(kPairBoundKey, &bound));
    EXPECT_TRUE(bound.GetBool());

    // The mate leaves: the mask is the head's alone, the mate's binding keys go, and the head
    // is no longer engaged in a pair once it leaves too.
    CharacterGroupRegistry::RemoveCharacterFromKind(registry_, &mate_, CharacterGroup::kPairKind);
    EXPECT_EQ(group_->capabilityMask, 0x7);
    EXPECT_FALSE(MateHolds(kPairBoundKey, &bound));
    EXPECT_FALSE(MateHolds(kPairHeadKey, &bound));

    // A member whose capability record says it has none masks the pair to 0.
    mate_.capability.flags = CharacterBase::CapabilityRecord::kNoCapability;
    CharacterGroupRegistry::JoinGroupLocked(registry_, &mate_, head_.scriptId, CharacterGroup::kPairKind,
                                            GroupMember::kMate, 0);
    EXPECT_EQ(group_->capabilityMask, 0);
    mate_.capability.flags = 0;
    CharacterGroupRegistry::RemoveCharacterFromKind(registry_, &mate_, CharacterGroup::kPairKind);
    // Set by hand, since the test only needs the bit to be there when the head leaves. The mate
    // joins again first, so the head leaves a complete pair.
    head_.statusFlags[kPairEngagedByte] |= kPairEngagedBit;
    CharacterGroupRegistry::JoinGroupLocked(registry_, &mate_, head_.scriptId, CharacterGroup::kPairKind,
                                            GroupMember::kMate, 0);
    CharacterGroupRegistry::RemoveCharacterFromKind(registry_, &head_, CharacterGroup::kPairKind);
    EXPECT_EQ(head_.statusFlags[kPairEngagedByte] & kPairEngagedBit, 0);
}

TEST_F(GroupMembersTest, AResetGroupHoldsNothingOfItsPast) {
    JoinPair();
    // Each field gets a value other than its reset one, so a field that Reset skipped would show
    // up below.
    group_->holdFlag = 1;
    group_->alerted = 1;
    group_->regionFlag = 1;
    group_->linkControllerActive = 1;
    group_->value = 2;
    group_->targetScriptId = 5;
    group_->capabilityMask = 3;
    group_->anchor = LocationRef::At(Vec4{1.0f, 2.0f, 3.0f, 1.0f});
    CharacterGroup::Reset(group_);
    EXPECT_EQ(group_->members.inUse, 0u);
    EXPECT_EQ(group_->holdFlag, 0);
    EXPECT_EQ(group_->alerted, 0);
    EXPECT_EQ(group_->regionFlag, 0);
    EXPECT_EQ(group_->linkControllerActive, 0);
    EXPECT_EQ(group_->value, 0);
    EXPECT_EQ(group_->targetScriptId, 0u);
    // -1 has all bits set, the neutral start for an AND: -1 & 0x7 gives 0x7, whereas a start of 0
    // would mask out every capability.
    EXPECT_EQ(group_->capabilityMask, -1);
    EXPECT_FALSE(LocationRef::IsValid(group_->anchor));
    EXPECT_EQ(group_->state, CharacterGroup::kNewGroupState);
}

TEST_F(GroupMembersTest, AMemberReactsToItsPairsTargetOnlyWhenTheTargetIsAnotherLiveMember) {
    int32_t code = -1;
    EXPECT_FALSE(CharacterGroupRegistry::GetTargetReaction(registry_, &mate_, &code)) << "in no pair";
    JoinPair();
    EXPECT_FALSE(CharacterGroupRegistry::GetTargetReaction(registry_, &mate_, &code)) << "no target";
    // A member that is itself the target has nothing to react to, so the answer is false although
    // the target is in the group.
    group_->targetScriptId = mate_.scriptId;
    EXPECT_FALSE(CharacterGroupRegistry::GetTargetReaction(registry_, &mate_, &code)) << "itself";
    group_->targetScriptId = head_.scriptId;
    // Set to -1 again so that the 0 expected next must have been written by the call.
    code = -1;
    EXPECT_TRUE(CharacterGroupRegistry::GetTargetReaction(registry_, &mate_, &code));
    EXPECT_EQ(code, 0);
    head_.pendingModuleIndex = 57;
    EXPECT_TRUE(CharacterGroupRegistry::GetTargetReaction(registry_, &mate_, &code));
    EXPECT_EQ(code, 5) << "the target heads for module 57";
    // Back to 0, so the next 5 can come only from the member's knowledge and not from the module
    // the target heads for.
    head_.pendingModuleIndex = 0;
    AnyRecord record;
    PrimaryKnowledge knowledge;
    knowledge.record = &record;
    mate_.knowledge = &knowledge;
    EXPECT_TRUE(CharacterGroupRegistry::GetTargetReaction(registry_, &mate_, &code));
    EXPECT_EQ(code, 5) << "the member knows something";
    // The knowledge object is local to this test, so the mate, which outlives it, must let go of
    // the pointer first.
    mate_.knowledge = nullptr;
}

// Three separate groups are measured from the origin: one without a target, one whose target is 1
// unit away and one whose target is 50 away. Only the middle one may be alerted, so the reach lies
// somewhere between those distances.
TEST_F(GroupMembersTest, AGroupIsAlertedNearAPointOnlyByATargetItHolds) {
    Character third;
    third.scriptId = 30;
    CharacterGroupRegistry::JoinGroupLocked(registry_, &head_, 1, 0, 0, 0);  // no target
    CharacterGroupRegistry::JoinGroupLocked(registry_, &mate_, 2, 0, 0, 0);  // a target near
    CharacterGroupRegistry::JoinGroupLocked(registry_, &third, 3, 2, 0, 0);  // a target far
    CharacterGroup* none = nullptr;
    CharacterGroup* near = nullptr;
    CharacterGroup* far = nullptr;
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry_, &head_, 0, &none));
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry_, &mate_, 0, &near));
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry_, &third, 2, &far));
    // Written straight into the group, so the check rests on the group's stored location and not
    // on where its members stand.
    near->targetLocation = LocationRef::At(Vec4{1.0f, 0.0f, 0.0f, 1.0f});
    far->targetLocation = LocationRef::At(Vec4{50.0f, 0.0f, 0.0f, 1.0f});
    CharacterGroupRegistry::MarkGroupsNear(registry_, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(none->alerted, 0);
    EXPECT_EQ(near->alerted, 1) << "a group without a target before it does not end the walk";
    EXPECT_EQ(far->alerted, 0);
}

}  // namespace
