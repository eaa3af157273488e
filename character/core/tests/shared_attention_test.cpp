#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "engine/events/shared_request.h"
#include "engine/world/entity_now.h"
#include "events/family_b_entity.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/events/event_post.h"

namespace {

constexpr uint64_t kRoleBit0 = 0xfbf1ac4d96ebd022;
constexpr uint64_t kRoleBit4 = 0xe2ade553030cf5cb;

class RecordingKnowledge : public ActorKnowledge {
public:
    RecordingKnowledge() : ActorKnowledge(0) {}
    void Perceive(const TrackedRecord* record) override {
        const auto* b = static_cast<const TrackedRecordB*>(record);
        kinds.push_back(b->kind);
        subjects.push_back(b->perception.subjectHandle);
        flags.push_back(b->flags);
    }
    std::vector<int32_t> kinds;
    std::vector<EntityHandle> subjects;
    std::vector<uint8_t> flags;
};

class Member : public Character {
public:
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    bool IsActionBlocked() const override { return blocked; }
    FamilyBEntity participant;
    RecordingKnowledge records;
    bool blocked = false;
};

class SharedAttention : public ::testing::Test {
protected:
    void SetUp() override {
        GetEntityClock()->now = GameTime{900} << 32;
        request_.id = SharedRequest::NextId();
        request_.roleBits = 0x01;
        request_.leaderId = 1;
        for (uint64_t id = 1; id <= 3; ++id) {
            members_.push_back(std::make_unique<Member>());
            Member* m = members_.back().get();
            m->scriptId = id;
            m->flags &= static_cast<uint8_t>(~0x01);  // the character takes part in events
            m->knowledge = &m->records;
            m->transform.position = {static_cast<float>(id), 0.0f, 0.0f, 1.0f};
            SharedRequest::AddMember(&request_, m, kRoleBit0);
        }
    }
    void TearDown() override {
        for (auto& m : members_) m->knowledge = nullptr;
    }
    Member* M(int32_t i) { return members_[static_cast<size_t>(i)].get(); }
    bool Share(int32_t sharer, bool announce) {
        return Character::ShareWithActivity(SharedRequestHandle::For(&request_), M(sharer), announce);
    }

    SharedRequest request_;
    std::vector<std::unique_ptr<Member>> members_;
};

TEST_F(SharedAttention, ARoleThatMayNotShareChangesNoMember) {
    request_.members[1].roleKey = 0x1234;  // not one of the seven
    EXPECT_FALSE(Share(1, true));
    request_.members[1].roleKey = kRoleBit4;  // its bit clear
    EXPECT_FALSE(Share(1, true));
    request_.id = 0;
    request_.members[1].roleKey = kRoleBit0;
    EXPECT_FALSE(Share(1, true)) << "a request that is not live";
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(M(i)->sharedSourceId, 0u) << i;
}

TEST_F(SharedAttention, ANonLeadersShareCopiesIntoEveryMemberWhoPostLaterOnce) {
    M(1)->transform.position.z = 7.0f;
    EXPECT_FALSE(Share(1, true));
    for (const int32_t i : {0, 2}) {
        EXPECT_EQ(M(i)->sharedSourceId, 2u);
        EXPECT_EQ(M(i)->sharedPosted, 0);
        EXPECT_EQ(M(i)->sharedSecondHand, 0);
        EXPECT_EQ(M(i)->reference.transform.position.z, 7.0f);
        EXPECT_TRUE(M(i)->records.kinds.empty());
    }
    EXPECT_EQ(M(1)->sharedSourceId, 0u) << "the sharer itself is skipped";
    Character::PostSharedAttention(M(0));
    Character::PostSharedAttention(M(0));
    EXPECT_EQ(M(0)->records.kinds, std::vector<int32_t>{3});
    EXPECT_EQ(M(0)->records.flags, std::vector<uint8_t>{TrackedRecordB::kHeard}) << "heard, not gated";
    EXPECT_EQ(M(0)->sharedPosted, 1);
}

TEST_F(SharedAttention, ALeaderPostsRecordsAndRaisesOneEventWhenAnnouncing) {
    EXPECT_FALSE(Share(0, false));
    for (const int32_t i : {1, 2}) {
        EXPECT_EQ(M(i)->records.kinds, std::vector<int32_t>{3}) << i;
        EXPECT_EQ(M(i)->records.subjects[0], M(0)->GetHandle());
        EXPECT_EQ(M(i)->records.flags[0], TrackedRecordB::kHeard | TrackedRecordB::kDistanceGated);
        EXPECT_EQ(M(i)->sharedPosted, 1);
    }
    for (auto& m : members_) m->records.kinds.clear();
    for (auto& m : members_) m->sharedSourceId = 0;
    EXPECT_TRUE(Share(0, true));
    EXPECT_EQ(M(1)->records.kinds.size(), 1u);
    EXPECT_EQ(M(2)->sharedSourceId, 0u) << "the share ends with the first event";
}

TEST_F(SharedAttention, SecondHandAttentionIsAboutThePlayerAndAlwaysRaised) {
    M(0)->sharedSourceId = 77;
    EXPECT_TRUE(Share(0, false));
    EXPECT_EQ(M(1)->records.kinds, std::vector<int32_t>{4});
    EXPECT_EQ(M(1)->sharedSecondHand, 1);
}

TEST_F(SharedAttention, TheCoordinatorsMembersReachEachActivityOnce) {
    ActorCoordinator coordinator;
    EventPost post;
    post.owner = &coordinator;
    SharedRequest other;
    other.id = SharedRequest::NextId();
    other.roleBits = 0x01;
    other.leaderId = 5;  // the sharer leads neither
    SharedRequest::AddMember(&other, M(0), kRoleBit0);
    SharedRequest::AddMember(&other, M(2), kRoleBit0);
    // Members 0 and 1 take part in the fixture's request (led by member 0), member 2 only in
    // the other.
    request_.memberCount = 2;
    RequestHandler::Bind(&M(0)->participant, &request_);
    RequestHandler::Bind(&M(1)->participant, &request_);
    RequestHandler::Bind(&M(2)->participant, &other);
    for (int32_t i = 0; i < 3; ++i) MemberHandleSet::Add(&coordinator.members, M(i)->GetHandle());
    M(0)->registryEntry = &post;
    EXPECT_FALSE(Character::ShareAttention(M(0), false));
    EXPECT_EQ(M(1)->records.kinds.size(), 1u) << "two handlers name the first request: shared once";
    EXPECT_EQ(M(2)->sharedSourceId, 1u) << "through the second, its own handler's";
    EXPECT_TRUE(M(2)->records.kinds.empty());
    EXPECT_TRUE(Character::IsSharedRequestKey(M(0), 0));
    EXPECT_FALSE(Character::HasFlaggedSharedRequest(M(0)));
    request_.flags = SharedRequest::kActiveFlag;
    EXPECT_TRUE(Character::HasFlaggedSharedRequest(M(0)));
    M(0)->registryEntry = nullptr;
}

}  // namespace
