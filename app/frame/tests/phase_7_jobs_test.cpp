/*
 * Calls the helpers of the seventh frame phase directly and checks the records they fill: a
 * relation target, a frame request, held state times, a posted message and the late position
 * steps. Inputs are put into process-wide tables, lists and registries first, then one call is
 * made and its output compared. Because that state outlives a test, it is reset around the tests
 * that use it, and listeners or entities tied to locals are withdrawn before the locals end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/frame/phase_7_jobs.h"
#include "app/frame/tests/frame_world.h"
#include "character/class/character.h"
#include "engine/actors/frame_relations.h"
#include "engine/core/assert.h"
#include "engine/render/frame_objects.h"
#include "engine/spatial/simulation.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "options/pending_entity_updates.h"

namespace {

class RelationSyncTest : public ::testing::Test {
protected:
    // The copy of the last table is reset along with the relations: if it kept an earlier test's
    // contents, a first sync could find nothing changed and skip the upload that the test counts.
    void SetUp() override {
        ResetFrameRelationsForTests();
        ResetRelationTableCopyForTests();
    }
    void TearDown() override {
        ResetFrameRelationsForTests();
        ResetRelationTableCopyForTests();
    }

    RelationSyncTarget target_ = {};
};

TEST_F(RelationSyncTest, TableGoesToTheTargetOnlyWhenItChanged) {
    // The two tables are marked at different bytes, so the target's contents tell which service
    // was read.
    GetServiceRelationTable(4)->bytes[10] = 7;
    GetServiceRelationTable(6)->bytes[20] = 9;

    SyncRelationTable(&target_, 0);  // service 4's table
    EXPECT_EQ(target_.tableUploads, 1);
    EXPECT_EQ(target_.table.bytes[10], 7);
    SyncRelationTable(&target_, 0);
    EXPECT_EQ(target_.tableUploads, 1);

    SyncRelationTable(&target_, 2);  // any selector but 0 takes service 6's
    EXPECT_EQ(target_.tableUploads, 2);
    EXPECT_EQ(target_.table.bytes[20], 9);
    // The upload replaces the whole table: byte 10 held 7 from service 4 and is 0 again because
    // service 6 never set it.
    EXPECT_EQ(target_.table.bytes[10], 0);
    // A change in one byte far into the table is enough for a new upload, so the comparison must
    // reach at least this index.
    GetServiceRelationTable(6)->bytes[2047] = 1;
    SyncRelationTable(&target_, 2);
    EXPECT_EQ(target_.tableUploads, 3);
}

TEST_F(RelationSyncTest, PairsThatPassThePairTestAreSetOrClearedByTheirFlag) {
    const int32_t a = RelationNames::Add(0xa);
    const int32_t b = RelationNames::Add(0xb);
    const int32_t c = RelationNames::Add(0xc);
    // Only a-b and c-a are active; b-c stays inactive on purpose, for entry 3 below.
    RelationNames::SetPairActive(a, b, true);
    RelationNames::SetPairActive(c, a, true);
    const RelationPairEntry entries[] = {
        {1, 0xa, 0xb, 1},  // set
        {2, 0xa, 0xc, 0},  // clear (pair given in the other order)
        {3, 0xb, 0xc, 1},  // pair not active
        {4, 0xa, 0xd, 1},  // 0xd is not a known name
    };
    const RelationPairList pairs = {4, entries};
    NamedLists::Register(kRelationPairListKey, kRelationListTypeKey, &pairs);

    SyncRelationTable(&target_, 0);
    // Entry 1 is active with flag 1 and goes to the set list; entry 2 is active with flag 0 and
    // goes to the clear list. Entries 3 and 4 fail the pair test and must appear in neither,
    // whatever their flag.
    ASSERT_EQ(target_.setCount, 1);
    EXPECT_EQ(target_.setIds[0], 1u);
    ASSERT_EQ(target_.clearCount, 1);
    EXPECT_EQ(target_.clearIds[0], 2u);
    EXPECT_EQ(target_.recordCount, 0);
}

TEST_F(RelationSyncTest, GroupMembersGoToTheTargetOnlyForSelectorOne) {
    const int32_t a = RelationNames::Add(0xa);
    const int32_t b = RelationNames::Add(0xb);
    RelationNames::SetPairActive(a, b, true);
    // Only the addresses of these two matter; they stand for records that the target keeps by
    // pointer.
    int recordA = 0;
    int recordB = 0;
    // The member without a record is skipped, so three members give two records, in list order.
    const RelationGroupMember members[] = {{0x1, &recordA}, {0x2, nullptr}, {0x3, &recordB}};
    const RelationGroupMember others[] = {{0x4, &recordA}};
    // The second group names 0xe, which was never added, so its member is left out; otherwise the
    // count below would be 3.
    const RelationGroup groups[] = {{0xa, 0xb, 3, members}, {0xa, 0xe, 1, others}};
    const RelationGroupList list = {2, groups};
    NamedLists::Register(kRelationGroupListKey, kRelationListTypeKey, &list);

    SyncRelationTable(&target_, 2);
    EXPECT_EQ(target_.recordCount, 0);
    SyncRelationTable(&target_, 1);
    ASSERT_EQ(target_.recordCount, 2);
    EXPECT_EQ(target_.records[0], &recordA);
    EXPECT_EQ(target_.records[1], &recordB);
}

class FrameRequestTest : public ::testing::Test {
protected:
    // The key test sets this global to 1, and the next test would then get the other leading key.
    void TearDown() override {
        EngineModeFlag = 0;
        ResetFrameRelationsForTests();
    }
};

TEST_F(FrameRequestTest, BudgetFollowsTheStatusBytesAndTheFrameNumber) {
    struct Case {
        uint8_t statusA;
        uint8_t statusC;
        uint64_t frame;
        uint32_t budget, rate, frames, ceiling;
    };
    // With statusA set, the idle values come only on multiples of 30: 60 and 90 qualify, 61 does
    // not and gets zeros with the ordinary ceiling. With statusA 0 the frame number does not hold
    // the budget back, as frame 61 shows. statusC zeroes budget, rate and frames, yet on frame 90
    // the idle ceiling still applies.
    const Case cases[] = {
        {1, 0, 60, kIdleBudget, kRequestRate, kIdleFrames, kIdleCeiling},  // every 30th frame
        {1, 0, 61, 0, 0, 0, kRequestCeiling},
        {0, 0, 61, kActiveBudget, kRequestRate, kActiveFrames, kRequestCeiling},
        {0, 1, 61, 0, 0, 0, kRequestCeiling},
        {1, 1, 90, 0, 0, 0, kIdleCeiling},  // statusC takes the budget, not the ceiling
    };
    for (const Case& c : cases) {
        FrameStateBlock block = {};
        block.statusA = c.statusA;
        block.statusC = c.statusC;
        FrameRequestRecord request;
        BuildFrameRequest(&request, block, c.frame);
        // The casts make the status bytes print as numbers; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(request.budget, c.budget) << int(c.statusA) << int(c.statusC) << c.frame;
        EXPECT_EQ(request.rate, c.rate);
        EXPECT_EQ(request.frames, c.frames);
        EXPECT_EQ(request.ceiling, c.ceiling);
        EXPECT_EQ(request.urgent, 0);
    }
}

TEST_F(FrameRequestTest, KeysComeInOrderSkipZeroesAndStopAtTen) {
    EngineFrameInputs* inputs = GetEngineFrameInputs();
    inputs->recordCount = 12;
    // The keys are 100, 0, 102, 103 and so on up to 111.
    for (int32_t i = 0; i < 12; ++i) inputs->recordKeys[i] = i == 1 ? 0 : 100 + i;
    inputs->extraKeys[0] = 7;
    FrameRequestRecord request;

    BuildFrameRequest(&request, FrameStateBlock{}, 1);
    // The leading key, 100 and the eight keys 102 to 109 fill the ten places, so 110, 111 and the
    // extra key 7 are dropped.
    ASSERT_EQ(request.keyCount, 10);
    EXPECT_EQ(request.keys[0], kPlainRequestKey);
    EXPECT_EQ(request.keys[1], 100u);
    EXPECT_EQ(request.keys[2], 102u);  // the zero key of record 1 is left out
    EXPECT_EQ(request.keys[9], 109u);

    // With no records the extra key comes straight after the leading key, which the mode flag now
    // selects. The same request is filled again, so its count must start over.
    inputs->recordCount = 0;
    EngineModeFlag = 1;
    BuildFrameRequest(&request, FrameStateBlock{}, 1);
    ASSERT_EQ(request.keyCount, 2);
    EXPECT_EQ(request.keys[0], kEngineModeRequestKey);
    EXPECT_EQ(request.keys[1], 7u);
}

TEST(HeldStatesTest, TimeGrowsWhileTheStateIsOneAndRestartsOtherwise) {
    FrameStateBlock block = {};
    // State A is 1 and B is 2, so only A gains 0.25. The next call gives both 1 and brings A to
    // 0.5 and B to 0.25; the third resets A with state 0 while B goes on to 0.5.
    UpdateHeldStates(&block, 1, 2, 0.25f);
    UpdateHeldStates(&block, 1, 1, 0.25f);
    EXPECT_FLOAT_EQ(block.heldTimeA, 0.5f);
    EXPECT_FLOAT_EQ(block.heldTimeB, 0.25f);
    UpdateHeldStates(&block, 0, 1, 0.25f);
    EXPECT_EQ(block.heldTimeA, 0.0f);
    EXPECT_FLOAT_EQ(block.heldTimeB, 0.5f);
}

struct PostedTarget {
    int32_t count = 0;
    uint64_t args[2] = {};
    int32_t tags[4] = {};
    uint32_t value = 0;
};

// The context is the PostedTarget given at registration. Each message overwrites the fields, so
// they describe the last one and count tells how many came.
void RecordTarget(void* context, NamedMessage* message) {
    auto* posted = static_cast<PostedTarget*>(context);
    posted->count++;
    posted->args[0] = message->Arg(0).GetKey();
    posted->args[1] = message->Arg(1).GetKey();
    posted->value = static_cast<uint32_t>(message->Arg(2).GetKey());
    for (int32_t i = 0; i < 4; ++i) posted->tags[i] = message->Arg(i).tag;
}

TEST(TargetChangeTest, PostsOnlyANewTargetWithThePreviousOneAndTheRegistryValue) {
    ScopedAssertThrow assertThrow;
    ResetFrameRelationsForTests();
    // Leftover messages would be delivered by the Pump below, so the queue is emptied before the
    // listener is registered.
    GetGlobalMessageQueue()->Clear();
    PostedTarget posted;
    RegisterNamedMessageListener(kTargetChangeEvent, &RecordTarget, &posted);
    auto player = std::make_unique<Character>();
    // The registry is keyed by the low 32 bits of the player's id; the value returns as the
    // message's third argument.
    EngineRegistry::SetValue(static_cast<uint32_t>(player->id), 77);
    player->lastPostedTarget = 5;

    // Target 5 equals lastPostedTarget, so this call posts nothing; the count of 1 after the pump
    // comes from target 9 alone.
    EXPECT_FALSE(PostTargetChange(player.get(), 5));
    EXPECT_TRUE(PostTargetChange(player.get(), 9));
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(posted.count, 1);
    EXPECT_EQ(posted.args[0], 9u);
    EXPECT_EQ(posted.args[1], 5u);
    EXPECT_EQ(posted.value, 77u);
    EXPECT_EQ(posted.tags[0], ValueTag::Key);
    EXPECT_EQ(posted.tags[2], ValueTag::EntityId);
    EXPECT_EQ(player->lastPostedTarget, 9u);

    // The listener holds the address of a local, so it has to be withdrawn before the test
    // returns.
    UnregisterNamedMessageListener(kTargetChangeEvent, &RecordTarget, &posted);
    Entity::ForgetState(player.get());
    ResetFrameRelationsForTests();
}

class UpdateCounting : public WorldEntity {
public:
    void UpdateStep() override { updates++; }
    int32_t updates = 0;
};

// The late position pass hands on the tracked entities that do not keep their own position,
// never the player, and the reference position with whether a player exists.
TEST(LateWorldPositionPassTest, PassesUnsyncedTrackedPositionsAndThePlayerReference) {
    ScopedAssertThrow assertThrow;
    FrameWorld world(0);
    ResetFrameRelationsForTests();
    ResetEngineFrameObjectsForTests();
    ResetSimulationForTests();
    Simulation* simulation = GetSimulation();
    ASSERT_NE(simulation, nullptr);
    simulation->itemsDone[kSimulationStageCount - 1] = 1;  // a stage end value above 0

    std::vector<std::unique_ptr<SyncRecord>> syncs;
    std::vector<std::unique_ptr<WorldEntity>> entities;
    // Declared after both vectors, so it is destroyed first and forgets the entities' state while
    // they and their sync records still exist. Being a destructor, it also runs when an ASSERT
    // leaves the test early.
    struct ForgetSyncRecords {
        const std::vector<std::unique_ptr<WorldEntity>>& entities;
        ~ForgetSyncRecords() {
            for (const auto& entity : entities) Entity::ForgetState(entity.get());
        }
    } forget{entities};
    // Tracks a new entity at the given slot through its handle. The records are held by
    // unique_ptr, so the raw pointer given to SetSyncRecord stays valid as the vector grows.
    auto add = [&](float x, uint8_t hasSync, float sync, int32_t slot) {
        entities.push_back(std::make_unique<WorldEntity>());
        entities.back()->transform.position = {x, 0.0f, 0.0f, 1.0f};
        GetTrackedEntityTable()[slot] = {entities.back()->GetHandle()};
        if (hasSync == 0) return;
        syncs.push_back(std::make_unique<SyncRecord>(SyncRecord{sync}));
        Entity::SetSyncRecord(entities.back().get(), syncs.back().get());
    };
    add(1.0f, 0, 0.0f, 0);                   // no sync record
    add(2.0f, 1, kLateSyncLimit, 3);         // at the limit: passed
    add(3.0f, 1, kLateSyncLimit + 1.0f, 5);  // keeps its own position
    // The player is tracked too and has no sync record, which would otherwise let it through; the
    // count of 2 below shows that it is left out.
    WorldEntity player;
    player.transform.position = {9.0f, 0.0f, 0.0f, 1.0f};
    GetTrackedEntityTable()[7] = {player.GetHandle()};
    SetPlayerCharacter(&player);

    LateWorldPositionPass(0);
    const LatePositionSteps* steps = GetLatePositionSteps();
    ASSERT_EQ(steps->positionCount, 2);
    EXPECT_EQ(steps->positions[0].x, 1.0f);
    EXPECT_EQ(steps->positions[1].x, 2.0f);
    EXPECT_EQ(steps->referenceCount, 1);
    EXPECT_EQ(steps->reference.x, 9.0f);
    EXPECT_EQ(steps->referenceHasPlayer, 1);
    EXPECT_EQ(GetEngineFrameObjects()->stageEndCalls[3], 1);

    // Without a stage end value only the pending entity updates run: a live entity updates
    // unless bit 0 of its first flag byte is set; a stale handle is passed over.
    SetPlayerCharacter(nullptr);
    simulation->itemsDone[kSimulationStageCount - 1] = 0;
    ResetLatePositionStepsForTests();
    UpdateCounting updates, skipped;
    skipped.flags = 1;
    EntityHandle stale = {};
    {
        // The entity ends with this block, leaving a handle that outlives what it referred to.
        UpdateCounting gone;
        stale = gone.GetHandle();
    }
    for (const EntityHandle& handle : {updates.GetHandle(), skipped.GetHandle(), stale})
        ASSERT_TRUE(QueuePendingEntityUpdate(handle));
    LateWorldPositionPass(0);
    // The queue is emptied of all three handles, including those that led to no update.
    EXPECT_EQ(PendingEntityUpdateCount(), 0);
    EXPECT_EQ(updates.updates, 1);
    // UpdateStep above changes only its own counter, so this mark comes from outside the override.
    EXPECT_EQ(updates.touched, 1);
    EXPECT_EQ(skipped.updates, 0);
    // The entities are still in the tracked table, so a zero count means the position part did not
    // run.
    EXPECT_EQ(steps->positionCount, 0);
    EXPECT_EQ(steps->referenceCount, 0);
    ResetFrameRelationsForTests();
    ResetEngineFrameObjectsForTests();
    ResetSimulationForTests();
}

}  // namespace
