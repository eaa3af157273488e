/*
 * Checks how an owner actor copies named model parts, with their channel values, from the entity
 * that a request points at. The fixture gives a created owner and a plain source entity a
 * three-part model each. A test sets names and values on those models, calls CopyPartsFrom, then
 * reads the result code, the refresh counter and, for failures, the captured log lines.
 */
#include "entities/types/owner_actor_entity.h"

#include <gtest/gtest.h>

#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/world/world.h"

namespace {

// A model of up to three parts with two channels each.
struct TestModel {
    // The parts point into entries and the model points at parts, all inside this object. A copy
    // would still point at the original's arrays, so the fixture builds each TestModel in place.
    ModelEntry entries[3][2];
    ModelPart parts[3];
    ModelComponent model;

    explicit TestModel(int32_t count) {
        // All three parts are wired whatever the count, so a test can change partCount later
        // without touching the parts.
        for (int32_t i = 0; i < 3; ++i) parts[i] = ModelPart{2, entries[i], nullptr};
        model.partCount = count;
        model.parts = parts;
    }
};

class OwnerPartsTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        owner_ = static_cast<OwnerActorEntity*>(TypeRegistry::Create(OwnerActorEntity::kTypeHash));
        ASSERT_NE(owner_, nullptr);
        owner_->engineOwned = 1;
        Entity::SetModelComponent(owner_, &own_.model);
        Entity::SetModelComponent(&source_, &theirs_.model);
        request_.source = source_.GetHandle();
    }
    void TearDown() override {
        // Members die in reverse order, so the models go before source_. Detaching first keeps
        // either entity from holding a pointer to a dead model.
        Entity::SetModelComponent(owner_, nullptr);
        Entity::SetModelComponent(&source_, nullptr);
        Entity::Destroy(owner_);
        ResetWorldState();
    }

    OwnerActorEntity* owner_ = nullptr;
    WorldEntity source_;
    TestModel own_{3};
    TestModel theirs_{3};
    OwnerActorEntity::PartCopyRequest request_;
};

TEST_F(OwnerPartsTest, NamedPartsAreMadeToMatchAndTakeTheSourcesChannels) {
    theirs_.parts[0].name = "arm";
    theirs_.parts[2].name = "head";  // part 1 has no resource and is passed by
    // Values travel by name, not by index: source part 2 ("head") channel 0 ends in the owner's
    // part 1 channel 0, while "arm" lands in the owner's part 0.
    theirs_.entries[0][1].value = 0.25f;
    theirs_.entries[2][0].value = 0.75f;
    own_.parts[1].name = "head";

    SpawnResult result;
    owner_->CopyPartsFrom(&result, &request_, nullptr);

    EXPECT_EQ(result.code, 0);
    EXPECT_STREQ(own_.parts[0].name, "arm") << "the first unnamed part takes the new one";
    EXPECT_FLOAT_EQ(own_.entries[0][1].value, 0.25f);
    EXPECT_FLOAT_EQ(own_.entries[1][0].value, 0.75f) << "the part of the same name takes its channels";
    EXPECT_EQ(own_.parts[2].name, nullptr);
    EXPECT_EQ(own_.model.refreshes, 1u);
}

TEST_F(OwnerPartsTest, NoPartsToCopyRefreshesAndAnswersEmpty) {
    theirs_.model.partCount = 0;
    // The code starts at 7 so that a 0 afterwards proves the call wrote it.
    SpawnResult result{7, nullptr};
    owner_->CopyPartsFrom(&result, &request_, nullptr);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(own_.model.refreshes, 1u);

    OwnerActorEntity::PartCopyRequest stale;
    owner_->CopyPartsFrom(&result, &stale, nullptr);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(own_.model.refreshes, 2u) << "without a source the parts are only refreshed";
}

TEST_F(OwnerPartsTest, APartThatCannotBeMadeAnswersItsCodeWithALogLine) {
    // With each of the owner's parts named, and none called "arm", no unnamed part is left to take
    // the new name.
    for (ModelPart& part : own_.parts) part.name = "taken";
    theirs_.parts[0].name = "arm";
    ScopedLogCapture capture;
    SpawnResult result;
    owner_->CopyPartsFrom(&result, &request_, nullptr);
    EXPECT_EQ(result.code, OwnerActorEntity::kPartNotMade);
    EXPECT_EQ(capture.Lines().size(), 1u);
    // The failure returns before the refresh that a completed copy ends with.
    EXPECT_EQ(own_.model.refreshes, 0u);

    // A source without a model is told in a line of its own and copies nothing.
    Entity::SetModelComponent(&source_, nullptr);
    // The result still holds kPartNotMade from the call above, so the 0 below shows that it was
    // written anew.
    owner_->CopyPartsFrom(&result, &request_, nullptr);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(capture.Lines().size(), 2u);
}

}  // namespace
