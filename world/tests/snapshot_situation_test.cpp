/*
 * Checks what WriteSnapshotSituation records in a character's snapshot about its surroundings:
 * threats, allies, ways out, named points, focus, engaged object, task, exposure to light and
 * obstacles. A test stages a scene, writes the snapshot and reads the result. One snapshot often
 * takes several writes, and the writer sets many mask bits without clearing them, so tests clear
 * masks between writes where a stale bit would mislead. Much of the scene sits in shared state,
 * such as the player, the camera and the hazard table, and must be put back afterwards. The last
 * tests hold ally lists drawn from a shared roster against those of a full pool walk.
 */
#include "world/snapshot_situation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "character/class/character_snapshot.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/actors/acting_registry.h"
#include "engine/actors/held_item.h"
#include "engine/actors/sight_world.h"
#include "engine/actors/threat_classes.h"
#include "engine/core/random.h"
#include "engine/interaction/interaction.h"
#include "engine/memory/frame_memory.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/point_sequence.h"
#include "engine/platform/session.h"
#include "engine/render/camera.h"
#include "engine/render/hazard_table.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/tagged_entities.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/knowledge_tables.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"
#include "world/ally_roster.h"
#include "world/presentation_run_counts.h"
#include "world/tests/population_fixture.h"
#include "world/tests/sensed_knowledge.h"
#include "world/threat_record.h"
#include "world/tracker/sort.h"

namespace {

// Supplies the writer, its knowledge, the snapshot and the memory behind the snapshot's lists.
// SetUp and TearDown both initialise the hazard records, so a light that one test leaves active
// cannot expose the writer of the next.
class SnapshotSituationTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        PresentationRunCounts::Reset();
        for (int32_t i = 0; i < kHazardRecordCount; ++i) HazardRecord::Init(&GetHazardTable()[i]);
        // The writer takes ownership of this object. Running SetUp a second time on the same
        // fixture overwrites the pointer, so the old knowledge must be deleted first, as the
        // shared list test does.
        writer_.knowledge = knowledge_ = new ListedKnowledge();
        writer_.team = 3;
        // The snapshot merely points at its lists. The arrays must hold at least listCapacity
        // elements, so a test that raises the capacity has to bring larger arrays of its own.
        snapshot_.listCapacity = SnapshotLists::kCapacity;
        snapshot_.threats = lists_.threats;
        snapshot_.allyPositions = lists_.allyPositions;
        snapshot_.allyPoints = lists_.allyPoints;
    }

    void TearDown() override {
        // The player record and the tagged entities are often locals of the test body, which have
        // ended by now, so the shared tables must let go of them here.
        SetLocalPlayerRecord(nullptr);
        TaggedEntityTable::Reset(GetTaggedEntityTable());
        ActingRegistry::Reset(GetActingRegistry());
        for (int32_t i = 0; i < kHazardRecordCount; ++i) HazardRecord::Init(&GetHazardTable()[i]);
        PopulationFixture::TearDown();
    }

    // A sensed threat: a character in the pool at (x, y, z), known at `distance`.
    Character* Sense(const Vec4& at, float distance = 1.0f, int32_t kind = 7) {
        // The entry's `distance` and the place where the subject stands are independent. The first
        // feeds nearestKnownDistance; a threat's own distance is worked out from the position.
        // Tests use the difference to tell the two apart.
        Character* subject = Spawn(at.x);
        subject->transform.position = at;
        // A deque does not move its elements when it grows at the end, so the pointers handed to
        // the knowledge stay valid; a vector could move them.
        entries_.emplace_back();
        SensedEntry* entry = &entries_.back();
        entry->Kind = kind;
        entry->subject = subject->GetHandle();
        entry->distance = distance;
        knowledge_->entries.push_back(entry);
        return subject;
    }

    void Write() { WriteSnapshotSituation(&writer_, &snapshot_); }

    // A follow task that keeps running on the writer: its settings keep 4 from the
    // distinguished character, who stands far away.
    TaskD828* StartFollowTask() {
        follow_.preferredDistance = 4.0f;
        followed_.transform.position = Vec4{0.0f, 0.0f, 30.0f, 1.0f};
        // The follower decides only on the navigation surface.
        NavMesh::Reset();
        // The area spans 50 to either side of the origin, so both the writer and the followed
        // character at z = 30 stand on it.
        NavMesh::AddArea(Vec4{-50.0f, -1.0f, -50.0f, 0.0f}, Vec4{50.0f, 1.0f, 50.0f, 0.0f});
        SetPlayerCharacter(&followed_);
        // The task's parameters carry just the id, so the settings have to be registered under it
        // before the task is pushed.
        NameRegistry::RegisterTyped(0, kFollowId, FollowSettings::kType, &follow_);
        TaskD828Params params;
        TaskD828Params::Init(&params, kFollowId);
        EXPECT_TRUE(
            TaskControllerBase::Push(writer_.taskController, 1, TaskD828::kTypeId, &params, sizeof(params)));
        // The cast relies on the push having made the follow task the current state.
        return static_cast<TaskD828*>(TaskControllerBase::GetCurrentState(writer_.taskController));
    }
    void EndFollowTask() {
        // The task goes first, while the surface, the player and the settings it may read are
        // still in place.
        TaskControllerBase::Clear(writer_.taskController);
        NavMesh::Reset();
        SetPlayerCharacter(nullptr);
        NameRegistry::UnregisterNamed(0, kFollowId);
    }
    static constexpr uint64_t kFollowId = 0xf0110;
    FollowSettings follow_;
    Character followed_;

    Character writer_;                      // outside the pool, as any character may be
    ListedKnowledge* knowledge_ = nullptr;  // the writer's, freed with it
    std::deque<SensedEntry> entries_;
    SnapshotLists lists_;
    CharacterSnapshot snapshot_;
};

TEST_F(SnapshotSituationTest, WithNothingSensedThereAreNoThreatsAndNoAwayDirections) {
    // Leftovers of an earlier write are planted here, so the zeros below must come from the writer
    // and not from a fresh snapshot.
    snapshot_.maxThreatClass = 3;
    snapshot_.threatCount = 9;
    Write();
    EXPECT_EQ(snapshot_.threatCount, 0);
    EXPECT_EQ(snapshot_.maxThreatClass, 0);
    // FLT_MAX means that nothing was found, so a later minimum or comparison works without a
    // separate flag.
    EXPECT_EQ(snapshot_.nearestKnownDistance, FLT_MAX);
    // Bit n of pointMaskB says that pointsB[n] holds a direction. 0x6 covers bit 1, the way from
    // the threats, and bit 2, the task's direction.
    EXPECT_EQ(snapshot_.pointMaskB & 0x6u, 0u);
    EXPECT_EQ(snapshot_.taskValue, FLT_MAX);
    EXPECT_NE(snapshot_.goalFlags & CharacterSnapshot::kGoalValid, 0)
        << "without the special flag the goal is written";
    EXPECT_EQ(PresentationRunCounts::Read().situations, 1u);
}

TEST_F(SnapshotSituationTest, AFullListStopsAtItsCapacity) {
    snapshot_.listCapacity = 4;
    // Entry i reports a distance of 20 - i: 20, 19, 18 and 17 for the four that fit and 16 for the
    // fifth. Had the walk gone on through the tenth, the nearest known distance would be 11.
    for (int32_t i = 0; i < 10; ++i) Sense({static_cast<float>(i + 2), 0.0f, 0.0f, 1.0f}, 20.0f - i);
    Write();
    EXPECT_EQ(snapshot_.threatCount, 4);
    // The fifth entry still counts for the nearest known distance before the list stops.
    EXPECT_EQ(snapshot_.nearestKnownDistance, 16.0f);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(snapshot_.threats[i].subject, entries_[i].subject) << i;
    EXPECT_EQ(snapshot_.maxThreatClass, 2) << "sensed kinds are class 2 without the special flag";
}

TEST_F(SnapshotSituationTest, ThreatsAreSortedByDistanceOnlyWithTheSpecialFlag) {
    // These entries all report a distance of 1, so the sorted order can come only from the
    // positions: 9, 3, 6, 3, 12 becomes 3, 3, 6, 9, 12.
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
    // The threat stands half a unit up, yet the expected distance is 5 and not the 5.025 of the
    // full offset, so height is left out of both distance and direction.
    Sense({0.0f, 0.5f, 5.0f, 1.0f});
    Write();
    ASSERT_NE(snapshot_.pointMaskB & 0x2u, 0u);
    EXPECT_NEAR(snapshot_.pointsB[1].z, -1.0f, 1e-5f);
    EXPECT_NEAR(snapshot_.nearestThreatDistance, 5.0f, 1e-5f);

    knowledge_->entries.clear();
    snapshot_.pointMaskB = 0;
    // With height left out the offset has no length and cannot be normalised. The threat must be
    // passed over, or the direction would turn into a NaN; the finite check below guards that.
    Sense({0.0f, 3.0f, 0.0f, 1.0f});  // straight above the writer
    Write();
    EXPECT_EQ(snapshot_.pointMaskB & 0x2u, 0u);
    EXPECT_EQ(snapshot_.nearestThreatDistance, FLT_MAX);
    EXPECT_TRUE(std::isfinite(snapshot_.pointsB[1].x));
}

TEST_F(SnapshotSituationTest, AThreatInsideTheEscapeDirectionsConeBarsIt) {
    Sense({0.0f, 0.0f, 5.0f, 1.0f});
    // The nearer threat at z = 5 decides the direction, which would be -z and so would lead
    // straight to this one. The result is no direction at all instead of a bad one.
    Sense({0.0f, 0.0f, -8.0f, 1.0f});  // farther, so it weighs less, but it stands in the way
    Write();
    EXPECT_EQ(snapshot_.pointMaskB & 0x2u, 0u);
}

TEST_F(SnapshotSituationTest, AlliesFillTheirListAndThePlayerBitStopsAt128) {
    // With 128 allies and the player the list needs 129 places, so longer arrays replace the
    // fixture's own for this test.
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
    // The player bits fill two words, for indexes 0 to 127. The player lands on index 128 and gets
    // no bit; a wrapped index would mark the ally at 0 instead, which the next check excludes.
    EXPECT_FALSE(CharacterSnapshot::IsAllyPlayer(&snapshot_, 128));
    EXPECT_EQ(snapshot_.allyIsPlayer[0] | snapshot_.allyIsPlayer[1], 0u);
    // Ally i stands at x = i + 1, so the first is nearest at 1; the player at 4 does not change
    // that.
    EXPECT_EQ(snapshot_.nearestAllyDistance, 1.0f);
    // The player is a local, so the shared pointer has to be withdrawn before the test returns.
    SetPlayerCharacter(nullptr);
}

TEST_F(SnapshotSituationTest, OnlyVariantCOrEAlliesOfTheTeamCount) {
    struct Ally {
        bool variantC;
        uint8_t team;
        uint16_t flags;
        bool counts;
    };
    // The first row passes. Each of the others breaks one condition alone: the class, the team, or
    // the flag that takes a snapshot out of use.
    const Ally allies[] = {{true, 3, 0, true},
                           {false, 3, 0, false},
                           {true, 4, 0, false},
                           {true, 3, CharacterSnapshot::kOutOfUseFlag, false}};
    uint64_t id = 1000;
    for (const Ally& a : allies) {
        std::unique_ptr<Character> ally =
            a.variantC ? std::make_unique<CharacterVariantC>() : std::make_unique<Character>();
        // The ids differ from each other and from the writer's, because the walk skips an entity
        // that carries the writer's own id.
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

TEST_F(SnapshotSituationTest, TheAllyWalkPassesOverItsOwnAndSnapshotlessEntitiesAndStopsWhenFull) {
    writer_.scriptId = 77;
    Enter(std::make_unique<CharacterVariantC>());  // no snapshot
    auto own = std::make_unique<CharacterVariantC>();
    // The writer itself is not in the pool. Sharing its script id makes this character count as
    // the writer, so the walk has to pass over it.
    own->scriptId = writer_.scriptId;
    GiveSnapshot(own.get(), 3, 9.0f);
    Enter(std::move(own));
    for (float x : {1.0f, 2.0f, 3.0f}) {
        auto ally = std::make_unique<CharacterVariantC>();
        ally->scriptId = 100 + static_cast<uint64_t>(x);
        GiveSnapshot(ally.get(), 3, x);
        Enter(std::move(ally));
    }
    Settle();
    // Three allies qualify for two places. The ones at 1 and 2 entered first and are kept, and the
    // walk stops before the third.
    snapshot_.listCapacity = 2;
    Write();
    ASSERT_EQ(snapshot_.allyCount, 2);
    EXPECT_EQ(lists_.allyPositions[0].x, 1.0f);
    EXPECT_EQ(lists_.allyPositions[1].x, 2.0f);
    EXPECT_EQ(snapshot_.nearestAllyDistance, 1.0f);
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
    // Expected engagedOpen for kinds 0 to 4. Kind 4 can be open as well, depending on the use
    // count, as the test of a used object further down shows.
    const uint8_t open[] = {1, 0, 1, 0, 0};
    for (uint8_t kind = 0; kind < 5; ++kind) {
        object.kind = kind;
        WriteSnapshotSituation(&writer, &snapshot_);
        EXPECT_EQ(snapshot_.hasEngaged, 1);
        EXPECT_EQ(snapshot_.engagedOpen, open[kind]) << int(kind);
        EXPECT_EQ(snapshot_.engagedLowKind, kind <= 1 ? 1 : 0);
    }
    object.kind = 5;
    // An unknown kind raises the assert count by one and the write still runs to its end, with
    // engagedOpen at 0.
    const int reports = GetAssertCount();
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(GetAssertCount(), reports + 1);
    EXPECT_EQ(snapshot_.engagedOpen, 0);
    object.stateWord = 2;  // busy: nothing is engaged, the hold time grows
    // Cleared by hand so that the 1 left by the write before cannot be taken for the result of
    // this one.
    snapshot_.hasEngaged = 0;
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.hasEngaged, 0);
    EXPECT_EQ(snapshot_.engagedState, 2);
}

TEST_F(SnapshotSituationTest, TheWriterOnlySetsMaskBitsButClearsTheTasksDirectionBit) {
    // With all bits on beforehand, a bit that the write clears stands out; bits it sets cannot be
    // told apart here.
    snapshot_.pointMaskA = ~0u;
    snapshot_.pointMaskB = ~0u;
    snapshot_.pointMaskC = ~0u;
    Write();
    EXPECT_EQ(snapshot_.pointMaskA, ~0u);
    EXPECT_EQ(snapshot_.pointMaskB, ~0u) << "no hold task: bit 2 stays";
    EXPECT_EQ(snapshot_.pointMaskC, ~0u);

    ASSERT_NE(writer_.taskController, nullptr);  // every character has one
    TaskD828* task = StartFollowTask();
    ASSERT_NE(task, nullptr);
    Write();
    // The follow task has no facing direction yet, so its bit is taken away while the others stay.
    // Readers would otherwise use a direction from an earlier task.
    EXPECT_EQ(snapshot_.pointMaskB, ~0u & ~0x4u);
    // This is the preferredDistance of the follow settings.
    EXPECT_EQ(snapshot_.taskValue, 4.0f);
    EXPECT_EQ(snapshot_.taskFlags & 0x3, 0x0) << "walking to the target, through no controller";
    task->EnterWaitState();
    StateRunner::Sync(&task->runner);
    Write();
    EXPECT_EQ(snapshot_.taskFlags & 0x3, 0x2) << "holding its place";
    // Bit 2 was cleared by the writes above, so finding it on after the next write proves that the
    // writer set it for this direction.
    task->facingDirection = {1.0f, 0.0f, 0.0f, 0.0f};
    Write();
    EXPECT_NE(snapshot_.pointMaskB & 0x4u, 0u);
    EXPECT_EQ(snapshot_.pointsB[2].x, 1.0f);
    EndFollowTask();
}

TEST_F(SnapshotSituationTest, ALightShiningOnTheCharacterExposesIt) {
    Character lamp;
    // The effect source gives the point where the light's reach ends, here well beyond the writer,
    // and the instigator behind the light.
    Entity::SetEffectSource(&lamp, {{0.0f, 0.0f, 10.0f, 1.0f}, 1, writer_.GetHandle()});
    HazardRecord* light = &GetHazardTable()[1];
    light->position = {0.0f, 0.0f, -2.0f, 1.0f};
    light->direction = {0.0f, 0.0f, 1.0f, 0.0f};
    light->owner = lamp.GetHandle();
    Write();
    // The record is complete but for its active flag, so geometry alone must not expose anyone.
    EXPECT_EQ(snapshot_.exposure, 0.0f) << "an inactive record";

    light->flags |= HazardRecord::kActive;
    Write();
    // Straight ahead at 2: the distance term is 1 (within 2), the cosine term 1.
    EXPECT_NEAR(snapshot_.exposure, 0.75f, 1e-5f);
    // The character's own exposure of 0.9 beats the light's 0.75. The two are not added, which
    // would give 1.65: the larger one counts.
    Entity::SetSourceValue(&writer_, 0.9f);
    Write();
    EXPECT_EQ(snapshot_.baseExposure, 0.9f);
    EXPECT_EQ(snapshot_.exposure, 0.9f);
    // Effect sources and source values are set through Entity, so they are dropped for both
    // characters before a later test can meet them.
    Entity::ForgetState(&lamp);
    Entity::ForgetState(&writer_);
}

TEST_F(SnapshotSituationTest, ALightWhoseReachFallsShortExposesOnlyWhomItsInstigatorIsOrOwns) {
    Character lamp;
    Character bystander;
    Character thrown;  // an object the writer owns
    thrown.owner = &writer_;
    HazardRecord* light = &GetHazardTable()[1];
    light->position = {0.0f, 0.0f, -2.0f, 1.0f};
    light->direction = {0.0f, 0.0f, 1.0f, 0.0f};
    light->owner = lamp.GetHandle();
    light->flags |= HazardRecord::kActive;
    struct Case {
        const char* name;
        EntityHandle instigator;
        float exposure;
    };
    // The light stands at z = -2, its reach ends at z = -1.5 and the writer is at 0, beyond that
    // end. The geometry is the same in the four cases, so the instigator alone decides between
    // 0.75 and 0.
    const Case cases[] = {
        {"the writer itself", writer_.GetHandle(), 0.75f},
        {"an object the writer owns", thrown.GetHandle(), 0.75f},
        {"someone else", bystander.GetHandle(), 0.0f},
        {"nobody", EntityHandle{}, 0.0f},
    };
    for (const Case& test : cases) {
        // The reach ends 1 from the light, short of the writer 2 down its beam.
        Entity::SetEffectSource(&lamp, {{0.0f, 0.0f, -1.5f, 1.0f}, 1, test.instigator});
        Write();
        EXPECT_NEAR(snapshot_.exposure, test.exposure, 1e-5f) << test.name;
    }
    Entity::ForgetState(&lamp);
}

TEST_F(SnapshotSituationTest, AVariantDNotesTheRecentPlayerApproachAndAtMost32Obstacles) {
    CharacterVariantD writer;
    writer.knowledge = new ListedKnowledge();
    LocalPlayerRecord local{};
    // Without its height the vector is (3, 0, 4) with length 5, which gives x = 3 / 5 = 0.6 and y
    // = 0.
    local.recordedVector = {3.0f, 0.2f, 4.0f, 0.0f};
    SetLocalPlayerRecord(&local);
    // Game time counts whole seconds in the upper 32 bits, so this is 1000 seconds. In the same
    // format 0x14a00000000 is 0x14a, or 330, seconds.
    const GameTime now = GameTime{1000} << 32;
    EntityClock clock{0, now, 0};
    writer.clock = &clock;
    // One unit short of 330 seconds ago is still recent. The next stamp, exactly 330 seconds old,
    // is not, so the limit itself is excluded.
    local.recordedStamp = now - 0x14a00000000 + 1;
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_NEAR(snapshot_.playerApproachDirection.x, 0.6f, 1e-5f);
    EXPECT_EQ(snapshot_.playerApproachDirection.y, 0.0f);
    local.recordedStamp = now - 0x14a00000000;
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.playerApproachDirection, kDefaultVector) << "330 seconds is too long ago";
    local.recordedStamp = now;
    local.recordedVector = {0.0f, 0.1f, 0.0f, 0.0f};  // straight up: no direction
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.playerApproachDirection, kDefaultVector);

    // A threat sensed from the origin standing at (10, 0, 0): the line between the two.
    auto* knowledge = static_cast<ListedKnowledge*>(writer.knowledge);
    Sense({10.0f, 0.0f, 0.0f, 1.0f});
    // Sense fills the fixture's knowledge, but this writer has its own, so the list is copied
    // over. The entries still belong to the fixture, and the copy is emptied at the end of the
    // test.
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
    // The table is full, but its last entity has no tag, which leaves one obstacle fewer than the
    // capacity.
    EXPECT_EQ(snapshot_.obstacleCount, TaggedEntityTable::kCapacity - 1);
    // The line runs along x from the origin to (10, 0, 0). An object at (1, 0.5, 2) is 2 away from
    // it on the ground; with height counted it would be about 2.06.
    EXPECT_FLOAT_EQ(snapshot_.obstacleClearances[0], 2.0f);
    // Both ends of the line far below: no object stands near it.
    beside.front()->transform.position.y = 5.0f;
    WriteSnapshotSituation(&writer, &snapshot_);
    // Two fall out now: the untagged last entity and the first, which was raised to a height of 5.
    EXPECT_EQ(snapshot_.obstacleCount, TaggedEntityTable::kCapacity - 2);
    knowledge->entries.clear();
}

TEST_F(SnapshotSituationTest, OnlyValidCurrentEntriesOfTheTwoSensedKindsAreThreatsAndTheirCountsAreMarked) {
    // Kind 8 counts as a threat just like the 7 that Sense uses by default, while the kind 3 below
    // is left out.
    Sense({2, 0, 0, 1}, 1.0f, 8);
    Sense({3, 0, 0, 1}, 1.0f, 3);  // another kind
    // The front entry is the one of kind 8. Its count is what the entry answers from QueryB.
    entries_.front().count = 1;
    Write();
    ASSERT_EQ(snapshot_.threatCount, 1);
    EXPECT_EQ(ThreatRecord::GetClass(&snapshot_.threats[0]), 2);
    EXPECT_NE(snapshot_.threats[0].flags & ThreatRecord::kCountPositive, 0);
    entries_.front().count = 0;
    // The second write fills the same record again, so the flag from the first has to be cleared
    // and not just left unset.
    Write();
    EXPECT_EQ(snapshot_.threats[0].flags & ThreatRecord::kCountPositive, 0);
}

TEST_F(SnapshotSituationTest, WithTheSpecialFlagATeamClassAndRecentContactMarkTheThreat) {
    writer_.flags2 |= kSituationSpecialFlag;
    Character* subject = Sense({0, 0, 4, 1});
    subject->team = 9;
    // The table gives team 9 the class 1. With the special flag this replaces the class 2 that a
    // sensed kind gets otherwise.
    ThreatClasses::Set(9, false, 1);
    auto* known = new ListedKnowledge();
    // The secondary record is looked at before the primary one but is not valid here, so the
    // target point must come from the primary at x = 5.
    PlaceRecord secondary({7, 0, 7, 1}, false);
    PlaceRecord primary({5, 0, 5, 1});
    known->secondary = &secondary;
    known->primary = &primary;
    subject->knowledge = known;
    Write();
    EXPECT_EQ(ThreatRecord::GetClass(&snapshot_.threats[0]), 1);
    EXPECT_EQ(snapshot_.maxThreatClass, 1);
    EXPECT_NEAR(snapshot_.nearestThreatDistance, 4.0f, 1e-5f) << "class 1 is a threat too";
    EXPECT_NE(snapshot_.threats[0].flags & ThreatRecord::kTargetPointValid, 0);
    EXPECT_EQ(snapshot_.threats[0].targetPoint.x, 5.0f) << "an invalid secondary record gives way";
    EXPECT_EQ(snapshot_.situationFlags & CharacterSnapshot::kThreatNear, 0);

    // The pair's last contact less than 600 seconds ago brings the threat near.
    EntityClock clock{0, GameTime{100} << 32, 0};
    writer_.clock = &clock;
    PairTimeTable* table = manager_->pairTimeTable;
    // The row names the subject first and the writer second, with a contact at time 0. The clock
    // stands at 100 seconds, so the contact is 100 seconds old and inside the limit of 600.
    table->rows[3] = PairTimeRow{subject->GetHandle(), writer_.GetHandle(), 0};
    Write();
    EXPECT_NE(snapshot_.situationFlags & CharacterSnapshot::kThreatNear, 0);
    // A world without its pair table knows of no contact.
    manager_->pairTimeTable = nullptr;
    Write();
    // The flag was on after the write before, so this one must have cleared it. Unlike the point
    // masks, kThreatNear is decided afresh.
    EXPECT_EQ(snapshot_.situationFlags & CharacterSnapshot::kThreatNear, 0);
    // The manager gets its table back with the row emptied, so that neither the missing table nor
    // the contact outlasts the test.
    manager_->pairTimeTable = table;
    table->rows[3] = PairTimeRow{};
    // The clock above is a local while the writer belongs to the fixture, so the writer returns to
    // the shared clock before the local one ends.
    writer_.clock = GetEntityClock();
    ThreatClasses::Reset();
}

TEST_F(SnapshotSituationTest, RecordsPastTheCountAndTheirOrderLeaveTheAwayDirectionsAlone) {
    // What an earlier frame left past this frame's count is not read.
    lists_.threats[1].flags = ThreatRecord::kPositionValid | 2;
    // If it were read, this leftover would stand right behind the writer and bar the way out along
    // -z, so the direction found below proves that the count is respected.
    lists_.threats[1].position = {0, 0, -1, 1};
    Sense({0, 0, 5, 1});
    Write();
    ASSERT_NE(snapshot_.pointMaskB & 0x2u, 0u);
    EXPECT_NEAR(snapshot_.pointsB[1].z, -1.0f, 1e-5f);

    // The barring threat listed first bars as well as last.
    knowledge_->entries.clear();
    // The writer leaves the bit on when it finds no direction, so the one from the first half has
    // to go before the second can show anything.
    snapshot_.pointMaskB = 0;
    Sense({0, 0, -8, 1});
    Sense({0, 0, 5, 1});
    Write();
    EXPECT_EQ(snapshot_.pointMaskB & 0x2u, 0u);
}

TEST_F(SnapshotSituationTest, TheNamedPointsComeFromTheRecordsThePlayerTheViewAndTheCharacter) {
    PlaceRecord primary({1, 0, 2, 1});
    PlaceRecord secondary({3, 0, 4, 1});
    knowledge_->primary = &primary;
    knowledge_->secondary = &secondary;
    Character player;
    player.transform.position = {8, 0, 0, 1};
    player.transform.rotation = Quat{0, 1, 0, 0};
    player.focusReferencePoint = {9, 1, 0, 1};
    player.focusReferenceFlags = Character::kFocusReferenceSet;
    Entity::SetEnginePoint(&player, {8, 1.5f, 0, 1});
    SetPlayerCharacter(&player);
    Camera* view = Camera::Get(0);
    // The camera is shared by the whole program, so a full copy is kept and put back at the end.
    const Camera kept = *view;
    view->active = 1;
    view->position = {0, 5, -5, 1};
    view->forward = {0, 0, 1, 0};
    writer_.auxTransform.position = {6, 0, 6, 1};
    writer_.placementPoint = {2, 2, 2, 1};
    writer_.placementPointSet = 1;

    Write();

    // Bit n marks pointsA[n]: 0 and 1 the two records, 2 the placement point, 3 and 4 the focus
    // and where it heads, 7 the player's place, 8 its engine point, 9 the view, 17 the auxiliary
    // transform. Bit 5, the navigation origin, stays off because the writer's navigation flag is
    // not set.
    const uint32_t expected =
        1u << 0 | 1u << 1 | 1u << 2 | 1u << 3 | 1u << 4 | 1u << 6 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 17;
    EXPECT_EQ(snapshot_.pointMaskA, expected);
    EXPECT_EQ(snapshot_.pointsA[0].z, 2.0f);
    EXPECT_EQ(snapshot_.pointsA[1].z, 4.0f);
    EXPECT_EQ(snapshot_.pointsA[2].y, 2.0f);
    EXPECT_EQ(snapshot_.pointsA[7].x, 8.0f);
    EXPECT_EQ(snapshot_.pointsA[8].y, 1.5f);
    EXPECT_EQ(snapshot_.pointsA[9].y, 5.0f);
    EXPECT_EQ(snapshot_.pointsA[17].z, 6.0f);
    EXPECT_EQ(snapshot_.pointMaskC, 1u << 0 | 1u << 1 | 1u << 2 | 1u << 3 | 1u << 5);
    EXPECT_EQ(snapshot_.pointsC[1].y, 1.0f) << "the player's rotation";
    float copiedZ = 0.0f;  // the copy holds the record's handle, then its transform
    // The transform begins with its position, so z is two floats past the handle. It must be the 2
    // of the primary record at (1, 0, 2).
    std::memcpy(&copiedZ, snapshot_.primaryRecordCopy + sizeof(EntityHandle) + 2 * sizeof(float),
                sizeof(float));
    EXPECT_EQ(copiedZ, 2.0f);
    EXPECT_NE(snapshot_.statusBits & CharacterSnapshot::kPlayerTargetOffsetValid, 0);
    // The offset runs from the player's position to its focus reference point: 9 - 8 = 1 along x.
    EXPECT_EQ(snapshot_.playerTargetOffset.x, 1.0f);
    // Without a focus of its own the character is its own focus.
    EXPECT_EQ(snapshot_.pointsA[3], writer_.transform.position);
    EXPECT_NE(snapshot_.statusBits & CharacterSnapshot::kFocusChosen, 0);
    *view = kept;
    SetPlayerCharacter(nullptr);
    Entity::ForgetState(&player);
}

TEST_F(SnapshotSituationTest, TheFocusIsTheTrackedEntityElseAGroupMemberThatMayBeWatched) {
    // Lets the test choose the tracked entity; null sends the writer on to the members of its
    // group.
    struct Focused : Character {
        WorldEntity* GetFallbackTrackedEntity() const override { return focus; }
        WorldEntity* focus = nullptr;
    };
    // Combines a movement path with a veto, so one group member shows both where a focus is
    // heading and that the veto reaches the focus flags.
    struct Walking : Character {
        const PointSequence* GetMovementPath() const override { return &path; }
        bool IsVetoedByLink() const override { return true; }
        struct Path : PointSequence {
            Vec4* GetPoint(uint32_t, Vec4* out) const override { return &(*out = Vec4{4, 0, 4, 1}); }
        } path;
    };
    Focused writer;
    writer.scriptId = 1;
    Character tracked;
    tracked.transform.position = {3, 0, 0, 1};
    tracked.transform.rotation = Quat{0, 1, 0, 0};
    writer.focus = &tracked;
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.pointsA[3].x, 3.0f);
    EXPECT_EQ(snapshot_.focusPosition.x, 3.0f);
    EXPECT_EQ(snapshot_.pointsC[0].y, 1.0f);
    EXPECT_EQ(snapshot_.focusFlags & CharacterSnapshot::kFocusVeto, 0);

    // A tracked entity that is no character heads for the player's engine point, when there is one.
    WorldEntity marker;
    marker.transform.position = {7, 0, 0, 1};
    writer.focus = &marker;
    Character player;
    Entity::SetEnginePoint(&player, {0, 0, 9, 1});
    SetPlayerCharacter(&player);
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.pointsA[3].x, 7.0f);
    EXPECT_EQ(snapshot_.pointsA[4].z, 9.0f);
    SetPlayerCharacter(nullptr);
    // Without a player there is no engine point to head for, so the marker's own position fills
    // the heading as well.
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.pointsA[4], marker.transform.position);
    Entity::ForgetState(&player);

    // A member of the character's kind-1 group stands in when nothing is tracked.
    writer.focus = nullptr;
    Walking* member = Enter(std::make_unique<Walking>());
    member->scriptId = 2;
    member->transform.position = {5, 0, 0, 1};
    // The path answers (4, 0, 4) for whatever index is asked. The count of 2 gives it a last point
    // to ask for.
    member->path.count = 2;
    Settle();
    CharacterGroupRegistry* groups = GetCharacterGroupRegistry();
    CharacterGroupRegistry::JoinGroupLocked(groups, &writer, 1, 1, 1, 0);
    CharacterGroupRegistry::JoinGroupLocked(groups, member, 1, 1, 2, 0);
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.pointsA[3].x, 5.0f);
    EXPECT_EQ(snapshot_.pointsA[4].z, 4.0f) << "the last point of its path";
    EXPECT_NE(snapshot_.focusFlags & CharacterSnapshot::kFocusVeto, 0);
    // The registry is shared and still lists the characters of this test, so it is shut down
    // before the local writer ends.
    CharacterGroupRegistry::Shutdown(groups);
}

TEST_F(SnapshotSituationTest, AUsedObjectIsEngagedInUseModeTwoAndItsOpenStateFollowsTheUseCount) {
    // Answers the chosen use mode whatever argument it is asked with.
    struct Using : Character {
        int32_t GetEngagementKind(int32_t) const override { return mode; }
        int32_t mode = 2;
    };
    Using writer;
    writer.flags2 |= kSituationSpecialFlag;
    EngineObject object{};
    object.kind = 4;
    object.position = {1, 0, 1, 1};
    object.anchorOffset = {0, 0, 2, 0};
    // The writer names the object by index instead of by pointer, so the object needs an id.
    // Forget withdraws that id before the local object ends.
    writer.usedObjectIndex = static_cast<int32_t>(ObjectId::Make(&object));
    Entity::SetUseCount(&writer, 1);
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.hasEngaged, 1);
    EXPECT_EQ(snapshot_.engagedOpen, 1);
    // This is the object's position plus its anchor offset: 1 + 2 = 3 along z.
    EXPECT_EQ(snapshot_.engagedExtra.z, 3.0f);
    EXPECT_EQ(snapshot_.engagedGoalPosition.z, 1.0f) << "kind 4 stands at the object";
    // A second use closes the object again, so with kind 4 a count of 1 means open and 2 does not.
    Entity::SetUseCount(&writer, 2);
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.engagedOpen, 0);
    snapshot_.hasEngaged = 0;
    writer.mode = 1;
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_EQ(snapshot_.hasEngaged, 0) << "another use mode engages nothing";
    ObjectId::Forget(&object);
    Entity::ForgetState(&writer);
}

TEST_F(SnapshotSituationTest, ThePlayersBitMarksItsPlaceAndAlliesGiveTheirInteractionPoints) {
    for (int32_t i = 0; i < 2; ++i) {
        auto ally = std::make_unique<CharacterVariantC>();
        ally->scriptId = 500 + i;
        GiveSnapshot(ally.get(), 3, 2.0f + i);
        CharacterVariantC* entered = Enter(std::move(ally));
        // The first ally gets no interaction point, so the list of points must come out shorter
        // than the list of allies.
        if (i == 0) continue;
        InteractionPoints::Place(40, {7, 0, 7, 1});
        InteractionRecord record{};
        InteractionRecord::Init(&record);
        record.pointId = 40;
        // An entered character stays pending until it is settled. The interaction record belongs
        // to its pool entry, so that entry has to be in place first.
        Settle();
        WorldEntityManager::SetEntityInteractionRecord(manager_, entered->GetHandle(), record);
    }
    Settle();
    Character player;
    SetPlayerCharacter(&player);
    writer_.flags2 |= kSituationSpecialFlag;
    Write();
    ASSERT_EQ(snapshot_.allyCount, 3);
    EXPECT_TRUE(CharacterSnapshot::IsAllyPlayer(&snapshot_, 2));
    EXPECT_FALSE(CharacterSnapshot::IsAllyPlayer(&snapshot_, 1));
    // The points are packed and do not run parallel to the allies: the point at index 0 belongs to
    // the ally at index 1.
    ASSERT_EQ(snapshot_.allyPointCount, 1);
    EXPECT_EQ(lists_.allyPoints[0].x, 7.0f);
    SetPlayerCharacter(nullptr);
    InteractionPoints::Reset();
}

TEST_F(SnapshotSituationTest, TheTaskRecordsStartFromAClearedFirstWordAndThePlayersMotionCountsOnlyNearby) {
    // Old values are planted in the first words and in one further word, to show how far the
    // clearing goes.
    snapshot_.taskRecordA[0] = snapshot_.taskRecordB[0] = 7;
    snapshot_.taskRecordB[4] = 9;
    Write();
    EXPECT_EQ(snapshot_.taskRecordA[0], 0);
    EXPECT_EQ(snapshot_.taskRecordB[0], 0);
    EXPECT_EQ(snapshot_.taskRecordB[4], 9) << "only the first word";

    ASSERT_NE(writer_.taskController, nullptr);  // every character has one
    // The player's motion is checked with a follow task running on the writer, as the first
    // expectation needs a scene in which the motion counts.
    ASSERT_NE(StartFollowTask(), nullptr);
    LocalPlayerRecord local{};
    local.position = {3, 0, 3, 1};
    local.motion = {2, 0, 0, 0};
    SetLocalPlayerRecord(&local);
    Write();
    // The motion (2, 0, 0) comes out at length 1, so it is the direction that is stored and not
    // the speed.
    EXPECT_EQ(snapshot_.playerMotionDirection.x, 1.0f);
    local.position.y = 5.0f;  // too far above
    Write();
    EXPECT_EQ(snapshot_.playerMotionDirection.x, 0.0f);
    local.position = {30, 0, 0, 1};  // too far away
    Write();
    EXPECT_EQ(snapshot_.playerMotionDirection.x, 0.0f);
    // The player is back at the place that counted before, so the slow motion is the one thing
    // that can still rule it out.
    local.position = {3, 0, 3, 1};
    local.motion = {0.2f, 0, 0, 0};  // too slow
    Write();
    EXPECT_EQ(snapshot_.playerMotionDirection.x, 0.0f);
    EndFollowTask();
}

TEST_F(SnapshotSituationTest, ExposureTakesEveryBodyPointAndNeedsACosinePastTheThreshold) {
    Character lamp;
    Entity::SetEffectSource(&lamp, {{0, 0, 10, 1}, 1, writer_.GetHandle()});
    HazardRecord* light = &GetHazardTable()[1];
    light->direction = {0, 0, 1, 0};
    light->owner = lamp.GetHandle();
    light->flags |= HazardRecord::kActive;
    // At exactly the threshold's cosine (0.8) the light does not expose.
    light->position = {-3, 0, -4, 1};
    // The light stands at (-3, 0, -4), so the writer at the origin is (3, 0, 4) away with length
    // 5. The cosine to the beam along z is 4 / 5 = 0.8, and the comparison has to be strict to
    // leave it out.
    Write();
    EXPECT_EQ(snapshot_.exposure, 0.0f);
    // The first body point in the beam exposes the character.
    Entity::SetNamedPoint(&writer_, 0x48372f989dc9d75a, {-3, 0, 4, 0});  // straight down the beam
    // The named point is 8 from the light with a cosine of 1. That is beyond the 2 within which
    // the distance term is 1, so the check asks for an exposure above zero and not for an exact
    // value.
    Write();
    EXPECT_GT(snapshot_.exposure, 0.0f);
    Entity::ForgetState(&lamp);
}

TEST_F(SnapshotSituationTest, ALineWithoutLengthStillHasItsObstaclesAndTheRegistryGivesItsPoints) {
    CharacterVariantD writer;
    auto* knowledge = new ListedKnowledge();
    writer.knowledge = knowledge;
    Character* subject = Sense({0, 0, 0, 1});  // where the entry sensed it: the line is a point
    knowledge->entries = knowledge_->entries;
    (void)subject;
    Character tagged;
    tagged.transform.position = {0, 0, 3, 1};
    // The obstacle search goes by this tag; an entity in the table without it is not counted.
    Entity::AddTag(&tagged, 0x0129c65a10c1d363);
    TaggedEntityTable::Add(GetTaggedEntityTable(), &tagged);
    ActingRegistry::Add(GetActingRegistry(), ActingEntry{tagged.GetHandle(), {1, 2, 3, 1}, 1, 1});
    // The third member is 0 here and 1 in the entry above. That is the gate which keeps this point
    // out of the snapshot.
    ActingRegistry::Add(GetActingRegistry(), ActingEntry{tagged.GetHandle(), {4, 5, 6, 1}, 0, 1});
    WriteSnapshotSituation(&writer, &snapshot_);
    ASSERT_EQ(snapshot_.obstacleCount, 1);
    // A line without length has no direction to normalise. The clearance falls back to the plain
    // distance from its single point, here 3.
    EXPECT_FLOAT_EQ(snapshot_.obstacleClearances[0], 3.0f);
    ASSERT_EQ(snapshot_.registryPointCount, 1) << "the second does not pass its gate";
    EXPECT_EQ(snapshot_.registryPoints[0].y, 2.0f);
    knowledge->entries.clear();
    Entity::ForgetState(&tagged);
}

TEST_F(SnapshotSituationTest, AHeldItemOfTheCharacterIsMarkedAndAnotherObjectIsLeftAlone) {
    struct Holding : Character {
        void* GetHeldItem() const override { return item; }
        HeldItem* item = nullptr;
    };
    Holding writer;
    HeldItem item{};
    // The item names the writer as its holder, and that match is what earns the mark; having an
    // item in hand is not the test.
    item.holder = writer.GetHandle();
    writer.item = &item;
    WriteSnapshotSituation(&writer, &snapshot_);
    EXPECT_NE(snapshot_.linkFlags & CharacterSnapshot::kHeldItemOwned, 0);

    // This attached state is not a character snapshot. The writer has to notice that and return
    // before it writes or counts a situation.
    AttachedStateC other;
    const uint64_t before = PresentationRunCounts::Read().situations;
    WriteSnapshotSituation(&writer, &other);
    EXPECT_EQ(PresentationRunCounts::Read().situations, before);
}

TEST_F(SnapshotSituationTest, ASubjectThatKnowsTheCharacterGivesItsAimPointWithTheSpecialFlag) {
    writer_.flags2 |= kSituationSpecialFlag;
    Character* subject = Sense({0, 0, 4, 1});
    auto* known = new ListedKnowledge();
    SensedEntry aboutWriter;
    aboutWriter.subject = writer_.GetHandle();
    aboutWriter.aim = {0.5f, 1.5f, 0.5f, 1};
    // The writer looks itself up in the subject's knowledge. That search walks the chain from
    // `head`, so the list of sensed entries can stay empty.
    known->head = &aboutWriter;
    subject->knowledge = known;
    Write();
    EXPECT_EQ(snapshot_.observedAimPoint.y, 1.5f);
    // The subject lives in the pool and outlasts this test body, while the entry is a local, so
    // the chain is cut before the entry ends.
    known->head = nullptr;
}

TEST_F(SnapshotSituationTest, StatusRecordsAndTimersComeFromTheCharacter) {
    // The clock stands at 50 seconds. Stamps at 40 and 45 seconds therefore give 10 and 5 seconds
    // since.
    EntityClock clock{0, GameTime{50} << 32, 0};
    writer_.clock = &clock;
    writer_.playerTestStampA = GameTime{40} << 32;
    writer_.playerTestStampB = GameTime{45} << 32;
    writer_.navigationFlags |= Character::kNavigationFlag;
    writer_.navigationQuery.origin = {1, 2, 3, 1};
    // A leftover id is planted, so the 0 below shows that the writer overwrites it when no module
    // is active.
    snapshot_.activeModuleId = 99;
    Write();
    EXPECT_EQ(snapshot_.secondsSinceStampA, 10.0f);
    EXPECT_EQ(snapshot_.secondsSinceStampB, 5.0f);
    // The navigation flag set above is what lets the query's origin in as point 5; the test of the
    // named points leaves it unset and misses this bit.
    EXPECT_NE(snapshot_.pointMaskA & (1u << 5), 0u);
    EXPECT_EQ(snapshot_.pointsA[5].y, 2.0f);
    EXPECT_EQ(snapshot_.statusBits & CharacterSnapshot::kNotProjected, 0);
    EXPECT_EQ(snapshot_.activeModuleId, 0u) << "no module is active";
    EXPECT_EQ(snapshot_.navigationBlock.projection.position.z, 3.0f);
    writer_.clock = GetEntityClock();
}

TEST(ThreatRecordTest, AResetKeepsTheTopTwoFlagBitsAndAnAssignmentKeepsThemToo) {
    ThreatRecord record{};
    record.flags = 0xff;
    record.distance = 3.0f;
    record.sensedLevel = 2;
    record.position = {1.0f, 2.0f, 3.0f, 1.0f};
    ThreatRecord::Reset(&record);
    // Six low bits go and the top two stay: 0xff becomes 0xc0. Distance and sensed level are
    // cleared too, but the position keeps its old value.
    EXPECT_EQ(record.flags, 0xc0);
    EXPECT_EQ(record.distance, 0.0f);
    EXPECT_EQ(record.sensedLevel, 0);
    EXPECT_EQ(record.position.y, 2.0f);

    ThreatRecord source{};
    source.flags = 0x3f;
    source.distance = 7.0f;
    record.flags = 0x40;
    ThreatRecord::Assign(&record, source);
    // The low six bits come from the source and the top two stay with the target: 0x40 kept and
    // 0x3f taken give 0x7f.
    EXPECT_EQ(record.flags, 0x7f);
    EXPECT_EQ(record.distance, 7.0f);
}

TEST(SortThreatRecordsTest, OrdersAnyCountByDistance) {
    for (int32_t count : {0, 1, 2, 7, 8, 64}) {
        std::vector<ThreatRecord> records(static_cast<size_t>(count));
        // The distances run 0, 4, 8, 1, 5, 9, 2, 6 and so on. They repeat after 11 records, so the
        // largest count also sorts many equal ones. With a count of 0 the data pointer may be
        // null.
        for (int32_t i = 0; i < count; ++i) records[i].distance = static_cast<float>((i * 37) % 11);
        SortThreatRecords(records.data(), count);
        for (int32_t i = 1; i < count; ++i) EXPECT_LE(records[i - 1].distance, records[i].distance) << count;
    }
}

TEST_F(SnapshotSituationTest, AWrittenSnapshotCarriesItsCharactersTeamAndPositionToOtherReaders) {
    auto* first = EnterAt<CharacterVariantC>(20.0f);
    Character* second = EnterAt(2.0f);
    first->team = second->team = 5;
    first->scriptId = 0x21;
    second->scriptId = 0x22;
    Settle();
    for (Character* c : {static_cast<Character*>(first), second}) Character::CreateOwnedSnapshot(c);
    ASSERT_NE(first->ownedSnapshot, nullptr);
    ASSERT_NE(second->ownedSnapshot, nullptr);
    // The order matters. The second character's write reads the first one's snapshot, so team and
    // position must be there already.
    Character::WriteFrameSnapshot(first);
    Character::WriteFrameSnapshot(second);

    // The team queries read each snapshot's team.
    EXPECT_EQ(WorldEntityManager::CountObjectsInGroup(manager_, 5), 2);
    // Neither snapshot may still carry team 0 once both are written, or a query for that team
    // would count it.
    EXPECT_EQ(WorldEntityManager::CountObjectsInGroup(manager_, 0), 0);
    // The second character's ally list holds the first where it stands.
    const CharacterSnapshot* s = second->ownedSnapshot;
    // The first is a variant C and so qualifies as an ally. It stands at 20 and the second
    // character at 2, which gives the distance of 18.
    ASSERT_EQ(s->allyCount, 1);
    EXPECT_FLOAT_EQ(s->allyPositions[0].x, 20.0f);
    EXPECT_FLOAT_EQ(s->nearestAllyDistance, 18.0f);
}

}  // namespace

// Every ally walk of a frame reads one shared list of the pool's ally-class records; across a
// seeded scene that changes between the writes (teams, flags, entries, removals) the lists it
// writes must be the ones a walk of the whole pool writes.
class SharedAllyListTest : public SnapshotSituationTest {
protected:
    struct Written {
        int32_t allyCount;
        int32_t pointCount;
        float nearest;
        std::vector<Vec4> positions;
        std::vector<Vec4> points;

        // The comparison is exact, floats and order included: both ways of finding the allies must
        // yield the same values in the same sequence.
        bool operator==(const Written&) const = default;
    };

    // An ally of a drawn class and team, or with `team` a variant-C one of that team.
    Character* AddAlly(int32_t team = -1) {
        // The random draws make up the scene. Both runs have to make them in the same order, so
        // nothing here may depend on how the ally list is obtained.
        const uint32_t kind = team >= 0 ? 0 : RandomUInt() % 3;
        std::unique_ptr<Character> ally = kind == 0   ? std::make_unique<CharacterVariantC>()
                                          : kind == 1 ? std::make_unique<CharacterVariantE>()
                                                      : std::make_unique<Character>();
        // Ids fall between 5000 and 9095 and may repeat among the allies.
        ally->scriptId = 5000 + RandomUInt() % 4096;
        const auto snapshotTeam = static_cast<uint8_t>(team >= 0 ? team : 3 + RandomUInt() % 3);
        CharacterSnapshot* s = GiveSnapshot(ally.get(), snapshotTeam, RandomRange(-40.0f, 40.0f));
        // About one in seven starts out of use, so the filter on the flag has something to reject.
        if (RandomUInt() % 7 == 0) s->flags = CharacterSnapshot::kOutOfUseFlag;
        Character* entered = Enter(std::move(ally));
        // Every third one stands at an interaction point, which its ally list takes too.
        const auto point = static_cast<uint16_t>(RandomUInt() % 64);
        if (point % 3 == 0) {
            InteractionPoints::Place(point, Vec4{static_cast<float>(point), 1.0f, 0.0f, 1.0f});
            EntityPoolRecord* record = WorldEntityManager::FindRecordOfHandle(manager_, entered->GetHandle());
            // The character may still be pending, so its record is checked for null before the
            // interaction point is put on it.
            if (record != nullptr) InteractionPoints::Find(point, &record->interaction);
        }
        return entered;
    }

    Written WriteOnce() {
        Write();
        Written w{snapshot_.allyCount, snapshot_.allyPointCount, snapshot_.nearestAllyDistance, {}, {}};
        // The lists are copied because the next write reuses the same arrays.
        w.positions.assign(lists_.allyPositions, lists_.allyPositions + snapshot_.allyCount);
        w.points.assign(lists_.allyPoints, lists_.allyPoints + snapshot_.allyPointCount);
        return w;
    }

    // The scene from the seed, written to after each of its changes.
    std::vector<Written> RunScene() {
        SeedRandom(0x5eed);
        std::vector<Character*> allies;
        for (int32_t i = 0; i < 60; ++i) allies.push_back(AddAlly());
        // One the walk's filter leaves out for as long as it sleeps.
        AddAlly(3)->poolFlags |= kDistanceManagedFlag | kDormantFlag;
        Settle();
        std::vector<Written> written;
        // Six rounds of five writes give 30 results: after a change of the writer's team, after a
        // snapshot is altered in place, with a newcomer pending, with it settled, and after a
        // removal.
        for (int32_t round = 0; round < 6; ++round) {
            writer_.team = static_cast<uint8_t>(3 + round % 3);
            written.push_back(WriteOnce());
            Character* changed = allies[RandomUInt() % allies.size()];
            auto* s = static_cast<CharacterSnapshot*>(changed->attachedState);
            s->team = static_cast<uint8_t>(3 + RandomUInt() % 3);
            // Team, flag and position change without the pool knowing. A shared list that kept
            // copies of them would now differ from a fresh walk.
            s->flags ^= CharacterSnapshot::kOutOfUseFlag;
            s->transform.position.x += 1.0f;
            written.push_back(WriteOnce());
            allies.push_back(AddAlly(writer_.team));  // pending until settled: no walk passes it yet
            written.push_back(WriteOnce());
            Settle();
            written.push_back(WriteOnce());
            const size_t gone = RandomUInt() % allies.size();
            WorldEntityManager::RemoveEntity(manager_, allies[gone]);
            // The pointer leaves the list together with the character, or a later round could pick
            // one that has been removed.
            allies.erase(allies.begin() + static_cast<std::ptrdiff_t>(gone));
            written.push_back(WriteOnce());
        }
        return written;
    }
};

TEST_F(SharedAllyListTest, WritesWhatAWalkOfTheWholePoolWrites) {
    FrameMemory::SetLimitForTests(1);  // no list can be had: every write walks the pool
    EXPECT_EQ(AllyRoster::Current(manager_), nullptr);
    const std::vector<Written> walked = RunScene();
    FrameMemory::SetLimitForTests(0);
    // The second run needs the same empty world as the first, so the fixture is taken down and set
    // up again in the middle of the test. The usual TearDown then ends the second world.
    TearDown();
    delete writer_.knowledge;  // SetUp gives the writer a new one
    SetUp();
    const std::vector<Written> shared = RunScene();
    // Confirms that the second run could use a shared list; otherwise the test would compare the
    // pool walk with itself.
    EXPECT_NE(AllyRoster::Current(manager_), nullptr);

    ASSERT_EQ(shared.size(), walked.size());
    int32_t listed = 0;
    for (size_t i = 0; i < walked.size(); ++i) {
        EXPECT_TRUE(shared[i] == walked[i])
            << "write " << i << ": " << shared[i].allyCount << " allies beside " << walked[i].allyCount;
        listed += walked[i].allyCount;
    }
    // Two runs that list nobody would be equal as well, so the total has to show that there was
    // something to compare.
    EXPECT_GT(listed, 100) << "the scene lists allies";
}

TEST_F(SharedAllyListTest, IsDrawnOnceAndAgainOnlyWhenThePoolTheSlotsOrTheFrameMemoryChange) {
    FrameMemory::Reset();  // the list is carved from the start of the frame memory
    SeedRandom(7);
    for (int32_t i = 0; i < 8; ++i) AddAlly();
    Settle();
    const AllyRoster* first = AllyRoster::Current(manager_);
    ASSERT_NE(first, nullptr);
    // The count is noted because a redrawn list may lie elsewhere but must still name the same
    // number of allies.
    const int32_t listed = first->count;
    EXPECT_EQ(AllyRoster::Current(manager_), first) << "nothing changed";

    EnterRecord(&writer_);  // the writer is no ally: only the occupancy changed
    const AllyRoster* entered = AllyRoster::Current(manager_);
    EXPECT_NE(entered, first);
    EXPECT_EQ(entered->count, listed);

    auto newcomer = std::make_unique<CharacterVariantC>();  // a slot taken, nothing entered
    // Constructing the character takes a slot even though it is not entered, and that alone must
    // make the list be drawn again.
    EXPECT_NE(AllyRoster::Current(manager_), entered);

    // After a reset the list's memory serves other blocks: the list is drawn anew.
    FrameMemory::Reset();
    void* reused = FrameAlloc(4096, 18, 16);
    ASSERT_NE(reused, nullptr);
    // The old list lay at the start of the frame memory and is now overwritten. A cached pointer
    // that was still used would yield a count made of these bytes.
    std::memset(reused, 0x5a, 4096);
    const AllyRoster* renewed = AllyRoster::Current(manager_);
    ASSERT_NE(renewed, nullptr);
    // The newcomer was not entered, so the count is still that of the first list.
    EXPECT_EQ(renewed->count, listed);
}
