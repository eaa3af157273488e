/*
 * Checks a set of entity handles that is read by index, by entity and by iterator, and that
 * changes through Add, Remove and Release. The fixture starts each test with four members, one of
 * them a handle whose entity is already gone, because a dead member keeps its place until it is
 * removed.
 */
#include "engine/actors/member_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Plain : public WorldEntity {};

// Members a, b, a stale handle, then c; one entity that never joined.
class MemberSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemberSet::Construct(&set_);
        ASSERT_TRUE(MemberSet::Add(&set_, a_.GetHandle()));
        ASSERT_TRUE(MemberSet::Add(&set_, b_.GetHandle()));
        {
            // The entity dies at the end of this block while its handle lives on, which makes the
            // handle stale.
            Plain gone;
            stale_ = gone.GetHandle();
        }
        ASSERT_TRUE(MemberSet::Add(&set_, stale_));
        ASSERT_TRUE(MemberSet::Add(&set_, c_.GetHandle()));
    }

    Plain a_, b_, c_, outsider_;
    EntityHandle stale_;
    MemberSet set_;
};

TEST_F(MemberSetTest, AnswersByIndexAndByEntity) {
    EXPECT_EQ(MemberSet::Count(&set_), 4);
    // The stale handle still takes index 2, so c answers 3: the death of an entity does not close
    // the gap.
    const struct {
        const char* what;
        const WorldEntity* entity;
        uint16_t index;
    } byEntity[] = {
        {"first member", &a_, 0},
        {"member after the stale one", &c_, 3},
        {"never joined", &outsider_, MemberSet::kNoIndex},
        {"null", nullptr, MemberSet::kNoIndex},
    };
    for (const auto& k : byEntity) EXPECT_EQ(MemberSet::IndexOf(&set_, k.entity), k.index) << k.what;

    // With four members, index 4 is the first free place, 31 the last of the bucket, and 32 and
    // 0xfffe lie outside it. Each of these answers an empty handle and a null entity.
    const struct {
        const char* what;
        uint16_t index;
        EntityHandle handle;
        const WorldEntity* entity;
    } byIndex[] = {
        {"second member", 1, b_.GetHandle(), &b_},
        {"stale member keeps its handle, resolves to nothing", 2, stale_, nullptr},
        {"past the members", 4, {}, nullptr},
        {"last place of the bucket", 31, {}, nullptr},
        {"above the bucket", 32, {}, nullptr},
        {"far above the bucket", 0xfffe, {}, nullptr},
    };
    for (const auto& k : byIndex) {
        EXPECT_EQ(MemberSet::HandleAt(&set_, k.index), k.handle) << k.what;
        EXPECT_EQ(MemberSet::EntityAt(&set_, k.index), k.entity) << k.what;
    }
}

TEST_F(MemberSetTest, IteratorWalksTheMembersInOrder) {
    std::vector<EntityHandle> walked;
    for (MemberSet::Iterator it = MemberSet::Begin(&set_); it != MemberSet::End(&set_); ++it)
        walked.push_back(*it);
    EXPECT_EQ(walked, (std::vector<EntityHandle>{a_.GetHandle(), b_.GetHandle(), stale_, c_.GetHandle()}));

    MemberSet::Iterator it = MemberSet::Begin(&set_);
    // Next and Step both move on by one place: from a to b, then from b to the stale handle.
    MemberSet::Iterator::Next(&it);
    EXPECT_EQ(*it, b_.GetHandle());
    MemberSet::Iterator::Step(&it);
    EXPECT_EQ(*it, stale_);
    MemberSet::Iterator::Reset(&it);
    EXPECT_EQ(it, MemberSet::Begin(&set_));
    // An iterator moved past the bucket reads the empty handle, never memory beyond it.
    it.index = 40;
    EXPECT_EQ(*it, EntityHandle{});
    // The arrow operator has to give the empty handle too, not just the star.
    EXPECT_FALSE(it->IsSet());
}

TEST_F(MemberSetTest, AddRemoveAndRelease) {
    for (const Plain* member : {&a_, &b_, &c_})
        EXPECT_FALSE(MemberSet::Add(&set_, member->GetHandle())) << "a member joins once";
    // Removing a member moves the last one into its place.
    MemberSet::Remove(&set_, a_.GetHandle());
    // The order was a, b, stale, c. With a gone, c moves from 3 to 0, leaving c, b, stale, and
    // index 3 must read empty.
    EXPECT_EQ(MemberSet::Count(&set_), 3);
    EXPECT_EQ(MemberSet::IndexOf(&set_, &c_), 0);
    EXPECT_FALSE(MemberSet::HandleAt(&set_, 3).IsSet());
    MemberSet::Remove(&set_, outsider_.GetHandle());
    EXPECT_EQ(MemberSet::Count(&set_), 3);

    // The set keeps handles, not entities, so the new ones must stay alive here for the last to
    // resolve.
    std::vector<std::unique_ptr<Plain>> more;
    // Three members remain, so 29 more fill the 32 places and the newest lands at index 31.
    while (MemberSet::Count(&set_) < MemberSet::kBucketSize) {
        more.push_back(std::make_unique<Plain>());
        ASSERT_TRUE(MemberSet::Add(&set_, more.back()->GetHandle()));
    }
    // The entity a was removed above, so this refusal comes from the full set and not from a
    // double join.
    EXPECT_FALSE(MemberSet::Add(&set_, a_.GetHandle())) << "a full set takes no one";
    EXPECT_EQ(MemberSet::EntityAt(&set_, 31), more.back().get());
    EXPECT_EQ(MemberSet::IndexOf(&set_, &outsider_), MemberSet::kNoIndex);

    MemberSet::Release(&set_);
    EXPECT_EQ(MemberSet::Count(&set_), 0);
    EXPECT_EQ(MemberSet::Begin(&set_), MemberSet::End(&set_));
    EXPECT_EQ(MemberSet::IndexOf(&set_, &c_), MemberSet::kNoIndex);
    EXPECT_FALSE(MemberSet::HandleAt(&set_, 0).IsSet());
    EXPECT_FALSE(MemberSet::HandleAt(&set_, 31).IsSet());
    EXPECT_TRUE(MemberSet::Add(&set_, a_.GetHandle())) << "a released set takes members again";
}

}  // namespace
