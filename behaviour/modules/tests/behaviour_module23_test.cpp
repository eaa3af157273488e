/*
 * Runs behaviour module 23 on spawned characters and checks its two start conditions, the states
 * it enters and what ending it undoes. The fixture gives a lone holder the hold condition and a
 * leader and mate the group condition, with separate modules for holder and mate. Tests that run a
 * module ask CanActivate, then call Activate and StateRunner::Sync before they look at states,
 * Update or End. Knowledge, records, timed status and clock are fixture members that the
 * characters merely point to, so a test changes freshness by editing an age or a stamp.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module23.h"
#include "character/class/character.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "entities/types/typed_object_entity.h"
#include "gameplay/pair_link_object.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule23;

constexpr uint64_t kReactionRecordKey = 0x2323000000000023;

// A kind-2 record marked `age` before its clock's now, about `subject`.
class MarkedRecord : public KnowledgeEntryBase {
public:
    const EntityClock* GetClock() const override { return clock; }
    // The stamp is worked out from the clock at each call, so the record keeps its age whatever
    // the clock says. The clock is dereferenced without a test and must be set first.
    GameTime* GetLastSeenStamp(GameTime* out, int32_t /*index*/) const override {
        return &(*out = clock->now - age);
    }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Init comes first because only the position is written here; the handle and the rest of
        // the transform keep what it sets.
        HandleAndTransform::Init(out);
        out->transform.position = Vec4{6.0f, 0.0f, 2.0f, 1.0f};
        return out;
    }
    const EntityClock* clock = nullptr;
    GameTime age = 0;
    WorldEntity* subject = nullptr;
};

// Both entries start null, a character that knows of nothing. Tests plug records in and take them
// out through the public pointers.
class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    KnowledgeEntryBase* primary = nullptr;
    KnowledgeEntryBase* secondary = nullptr;
};

// A variant-A holder whose module-23 flag is set, with a timed status; and a
// pair group whose mate is a variant C, its head the leader; all on a manual
// clock.
class Module23Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        holder_ = Spawn<CharacterVariantA>(0.0f);
        leader_ = Spawn<Character>(3.0f);
        mate_ = Spawn<CharacterVariantC>(4.0f);
        for (Character* c : {static_cast<Character*>(holder_), leader_, static_cast<Character*>(mate_)})
            c->clock = &time_;
        holder_->scriptId = 0x231;
        leader_->scriptId = 0x232;
        mate_->scriptId = 0x233;
        holder_->module23Flag = 1;
        holder_->knowledge = &knowledge_;
        // Both records read the characters' own clock, so an age of 0 means seen at this very
        // moment.
        primary_.clock = secondary_.clock = &time_;
        TimedStatus::Init(&status_);
        holder_->timedStatus = &status_;
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        // Leader and mate join with the same third argument and so share one group; the leader
        // takes role 1, its head, and the mate role 2.
        CharacterGroupRegistry::JoinGroupLocked(registry, leader_, 1, CharacterGroup::kPairKind, 1, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry, mate_, 1, CharacterGroup::kPairKind, 2, 0);
        link_.id = 7023;
        mate_->linkObjectHandle = link_.GetHandle();
        mate_->knowledge = &mateKnowledge_;
        // The mate knows a record from the start because the look state ends without one. The
        // holder gets its record test by test.
        mateKnowledge_.primary = &primary_;
        holderModule_ = static_cast<Module*>(BuildBehaviourModule(23));
        mateModule_ = static_cast<Module*>(BuildBehaviourModule(23));
        ASSERT_TRUE(BehaviourModule::Init(holderModule_, holder_, 23));
        ASSERT_TRUE(BehaviourModule::Init(mateModule_, mate_, 23));
    }
    void TearDown() override {
        // The modules go first, while the characters they were initialised with still exist. The
        // knowledge and status pointers lead to fixture members, so they are cut before the base
        // teardown deals with the characters.
        delete holderModule_;
        delete mateModule_;
        for (Character* c : {static_cast<Character*>(holder_), static_cast<Character*>(mate_)}) {
            TaskControllerBase::Clear(c->taskController);
            c->knowledge = nullptr;
        }
        holder_->timedStatus = nullptr;
        // One test registers a record that lives on its own stack, so the key must not outlast
        // that test. The call also runs after tests that registered nothing.
        NameRegistry::Unregister(kReactionRecordKey);
        PopulationFixture::TearDown();
    }
    // The group is looked up through the mate. A failed lookup is recorded as a test failure and
    // gives null.
    CharacterGroup* Group() {
        CharacterGroup* group = nullptr;
        EXPECT_TRUE(CharacterGroupRegistry::FindGroupOf(GetCharacterGroupRegistry(), mate_, 1, &group));
        return group;
    }
    // A fresh kind-2 record for the holder.
    void Fresh(MarkedRecord* record, GameTime age) {
        // The kind is written again each time because tests also change it to make a record stop
        // counting.
        record->Kind = 2;
        record->age = age;
    }

    ScopedAssertThrow assertThrow_;
    // This clock is not advanced in any test here; spans are made by moving ages and stamps
    // against it.
    EntityClock time_{0, GameTime{8000} << 32, 0};
    CharacterVariantA* holder_ = nullptr;
    Character* leader_ = nullptr;
    CharacterVariantC* mate_ = nullptr;
    PairLinkObject link_;
    Knowing knowledge_;
    Knowing mateKnowledge_;
    MarkedRecord primary_;
    MarkedRecord secondary_;
    TimedStatus status_;
    Module* holderModule_ = nullptr;
    Module* mateModule_ = nullptr;
};

TEST_F(Module23Test, TheHoldConditionNeedsTheFlagAndAHoldTimeOrARecordFresherThan1500s) {
    uint64_t value = 0;
    EXPECT_FALSE(holderModule_->CanActivate(holder_, &value)) << "no record, no hold time";
    knowledge_.primary = &primary_;
    // The limit is strict: an age equal to kFreshSpan fails, and one tick less passes.
    Fresh(&primary_, Module::kFreshSpan);
    EXPECT_FALSE(holderModule_->CanActivate(holder_, &value)) << "exactly 1500 s is not fresh";
    primary_.age = Module::kFreshSpan - 1;
    EXPECT_TRUE(holderModule_->CanActivate(holder_, &value));
    primary_.Kind = 1;
    EXPECT_FALSE(holderModule_->CanActivate(holder_, &value)) << "only kind 2 counts";
    // The primary record still has kind 1 here, so the success can come only from the secondary
    // one.
    knowledge_.secondary = &secondary_;
    Fresh(&secondary_, 0);
    EXPECT_TRUE(holderModule_->CanActivate(holder_, &value)) << "the secondary record comes first";
    knowledge_.secondary = nullptr;
    // With the secondary gone and the primary of the wrong kind no record counts; a hold time one
    // tick ahead of now is enough alone.
    holderModule_->holdUntil = time_.now + 1;
    EXPECT_TRUE(holderModule_->CanActivate(holder_, &value)) << "the hold time";
    // The hold time still lies ahead, which shows that the flag is needed as well and not instead.
    holder_->module23Flag = 0;
    EXPECT_FALSE(holderModule_->CanActivate(holder_, &value));
}

TEST_F(Module23Test, TheGroupConditionFollowsALeaderWithModule23Pending) {
    uint64_t value = 0;
    // A current stamp leaves the leader's pending module as the only obstacle to the first check.
    Group()->activityStamp = time_.now;
    EXPECT_FALSE(mateModule_->CanActivate(mate_, &value)) << "the leader has another module pending";
    leader_->pendingModuleIndex = Module::kPendingModule;
    EXPECT_TRUE(mateModule_->CanActivate(mate_, &value));
    // The stamp is exactly one span old, and that already counts as run out.
    Group()->activityStamp = time_.now - Module::kGroupStampSpan;
    EXPECT_FALSE(mateModule_->CanActivate(mate_, &value)) << "a group stamp 450 s old, not linked";
    link_.linkState = PairLinkObject::kLinked;
    EXPECT_TRUE(mateModule_->CanActivate(mate_, &value)) << "linked, the stamp does not matter";
    // CanActivate takes the character as an argument, so the holder's module can be asked about
    // the leader, which has none of its own.
    EXPECT_FALSE(holderModule_->CanActivate(leader_, &value)) << "the head is no follower";

    // A variant C that heads its own pair, with module 23 pending, follows nobody.
    auto* head = Spawn<CharacterVariantC>(8.0f);
    head->clock = &time_;
    head->scriptId = 0x234;
    head->pendingModuleIndex = Module::kPendingModule;
    CharacterGroupRegistry::JoinGroupLocked(GetCharacterGroupRegistry(), head, 2, CharacterGroup::kPairKind,
                                            1, 0);
    CharacterGroup* own = nullptr;
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(GetCharacterGroupRegistry(), head, 1, &own));
    // The fresh stamp and the pending module rule out the other causes, so being the head is what
    // makes the answer false.
    own->activityStamp = time_.now;
    EXPECT_FALSE(Module::IsFollowingGroupLeader(head));
}

// Exactly one condition must hold: a variant-A character is never a variant C, so the two
// cannot meet in one character, and a running module ends when its one condition goes.
TEST_F(Module23Test, ARunningModuleEndsWhenItsConditionGoes) {
    uint64_t value = 0;
    knowledge_.primary = &primary_;
    Fresh(&primary_, 0);
    ASSERT_TRUE(holderModule_->CanActivate(holder_, &value));
    holderModule_->Activate(holder_, 0, 0);
    // Sync puts the state change asked for by activation into effect; the runner is not looked at
    // before that.
    StateRunner::Sync(&holderModule_->runner);
    EXPECT_TRUE(holderModule_->Update(holder_));
    // Masking with both bits proves two things at once: the hold bit is set and the group bit is
    // clear.
    EXPECT_EQ(holderModule_->moduleFlags & (Module::kGroupCondition | Module::kHoldCondition),
              Module::kHoldCondition);
    // The record stays in place but its kind no longer counts, and no hold time was set to carry
    // the module on.
    primary_.Kind = 0;
    EXPECT_FALSE(holderModule_->Update(holder_)) << "neither condition";
}

TEST_F(Module23Test, HoldingArmsTheTimedStatusInMode2AndTheEndPutsItBack) {
    knowledge_.primary = &primary_;
    Fresh(&primary_, 0);
    uint64_t value = 0;
    ASSERT_TRUE(holderModule_->CanActivate(holder_, &value));
    holderModule_->Activate(holder_, 0, 0);
    StateRunner::Sync(&holderModule_->runner);
    EXPECT_EQ(holderModule_->runner.GetCurrentDescriptor(), &Module::kPointState);
    EXPECT_EQ(status_.mode, Module::kHoldMode);
    EXPECT_EQ(status_.floorStamp, time_.now);
    EXPECT_EQ(holder_->modeCode, 2);
    // The hold time is set by hand because activation leaves it at kNeverTime; otherwise the last
    // check could not show that End clears it.
    holderModule_->holdUntil = time_.now + Units(5);
    holderModule_->End(holder_);
    EXPECT_EQ(status_.mode, 0);
    EXPECT_EQ(holderModule_->holdUntil, kNeverTime);
}

TEST_F(Module23Test, OnlyAFreshSecondaryRecordAboutAnObjectWithAReactionRecordExtendsTheHold) {
    ReactionHoldRecord hold;
    hold.holdSeconds = 40.0f;
    NameRegistry::Register(kReactionRecordKey, &hold);
    TypedObjectEntity object;
    object.description.recordKey = kReactionRecordKey;
    knowledge_.primary = &primary_;
    Fresh(&primary_, 0);
    // The primary record is about the same object that later extends the hold, so the difference
    // lies in the entry and not in its subject.
    primary_.subject = &object;
    uint64_t value = 0;
    ASSERT_TRUE(holderModule_->CanActivate(holder_, &value));
    holderModule_->Activate(holder_, 0, 0);
    EXPECT_TRUE(holderModule_->Update(holder_));
    EXPECT_EQ(holderModule_->holdUntil, kNeverTime) << "a primary record never extends it";

    knowledge_.secondary = &secondary_;
    secondary_.subject = &object;
    // The primary record stays fresh throughout, so Update keeps returning true while the
    // secondary one is still too old to count.
    Fresh(&secondary_, Module::kSecondaryFreshSpan);
    EXPECT_TRUE(holderModule_->Update(holder_));
    EXPECT_EQ(holderModule_->holdUntil, kNeverTime) << "30 s old is not fresh";
    secondary_.age = Module::kSecondaryFreshSpan - 1;
    EXPECT_TRUE(holderModule_->Update(holder_));
    // The hold counts from now and not from when the record was seen: a record nearly 30 s old
    // still gives the full 40 s, not about 10.
    EXPECT_EQ(holderModule_->holdUntil, time_.now + SecondsToTime(40.0f));
}

TEST_F(Module23Test, TheLookStateLooksAtTheRecordAndEndsWithoutOne) {
    leader_->pendingModuleIndex = Module::kPendingModule;
    Group()->activityStamp = time_.now;
    uint64_t value = 0;
    ASSERT_TRUE(mateModule_->CanActivate(mate_, &value));
    mateModule_->Activate(mate_, 0, 0);
    StateRunner::Sync(&mateModule_->runner);
    ASSERT_EQ(mateModule_->runner.GetCurrentDescriptor(), &Module::kLookState);
    // The group condition still holds at this point, so it is the state's own tick that ends for
    // want of a record.
    mateKnowledge_.primary = nullptr;
    EXPECT_FALSE(StateRunner::TickCurrent(&mateModule_->runner));
}

}  // namespace
