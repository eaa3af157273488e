#include <gtest/gtest.h>

#include <cstring>

#include "character/class/character.h"
#include "engine/animation/animation.h"
#include "engine/animation/look.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "tasks/controller_slots.h"

namespace {

constexpr uint64_t kRecordEntityMessage = 0xbedd23be330da460;
constexpr uint64_t kFollowPrimaryMessage = 0x7cd087c22c7feded;

class RecordingKnowledge : public ActorKnowledge {
public:
    RecordingKnowledge() : ActorKnowledge(0) {}
    void Perceive(const TrackedRecord* record) override {
        const auto* b = static_cast<const TrackedRecordB*>(record);
        ++count;
        kind = b->kind;
        subject = b->perception.subjectHandle;
        source = b->perception.sourceHandle;
        place = b->perception.lastPosition;
        stamp = b->perception.lastPositionStamp;
    }
    int32_t count = 0;
    int32_t kind = -1;
    EntityHandle subject;
    EntityHandle source;
    HandleAndTransform place{};
    GameTime stamp = 0;
};

class Tracker : public Character {
public:
    bool CanStartController() const override { return mayStart; }
    bool IsActionAllowed() const override { return allowed; }
    bool mayStart = true;
    bool allowed = false;
};

class TrackingMessages : public ::testing::Test {
protected:
    void SetUp() override {
        GetEntityClock()->now = GameTime{77} << 32;
        c_.knowledge = &knowledge_;
        subject_.transform.position = {3.0f, 0.0f, 4.0f, 1.0f};
    }
    void TearDown() override { c_.knowledge = nullptr; }

    bool Handle(uint64_t id, const EntityHandle* arg0 = nullptr) {
        NamedMessage m;
        m.id = id;
        if (arg0 != nullptr) {
            TypedValue v;
            std::memcpy(v.payload, arg0, 12);
            v.tag = ValueTag::Key;
            m.AddArg(v);
        }
        return Character::HandleTrackingMessage(&c_, &m);
    }

    RecordingKnowledge knowledge_;
    Tracker c_;
    Character subject_;
};

TEST_F(TrackingMessages, RecordingAnEntityAddsAKindTwoRecordAndIsNotConsumed) {
    EXPECT_FALSE(Handle(kRecordEntityMessage)) << "no argument";
    EXPECT_EQ(knowledge_.count, 0);
    const EntityHandle subject = subject_.GetHandle();
    EXPECT_FALSE(Handle(kRecordEntityMessage, &subject));
    ASSERT_EQ(knowledge_.count, 1);
    EXPECT_EQ(knowledge_.kind, 2);
    EXPECT_EQ(knowledge_.subject, subject);
    EXPECT_EQ(knowledge_.source, c_.GetHandle());
    EXPECT_EQ(knowledge_.place.handle, subject);
    EXPECT_EQ(knowledge_.place.transform.position.x, 3.0f);
    EXPECT_EQ(knowledge_.stamp, NowOf(&c_));
}

TEST_F(TrackingMessages, FollowingWithoutAPrimaryRecordRequestsTheSeekingController) {
    Character::BusyFlags(&c_) &= static_cast<uint8_t>(~0x20);
    AnimationRecord look;
    Entity::CreateAnimationComponent(&c_)->record = &look;
    EXPECT_TRUE(Handle(kFollowPrimaryMessage));
    EXPECT_NE(Character::BusyFlags(&c_) & 0x20, 0) << "the reference location was recomputed";
    EXPECT_EQ(look.looksApplied, 1u) << "the character put on its own look";
    EXPECT_EQ(c_.controllerSlots->bankA[0].type, 0x8871e1d46b886b68u);
    EXPECT_EQ(c_.controllerSlots->bankB[0].type, 0x8871e1d46b886b68u);
    Entity::ForgetState(&c_);
}

TEST_F(TrackingMessages, ARefusedControllerStillConsumesTheMessageAndOtherIdsPass) {
    c_.mayStart = false;
    const uint64_t before = c_.controllerSlots->bankA[0].type;
    EXPECT_TRUE(Handle(kFollowPrimaryMessage));
    EXPECT_EQ(c_.controllerSlots->bankA[0].type, before);
    EXPECT_FALSE(Handle(0x1234));
}

TEST_F(TrackingMessages, InANetworkedSessionTheSecondArgumentBecomesTheLookAtUnlessActing) {
    const EntityHandle subject = subject_.GetHandle();
    NamedMessage m;
    m.id = kFollowPrimaryMessage;
    TypedValue none;
    TypedValue v;
    std::memcpy(v.payload, &subject, 12);
    v.tag = ValueTag::Key;
    m.AddArg(none);
    m.AddArg(v);
    Character::HandleTrackingMessage(&c_, &m);
    EXPECT_FALSE(c_.lookAtHandle.IsSet()) << "offline the arguments are not read";
    NetworkSessionFlag = 1;
    Character::HandleTrackingMessage(&c_, &m);
    EXPECT_EQ(c_.lookAtHandle, subject);
    c_.lookAtHandle = EntityHandle{};
    EXPECT_TRUE(Handle(kFollowPrimaryMessage)) << "no second argument: nothing to look at";
    EXPECT_FALSE(c_.lookAtHandle.IsSet());
    c_.allowed = true;
    Character::HandleTrackingMessage(&c_, &m);
    EXPECT_FALSE(c_.lookAtHandle.IsSet()) << "a character that may act follows its own target";
    NetworkSessionFlag = 0;
}

}  // namespace
