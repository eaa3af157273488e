/*
 * Checks the values a character derives for its animation, movement and reach, and the calls it
 * forwards to its knowledge, relay and timed component. Small subclasses replace virtual getters
 * with plain fields or fixed numbers, so a test can switch one input at a time and work out the
 * result by hand. Several inputs live in global services or static members, such as the rate
 * source, tier record, coordinator registry, areas, name registry and clock. Tests therefore set
 * them before the call and put back those that would point at local objects.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "character/class/pose_values.h"
#include "character/core/character_definition.h"
#include "components/character_component3.h"
#include "components/timed_action_component.h"
#include "engine/animation/animation.h"
#include "engine/animation/rate_source.h"
#include "engine/data/named_ref.h"
#include "engine/spatial/area_service.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/events/event_relay.h"
#include "options/tier_record1.h"
#include "tasks/task_controller.h"

namespace {

// The role whose holders are counted for the crowd scalar; the test both sets its limit and hands
// it out under this id.
constexpr uint64_t kCrowdRole = 0x3452d12a5fdb629e;

class RateCharacter : public Character {
public:
    bool IsInOverrideState() const override { return overriding; }
    RateTarget* GetRateTarget() const override { return target; }
    bool overriding = false;
    RateTarget* target = nullptr;
};

// The rate is worked out anew from all its inputs on each call, not scaled from the previous rate;
// otherwise the repeated updates below would drift.
TEST(CharacterPose, ThePlayRateMultipliesTheFactorsTheSourceAndTheTier) {
    RateCharacter c;
    Character::UpdatePlayRate(&c);  // no pose record: nothing to do
    AnimPlayback* pose = &Entity::CreateAnimationComponent(&c)->playback;
    pose->rateFactors[0] = 0.5f;
    pose->rateFactors[3] = 3.0f;
    RateSource source;
    source.rate = 2.0f;
    SetRateSource(&c, &source);
    RateTarget target;
    c.target = &target;
    Character::UpdatePlayRate(&c);
    // 0.5 x 3 from the factors, the untouched ones being 1, times 2 from the source. The same
    // product is written to the rate target.
    EXPECT_FLOAT_EQ(pose->rate, 3.0f);
    EXPECT_FLOAT_EQ(target.rate, 3.0f);

    CharacterTypeRecord type;
    type.tierRateFlag = true;
    c.typeRef.typeRecord = &type;
    TierRecord1 tier{};
    tier.rate = 0.5f;
    SetTierRecord1(0, &tier);
    Character::UpdatePlayRate(&c);
    // Compared with the record the getter returns, not with a literal, so the check follows
    // whichever tier is in effect.
    EXPECT_FLOAT_EQ(pose->rate, 3.0f * GetTierRecord1()->rate);
    // The type's tier flag stays set, so the 1.5 below also shows that a cleared tier record
    // leaves the rate unscaled.
    SetTierRecord1(0, nullptr);
    SetRateSource(&c, nullptr);
    Character::UpdatePlayRate(&c);
    EXPECT_FLOAT_EQ(pose->rate, 1.5f) << "without a source the engine's rate is 1";
    pose->rateFactors[1] = 4.0f;
    pose->rateFactors[2] = 0.25f;
    Character::UpdatePlayRate(&c);
    EXPECT_FLOAT_EQ(pose->rate, 1.5f) << "every factor counts once";
    // The factors 4 and 0.25 cancelled out, which would look the same if both were ignored. With
    // the second back at 1 the first shows: 0.5 x 4 x 1 x 3 = 6.
    pose->rateFactors[2] = 1.0f;
    Character::UpdatePlayRate(&c);
    EXPECT_FLOAT_EQ(pose->rate, 6.0f);
    pose->rateFactors[1] = 1.0f;

    float scalar = 0.0f;
    // A value other than 1, so that the reset by the override state can be seen.
    SetEntityPoseScalar(&c, 0.25f);
    c.overriding = true;
    Character::UpdatePlayRate(&c);
    ASSERT_TRUE(GetEntityPoseScalar(&c, &scalar));
    EXPECT_EQ(scalar, 1.0f) << "the override state resets the pose scalar";

    // Returns the playback record it changed, or null for a character that has no animation
    // component.
    EXPECT_EQ(Character::SetPoseWeightOne(&c), pose);
    EXPECT_EQ(pose->weight, 1.0f);
    RateCharacter bare;
    EXPECT_EQ(Character::SetPoseWeightOne(&bare), nullptr);
    // The type record is a local that is destroyed before the character, so the pointer is cleared
    // first.
    c.typeRef.typeRecord = nullptr;
}

TEST(CharacterPose, TheCrowdScalarSharesItsStepOverTheCrowd) {
    Character c;
    Character holders[3];
    Entity::CreateAnimationComponent(&c);
    ActorCoordinator coordinator;
    ActorCoordinator::SetRoleLimit(&coordinator, kCrowdRole, 8);
    for (Character& holder : holders)
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &holder, kCrowdRole, 0));
    // The character finds its coordinator through this registry index and holds no role itself, so
    // only the three holders count.
    c.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    // Three holders count no more than the divisor: 1 - 2 x 0.25 / 2.
    float scalar = 0.0f;
    // A static member shared by all characters, so it is set before each group of updates instead
    // of relying on what another test left.
    Character::crowdPoseCount = 3;
    Character::UpdateCrowdPoseScalar(&c);
    ASSERT_TRUE(GetEntityPoseScalar(&c, &scalar));
    EXPECT_FLOAT_EQ(scalar, 0.75f);
    // One holder: divided by 1 below three, by 2 from three on.
    ActorCoordinator::DropRole(&coordinator, &holders[1], kCrowdRole);
    ActorCoordinator::DropRole(&coordinator, &holders[2], kCrowdRole);
    // One holder takes off 0.25 over the divisor: 1 - 0.25 / 1 = 0.75 for a count of 0, and 1 -
    // 0.25 / 2 = 0.875 for 3 and 5.
    const struct {
        int32_t count;
        float scalar;
    } single[] = {{0, 0.75f}, {3, 0.875f}, {5, 0.875f}};
    for (const auto& test : single) {
        Character::crowdPoseCount = test.count;
        Character::UpdateCrowdPoseScalar(&c);
        GetEntityPoseScalar(&c, &scalar);
        EXPECT_FLOAT_EQ(scalar, test.scalar) << test.count;
    }
    Character::crowdPoseCount = 3;
    // The scalar still holds 0.875 from the last case, so the 1 expected below has to be written
    // by the update. The index is dropped before the registry is cleared.
    c.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    Character::UpdateCrowdPoseScalar(&c);
    GetEntityPoseScalar(&c, &scalar);
    EXPECT_FLOAT_EQ(scalar, 1.0f) << "without a coordinator nobody crowds";
}

class SpeedModule : public BehaviourModule {
public:
    // Hands back the caller's value for kind 1 only, so a query with another kind would leave the
    // speed unchanged.
    float GetMultiplier(Character*, int32_t kind, float value) override { return kind == 1 ? value : 1.0f; }
};

TEST(CharacterSpeed, TheMoveSpeedTakesTheTypesCapTheModuleAndTheArea) {
    Character c;
    CharacterTypeRecord type;
    type.baseSpeed = 4.0f;
    type.speedCaps[0] = 0.5f;
    type.speedCaps[1] = 0.25f;
    c.typeRef.typeRecord = &type;
    Character::SetSpeedScale(&c, 2.0f);
    // Base 4 times scale 2 gives 8. Type 0 has no cap from the record, types 1 and 2 take
    // speedCaps[0] and speedCaps[1], and the higher types tried give no speed. The last argument
    // of 0 does no harm here because no module is active.
    const struct {
        uint32_t type;
        float speed;
    } cases[] = {{0, 8.0f}, {1, 4.0f}, {2, 2.0f}, {3, 0.0f}, {7, 0.0f}};
    for (const auto& test : cases)
        EXPECT_FLOAT_EQ(Character::GetMoveSpeed(&c, test.type, nullptr, 0.0f), test.speed) << test.type;

    SpeedModule module;
    c.activeModule = &module;
    // 4 x 2 x the cap of 0.5 x the module's 0.5.
    EXPECT_FLOAT_EQ(Character::GetMoveSpeed(&c, 1, nullptr, 0.5f), 2.0f) << "the module's factor";
    c.activeModule = nullptr;

    AreaService* areas = GetAreaService();
    // The area service is global, so it is emptied first, which makes the area added next the one
    // at index 0, and emptied again at the end.
    AreaService::Reset(areas);
    ASSERT_TRUE(AreaService::AddBlockedArea(areas, Vec4{}, 5.0f));
    AreaService::SetSpeedFactor(areas, 0, 0.4f);
    EXPECT_FLOAT_EQ(Character::GetSpeedCap(&c, 0), 0.4f);
    EXPECT_FLOAT_EQ(Character::GetSpeedCap(&c, 2), 0.25f) << "the smaller of cap and area";
    EXPECT_FLOAT_EQ(Character::GetMoveSpeed(&c, 0, nullptr, 0.0f), 4.0f * 2.0f * 0.4f);
    AreaService::Reset(areas);
    c.typeRef.typeRecord = nullptr;
}

// Default reach and probe radius differ on purpose, so the second value of the pair tells which of
// them was used.
class ReachCharacter : public Character {
public:
    float GetDefaultReach() const override { return 0.75f; }
    float GetProbeRadius() const override { return 0.5f; }
    EventRelay* GetEventRelay() const override { return relay; }
    EventRelay* relay = nullptr;
};

TEST(CharacterReach, TheOffsetReachIsTheDefaultReachWhileTheReactionPlaysAMode) {
    ReachCharacter c;
    Character::ReachPair reach = c.GetOffsetReach();
    EXPECT_FLOAT_EQ(reach.first, 0.75f) << "no reaction component: the probe radius and its margin";
    EXPECT_FLOAT_EQ(reach.second, 0.5f);
    c.componentTable = CharacterComponentTable::Create();
    CharacterComponent3* reaction = CharacterComponent3::Create(&c);
    ASSERT_NE(reaction, nullptr);
    ComponentTable::Set(c.componentTable, CharacterComponentTable::kHitReactionSlot, reaction);
    // The first value is 0.75 on either path, so the second decides: 0.5 without a mode, 0.75 with
    // one. The samples are bits just above and at the top of the byte here, and the lowest and
    // highest of the four mode bits in the next loop.
    for (const uint8_t bits : {0x00, 0x10, 0x80}) {
        reaction->modeBits = bits;
        EXPECT_FLOAT_EQ(c.GetOffsetReach().first, 0.75f) << int{bits} << ": none of the four mode bits";
        EXPECT_FLOAT_EQ(c.GetOffsetReach().second, 0.5f) << int{bits};
    }
    for (const uint8_t bits : {0x01, 0x08}) {
        reaction->modeBits = bits;
        reach = c.GetOffsetReach();
        EXPECT_FLOAT_EQ(reach.first, 0.75f) << int{bits};
        EXPECT_FLOAT_EQ(reach.second, 0.75f) << int{bits} << ": the default reach in both";
    }
}

// Stores the update instead of passing it to the base class, so only the forwarding is tested.
class RecordingKnowledge : public CharacterKnowledge {
public:
    void ApplyUpdate(const Update& update, uint64_t other) override {
        last = update;
        lastOther = other;
        ++updates;
    }
    Update last{};
    uint64_t lastOther = 0;
    int32_t updates = 0;
};

TEST(CharacterKnowledgeUpdate, AnUpdateReachesTheKnowledgeAndTheRelayEachWhenPresent) {
    ReachCharacter c;
    Character subject;
    Character::ForwardKnowledgeUpdate(&c, subject.GetHandle(), 7, 9);  // neither: nothing to reach
    RecordingKnowledge knowledge;
    c.knowledge = &knowledge;
    Character::ForwardKnowledgeUpdate(&c, subject.GetHandle(), 7, 9);
    EXPECT_EQ(knowledge.updates, 1);
    EXPECT_EQ(knowledge.last.value, 7u);
    EXPECT_EQ(knowledge.last.handle, subject.GetHandle());
    EXPECT_EQ(knowledge.lastOther, 9u);
    EventRelay relay;
    c.relay = &relay;
    // A new value, 11 instead of 7, shows that the relay gets this call's data and that the
    // knowledge is still served beside it.
    Character::ForwardKnowledgeUpdate(&c, subject.GetHandle(), 11, 9);
    EXPECT_EQ(knowledge.updates, 2);
    EXPECT_EQ(relay.updates, 1u);
    EXPECT_EQ(relay.lastHandle, subject.GetHandle());
    EXPECT_EQ(relay.lastValue, 11u);
    c.knowledge = nullptr;
}

class TimedActions : public ::testing::Test {
protected:
    static constexpr uint64_t kDefinitionName = 0x7173ed0000000001;
    void SetUp() override {
        GetEntityClock()->now = Units(100);
        definition_.timedActionFlags = 0x03;
        definition_.timedActionDelays[0] = 2.0f;
        definition_.timedActionDelays[1] = 4.0f;
        NameRegistry::Register(kDefinitionName, &definition_);
        // The character reaches the definition by name, so it has to be registered under the same
        // name. TearDown empties the reference before removing the name.
        NamedRef::Init(&c_.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        c_.componentTable = CharacterComponentTable::Create();
        c_.GetComponentTable()->timedComponent = &timed_;
    }
    void TearDown() override {
        // The component belongs to the fixture, so it is taken out of the table before the
        // character goes.
        c_.GetComponentTable()->timedComponent = nullptr;
        NamedRef::InitEmpty(&c_.taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        GetEntityClock()->now = 0;
    }
    void Advance(double seconds) { GetEntityClock()->now += SecondsToTime(seconds); }

    CharacterDefinition definition_{};
    TimedActionComponent timed_;
    Character c_;
};

TEST_F(TimedActions, AnActionWaitsForItsDelaySinceTheComponentLastFiredIt) {
    Character::FireTimedActionA(&c_, 5, 6);
    ASSERT_EQ(timed_.started, 1u) << "never fired before: at once";
    EXPECT_EQ(timed_.lastIndex, 0);
    EXPECT_EQ(timed_.values[0], 5u);
    EXPECT_EQ(timed_.values[1], 6u);
    EXPECT_EQ(timed_.lastAction[0], GetEntityClock()->now);
    // A started action leaves the component busy. Without clearing that, the next refusal would
    // not show the delay at work.
    timed_.busy = 0;
    Advance(1.5);
    Character::FireTimedActionA(&c_, 5, 6);
    EXPECT_EQ(timed_.started, 1u) << "within delay A";
    Character::FireTimedActionB(&c_, 1, 2);
    EXPECT_EQ(timed_.started, 2u) << "B keeps its own time";
    EXPECT_EQ(timed_.lastIndex, 1);
    timed_.busy = 0;
    // 1.5 + 0.5 reaches delay A of 2 exactly, so the comparison has to include the limit.
    Advance(0.5);
    Character::FireTimedActionA(&c_, 5, 6);
    EXPECT_EQ(timed_.started, 3u) << "exactly the delay";
    Character::FireTimedActionA(&c_, 5, 6);
    EXPECT_EQ(timed_.started, 3u) << "a busy component";
}

TEST_F(TimedActions, AnActionNeedsItsFlagAComponentAndForBAZeroCounter) {
    // Bit 0 of the flags allows A and bit 1 allows B. The counter word never holds back A; it
    // stops B at 1 but not at 0 or -1.
    const struct {
        const char* name;
        uint8_t flags;
        int32_t counter;
        bool table;
        uint32_t startedA, startedB;
    } cases[] = {
        {"both allowed", 0x03, 0, true, 1, 1},     {"only A's flag", 0x01, 0, true, 1, 0},
        {"only B's flag", 0x02, 0, true, 0, 1},    {"counter word 1", 0x03, 1, true, 1, 0},
        {"counter word -1", 0x03, -1, true, 1, 1}, {"no timed component", 0x03, 0, false, 0, 0},
    };
    for (const auto& k : cases) {
        // A fresh component for each case clears the count and the last firing times, so no delay
        // carries over from the case before.
        timed_ = TimedActionComponent{};
        definition_.timedActionFlags = k.flags;
        c_.counterWord = k.counter;
        c_.GetComponentTable()->timedComponent = k.table ? &timed_ : nullptr;
        Character::FireTimedActionA(&c_, 0, 0);
        // Both actions share one counter, so B's part is what is added after this point.
        const uint32_t afterA = timed_.started;
        timed_.busy = 0;
        Character::FireTimedActionB(&c_, 0, 0);
        EXPECT_EQ(afterA, k.startedA) << k.name;
        EXPECT_EQ(timed_.started - afterA, k.startedB) << k.name;
    }
    c_.counterWord = 0;
}

}  // namespace
