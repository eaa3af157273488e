#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/actors/step_driver.h"
#include "engine/animation/rate_source.h"
#include "engine/core/services.h"
#include "engine/world/tracked_entity.h"
#include "engine/world/world.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/frame_state.h"
#include "world/tests/world_fixture.h"
#include "world/world_entity_manager.h"

namespace {

class FactTableWorld : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        TeamRelations::Reset(TeamRelations::GetTable());
    }
    void TearDown() override {
        TeamRelations::Reset(TeamRelations::GetTable());
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }
};

// The hostile-object fact sums what the world counts in each of teams 0 to 14 that the
// character regards as hostile: team 15 and the teams it does not are left out.
TEST_F(FactTableWorld, TheHostileObjectCountSumsTeamsZeroToFourteen) {
    Character* c = EnterAt(0.0f);
    c->team = 1;
    const struct {
        uint8_t team;
        int32_t objects;
        bool hostile;
    } teams[] = {{0, 1, true}, {14, 2, true}, {15, 4, true}, {3, 8, false}};
    for (const auto& k : teams) {
        for (int32_t i = 0; i < k.objects; ++i) GiveSnapshot(EnterAt(1.0f), k.team, 1.0f);
        TeamRelations::SetHostile(TeamRelations::GetTable(), c->team, k.team, k.hostile);
    }
    Settle();
    SortedKeyInsertResult out;
    const uint64_t seed = 1;
    LockedKeyVector::InsertOrAssign(&c->factTable, &out, &seed, TypedValue::MakeInt(1));
    clock_->frameCounter = 41;
    ASSERT_TRUE(Character::RefreshFacts(c));
    const uint64_t key = 0x5b2afdcfd1fcbad3;
    TypedValue value;
    ASSERT_TRUE(LockedKeyVector::TryGetValue(&c->factTable, &key, &value));
    EXPECT_EQ(value.GetInt(), 3);
}

// A primary record the test describes, in a container that holds only it.
class DescribedRecord : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    EntityHandle* GetSecondHandle(EntityHandle* out) const override {
        *out = second;
        return out;
    }
    float GetDistance() const override { return 7.5f; }
    bool TestReach() const override { return true; }
    bool HasStateB() const override { return confirmed; }
    GameTime* GetNewestStamp(GameTime* out) const override {
        *out = stamp;
        return out;
    }
    uint8_t* GetSubjectTeam(uint8_t* out) const override {
        *out = team;
        return out;
    }
    EntityHandle subject;
    EntityHandle second;
    bool confirmed = false;
    GameTime stamp = kNeverTime;
    uint8_t team = 0;
};

class OneRecordKnowledge : public ActorKnowledge {
public:
    OneRecordKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    void QueryRecords(PointerList64* out) const override {
        PointerList64::Clear(out);
        if (record != nullptr) PointerList64::Push(out, record);
    }
    KnowledgeEntryBase* record = nullptr;
};

class DrivenCharacter : public Character {
public:
    StepDriver* GetStepDriver() const override { return driver; }
    bool IsStateLocked() const override { return flagged; }
    bool IsStateFlagX() const override { return flagged; }
    StepDriver* driver = nullptr;
    bool flagged = false;
};

TypedValue Fact(Character* c, uint64_t key) {
    TypedValue value;
    EXPECT_TRUE(LockedKeyVector::TryGetValue(&c->factTable, &key, &value)) << std::hex << key;
    return value;
}

bool HasFact(Character* c, uint64_t key) {
    TypedValue value;
    return LockedKeyVector::TryGetValue(&c->factTable, &key, &value);
}

// The refresh reads the step driver, the probe bit, the rate source and the primary record: the
// record's facts stand only while there is one, the driver's read as off without one.
TEST(FactTable, TheRefreshWritesTheDriverProbeRateAndPrimaryRecordFacts) {
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* frame = FrameState::Construct(block);
    ServiceLocator::Register(kFrameStateServiceId, frame, sizeof(FrameState));
    DrivenCharacter c;
    SortedKeyInsertResult out;
    const uint64_t seed = 1;
    LockedKeyVector::InsertOrAssign(&c.factTable, &out, &seed, TypedValue::MakeInt(1));

    frame->frameCounter = 1;
    ASSERT_TRUE(Character::RefreshFacts(&c));
    EXPECT_FALSE(Fact(&c, 0x6e9cb3bbe83e104f).GetBool()) << "no driver";
    EXPECT_FLOAT_EQ(Fact(&c, 0xf406e12e5eb91e70).GetFloat(), 0.0f);
    EXPECT_FALSE(Fact(&c, 0x1c4b35d62c563f75).GetBool());
    EXPECT_FALSE(HasFact(&c, 0x22e17bd0a853d73e)) << "no rate source";
    EXPECT_FALSE(HasFact(&c, 0x1e62cec910e1f036)) << "no primary record";
    for (const uint64_t key :
         {uint64_t{0x8a218079bbfdffd8}, uint64_t{0x6a76f65b8ccc1f12}, uint64_t{0xb999d57bbeb67866}})
        EXPECT_FALSE(Fact(&c, key).GetBool()) << std::hex << key;

    StepDriver driver;
    driver.engaged = 1;
    driver.load = 0.5f;
    c.driver = &driver;
    c.probeFlags = 0x01;
    c.flagged = true;
    c.targetNotifyFlags = 0x01;
    RateSource rate;
    SetRateSource(&c, &rate);
    Character subject, second;
    subject.scriptId = 0x5b;
    second.scriptId = 0x5c;
    DescribedRecord record;
    record.subject = subject.GetHandle();
    record.second = second.GetHandle();
    OneRecordKnowledge knowledge;
    knowledge.record = &record;
    c.knowledge = &knowledge;
    frame->frameCounter = 2;
    ASSERT_TRUE(Character::RefreshFacts(&c));
    EXPECT_TRUE(Fact(&c, 0x6e9cb3bbe83e104f).GetBool());
    EXPECT_FLOAT_EQ(Fact(&c, 0xf406e12e5eb91e70).GetFloat(), 0.5f);
    EXPECT_TRUE(Fact(&c, 0x1c4b35d62c563f75).GetBool());
    EXPECT_TRUE(Fact(&c, 0x22e17bd0a853d73e).GetBool());
    EXPECT_EQ(Fact(&c, 0x16f3e46051eee3e8).GetKey(), 0x5bu);
    EXPECT_EQ(Fact(&c, 0x3a9099ab23bad1a8).GetKey(), 0x5cu);
    EXPECT_FLOAT_EQ(Fact(&c, 0x1e62cec910e1f036).GetFloat(), 7.5f);
    EXPECT_TRUE(Fact(&c, 0x068542201616ec0c).GetBool());
    EXPECT_TRUE(HasFact(&c, 0x5d0e934572587a6d));
    for (const uint64_t key :
         {uint64_t{0x8a218079bbfdffd8}, uint64_t{0x6a76f65b8ccc1f12}, uint64_t{0xb999d57bbeb67866}})
        EXPECT_TRUE(Fact(&c, key).GetBool()) << std::hex << key;

    rate.rate = 0.0f;
    frame->frameCounter = 3;
    ASSERT_TRUE(Character::RefreshFacts(&c));
    EXPECT_FALSE(Fact(&c, 0x22e17bd0a853d73e).GetBool()) << "a stopped rate source";

    c.knowledge = nullptr;
    SetRateSource(&c, nullptr);
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    frame->~FrameState();
}

// A confirmed, stamped record of the local side's team latches the allied alarm, with its
// second bit while the knowledge set has flag 1; a record of the tracked target does not.
TEST(FactTable, AConfirmedRecordOfTheLocalSideLatchesTheAlliedAlarm) {
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* frame = FrameState::Construct(block);
    ServiceLocator::Register(kFrameStateServiceId, frame, sizeof(FrameState));
    TeamRelations::Reset(TeamRelations::GetTable());
    TeamRelations::SetAllied(TeamRelations::GetTable(), 6, 2, true);  // team 6 sides with the local team
    Character subject;
    const struct {
        bool confirmed;
        bool stamped;
        uint8_t team;
        bool tracked;
        bool flag1;
        uint8_t latches;
    } cases[] = {{true, true, 6, false, false, 0x40},  {true, true, 6, false, true, 0xc0},
                 {false, true, 6, false, false, 0x00}, {true, false, 6, false, false, 0x00},
                 {true, true, 7, false, false, 0x00},  {true, true, 6, true, false, 0x00}};
    uint64_t n = 10;
    for (const auto& k : cases) {
        Character c;
        SortedKeyInsertResult out;
        const uint64_t seed = 1;
        LockedKeyVector::InsertOrAssign(&c.factTable, &out, &seed, TypedValue::MakeInt(1));
        DescribedRecord record;
        record.subject = subject.GetHandle();
        record.confirmed = k.confirmed;
        record.stamp = k.stamped ? GameTime{5} << 32 : kNeverTime;
        record.team = k.team;
        OneRecordKnowledge knowledge;
        knowledge.record = &record;
        knowledge.Flags = k.flag1 ? ActorKnowledge::kFlagA : 0;
        c.knowledge = &knowledge;
        *GlobalTrackedEntityHandle() = k.tracked ? subject.GetHandle() : EntityHandle{};
        frame->frameCounter = ++n;
        ASSERT_TRUE(Character::RefreshFacts(&c));
        EXPECT_EQ(c.statusFlags[13] & 0xc0, k.latches) << "case " << n;
        EXPECT_EQ(Fact(&c, 0x7341ace2745221a3).GetBool(), k.latches != 0) << "case " << n;
        c.knowledge = nullptr;
    }
    *GlobalTrackedEntityHandle() = EntityHandle{};
    TeamRelations::Reset(TeamRelations::GetTable());
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    frame->~FrameState();
}

}  // namespace
