#include <gtest/gtest.h>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "character/variants/character_variants.h"
#include "engine/animation/animation.h"
#include "engine/core/random.h"
#include "engine/world/blocked_state.h"
#include "engine/world/entity_state.h"
#include "knowledge/actor_coordinator.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kDelayKey = 0xd75af9d2df7c4ed8;

class BlockedCharacter : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool blocked = true;
};

class StateTests : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.now = 10000 * kUnit;
        c_.clock = &clock_;
    }
    void TearDown() override {
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        Entity::SetAnimationComponent(&c_, nullptr);
    }
    ActorCoordinator* JoinCoordinator() {
        c_.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        return &coordinator_;
    }

    EntityClock clock_{};
    BlockedCharacter c_;
    ActorCoordinator coordinator_;
};

TEST_F(StateTests, TheDelayBandFollowsTheHolderCountAndNoHolderDrawsNothing) {
    GameTime out = 0;
    SeedRandom(3);
    const float first = RandomFloat01();
    SeedRandom(3);
    EXPECT_EQ(*Character::RandomDelayByLevel(&c_, &out), 2 * kUnit) << "no coordinator";
    JoinCoordinator();
    EXPECT_EQ(*Character::RandomDelayByLevel(&c_, &out), 2 * kUnit) << "no holder of the key";
    EXPECT_EQ(RandomFloat01(), first) << "the default draws nothing";

    const struct {
        int32_t holders;
        float span;
        float base;
    } cases[] = {{1, 1, 1}, {2, 1, 1}, {3, 2, 2}, {5, 2, 2}, {6, 2, 4}, {8, 2, 4}, {9, 4, 6}, {20, 4, 6}};
    for (const auto& k : cases) {
        coordinator_.roles.count = 0;
        for (int32_t i = 0; i < k.holders; ++i)
            coordinator_.roles.holdings[coordinator_.roles.count++].key = kDelayKey;
        coordinator_.roles.holdings[coordinator_.roles.count++].key = kDelayKey + 1;  // another key
        SeedRandom(3);
        const GameTime expected =
            static_cast<GameTime>(static_cast<double>(first * k.span + k.base) * 4294967296.0);
        EXPECT_EQ(*Character::RandomDelayByLevel(&c_, &out), expected) << k.holders << " holders";
    }
}

TEST_F(StateTests, TheBlockedWindowHoldsByLevelTypeAndAge) {
    BlockedState engineState;
    c_.blockedState = &engineState;
    c_.blockedLevel = 2;
    const struct {
        const char* name;
        bool blocked;
        int32_t level;
        int32_t type;
        int32_t blockedLevel;
        GameTime age;  // -1: never stamped
        uint8_t engineActive;
        bool holds;
    } cases[] = {
        {"not blocked", false, 2, 0, 2, -1, 1, false},
        {"below the blocked level", true, 1, 2, 2, -1, 1, false},
        {"type 0 below the blocked level", true, 1, 0, 2, -1, 1, false},
        {"at the level, never stamped", true, 2, 2, 2, -1, 0, true},
        {"type 3", true, 5, 3, 2, -1, 1, false},
        {"type 4 at blocked level 3", true, 0, 4, 3, -1, 1, false},
        {"type 4 at another level", true, 0, 4, 2, -1, 0, true},
        {"type 5 ignores the level", true, 0, 5, 2, -1, 0, true},
        {"young", true, 2, 0, 2, 149 * kUnit, 0, true},
        {"150 units asks the engine", true, 2, 0, 2, 150 * kUnit, 0, false},
        {"150 units, engine on", true, 2, 0, 2, 150 * kUnit, 1, true},
        {"450 units asks the engine", true, 2, 0, 2, 450 * kUnit, 1, true},
        {"451 units", true, 2, 0, 2, 451 * kUnit, 1, false},
    };
    for (const auto& k : cases) {
        c_.blocked = k.blocked;
        c_.blockedLevel = k.blockedLevel;
        c_.blockedStamp = k.age < 0 ? kNeverTime : clock_.now - k.age;
        engineState.active = k.engineActive;
        EXPECT_EQ(Character::TestBlockedWindow(&c_, k.level, k.type, 0), k.holds) << k.name;
    }
    c_.blockedState = nullptr;
    c_.blockedStamp = clock_.now - 200 * kUnit;
    EXPECT_FALSE(Character::TestBlockedWindow(&c_, 2, 0, 0)) << "no engine object";
}

TEST_F(StateTests, OptionFlag7TypeKindsAndTheClosingGraphStates) {
    EXPECT_FALSE(Character::IsOptionFlag7Set(&c_));
    Character::BusyFlags2(&c_) = 0x7f;
    EXPECT_FALSE(Character::IsOptionFlag7Set(&c_));
    Character::BusyFlags2(&c_) = 0x80;
    EXPECT_TRUE(Character::IsOptionFlag7Set(&c_));

    CharacterTypeRecord record;
    EXPECT_FALSE(Character::IsTypeKind4578(&c_)) << "no record";
    c_.typeRef.typeRecord = &record;
    for (int32_t type = 0; type < 10; ++type) {
        record.typeCode = type;
        EXPECT_EQ(Character::IsTypeKind4578(&c_), type == 4 || type == 5 || type == 7 || type == 8) << type;
    }
    c_.typeRef.typeRecord = nullptr;

    AnimationComponent animation{};
    Entity::SetAnimationComponent(&c_, &animation);
    animation.graphBPresent = 1;
    animation.graphBState = 0x4014f925a08db18c;
    EXPECT_TRUE(Character::IsGraphStateProgressed(&c_)) << "without a state object: all the way";
    AnimationState state;
    animation.graphBCurrent = &state;
    state.time = 0.9f;
    EXPECT_FALSE(Character::IsGraphStateProgressed(&c_)) << "at the limit";
    state.time = 0.91f;
    EXPECT_TRUE(Character::IsGraphStateProgressed(&c_));
    animation.graphBState = 0x1234;
    EXPECT_FALSE(Character::IsGraphStateProgressed(&c_)) << "another state";
}

TEST_F(StateTests, ACoordinatedMemberInTheReachModuleCanReachUnlessItIsVariantAWithoutAWay) {
    ActorCoordinator* coordinator = JoinCoordinator();
    EXPECT_FALSE(Character::AnyCoordinatedMemberCanReach(&c_));
    Character member;
    MemberHandleSet::Add(&coordinator->members, member.GetHandle());
    BehaviourModule module;
    member.activeModule = &module;
    EXPECT_FALSE(Character::AnyCoordinatedMemberCanReach(&c_)) << "another module";
    module.nameId = 0xf7ca8952742d0638;
    EXPECT_TRUE(Character::AnyCoordinatedMemberCanReach(&c_));

    CharacterVariantA variant;
    variant.activeModule = &module;
    coordinator->members.count = 0;
    MemberHandleSet::Add(&coordinator->members, variant.GetHandle());
    EXPECT_FALSE(Character::AnyCoordinatedMemberCanReach(&c_)) << "no primary record to reach";
    variant.activeModule = nullptr;
    member.activeModule = nullptr;
}

}  // namespace
