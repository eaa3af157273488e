#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "engine/world/entity_now.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/events/event_post.h"

namespace {

constexpr GameTime kUnits150 = GameTime{150} << 32;

class Engager : public Character {
public:
    bool IsEngaged() const override { return engaged; }
    bool IsAlerted() const override { return alerted; }
    bool engaged = true;
    bool alerted = true;
};

// A character in a coordinator of two, engaged and alerted, with status flag 3 set: past the
// early steps, the gates reach their timing tests.
class EngagementGates : public ::testing::Test {
protected:
    void SetUp() override {
        post_.owner = &coordinator_;
        coordinator_.members.count = 2;
        c_.registryEntry = &post_;
        Character::SetStatusFlag3(&c_, true);
    }
    void TearDown() override { c_.registryEntry = nullptr; }
    void SetBusy(uint8_t bits) { Character::BusyFlags(&c_) = bits; }

    ActorCoordinator coordinator_;
    EventPost post_;
    Engager c_;
};

TEST_F(EngagementGates, AVolumeContactHoldsBackEvenWithTheReactionOverride) {
    SetBusy(0x08 | 0x10);  // the reaction override, saying engage
    EXPECT_TRUE(Character::ShouldEngageTrackedTarget(&c_));
    EXPECT_FALSE(Character::ShouldHoldEngagement(&c_));
    const GameTime now = NowOf(&c_);
    c_.volumeContactStamp = now - kUnits150 + 1;
    EXPECT_FALSE(Character::ShouldEngageTrackedTarget(&c_)) << "a tick within 150 units";
    EXPECT_TRUE(Character::ShouldHoldEngagement(&c_));
    c_.volumeContactStamp = now - kUnits150;
    EXPECT_TRUE(Character::ShouldEngageTrackedTarget(&c_)) << "150 units have passed";
}

TEST_F(EngagementGates, TheDecidingStepsOfTheEngageGateInTheirOrder) {
    struct Case {
        const char* name;
        uint8_t busy;
        bool coordinated;
        bool engaged;
        bool status3;
        bool engage;
        bool hold;
    };
    const std::vector<Case> cases = {
        {"the engagement override", 0x02, true, true, true, false, true},
        {"no coordinator entry", 0x00, false, true, true, false, true},
        {"no coordinator entry, not engaged", 0x00, false, false, true, false, true},
        {"the reaction override says no", 0x08, true, true, true, false, true},
        {"the override answers before status flag 3", 0x18, true, true, false, true, false},
        {"status flag 3 clear", 0x00, true, true, false, false, true},
        {"not engaged", 0x00, true, false, true, true, false},
    };
    for (const Case& k : cases) {
        SetBusy(k.busy);
        c_.registryEntry = k.coordinated ? &post_ : nullptr;
        c_.engaged = k.engaged;
        Character::SetStatusFlag3(&c_, k.status3);
        EXPECT_EQ(Character::ShouldEngageTrackedTarget(&c_), k.engage) << k.name;
        EXPECT_EQ(Character::ShouldHoldEngagement(&c_), k.hold) << k.name;
    }
    // The engage switch makes a character not engaged engage before the override is read.
    SetBusy(0x08);
    c_.registryEntry = &post_;
    c_.engaged = false;
    g_engageSwitch = 1;
    EXPECT_TRUE(Character::ShouldEngageTrackedTarget(&c_));
    EXPECT_FALSE(Character::ShouldHoldEngagement(&c_));
    g_engageSwitch = 0;
}

TEST(ChooseCandidate, TheSmallestReachWithinTheLimitWinsAndOnATieTheLaterOne) {
    Character c;
    const float reaches[] = {2.0f, 1.0f, 1.0f, 0.5f, -1.0f};
    const float scores[] = {1.0f, 1.0f, 2.0f, 0.5f, 9.0f};
    uint32_t index = 99;
    ASSERT_TRUE(Character::ChooseCandidate(&c, 0, reaches, scores, 5, &index));
    EXPECT_EQ(index, 2u) << "3 scores below the preferred, 4 has no confirmed record";
    const float far[] = {2.0f, 4.0f};
    const float even[] = {1.0f, 1.0f};
    EXPECT_FALSE(Character::ChooseCandidate(&c, 0, far, even, 2, &index))
        << "beyond 1.5 x the preferred reach";
}

}  // namespace
