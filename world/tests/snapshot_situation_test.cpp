#include "world/snapshot_situation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/actors/acting_registry.h"
#include "engine/platform/session.h"
#include "engine/render/hazard_table.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/tagged_entities.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"
#include "world/presentation_run_counts.h"
#include "world/tests/population_fixture.h"
#include "world/threat_record.h"
#include "world/tracker/sort.h"

namespace {

// A sensed entry about a subject at a distance.
class SensedEntry : public KnowledgeEntryBase {
public:
    bool IsValid() const override { return true; }
    bool CurrentTest() const override { return true; }
    float GetDistance() const override { return distance; }
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    int32_t QueryB() const override { return count; }

    EntityHandle subject;
    float distance = 0.0f;
    int32_t count = 0;
};

// A knowledge object whose sensed list is what the test gives it.
class ListedKnowledge : public ActorKnowledge {
public:
    ListedKnowledge() : ActorKnowledge(0) {}
    void QueryRecords(PointerList64* out) const override {
        PointerList64::Clear(out);
        for (KnowledgeEntryBase* entry : entries) out->items[out->count++] = entry;
    }
    std::vector<KnowledgeEntryBase*> entries;
};

class SnapshotSituationTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        PresentationRunCounts::Reset();
        for (int32_t i = 0; i < kHazardRecordCount; ++i) HazardRecord::Init(&GetHazardTable()[i]);
        writer_.knowledge = knowledge_ = new ListedKnowledge();
        writer_.team = 3;
        snapshot_.listCapacity = SnapshotLists::kCapacity;
        snapshot_.threats = lists_.threats;
        snapshot_.allyPositions = lists_.allyPositions;
        snapshot_.allyPoints = lists_.allyPoints;
    }

    void TearDown() override {
        SetLocalPlayerRecord(nullptr);
        TaggedEntityTable::Reset(GetTaggedEntityTable());
        ActingRegistry::Reset(GetActingRegistry());
        for (int32_t i = 0; i < kHazardRecordCount; ++i) HazardRecord::Init(&GetHazardTable()[i]);
        PopulationFixture::TearDown();
    }

    // A sensed threat: a character in the pool at (x, y, z), known at `distance`.
    Character* Sense(const Vec4& at, float distance = 1.0f, int32_t kind = 1) {
        Character* subject = Spawn(at.x);
        subject->transform.position = at;
        entries_.emplace_back();
        SensedEntry* entry = &entries_.back();
        entry->Kind = kind;
        entry->subject = subject->GetHandle();
        entry->distance = distance;
        knowledge_->entries.push_back(entry);
        return subject;
    }

    void Write() { WriteSnapshotSituation(&writer_, &snapshot_); }

    Character writer_;                      // outside the pool, as any character may be
    ListedKnowledge* knowledge_ = nullptr;  // the writer's, freed with it
    std::deque<SensedEntry> entries_;
    SnapshotLists lists_;
    CharacterSnapshot snapshot_;
};

TEST_F(SnapshotSituationTest, WithNothingSensedThereAreNoThreatsAndNoAwayDirections) {
    snapshot_.maxThreatClass = 3;
    snapshot_.threatCount = 9;
    Write();
    EXPECT_EQ(snapshot_.threatCount, 0);
    EXPECT_EQ(snapshot_.maxThreatClass, 0);
    EXPECT_EQ(snapshot_.nearestKnownDistance, FLT_MAX);
    EXPECT_EQ(snapshot_.pointMaskB & 0x6u, 0u);
    EXPECT_EQ(snapshot_.taskValue, FLT_MAX);
    EXPECT_NE(snapshot_.goalFlags & CharacterSnapshot::kGoalValid, 0)
        << "without the special flag the goal is written";
    EXPECT_EQ(PresentationRunCounts::Read().situations, 1u);
}

TEST_F(SnapshotSituationTest, AFullListStopsAtItsCapacity) {
    snapshot_.listCapacity = 4;
    for (int32_t i = 0; i < 10; ++i) Sense({static_cast<float>(i + 2), 0.0f, 0.0f, 1.0f}, 20.0f - i);
    Write();
    EXPECT_EQ(snapshot_.threatCount, 4);
    // The fifth entry still counts for the nearest known distance before the list stops.
    EXPECT_EQ(snapshot_.nearestKnownDistance, 16.0f);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(snapshot_.threats[i].subject, entries_[i].subject) << i;
    EXPECT_EQ(snapshot_.maxThreatClass, 2) << "kind 1 is class 2 without the special flag";
}

TEST_F(SnapshotSituationTest, ThreatsAreSortedByDistanceOnlyWithTheSpecialFlag) {
    for (float x : {9.0f, 3.0f, 6.0f, 3.0f, 12.0f}) Sense({x, 0.0f, 0.0f, 1.0f});
    Write();
    EXPECT_EQ(snapshot_.threats[0].subject, entries_[0].subject) << "sensed order without the flag";

    writer_.flags2 |= kSituationSpecialFlag;
    snapshot_.goalFlags = 0;  // the snapshot's owner clears what the writer only sets
    Write();
    ASSERT_EQ(snapshot_.threatCount, 5);
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_LE(snapshot_.threats[i - 1].distance, snapshot_.threats[i].distance);
    EXPECT_EQ(snapshot_.threats[0].distance, snapshot_.threats[1].distance)
        << "the two at 3 lead, in either order";
    EXPECT_EQ(snapshot_.goalFlags & CharacterSnapshot::kGoalValid, 0);
}

TEST_F(SnapshotSituationTest, TheAwayDirectionPointsFromTheThreatsAndAThreatOverheadAddsNone) {
    Sense({0.0f, 0.5f, 5.0f, 1.0f});
    Write();
    ASSERT_NE(snapshot_.pointMaskB & 0x2u, 0u);
    EXPECT_NEAR(snapshot_.pointsB[1].z, -1.0f, 1e-5f);
    EXPECT_NEAR(snapshot_.nearestThreatDistance, 5.0f, 1e-5f);

    knowledge_->entries.clear();
    snapshot_.pointMaskB = 0;
    Sense({0.0f, 3.0f, 0.0f, 1.0f});  // straight above the writer
    Write();
    EXPECT_EQ(snapshot_.pointMaskB & 0x2u, 0u);
    EXPECT_EQ(snapshot_.nearestThreatDistance, FLT_MAX);
    EXPECT_TRUE(std::isfinite(snapshot_.pointsB[1].x));
}

TEST_F(SnapshotSituationTest, AThreatInsideTheEscapeDirectionsConeBarsIt) {
    Sense({0.0f, 0.0f, 5.0f, 1.0f});
    Sense({0.0f, 0.0f, -8.0f, 1.0f});  // farther, so it weighs less, but it stands in the way
    Write();
    EXPECT_EQ(snapshot_.pointMaskB & 0x2u, 0u);
}

TEST_F(SnapshotSituationTest, AlliesFillTheirListAndThePlayerBitStopsAt128) {
    snapshot_.listCapacity = 255;
    std::vector<Vec4> positions(255);
    snapshot_.allyPositions = positions.data();
    std::vector<Vec4> points(255);
    snapshot_.allyPoints = points.data();
    for (int32_t i = 0; i < 128; ++i) {
        auto ally = std::make_unique<CharacterVariantC>();
        ally->team = 3;
        ally->scriptId = 1000 + i;
        GiveSnapshot(ally.get(), 3, static_cast<float>(i + 1))->team = 3;
        Enter(std::move(ally));
    }
    Settle();
    Character player;
    player.transform.position = {-4.0f, 0.0f, 0.0f, 1.0f};
    SetPlayerCharacter(&player);
    writer_.flags2 |= kSituationSpecialFlag;

    Write();

    EXPECT_EQ(snapshot_.allyCount, 129);
    EXPECT_EQ(positions[128].x, -4.0f) << "the player comes last";
    EXPECT_FALSE(CharacterSnapshot::IsAllyPlayer(&snapshot_, 128));
    EXPECT_EQ(snapshot_.allyIsPlayer[0] | snapshot_.allyIsPlayer[1], 0u);
    EXPECT_EQ(snapshot_.nearestAllyDistance, 1.0f);
    SetPlayerCharacter(nullptr);
}

TEST_F(SnapshotSituationTest, OnlyVariantCOrEAlliesOfTheTeamCount) {
    struct Ally {
        bool variantC;
        uint8_t team;
        uint16_t flags;
        bool counts;
    };
    const Ally allies[] = {{true, 3, 0, true},
                           {false, 3, 0, false},
                           {true, 4, 0, false},
                           {true, 3, CharacterSnapshot::kOutOfUseFlag, false}};
    uint64_t id = 1000;
    for (const Ally& a : allies) {
        std::unique_ptr<Character> ally =
            a.variantC ? std::make_unique<CharacterVariantC>() : std::make_unique<Character>();
        ally->scriptId = ++id;
        GiveSnapshot(ally.get(), a.team, 1.0f)->flags = a.flags;
        Enter(std::move(ally));
    }
    Settle();
    Character player;
    SetPlayerCharacter(&player);
    Write();
    EXPECT_EQ(snapshot_.allyCount, 1) << "without the special flag the player is not added";
    SetPlayerCharacter(nullptr);
}

TEST_F(SnapshotSituationTest, TheEngagedObjectOpensByKindAndAnUnknownKindIsReportedNotFatal) {
    struct Targeting : Character {
        void* GetCurrentTarget() const override { return target; }
        EngineObject* target = nullptr;
    };
    Targeting writer;
    writer.flags2 |= kSituationSpecialFlag;
    EngineObject object{};
    writer.target = &object;
    const uint8_t open[] = {1, 0, 1, 0, 0};
    for (uint8_t kind = 0; kind < 5; ++kind) {
        object.kind = kind;
        WriteSnapshotSituation(&writer, &snapshot_);
        EXPECT_EQ(snapshot_.hasEngaged, 1);
        EXPECT_EQ(snapshot_.engagedOpen, open[kind]) << int(kind);
        EXPECT_EQ(snapshot_.engagedLowKind, kind <= 1 ? 1 : 0);
    }
    object.kind = 5;
    const int reports = GetAssertCount();
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(GetAssertCount(), reports + 1);
    EXPECT_EQ(snapshot_.engagedOpen, 0);
    object.stateWord = 2;  // busy: nothing is engaged, the hold time grows
    snapshot_.hasEngaged = 0;
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.hasEngaged, 0);
    EXPECT_EQ(snapshot_.engagedState, 2);
}

TEST_F(SnapshotSituationTest, TheWriterOnlySetsMaskBitsButClearsTheTasksDirectionBit) {
    snapshot_.pointMaskA = ~0u;
    snapshot_.pointMaskB = ~0u;
    snapshot_.pointMaskC = ~0u;
    Write();
    EXPECT_EQ(snapshot_.pointMaskA, ~0u);
    EXPECT_EQ(snapshot_.pointMaskB, ~0u) << "no hold task: bit 2 stays";
    EXPECT_EQ(snapshot_.pointMaskC, ~0u);

    writer_.taskController = TaskController::Create(&writer_);
    TaskD828Params params;
    TaskD828Params::Init(&params);
    ASSERT_TRUE(
        TaskControllerBase::Push(writer_.taskController, 1, TaskD828::kTypeId, &params, sizeof(params)));
    auto* task = static_cast<TaskD828*>(TaskControllerBase::GetCurrentState(writer_.taskController));
    task->preferredDistance = 4.0f;
    task->targetControllerFlag = 1;
    Write();
    EXPECT_EQ(snapshot_.pointMaskB, ~0u & ~0x4u);
    EXPECT_EQ(snapshot_.taskValue, 4.0f);
    EXPECT_EQ(snapshot_.taskFlags & 0x3, 0x1);
    task->facingDirection = {1.0f, 0.0f, 0.0f, 0.0f};
    Write();
    EXPECT_NE(snapshot_.pointMaskB & 0x4u, 0u);
    EXPECT_EQ(snapshot_.pointsB[2].x, 1.0f);
}

TEST_F(SnapshotSituationTest, ALightShiningOnTheCharacterExposesIt) {
    Character lamp;
    Entity::SetEffectSource(&lamp, {{0.0f, 0.0f, 10.0f, 1.0f}, 1, writer_.GetHandle()});
    HazardRecord* light = &GetHazardTable()[1];
    light->position = {0.0f, 0.0f, -2.0f, 1.0f};
    light->direction = {0.0f, 0.0f, 1.0f, 0.0f};
    light->owner = lamp.GetHandle();
    Write();
    EXPECT_EQ(snapshot_.exposure, 0.0f) << "an inactive record";

    light->flags |= HazardRecord::kActive;
    Write();
    // Straight ahead at 2: the distance term is 1 (within 2), the cosine term 1.
    EXPECT_NEAR(snapshot_.exposure, 0.75f, 1e-5f);
    Entity::SetSourceValue(&writer_, 0.9f);
    Write();
    EXPECT_EQ(snapshot_.baseExposure, 0.9f);
    EXPECT_EQ(snapshot_.exposure, 0.9f);
    Entity::ForgetState(&lamp);
    Entity::ForgetState(&writer_);
}

TEST_F(SnapshotSituationTest, AVariantDNotesTheRecentPlayerApproachAndAtMost32Obstacles) {
    CharacterVariantD writer;
    writer.knowledge = new ListedKnowledge();
    LocalPlayerRecord local{};
    local.recordedVector = {3.0f, 0.2f, 4.0f, 0.0f};
    SetLocalPlayerRecord(&local);
    const GameTime now = GameTime{1000} << 32;
    EntityClock clock{0, now, 0};
    writer.clock = &clock;
    local.recordedStamp = now - 0x14a00000000 + 1;
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_NEAR(snapshot_.playerApproachDirection.x, 0.6f, 1e-5f);
    EXPECT_EQ(snapshot_.playerApproachDirection.y, 0.0f);
    local.recordedStamp = now - 0x14a00000000;
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.playerApproachDirection, kDefaultVector) << "330 seconds is too long ago";

    // A threat sensed from the origin standing at (10, 0, 0): the line between the two.
    auto* knowledge = static_cast<ListedKnowledge*>(writer.knowledge);
    Sense({10.0f, 0.0f, 0.0f, 1.0f});
    knowledge->entries = knowledge_->entries;
    std::vector<std::unique_ptr<Character>> beside;
    for (int32_t i = 0; i < TaggedEntityTable::kCapacity; ++i) {
        beside.push_back(std::make_unique<Character>());
        beside.back()->transform.position = {1.0f, 0.5f, 2.0f, 1.0f};
        // The last is listed but carries no tag.
        if (i + 1 < TaggedEntityTable::kCapacity) Entity::AddTag(beside.back().get(), 0x0129c65a10c1d363);
        TaggedEntityTable::Add(GetTaggedEntityTable(), beside.back().get());
    }
    WriteSnapshotSituation(&writer, &snapshot_);
    ASSERT_EQ(snapshot_.threatCount, 1);
    EXPECT_EQ(snapshot_.obstacleCount, TaggedEntityTable::kCapacity - 1);
    EXPECT_FLOAT_EQ(snapshot_.obstacleClearances[0], 2.0f);
    // Both ends of the line far below: no object stands near it.
    beside.front()->transform.position.y = 5.0f;
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.obstacleCount, TaggedEntityTable::kCapacity - 2);
    knowledge->entries.clear();
}

TEST(ThreatRecordTest, AResetKeepsTheTopTwoFlagBitsAndAnAssignmentKeepsThemToo) {
    ThreatRecord record{};
    record.flags = 0xff;
    record.distance = 3.0f;
    record.sensedLevel = 2;
    record.position = {1.0f, 2.0f, 3.0f, 1.0f};
    ThreatRecord::Reset(&record);
    EXPECT_EQ(record.flags, 0xc0);
    EXPECT_EQ(record.distance, 0.0f);
    EXPECT_EQ(record.sensedLevel, 0);
    EXPECT_EQ(record.position.y, 2.0f);

    ThreatRecord source{};
    source.flags = 0x3f;
    source.distance = 7.0f;
    record.flags = 0x40;
    ThreatRecord::Assign(&record, source);
    EXPECT_EQ(record.flags, 0x7f);
    EXPECT_EQ(record.distance, 7.0f);
}

TEST(SortThreatRecordsTest, OrdersAnyCountByDistance) {
    for (int32_t count : {0, 1, 2, 7, 8, 64}) {
        std::vector<ThreatRecord> records(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) records[i].distance = static_cast<float>((i * 37) % 11);
        SortThreatRecords(records.data(), count);
        for (int32_t i = 1; i < count; ++i) EXPECT_LE(records[i - 1].distance, records[i].distance) << count;
    }
}

}  // namespace
