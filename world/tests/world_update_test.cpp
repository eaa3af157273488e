/*
 * Checks how WorldEntityManager::Update runs over the entity pool and marks entities near or far,
 * and how CollectPendingActions lists characters to retire and decides their action. The update
 * tests enter characters whose ticks and steps append to one shared log, run an update, then
 * compare the log and the marks. The limit tests set FarLimitDistance and FarLimitCount first and
 * read the marks afterwards. The retirement tests skip the update: they make a record live by hand
 * and call the collection step directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "knowledge/entries/actor_knowledge.h"
#include "world/tests/world_fixture.h"

namespace {

// What ran, in order, and whether the world lock was held shared at the time.
struct PassLog {
    std::vector<std::string> events;
    // Starts true and is only ever cleared, so a single tick or step without the lock fails the
    // test, however many run after it.
    bool lockAlwaysHeld = true;
};

// Writes each tick to the log. A tick that gets a character other than the owner of this knowledge
// adds an extra event, so the comparison with the expected list fails without a separate check.
class LoggingKnowledge : public ActorKnowledge {
public:
    LoggingKnowledge(PassLog* log, const SharedMutex* lock, std::string name)
        : ActorKnowledge(0), log_(log), lock_(lock), name_(std::move(name)) {}
    void Tick(Character* character) override {
        log_->events.push_back("tick " + name_);
        if (character->knowledge != this) log_->events.push_back("wrong character");
        if (lock_->SharedDepthOfThisThread() == 0) log_->lockAlwaysHeld = false;
    }

private:
    PassLog* log_;
    const SharedMutex* lock_;
    std::string name_;
};

// Logs its movement step. Both pointers are null until EnterLogged sets them and MovementStep does
// not test them, so enter this type through EnterLogged before an update runs.
class LoggingCharacter : public Character {
public:
    void MovementStep() override {
        log->events.push_back("step " + name);
        if (lock->SharedDepthOfThisThread() == 0) log->lockAlwaysHeld = false;
    }
    PassLog* log = nullptr;
    const SharedMutex* lock = nullptr;
    std::string name;
};

class WorldUpdateTest : public WorldFixture {
protected:
    LoggingCharacter* EnterLogged(const std::string& name, float x, bool managed) {
        auto* c = EnterAt<LoggingCharacter>(x, managed);
        c->log = &log_;
        c->lock = &manager_->worldLock;
        c->name = name;
        c->knowledge = new LoggingKnowledge(&log_, &manager_->worldLock, name);
        return c;
    }

    // The player stands at the origin; it is not in the pool unless a test enters it.
    void PlacePlayer() {
        player_.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
        SetPlayerCharacter(&player_);
    }

    PassLog log_;
    Character player_;
};

TEST_F(WorldUpdateTest, KnowledgeTicksAllPrecedeWorldStepsUnderTheSharedLock) {
    PlacePlayer();
    EnterLogged("a", 5.0f, true);
    EnterLogged("b", 1.0f, false);
    EnterLogged("c", 9.0f, true);

    WorldEntityManager::Update(manager_);

    // Entities run in entry order, not by distance: b is nearest at 1 but still comes second. It
    // also shows that unmanaged entities are ticked and stepped. Finishing one entity before the
    // next would give tick a, step a, tick b instead.
    const std::vector<std::string> expected = {"tick a", "tick b", "tick c", "step a", "step b", "step c"};
    EXPECT_EQ(log_.events, expected);
    EXPECT_TRUE(log_.lockAlwaysHeld);
    EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0);
    EXPECT_FALSE(manager_->worldLock.IsHeldExclusiveByThisThread());
}

TEST_F(WorldUpdateTest, PendingRecordsArePromotedAndPassedInTheSameUpdate) {
    LoggingCharacter* a = EnterLogged("a", 1.0f, true);
    EntityPoolRecord* record = WorldEntityManager::FindRecordOfHandle(manager_, a->GetHandle());
    ASSERT_EQ(record->pending, 1);

    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager_, EntityFilter::All);
    EXPECT_TRUE(it.AtEnd()) << "a pending record is hidden before the update";

    WorldEntityManager::Update(manager_);
    EXPECT_EQ(record->pending, 0);
    EXPECT_EQ(log_.events, (std::vector<std::string>{"tick a", "step a"}));
    EXPECT_EQ(a->touched.load(), 1);
}

TEST_F(WorldUpdateTest, StaleRecordsAreClearedButNeverPassed) {
    EnterLogged("a", 1.0f, true);
    LoggingCharacter* b = EnterLogged("b", 2.0f, true);
    // The handle is copied first because b must not be used once pop_back has dropped it.
    // ForgetState needs the object, so it too has to come before pop_back.
    const EntityHandle hb = b->GetHandle();
    Entity::ForgetState(b);
    characters_.pop_back();

    WorldEntityManager::Update(manager_);
    EXPECT_EQ(WorldEntityManager::FindRecordOfHandle(manager_, hb)->pending, 0);
    EXPECT_EQ(log_.events, (std::vector<std::string>{"tick a", "step a"}));
}

TEST_F(WorldUpdateTest, WithoutPlayerNothingIsMarkedButEveryEntityRuns) {
    LoggingCharacter* a = EnterLogged("a", 500.0f, true);
    // A count of 0 would make a managed entity far if marking ran, so the unset mark shows that
    // marking was skipped. The two events are the tick and the step of a.
    FarLimitCount = 0;
    WorldEntityManager::Update(manager_);
    EXPECT_FALSE(Entity::WasMarked(a));
    EXPECT_EQ(log_.events.size(), 2u);

    // A later update without a player keeps the last mark.
    PlacePlayer();
    WorldEntityManager::Update(manager_);
    EXPECT_TRUE(Entity::IsFar(a));
    SetPlayerCharacter(nullptr);
    // With 12 places the count alone would no longer put a far, so a far mark after this update is
    // the one left from the update before.
    FarLimitCount = 12;
    WorldEntityManager::Update(manager_);
    EXPECT_TRUE(Entity::IsFar(a));
}

TEST_F(WorldUpdateTest, UnmanagedEntitiesAreNeverMarked) {
    PlacePlayer();
    Character* unmanaged = EnterAt(1.0f, false);
    Character* managed = EnterAt(1000.0f, true);
    FarLimitCount = 0;
    WorldEntityManager::Update(manager_);
    EXPECT_FALSE(Entity::WasMarked(unmanaged));
    EXPECT_TRUE(Entity::IsFar(managed));
}

// Entities stand on the x axis at the given distances from the player, entered in that
// order; `far` says which of them, by entry order, end up far.
struct LimitCase {
    const char* name;
    // 0 switches the distance test off and leaves the count to decide; otherwise a distance equal
    // to the limit is still near.
    float limitDistance;
    // How many of the nearest entities may be near. Here 0 is a real limit and not an off switch:
    // everything marked ends up far.
    uint32_t limitCount;
    std::vector<float> distances;
    std::vector<bool> far;
};

// WorldUpdateTest already brings the gtest fixture base, so only WithParamInterface is added;
// TestWithParam would bring a second one.
class WorldUpdateLimits : public WorldUpdateTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(WorldUpdateLimits, MarksNearAndFar) {
    const LimitCase& c = GetParam();
    PlacePlayer();
    FarLimitDistance = c.limitDistance;
    FarLimitCount = c.limitCount;
    std::vector<Character*> entered;
    for (float d : c.distances) entered.push_back(EnterAt(d));

    WorldEntityManager::Update(manager_);

    for (size_t i = 0; i < entered.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Entity::WasMarked(entered[i]));
        EXPECT_EQ(Entity::IsFar(entered[i]), c.far[i]);
    }
}

// NaN compares false with every number, so the two NaN cases pin down the result: far under a
// distance limit, near when only the count applies and has room.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// In distanceZeroLeavesCount there is one place and no distance limit, so 8000 takes the place and
// 9000 is far. The case names become part of the test names and have to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldUpdateLimits,
    ::testing::Values(LimitCase{"none", 10.0f, 12, {}, {}}, LimitCase{"oneNear", 10.0f, 1, {5.0f}, {false}},
                      LimitCase{"oneBeyondDistance", 10.0f, 1, {11.0f}, {true}},
                      LimitCase{"oneCountZero", 0.0f, 0, {1.0f}, {true}},
                      LimitCase{"exactlyAtLimitIsNear", 10.0f, 5, {10.0f}, {false}},
                      LimitCase{"distanceZeroLeavesCount", 0.0f, 1, {9000.0f, 8000.0f}, {true, false}},
                      LimitCase{"countKeepsNearest", 100.0f, 1, {30.0f, 20.0f}, {true, false}},
                      LimitCase{"countZeroWhateverDistance", 100.0f, 0, {1.0f, 2.0f}, {true, true}},
                      LimitCase{"nanIsBeyondDistance", 10.0f, 5, {kNaN, 1.0f}, {true, false}},
                      LimitCase{"nanNearWithoutDistanceLimit", 0.0f, 5, {kNaN}, {false}}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST_F(WorldUpdateTest, FullPoolKeepsTheNearestByCountAndDistance) {
    PlacePlayer();
    // Falls between two entities: i = 9 stands at 91 and i = 10 at 101.
    FarLimitDistance = 100.5f;
    FarLimitCount = 12;
    std::vector<Character*> entered;
    // Entered farthest first, so the order comes from the sort and not from the pool.
    for (int i = 127; i >= 0; --i) {
        // Every eighth entity, i = 7, 15 and so on to 127, is unmanaged: 16 of the 128. They fill
        // the pool but take none of the 12 near places.
        const bool managed = i % 8 != 7;
        entered.push_back(EnterAt(static_cast<float>(i) * 10.0f + 1.0f, managed));
    }
    ASSERT_TRUE(manager_->entityPool.IsFull());

    WorldEntityManager::Update(manager_);

    uint32_t near = 0;
    for (Character* c : entered) {
        // Turns the position back into the loop index, for example 1271 into 127. A float holds
        // these whole numbers exactly, so the cast cuts nothing off.
        const int i = static_cast<int>((c->transform.position.x - 1.0f) / 10.0f);
        if (i % 8 == 7) {
            EXPECT_FALSE(Entity::WasMarked(c));
            continue;
        }
        // The 12 nearest managed entities are 0..12 without 7; only those within 100.5 stay near.
        const bool expectNear = i * 10 + 1 <= 100.5f && i <= 12;
        EXPECT_EQ(!Entity::IsFar(c), expectNear) << i;
        near += Entity::IsFar(c) ? 0 : 1;
    }
    EXPECT_EQ(near, 9u);  // 0 to 9 without 7

    FarLimitDistance = 0.0f;
    WorldEntityManager::Update(manager_);
    near = 0;
    // Unmanaged entities are not skipped in this loop, so WasMarked has to keep them out of the
    // count.
    for (Character* c : entered) near += Entity::WasMarked(c) && !Entity::IsFar(c) ? 1 : 0;
    EXPECT_EQ(near, 12u);
}

TEST_F(WorldUpdateTest, PlayerInThePoolIsAmongTheNearest) {
    Character* player = EnterAt(3.0f);
    SetPlayerCharacter(player);
    Character* other = EnterAt(2.0f);
    // Distances are taken from the player, not from the origin: the player itself is at 0 and the
    // other entity at 1, so the single near place goes to the player.
    FarLimitCount = 1;
    WorldEntityManager::Update(manager_);
    EXPECT_FALSE(Entity::IsFar(player));
    EXPECT_TRUE(Entity::IsFar(other));
}

// A character that can be retired, with every test of the retirement step passing.
class RetiringCharacter : public Character {
public:
    bool IsOutOfAction() const override { return outOfAction; }
    bool IsBusy() const override { return busy; }
    bool CanTakeBinding() const override { return canTakeBinding; }

    bool outOfAction = true;
    bool busy = false;
    bool canTakeBinding = true;
};

class RetirementTest : public WorldFixture {
protected:
    RetiringCharacter* EnterRetiring() {
        auto* c = EnterAt<RetiringCharacter>(1.0f);
        Entity::AddTag(c, WorldUpdate::kRetirementTag);
        // Live, as after the update that follows its entry.
        WorldEntityManager::FindRecordOfHandle(manager_, c->GetHandle())->pending = 0;
        return c;
    }

    // Every character given a binding shares the fixture's one binding and one animation
    // component, so a test with several characters has to reset both between them.
    void GiveBinding(RetiringCharacter* c) {
        Entity::SetBindingComponent(c, &binding_);
        Entity::SetAnimationComponent(c, &animation_);
    }

    // Frees the entries that attaching left behind. The count goes to 0 so that a later call, such
    // as the one from TearDown, frees nothing twice.
    void ClearAnimationBindings() {
        for (uint32_t i = 0; i < animation_.count; ++i)
            MemFree(animation_.bindings[i].binding, sizeof(AnimationBinding));
        animation_.count = 0;
    }

    void TearDown() override {
        ClearAnimationBindings();
        WorldFixture::TearDown();
    }

    int target_ = 0;
    BindingComponent binding_{0x1, {&target_}};
    AnimationComponent animation_{};
};

TEST_F(RetirementTest, ListsOnlyCharactersThatQualify) {
    struct Case {
        const char* name;
        void (*change)(RetiringCharacter*);
        bool listed;
    };
    // Hold-off blocks only while positive: 1 and 2 keep the character off the list, -1 does not.
    // ForgetState takes the tag away, which makes the untagged case.
    const Case cases[] = {
        {"qualifies", [](RetiringCharacter*) {}, true},
        {"canAct", [](RetiringCharacter* c) { c->outOfAction = false; }, false},
        {"holdOffOne", [](RetiringCharacter* c) { c->HoldOffFrames = 1; }, false},
        {"holdOffTwo", [](RetiringCharacter* c) { c->HoldOffFrames = 2; }, false},
        {"holdOffNegative", [](RetiringCharacter* c) { c->HoldOffFrames = -1; }, true},
        {"excludedType", [](RetiringCharacter* c) { c->typeKey = WorldUpdate::kExcludedTypeKey; }, false},
        {"untagged", [](RetiringCharacter* c) { Entity::ForgetState(c); }, false},
        {"busy", [](RetiringCharacter* c) { c->busy = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RetiringCharacter* character = EnterRetiring();
        c.change(character);
        WorldEntityManager::CollectPendingActions(manager_);
        // One or zero, not a running total: each call rebuilds the list, and the characters of
        // earlier cases no longer qualify.
        ASSERT_EQ(manager_->pendingActionCount, c.listed ? 1 : 0);
        if (c.listed) {
            EXPECT_EQ(manager_->pendingActions[0].handle, character->GetHandle());
        }
        character->outOfAction = false;  // out of the way of the next case
    }
}

TEST_F(RetirementTest, DecidesTheActionOfEachListedCharacter) {
    struct Case {
        const char* name;
        void (*change)(RetiringCharacter*);
        bool withBinding;
        int32_t action;
    };
    // A blocked binding gives 0, while having no component at all gives kDestroy. State level 25
    // blocks and 24 does not, and the level counts only when the record's first member is true:
    // {false, 99} still gives kReplace.
    const Case cases[] = {
        {"attached", [](RetiringCharacter*) {}, true, PendingEntityAction::kReplace},
        {"noComponentToBind", [](RetiringCharacter*) {}, false, PendingEntityAction::kDestroy},
        {"cannotTakeBinding", [](RetiringCharacter* c) { c->canTakeBinding = false; }, true, 0},
        {"bindingBlockedFlag", [](RetiringCharacter* c) { c->flags2 |= Character::kBindingBlockedFlag; },
         true, 0},
        {"componentBlocks", [](RetiringCharacter* c) { c->componentBlocks[1] = 1; }, true, 0},
        {"highStateLevel",
         [](RetiringCharacter* c) {
             c->stateRecord = {true, 25};
         },
         true, 0},
        {"stateLevelBelow",
         [](RetiringCharacter* c) {
             c->stateRecord = {true, 24};
         },
         true, PendingEntityAction::kReplace},
        {"levelWithoutState",
         [](RetiringCharacter* c) {
             c->stateRecord = {false, 99};
         },
         true, PendingEntityAction::kReplace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RetiringCharacter* character = EnterRetiring();
        c.change(character);
        if (c.withBinding) GiveBinding(character);
        // An attach in an earlier case has changed the flags of the shared component, so they go
        // back to 0x1 before the next decision.
        binding_.flags = 0x1;
        // Each case's character starts with an empty animation component of its own.
        ClearAnimationBindings();
        WorldEntityManager::CollectPendingActions(manager_);
        ASSERT_EQ(manager_->pendingActionCount, 1);
        EXPECT_EQ(manager_->pendingActions[0].action, c.action);
        // Collecting does more than decide: for kReplace it also attaches the binding, which adds
        // one animation entry and turns flags 0x1 into 0x420001. In the other cases both stay as
        // they were.
        const bool attached = c.action == PendingEntityAction::kReplace;
        EXPECT_EQ(animation_.count, attached ? 1u : 0u);
        EXPECT_EQ(binding_.flags, attached ? 0x420001u : 0x1u);
        character->outOfAction = false;
    }
    // The last case attaches and nothing clears it afterwards, so its binding is still there to
    // inspect. A case added at the end has to attach too, or this fails.
    ASSERT_GT(animation_.count, 0u);
    EXPECT_NE(AnimationComponent::FindBinding(&animation_, WorldUpdate::kAnimationBindingKey), nullptr);
    EXPECT_EQ(animation_.bindings[0].binding->component, &binding_);
}

TEST_F(RetirementTest, SyncRecordGatesRetirementOnlyInEngineMode) {
    RetiringCharacter* character = EnterRetiring();
    GiveBinding(character);
    SyncRecord low{0.1f};
    Entity::SetSyncRecord(character, &low);

    WorldEntityManager::CollectPendingActions(manager_);
    EXPECT_EQ(manager_->pendingActions[0].action, PendingEntityAction::kReplace);

    // Same character and same sync value of 0.1: only the mode flag changes, and the action goes
    // from kReplace to 0.
    EngineModeFlag = 1;
    WorldEntityManager::CollectPendingActions(manager_);
    EXPECT_EQ(manager_->pendingActions[0].action, 0);
}

TEST_F(RetirementTest, ZeroFrameStepKeepsTheList) {
    EnterRetiring();
    WorldEntityManager::CollectPendingActions(manager_);
    ASSERT_EQ(manager_->pendingActionCount, 1);
    // The character no longer qualifies, so a rebuilt list would be empty; a count still at 1
    // shows that a frame step of 0 leaves the list untouched.
    static_cast<RetiringCharacter*>(characters_.back().get())->outOfAction = false;
    clock_->frameStepSeconds = 0.0f;
    WorldEntityManager::CollectPendingActions(manager_);
    EXPECT_EQ(manager_->pendingActionCount, 1);
}

TEST_F(RetirementTest, AttachAnimationBindingNeedsAResolvedComponent) {
    EXPECT_FALSE(WorldEntityManager::AttachAnimationBinding(manager_, nullptr));
    RetiringCharacter* character = EnterRetiring();
    EXPECT_FALSE(WorldEntityManager::AttachAnimationBinding(manager_, character));
    // No flags and a null target: the component exists but has nothing to bind. The refusal must
    // also leave its flags at 0.
    BindingComponent unresolved{0, {nullptr}};
    Entity::SetBindingComponent(character, &unresolved);
    EXPECT_FALSE(WorldEntityManager::AttachAnimationBinding(manager_, character));
    EXPECT_EQ(unresolved.flags, 0u);
}

TEST_F(RetirementTest, AttachingTwiceOrWithoutAnimationComponentKeepsNoSecondBinding) {
    RetiringCharacter* character = EnterRetiring();
    Entity::SetBindingComponent(character, &binding_);
    // No animation component: the binding is still reported, and nothing is left behind.
    EXPECT_TRUE(WorldEntityManager::AttachAnimationBinding(manager_, character));

    Entity::SetAnimationComponent(character, &animation_);
    EXPECT_TRUE(WorldEntityManager::AttachAnimationBinding(manager_, character));
    AnimationBinding* first = AnimationComponent::FindBinding(&animation_, WorldUpdate::kAnimationBindingKey);
    EXPECT_TRUE(WorldEntityManager::AttachAnimationBinding(manager_, character));
    EXPECT_EQ(animation_.count, 1u);
    EXPECT_EQ(AnimationComponent::FindBinding(&animation_, WorldUpdate::kAnimationBindingKey), first);
    // Masked, so that the component's own 0x1 does not matter; every bit of kBindingFlags has to
    // be set.
    EXPECT_EQ(binding_.flags & WorldUpdate::kBindingFlags, WorldUpdate::kBindingFlags);
}

}  // namespace
