/*
 * Spawns owner actors from a creation record and checks what the set-up builds, takes over or
 * refuses. The fixture files a definition and fills a default record; tests change that record,
 * call Spawn and inspect the entity, the last spawn code and the removal queue. Calling Source
 * first puts a live entity's handle in the record, which turns the next spawn into a successor
 * that inherits from that entity. World, scene, dependency index and removal queue are shared by
 * all tests, so the fixture resets them around each one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/attachment_list.h"
#include "engine/actors/carried_objects.h"
#include "engine/actors/targetable_record.h"
#include "engine/data/dependency_index.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_channels.h"
#include "engine/world/handle_replacement.h"
#include "engine/world/world.h"
#include "entities/types/owner_actor_entity.h"
#include "options/flag_table.h"

namespace {

constexpr uint64_t kDefinition = 0xde5;
// The names of the two entries filed with a flag of 1; a spawn without a source is expected to
// build these two parts, in this order.
constexpr uint64_t kParts[2] = {0xa1, 0xa2};

class OwnerSpawnTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        SpatialScene::Clear();
        HandleReplacement::ResetCount();
        // The middle entry has a flag of 0 and must be left out. That is why a build gives 2 parts
        // rather than 3, and why part 1 is 0xa2 and not 0xff.
        const DependencyEntry entries[3] = {{kParts[0], 1}, {0xff, 0}, {kParts[1], 1}};
        DependencyIndex::File(kDefinition, entries, 3);
        OwnerCreationRecord::InitDefault(&record_);
        // Written after InitDefault so that these values stand over its defaults. With the drop
        // off, a spawn keeps its place without needing a floor in the scene.
        record_.groundDropFlag = 0;
        record_.body.kindId = kDefinition;
    }
    void TearDown() override {
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        // Successor tests end with the source still queued for removal. Emptying the queue here
        // keeps it from changing the pending counts of the next test.
        Entity::FlushRemovalRequests();
        DependencyIndex::Reset();
        SpatialScene::Clear();
        ResetWorldState();
    }

    // Runs a whole spawn request against the current record_ and answers null when it is refused.
    // The request holds a pointer to record_, so edits made between two calls shape the next
    // entity. Successful entities are kept in made_ for TearDown to destroy.
    OwnerActorEntity* Spawn(const Vec4& at = Vec4{0, 0, 0, 1}) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, OwnerActorEntity::kTypeHash, nullptr, Transform{at, Quat{}});
        SpawnParams::Init(&params);
        params.creationRecord = &record_;
        auto* entity = OwnerActorEntity::Cast(SpawnEntity(&params));
        if (entity != nullptr) made_.push_back(entity);
        return entity;
    }

    // Makes the entity that a successor takes over, with recognisable identity values and a
    // position away from the origin. Its attachments carry script ids 1000, 1001 and so on in list
    // order, so a test can tell which one ended up where. The source enters made_ before its
    // attachments.
    WorldEntity* Source(int32_t attachments) {
        auto* source = new WorldEntity;
        source->engineOwned = 1;  // destroying it frees it
        source->nameHash = 0x5a5a;
        source->scriptId = 77;
        source->definitionName = kDefinition;
        source->transform.position = Vec4{4, 0, 1, 1};
        made_.push_back(source);
        for (int32_t i = 0; i < attachments; ++i) {
            auto* attached = new WorldEntity;
            attached->engineOwned = 1;
            attached->scriptId = static_cast<uint64_t>(1000 + i);
            made_.push_back(attached);
            AttachmentList::Add(source, attached);
        }
        // From here on, each Spawn in the test names this entity as its source, until the field is
        // overwritten by another Source call.
        record_.source = source->GetHandle();
        return source;
    }

    OwnerCreationRecord record_;
    std::vector<WorldEntity*> made_;
};

TEST_F(OwnerSpawnTest, AStaleSourceLeavesTheSetUpToTheDefinitionAndTheGroundDrop) {
    // The box spans y from -1 to 0, so an entity spawned above it at y 1.5 should come to rest at
    // exactly 0.
    SpatialScene::AddBox(Vec4{-2, -1, -2, 1}, Vec4{2, 0, 2, 1}, {nullptr, 0, 0x2});
    WorldEntity* source = Source(0);
    // The record keeps the handle, but it no longer resolves. The spawn must then act as if no
    // source had been given.
    Entity::Destroy(source);
    // The source is already destroyed, and it is the first entry of made_ in this test. Leaving it
    // there would make TearDown destroy it a second time.
    made_.erase(made_.begin());
    record_.groundDropFlag = 1;
    OwnerActorEntity* entity = Spawn(Vec4{0, 1.5f, 0, 1});
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->buildCount, 2) << "the definition's two flagged entries";
    ASSERT_NE(entity->physicsParts, nullptr);
    EXPECT_EQ(entity->physicsParts->count, 2);
    EXPECT_EQ(entity->physicsParts->parts[1].name, kParts[1]);
    EXPECT_EQ(entity->transform.position.y, 0.0f) << "dropped onto the box";
    EXPECT_FALSE(entity->secondaryEntity.IsSet());
    EXPECT_EQ(entity->GetOwnKeyedValues(), nullptr) << "keyed values are a successor's";
    EXPECT_EQ(Entity::GetTickMode(entity), 3);
    EXPECT_EQ(HandleReplacement::RunCount(), 0);
}

TEST_F(OwnerSpawnTest, FailedSetUpsAnswerTheirCodesAndRemoveWhatTheyMust) {
    record_.body.kindId = 0x404;  // not filed: nothing to build
    EXPECT_EQ(Spawn(), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), OwnerActorEntity::kNoBuild);
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u) << "the entity removes itself";
    // Emptied so that the next count of pending removals starts from zero.
    Entity::FlushRemovalRequests();

    record_.body.kindId = kDefinition;
    WorldEntity* source = Source(0);
    // The definition is filed again, so the build has something to work with; a physics definition
    // of zero parts makes the set-up fail at the later step instead.
    const OwnerPhysicsDefinition empty{0, nullptr};
    record_.physicsDefinition = &empty;
    EXPECT_EQ(Spawn(), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), OwnerActorEntity::kNoPhysicsParts);
    EXPECT_EQ(Entity::PendingRemovalCount(), 2u) << "the source is removed with the entity";
    Entity::FlushRemovalRequests();
    // The flush has already removed the source, so its pointer must leave made_ before TearDown
    // walks the list.
    made_.erase(std::find(made_.begin(), made_.end(), source));

    record_.physicsDefinition = nullptr;
    WorldEntity* kept = Source(1);
    // One more than the 31 part poses a record may carry.
    record_.body.entryCount = 32;
    EXPECT_EQ(Spawn(), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), OwnerActorEntity::kTooManyPartPoses);
    EXPECT_EQ(AttachmentList::Count(kept), 1) << "nothing is taken from the source of a refused spawn";
    // Unlike the two refusals above, this one queues neither the entity nor the source.
    EXPECT_EQ(Entity::PendingRemovalCount(), 0u);
}

// The walk starts at the last attachment and takes 32 of the 40: dependant 0 is attachment 39 and
// dependant 31 is attachment 8. Attachments 0 to 7 are never reached and keep their order on the
// source.
TEST_F(OwnerSpawnTest, ASuccessorTakesOverTheSourceAndItsFirst32Attachments) {
    WorldEntity* source = Source(40);
    std::vector<EntityHandle> attachments;
    // The handles are copied before the spawn, because the spawn takes most of them off the
    // source's list.
    for (int32_t i = 0; i < 40; ++i) attachments.push_back(AttachmentList::Get(source, i));
    OwnerActorEntity* entity = Spawn();
    ASSERT_NE(entity, nullptr);

    EXPECT_EQ(entity->nameHash, 0x5a5au);
    EXPECT_EQ(entity->scriptId, 77u);
    // Spawn asked for the origin; the 4 comes from the source's transform, which replaces the
    // requested place.
    EXPECT_EQ(entity->transform.position.x, 4.0f);
    EXPECT_EQ(entity->secondaryEntity, source->GetHandle());
    for (int32_t d = 0; d < OwnerActorEntity::kDependantCount; ++d)
        EXPECT_EQ(entity->dependants[d], attachments[static_cast<size_t>(39 - d)]) << d;
    // The loop below reads eight entries, so the test ends here if the count is off.
    ASSERT_EQ(AttachmentList::Count(source), 8) << "the attachments the walk did not reach stay";
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(AttachmentList::Get(source, i), attachments[static_cast<size_t>(i)]);
    EXPECT_EQ(AttachmentList::Count(entity), 32);

    EXPECT_EQ(HandleReplacement::RunCount(), 2);
    // The source is marked and queued but not gone yet, so its handle could still be compared
    // above.
    EXPECT_NE(source->stateFlags & OwnerActorEntity::kRemovalPending, 0u);
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u) << "the source leaves the world";

    LockedKeyVector* values = entity->GetOwnKeyedValues();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(LockedKeyVector::GetCapacity(values), 16u) << "a source without keyed values";
    EXPECT_EQ(LockedKeyVector::Size(values), 2u);
    TypedValue value;
    EXPECT_TRUE(LockedKeyVector::TryGetValue(values, &OwnerActorEntity::kSuccessorKeyA, &value));
    EXPECT_EQ(value.tag, ValueTag::Int);
    EXPECT_TRUE(LockedKeyVector::TryGetValue(values, &OwnerActorEntity::kSuccessorKeyB, &value));
    EXPECT_EQ(value.tag, ValueTag::Bool);
}

TEST_F(OwnerSpawnTest, TheOwnedObjectsModeFollowsTheModeWordAndTheKind) {
    struct Case {
        uint32_t kind;
        uint64_t modeWord;
        int32_t mode;
    };
    // A mode word other than 0 gives mode 2 whatever the kind: {7, 3} and {4, 1} both end there.
    // With a mode word of 0 the kind decides, so kind 7 gives 15 and kind 4 gives 7.
    const Case cases[] = {{7, 0, 15}, {8, 0, 15}, {4, 0, 7}, {5, 0, 9}, {1, 0, 6}, {7, 3, 2}, {4, 1, 2}};
    for (const Case& c : cases) {
        // This switch decides whether an owned object is made at all; the last lines turn it off
        // and expect none.
        record_.body.stateStored = 1;
        record_.body.typeValue = c.kind;
        record_.body.extraValue = c.modeWord;
        OwnerActorEntity* entity = Spawn();
        ASSERT_NE(entity, nullptr);
        auto* aux = static_cast<OwnerAuxObject*>(entity->ownedObject);
        ASSERT_NE(aux, nullptr);
        EXPECT_EQ(aux->mode, c.mode) << c.kind << " " << c.modeWord;
        EXPECT_EQ(aux->active, 0) << "level 0: bound with the mode only";
    }
    record_.body.stateStored = 0;
    EXPECT_EQ(Spawn()->ownedObject, nullptr);
}

TEST_F(OwnerSpawnTest, ChannelValuesComeFromTheRecord) {
    // The top bit is not part of the count. The whole byte is 159, which would be refused as too
    // many, while its low seven bits are 31 and pass.
    record_.body.entryCount = 0x80 | 31;
    record_.body.attribute4 = 0.25f;
    record_.body.attribute6 = 0.75f;
    record_.body.typeValue = 5;
    OwnerActorEntity* entity = Spawn();
    ASSERT_NE(entity, nullptr) << "31 part poses are the most a record may carry";
    EXPECT_EQ(Entity::GetChannelValue(entity, 4), 0.25f);
    // Channel 5 lies between two recorded channels and has no attribute set here, so it must stay
    // at 0 rather than pick up a neighbour's value.
    EXPECT_EQ(Entity::GetChannelValue(entity, 5), 0.0f);
    EXPECT_EQ(Entity::GetChannelValue(entity, 6), 0.75f);
    EXPECT_EQ(Entity::GetChannelValue(entity, 7), 1.0f) << "kind 5's channel";
}

TEST_F(OwnerSpawnTest, TheRecordsSwitchesAndOptionsReachTheEntity) {
    ResetTargetEvaluationCount();
    // These counters outlive a test, so spawns made by earlier tests have to be cleared before the
    // totals at the end can be compared.
    ResetOwnerActorCounts();
    record_.body.team = 4;
    record_.body.flagA = 5;
    record_.body.copiedByte = 6;
    // Bit n of this word stands for values[n]. With 0x3, values 11 and 12 are kept, and the 13 in
    // values[2] must come out as 0.
    record_.body.persistBlock.pairs[0][0] = 0x3;  // fields 0 and 1 are carried
    record_.body.persistBlock.values[0] = 11;
    record_.body.persistBlock.values[1] = 12;
    record_.body.persistBlock.values[2] = 13;  // not carried: cleared
    OwnerActorEntity* plain = Spawn();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->optionValue, 4);
    EXPECT_EQ(plain->optionBytes[0], 5);
    EXPECT_EQ(plain->optionBytes[1], 6);
    EXPECT_EQ(plain->flagTable.values[2], 0);
    EXPECT_EQ(plain->physicsState, 3) << "no second stage, physics state flag set";
    EXPECT_EQ(TargetEvaluationCount(), 0) << "the switch is off";
    EXPECT_EQ(Entity::GetTargetable(plain), plain->targetable);
    ASSERT_NE(plain->targetable, nullptr);
    EXPECT_EQ(plain->targetable->owner, plain->GetHandle());

    // Same record with the evaluation switch on: the two carried fields give two evaluations. The
    // physics state flag, now 0, lowers the state from 3 to 2.
    record_.body.filled = 1;
    record_.physicsStateFlag = 0;
    OwnerActorEntity* evaluated = Spawn();
    EXPECT_EQ(TargetEvaluationCount(), 2) << "one evaluation per carried field";
    EXPECT_EQ(evaluated->physicsState, 2);

    // Put back to 1, which alone gave state 3 above, so that a 2 below can be put down to the
    // request's parameters.
    record_.physicsStateFlag = 1;
    // Built by hand because Spawn has no way to add parameters to its request. The entity must
    // therefore be added to made_ by hand as well.
    SpawnParams params;
    SpawnParams::ConstructAt(&params, OwnerActorEntity::kTypeHash, nullptr, Transform{});
    SpawnParams::Init(&params);
    params.creationRecord = &record_;
    SpawnParameterSet::Set(&params.parameters, 0x6a32481aedcd8b42, TypedValue::MakeKey(5));
    SpawnParameterSet::Set(&params.parameters, 0xb774e5453fcc0d65, TypedValue::MakeBool(true));
    auto* staged = OwnerActorEntity::Cast(SpawnEntity(&params));
    ASSERT_NE(staged, nullptr);
    made_.push_back(staged);
    EXPECT_EQ(staged->physicsState, 2) << "the request's second stage";

    const DependencyEntry one{0xb1, 1};
    DependencyIndex::File(0xde6, &one, 1);
    record_.body.kindId = 0xde6;
    ASSERT_NE(Spawn(), nullptr) << "a definition of one part builds";
    record_.body.kindId = 0x404;
    EXPECT_EQ(Spawn(), nullptr);
    EXPECT_EQ(GetOwnerActorCounts().refused, 1);
    // The four are plain, evaluated, staged and the one-part build. The refused spawn is counted
    // apart and does not add to them.
    EXPECT_EQ(GetOwnerActorCounts().setUps, 4);
}

TEST_F(OwnerSpawnTest, ASuccessorBuildsFromTheSourcesPartsAndTakesItsFlags) {
    WorldEntity* source = Source(0);
    // Three parts, against the two flagged entries of the source's definition, so the build count
    // tells which of the two was used.
    BodyPart parts[3];
    BodyPartList list{3, parts};
    parts[2].name = 0xc3;
    source->physicsParts = &list;
    // Bit 18 is bit 2 of the third byte, since 18 = 2 * 8 + 2; the successor's first option byte
    // is expected to come from it.
    source->stateFlags = (1ull << 18) | (1ull << 29);
    OwnerActorEntity* entity = Spawn();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->buildCount, 3) << "the source's body parts, not its definition's two";
    EXPECT_EQ(entity->physicsParts->parts[2].name, 0xc3u);
    EXPECT_EQ(entity->optionBytes[0], 1) << "bit 2 of the source's third flag byte";
    EXPECT_EQ(entity->lineageFlag, 1);
    EXPECT_EQ(entity->successorFlag, 1);
    // The list lives on this test's stack while the source lives until TearDown, so the pointer
    // must be cleared before the test returns.
    source->physicsParts = nullptr;
}

TEST_F(OwnerSpawnTest, TheEntityBecomesATargetOfThePlayersCharacter) {
    WorldEntity player;
    // Three along x and four along z from the origin, where Spawn puts the entity: the distance is
    // the square root of 9 + 16, which is 5.
    player.transform.position = Vec4{3, 0, 4, 1};
    SetPlayerCharacter(&player);
    OwnerActorEntity* entity = Spawn();
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->targetable, nullptr);
    EXPECT_EQ(Entity::GetTargetable(entity), entity->targetable);
    EXPECT_EQ(PlayerTargets::Count(&player), 1);
    EXPECT_FLOAT_EQ(entity->spawnDistance, 5.0f) << "measured to the player's character";
    // The player is a local of this test, so the global pointer to it is dropped before it goes
    // out of scope.
    SetPlayerCharacter(nullptr);
}

TEST_F(OwnerSpawnTest, ASuccessorTakesTheSourcesHandedOverAndRecordNamedCarriedObjects) {
    WorldEntity* source = Source(0);
    // Four objects cover the choice: one qualifies by its type record, one by record type and kind
    // together, one has the right record type but another kind, and one has neither mark. The
    // first two move.
    CarriedObject handed;
    handed.typeRecord = TypeRegistry::RecordOf(CarriedObject::HandOverClass());
    CarriedObject named;
    named.typeHash = OwnerActorEntity::kCarriedRecordType;
    named.kind = OwnerActorEntity::kCarriedRecordKind;
    CarriedObject otherKind;
    otherKind.typeHash = OwnerActorEntity::kCarriedRecordType;
    otherKind.kind = 0x1;
    CarriedObject plain;
    for (CarriedObject* object : {&handed, &named, &otherKind, &plain})
        CarriedObjects::Attach(source, object);

    OwnerActorEntity* entity = Spawn();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(CarriedObjects::Count(entity), 2);
    EXPECT_EQ(handed.owner, entity->GetHandle());
    EXPECT_EQ(named.owner, entity->GetHandle());
    EXPECT_EQ(otherKind.owner, source->GetHandle()) << "a record naming another kind stays";
    EXPECT_EQ(plain.owner, source->GetHandle());
    EXPECT_EQ(handed.reowns, 1u);
    // The objects are locals, while both holders live until TearDown. Each holder lets go of them
    // before they go out of scope.
    for (WorldEntity* holder : {static_cast<WorldEntity*>(entity), source}) CarriedObjects::Release(holder);
}

// With fewer attachments than the limit, the downward walk must stop after index 0, not before it.
// Ids 1001 and 1000 come out in that order, and the source is left with none.
TEST_F(OwnerSpawnTest, AFewAttachmentsAllBecomeDependantsDownToTheFirst) {
    WorldEntity* source = Source(2);
    OwnerActorEntity* entity = Spawn();
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->dependants[0].Resolve(), nullptr);
    ASSERT_NE(entity->dependants[1].Resolve(), nullptr);
    EXPECT_EQ(entity->dependants[0].Resolve()->scriptId, 1001u);
    EXPECT_EQ(entity->dependants[1].Resolve()->scriptId, 1000u) << "attachment 0 is walked too";
    EXPECT_EQ(AttachmentList::Count(source), 0);
}

}  // namespace
