// What a character's current action is directed at: the engine object of the entity its target
// request holds (the distinguished character for that kind), else the interactive entity its
// use moves it to; nothing else counts.

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/interactive_entity.h"
#include "engine/core/assert.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

// A valid entry about a subject.
class SubjectRecord : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    EntityHandle subject;
};

class CurrentTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        object_.owner = target_.GetHandle();
        ObjectId::Make(&object_);
        playerObject_.owner = player_.GetHandle();
        ObjectId::Make(&playerObject_);
        InteractiveEntity::Register(&used_);
    }
    void TearDown() override {
        Entity::ForgetTargets(&c_);
        InteractiveEntity::Forget(&used_);
        ObjectId::Forget(&object_);
        ObjectId::Forget(&playerObject_);
        SetPlayerCharacter(nullptr);
    }

    ScopedAssertThrow assertThrow_;
    Character c_;
    WorldEntity target_;
    WorldEntity player_;
    EngineObject object_{};
    EngineObject playerObject_{};
    EngineObject unusable_{};
    InteractiveEntity used_;
};

TEST_F(CurrentTargetTest, TheTargetRequestsObjectComesFirstThenTheUsedEntity) {
    EXPECT_EQ(c_.GetCurrentTarget(), nullptr) << "an idle request and no use";
    c_.targetRequest.kind = TargetKind::Entity;
    c_.targetRequest.entity = target_.GetHandle();
    EXPECT_EQ(c_.GetCurrentTarget(), &object_);

    Entity::SetTargetObject(&c_, &used_);
    EXPECT_EQ(c_.GetCurrentTarget(), &object_) << "the request's object wins over the use";
    c_.targetRequest.entity = player_.GetHandle();
    ObjectId::Forget(&playerObject_);
    EXPECT_EQ(c_.GetCurrentTarget(), static_cast<EngineObject*>(&used_)) << "an entity with no object";

    c_.targetRequest.kind = TargetKind::DistinguishedCharacter;
    ObjectId::Make(&playerObject_);
    EXPECT_EQ(c_.GetCurrentTarget(), static_cast<EngineObject*>(&used_)) << "no distinguished character yet";
    SetPlayerCharacter(&player_);
    EXPECT_EQ(c_.GetCurrentTarget(), &playerObject_);

    c_.targetRequest.kind = TargetKind::LocalPoint;
    Entity::SetTargetObject(&c_, &unusable_);
    EXPECT_EQ(c_.GetCurrentTarget(), nullptr) << "a point, and an object that is no interactive entity";
}

// The entity a character tracks by default: its override while an override flag is set, else
// its primary knowledge entry's subject, else none while it may act, else its world entity.
TEST(FallbackTrackedEntityTest, IsTheDefaultFocus) {
    ScopedAssertThrow assertThrow;
    Character c;
    WorldEntity subject;
    WorldEntity overriding;
    SubjectRecord entry;
    entry.subject = subject.GetHandle();
    PrimaryKnowledge knowledge;
    c.knowledge = &knowledge;
    EXPECT_EQ(c.GetFallbackTrackedEntity(), nullptr) << "no entry, and the character may act";
    knowledge.record = &entry;
    EXPECT_EQ(c.GetFallbackTrackedEntity(), &subject);
    EXPECT_EQ(c.GetFallbackTrackedEntityTouched(), &subject);
    c.overrideHandle = overriding.GetHandle();
    EXPECT_EQ(c.GetFallbackTrackedEntity(), &subject) << "an override handle without its flag";
    c.overrideFlags[1] = 1;
    EXPECT_EQ(c.GetFallbackTrackedEntity(), &overriding);
    c.knowledge = nullptr;
}

}  // namespace
