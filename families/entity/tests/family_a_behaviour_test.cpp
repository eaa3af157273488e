/*
 * Runs FamilyAEntity::UpdateBehaviour on a test entity and checks which parts of the step are
 * reached and what they leave behind. The fixture gives the entity a definition and a motion
 * controller; a test then queues a command, or sets the mode, flags and pointers the step reads,
 * and calls the step. Calls are seen through counting subclasses and through plain functions put
 * into the shared table of steering behaviours, which have no object of their own and so write to
 * globals. The table, those globals, the local player record and the manual ticks outlive a test,
 * so a test that uses them resets them first or puts them back.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/time.h"
#include "engine/navigation/nav_region.h"
#include "engine/platform/session.h"
#include "engine/render/proxy_set.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "families/entity/family_a_attachment.h"
#include "families/entity/family_a_component.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_idle_time.h"
#include "families/entity/family_a_profile.h"
#include "families/entity/family_b_companion.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/family_a_motion_states.h"
#include "families/script/family_a_follower.h"
#include "families/steering/steering_behaviours.h"

namespace {

constexpr uint64_t kDefinitionKey = 0xbe11a001;

// Counts what the behaviour step asks of the entity and its slot.
class CountingEntity : public FamilyAEntity {
public:
    // The step sets flag bits through the returned pointer, so a plain byte is enough to read them
    // back; the removal test looks for 0x04.
    uint8_t* GetPropertyRecordFlags() override { return &propertyFlags; }
    void OnBehaviourFrame() override { ++frames; }
    void OnContact(void* object) override {
        touched = object;
        ++contacts;
    }
    uint8_t propertyFlags = 0;
    int32_t frames = 0;
    // Only the contact count is cleared between the cases of the contact test, so this pointer
    // still names the object of the last case that really touched.
    void* touched = nullptr;
    int32_t contacts = 0;
};

// Takes the third slot's place, so it adds no fields: what it sees is kept outside.
WorldEntity* g_stoppedBy = nullptr;
int32_t g_stops = 0;
class CountingSlot : public FamilyATargetSlot {
public:
    void Stop(WorldEntity* owner, int32_t, int32_t) override {
        g_stoppedBy = owner;
        ++g_stops;
    }
};
// The slot is built in place inside the entity's targetSlots array, so a larger class would write
// past element 2.
static_assert(sizeof(CountingSlot) == sizeof(FamilyATargetSlot));

// SetUp clears this before each test; a test with several cases clears it again for each case.
int32_t g_seeks = 0;
// A replacement behaviour still has to initialise the output, because the steering step that
// called it goes on to use it.
void CountSeek(FamilyAEntity*, SteeringContext*, const Vec4&, float, float, SteeringOutput* out) {
    ++g_seeks;
    SteeringOutput::Init(out);
}

// Which of the replaceable behaviours a steering mode reached, in order.
std::string g_reached;
// Each name is added with a trailing space, so comparing the whole string checks which behaviours
// ran, in what order and how often: one sensing gives exactly "sense ".
void NoteAlign(FamilyAEntity*, SteeringContext*, float, float, SteeringOutput* out) {
    g_reached += "align ";
    SteeringOutput::Init(out);
}
WorldEntity* NoteSense(FamilyAEntity*, SteeringContext*, int32_t, int32_t*) {
    g_reached += "sense ";
    // Null stands for nothing sensed, so the step has no entity to react to and the string holds
    // the call alone.
    return nullptr;
}
void NotePathStep(FamilyAEntity*, SteeringContext*) {
    g_reached += "path ";
}

int32_t g_companionFrames = 0;
class CountingCompanion : public FamilyBCompanion {
public:
    void FrameStep() override { ++g_companionFrames; }
};

// A seek and an attachment that take a known number of ticks.
constexpr uint64_t kSeekTicks = 40;
// Much larger than the seek's 40 ticks, so that attachment time counted by mistake would be plain
// in the steering total: 2080 instead of 80 after two steps.
constexpr uint64_t kAttachmentTicks = 1000;
// The tick counter moves only by this call while manual ticks are on, which makes the measured
// time exact and independent of the machine.
void SlowSeek(FamilyAEntity*, SteeringContext*, const Vec4&, float, float, SteeringOutput* out) {
    AdvanceManualTicks(kSeekTicks);
    SteeringOutput::Init(out);
}

class SlowAttachment : public FamilyAAttachment {
public:
    void FrameStep() override { AdvanceManualTicks(kAttachmentTicks); }
};

// What the owned objects and the approach reaction were asked, kept outside: the entity frees
// its objects with itself.
struct OwnedCalls {
    int32_t attachmentFrames = 0;
    int32_t followerTests = 0;
    int32_t followerSteps = 0;
    int32_t approaches = 0;
    const LocalPlayerRecord* approachedBy = nullptr;
};
OwnedCalls g_owned;

class CountingAttachment : public FamilyAAttachment {
public:
    void FrameStep() override { ++g_owned.attachmentFrames; }
};

class CountingFollower : public FamilyAFollowerBase {
public:
    // The result of Test is fixed at construction, so checking both outcomes takes two followers:
    // one that refuses the step and one that allows it.
    explicit CountingFollower(bool passes) : passes_(passes) {}
    bool Test() override {
        ++g_owned.followerTests;
        return passes_;
    }
    void Step() override { ++g_owned.followerSteps; }

private:
    bool passes_;
};

void CountApproach(FamilyAEntity*, const LocalPlayerRecord* player) {
    ++g_owned.approaches;
    g_owned.approachedBy = player;
}

// Holds one entity whose definition is a member of the fixture, so a test can change a definition
// field between two steps and the next step sees it.
class FamilyABehaviourTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        definition_.seekWeight = 1.0f;
        // The definition is filed under its key before the entity's dataRecord is pointed at that
        // key, and it stays filed until the entity is gone.
        NameRegistry::Register(kDefinitionKey, &definition_);
        entity_ = Make<CountingEntity>(false);
        NamedRef::Init(&entity_->dataRecord, kDefinitionKey, 0);
        entity_->motionController = FamilyAMotionController::Create(0);
        FamilyAMotionController::Init(entity_->motionController, nullptr, entity_);
        // The same value the step writes once the third slot has expired, so no expiry is pending
        // unless a test sets a time of its own.
        entity_->thirdSlotExpiry = kIdleTimerValue;
        g_seeks = 0;
        // Replaces the seek for every test here; one that needs another seek overwrites the entry
        // afterwards, and TearDown resets the table.
        FamilyASteeringBehaviours::Get()->seek = &CountSeek;
    }
    void TearDown() override {
        FamilyASteeringBehaviours::Reset();
        // Tests that let the removal queue destroy the entity set the pointer to null, which keeps
        // it from being destroyed a second time here.
        if (entity_ != nullptr) Entity::Destroy(entity_);
        NameRegistry::Unregister(kDefinitionKey);
        FamilyAFixture::TearDown();
    }
    // Init fills in the remaining fields first, so a queued command differs from an empty one only
    // in its kind and value.
    void Queue(int32_t kind, uint64_t value = 0) {
        FamilyACommand command;
        FamilyACommand::Init(&command);
        command.kind = kind;
        command.value = value;
        entity_->QueueCommand(command);
    }

    FamilyADefinition definition_{};
    CountingEntity* entity_ = nullptr;
};

TEST_F(FamilyABehaviourTest, AnEntityToBeRemovedIsDestroyedAndRunsNothingElse) {
    Queue(FamilyACommand::kHalt);
    entity_->flagsC |= FamilyAEntity::kToBeRemoved;
    // Removal requests are held in a list shared by all entities, so the test compares with the
    // count before the step and not with zero.
    const size_t pending = Entity::PendingRemovalCount();
    entity_->UpdateBehaviour();
    EXPECT_EQ(Entity::PendingRemovalCount(), pending + 1);
    EXPECT_NE(entity_->propertyFlags & 0x04, 0);
    EXPECT_EQ(entity_->commandQueue.count, 1);  // commands did not run
    EXPECT_EQ(entity_->frames, 0);
    // The step only asks for removal; the entity still exists and can be read until this flush
    // destroys it, after which the pointer must be dropped.
    Entity::FlushRemovalRequests();
    entity_ = nullptr;
}

// For the commands tested, motionMode ends up equal to the command's kind. The second half keeps
// the point command's mode and shows that a controller holding still in a use state overrides the
// steering without changing motionMode.
TEST_F(FamilyABehaviourTest, TheMovementModeChoosesTheSteeringAndHoldingInUseSteersAsModeZero) {
    struct Case {
        int32_t kind;
        int32_t seeks;
    };
    const Case cases[] = {{FamilyACommand::kHalt, 0},
                          {FamilyACommand::kPoint, 1},
                          {FamilyACommand::kValue, 1},
                          {FamilyACommand::kSuspend, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        g_seeks = 0;
        Queue(c.kind);
        // Set to a nonzero speed before each step, so that the zero expected after a halt must
        // have been written by that step.
        entity_->motionRecord.targetSpeed = 3.0f;
        entity_->UpdateBehaviour();
        EXPECT_EQ(entity_->motionMode, c.kind);
        EXPECT_EQ(g_seeks, c.seeks);
        if (c.kind == FamilyACommand::kHalt) {
            EXPECT_EQ(entity_->motionRecord.targetSpeed, 0.0f);
        }
    }
    // One step was made for each of the four cases, and the suspended one counts as well: the
    // frame hook and the component step run whatever the mode.
    EXPECT_EQ(entity_->frames, 4);
    EXPECT_EQ(entity_->componentBehaviourSteps, 4u);

    // Holding still in a use state: mode 0 whatever the command was.
    Queue(FamilyACommand::kPoint);
    // This step takes the point command off the queue before the controller changes state, so the
    // next step differs only in the use state and the hold flag.
    entity_->UpdateBehaviour();
    StateRunner::SwitchTo(entity_->motionController, FamilyAMotionStates::Get(FamilyAMotionStates::kUse));
    StateRunner::Sync(entity_->motionController);
    entity_->motionController->flags |= FamilyAMotionController::kHoldStill;
    // With the mode still kPoint the seek would normally run once; zero seeks and a speed of 0 are
    // what mode zero gives.
    g_seeks = 0;
    entity_->motionRecord.targetSpeed = 3.0f;
    entity_->UpdateBehaviour();
    EXPECT_EQ(entity_->motionMode, FamilyACommand::kPoint);
    EXPECT_EQ(g_seeks, 0);
    EXPECT_EQ(entity_->motionRecord.targetSpeed, 0.0f);
}

int32_t g_avoidances = 0;
void CountAvoidance(FamilyAEntity*, SteeringContext*, bool, SteeringOutput* out) {
    ++g_avoidances;
    SteeringOutput::Init(out);
}

TEST_F(FamilyABehaviourTest, ObstacleAvoidanceSteersOnlyAnEntityThatAsksForIt) {
    FamilyASteeringBehaviours::Get()->avoidance = &CountAvoidance;
    for (const bool asks : {false, true}) {
        g_avoidances = 0;
        entity_->flagsB = asks ? FamilyAEntity::kAvoidance : 0;
        Queue(FamilyACommand::kPoint);
        entity_->UpdateBehaviour();
        EXPECT_EQ(g_avoidances, asks ? 1 : 0) << asks;
    }
}

TEST_F(FamilyABehaviourTest, ModeSixClaimsOnlyAFamilyATarget) {
    FamilyAEntity* target = Make(false);
    target->scriptId = 0x6601;
    target->claimedTime = 0;
    GameTime now = 0x2800000000;
    EntityClock clock{1, now, 0};
    // Only the target gets this clock, so a claimedTime equal to its time shows that the claim is
    // stamped with the target's clock and not with the claiming entity's.
    target->clock = &clock;
    Queue(FamilyACommand::kValue, target->scriptId);
    entity_->UpdateBehaviour();
    EXPECT_EQ(target->claimedTime, now);

    // A target of another class: nothing changes on it.
    WorldEntity* plain = new WorldEntity;
    plain->engineOwned = 1;
    plain->scriptId = 0x6602;
    Queue(FamilyACommand::kValue, plain->scriptId);
    entity_->UpdateBehaviour();
    EXPECT_EQ(entity_->motionMode, FamilyACommand::kValue);
    EXPECT_EQ(target->claimedTime, now);
    // The clock is a local of this test, so the target goes back to the shared one before it is
    // destroyed.
    target->clock = GetEntityClock();
    Entity::Destroy(plain);
    Entity::Destroy(target);
}

// While the hold lasts, the component's motion type is copied to heldMotionType and the controller
// is asked for nothing. The first step after the hold passes the saved type on, and the step after
// that does not repeat it.
TEST_F(FamilyABehaviourTest, AHoldSetsTheMotionTypeOnceWhenItEnds) {
    FamilyAComponent component;
    component.motionType = 26;
    entity_->familyComponent = &component;
    Queue(FamilyACommand::kSuspend);
    for (int32_t step = 0; step < 3; ++step) {
        // Cleared before each step, so a request made in any of the three held steps would be seen
        // and not just one made in the last.
        entity_->motionController->resumeRequest = 0;
        entity_->UpdateBehaviour();
        EXPECT_NE(entity_->flagsC & FamilyAEntity::kHeld, 0);
        EXPECT_EQ(entity_->motionController->resumeRequest, 0);  // no motion type while held
    }
    EXPECT_EQ(entity_->heldMotionType, 26);
    // Changing the type now tells the saved value from the current one: the request below is the
    // one for 26, not for 1.
    component.motionType = 1;  // no longer copied once the hold is over

    Queue(FamilyACommand::kHalt);
    entity_->UpdateBehaviour();
    EXPECT_EQ(entity_->flagsC & FamilyAEntity::kHeld, 0);
    EXPECT_EQ(entity_->motionController->resumeRequest, 2);  // type 26
    entity_->motionController->resumeRequest = 0;
    entity_->UpdateBehaviour();
    EXPECT_EQ(entity_->motionController->resumeRequest, 0);
    // The component is a local, so the entity must let go of it before the test ends and TearDown
    // destroys the entity.
    entity_->familyComponent = nullptr;

    // The definition's hold byte holds too.
    definition_.wakeSwitchA = 1;
    // No suspend command is queued here and the last one was a halt, so the hold can only come
    // from the definition.
    entity_->UpdateBehaviour();
    EXPECT_NE(entity_->flagsC & FamilyAEntity::kHeld, 0);
}

TEST_F(FamilyABehaviourTest, TheThirdSlotExpiresWhenItsTimeIsNowAndWhatWasSensedMovesOn) {
    GameTime now = 0x4b00000000;
    EntityClock clock{1, now, 0};
    entity_->clock = &clock;
    // The third slot as the entity keeps it, with a slot object of its own kind.
    entity_->targetSlots[2].~FamilyATargetSlot();
    g_stops = 0;
    g_stoppedBy = nullptr;
    auto* slot = new (&entity_->targetSlots[2]) CountingSlot;
    slot->active = 1;
    slot->index = 4;
    slot->point = {1.0f, 2.0f, 3.0f, 1.0f};
    slot->target = entity_->GetHandle();

    // One unit after the current time is still in the future and leaves the slot running; the next
    // step uses exactly the current time, which already counts as expired.
    entity_->thirdSlotExpiry = now + 1;
    entity_->UpdateBehaviour();
    EXPECT_EQ(g_stops, 0);
    EXPECT_EQ(slot->active, 1);

    entity_->thirdSlotExpiry = now;
    // The entity stands in for something sensed. The step moves it to previousSensedEntity and
    // leaves sensedEntity null.
    entity_->sensedEntity = entity_;
    entity_->UpdateBehaviour();
    EXPECT_EQ(g_stops, 1);
    EXPECT_EQ(g_stoppedBy, entity_);
    EXPECT_EQ(slot->active, 0);
    EXPECT_EQ(slot->index, -1);
    EXPECT_FALSE(slot->target.IsValid());
    EXPECT_EQ(slot->point.y, 2.0f);  // the point stays
    EXPECT_EQ(entity_->thirdSlotExpiry, kIdleTimerValue);
    EXPECT_EQ(entity_->previousSensedEntity, entity_);
    EXPECT_EQ(entity_->sensedEntity, nullptr);

    // The entity destroys its slots as FamilyATargetSlot, so an object of that class is put back
    // before TearDown.
    slot->~CountingSlot();
    new (&entity_->targetSlots[2]) FamilyATargetSlot;
    entity_->previousSensedEntity = nullptr;
    entity_->clock = GetEntityClock();
}

}  // namespace

TEST_F(FamilyABehaviourTest, OwnedObjectsAndTheApproachReactionRunOnlyWhenPresent) {
    g_owned = OwnedCalls{};
    FamilyASteeringBehaviours::Get()->reactToApproach = &CountApproach;
    LocalPlayerRecord* savedPlayer = GetLocalPlayerRecord();
    // A null record stands for no local player; the saved one is put back at the end because the
    // record is shared with other tests.
    SetLocalPlayerRecord(nullptr);
    entity_->UpdateBehaviour();  // nothing owned, no local player
    EXPECT_EQ(g_owned.approaches, 0);

    entity_->attachment = new CountingAttachment;
    entity_->follower = new CountingFollower(false);
    entity_->UpdateBehaviour();
    EXPECT_EQ(g_owned.attachmentFrames, 1);
    EXPECT_EQ(g_owned.followerTests, 1);
    EXPECT_EQ(g_owned.followerSteps, 0);  // the test refused the step

    // The entity frees only the follower it holds at the end, so the first one has to be deleted
    // before the pointer is overwritten.
    delete entity_->follower;
    entity_->follower = new CountingFollower(true);
    LocalPlayerRecord player{};
    SetLocalPlayerRecord(&player);
    entity_->UpdateBehaviour();
    EXPECT_EQ(g_owned.attachmentFrames, 2);
    EXPECT_EQ(g_owned.followerSteps, 1);
    EXPECT_EQ(g_owned.approaches, 1);
    EXPECT_EQ(g_owned.approachedBy, &player);
    SetLocalPlayerRecord(savedPlayer);
}

TEST_F(FamilyABehaviourTest, TheSteeringScopeTimesTheSteeringModeAloneOncePerStep) {
    SetManualTicks(true, 5000);
    FamilyASteeringBehaviours::Get()->seek = &SlowSeek;
    entity_->attachment = new SlowAttachment;  // runs after the scope has closed
    // This is a reference to the live record, so the count and the ticks are copied before the
    // steps to have something to subtract.
    const ProfileRecord& steering = ReadFamilyAProfile(FamilyAProfileId::kSteering);
    const uint32_t countBefore = steering.count;
    const uint64_t ticksBefore = steering.totalTicks;
    // One command is enough for two steps: the mode stays kPoint, so the seek runs in both and
    // adds 2 * 40 = 80 ticks.
    Queue(FamilyACommand::kPoint);
    entity_->UpdateBehaviour();
    entity_->UpdateBehaviour();
    const uint32_t countAfter = steering.count;
    EXPECT_EQ(countAfter - countBefore, 2u);
    EXPECT_EQ(steering.totalTicks - ticksBefore, 2 * kSeekTicks);

    // A removed entity steers nothing and opens no scope.
    entity_->flagsC |= FamilyAEntity::kToBeRemoved;
    entity_->UpdateBehaviour();
    EXPECT_EQ(ReadFamilyAProfile(FamilyAProfileId::kSteering).count, countAfter);
    Entity::FlushRemovalRequests();
    entity_ = nullptr;
    SetManualTicks(false);
}

// Each thread steps an entity of its own, so the profile record is what they share. An addition
// lost between threads would leave the difference below 6 * 200 = 1200.
TEST_F(FamilyABehaviourTest, EntitiesSteppingOnSeveralThreadsAtOnceAddEveryScope) {
    constexpr int32_t kThreads = 6;
    constexpr int32_t kSteps = 200;
    std::vector<FamilyAEntity*> entities;
    for (int32_t i = 0; i < kThreads; ++i) entities.push_back(Make(false));
    const uint32_t before = ReadFamilyAProfile(FamilyAProfileId::kSteering).count;
    std::vector<std::thread> threads;
    for (FamilyAEntity* entity : entities)
        threads.emplace_back([entity] {
            for (int32_t step = 0; step < kSteps; ++step) entity->UpdateBehaviour();
        });
    // The count is read and the entities are destroyed only after every thread has finished with
    // them.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(ReadFamilyAProfile(FamilyAProfileId::kSteering).count - before, uint32_t{kThreads * kSteps});
    for (FamilyAEntity* entity : entities) Entity::Destroy(entity);
}

TEST_F(FamilyABehaviourTest, FreeFollowAndPathModesReachTheirOwnBehaviours) {
    FamilyASteeringBehaviours* behaviours = FamilyASteeringBehaviours::Get();
    behaviours->align = &NoteAlign;
    behaviours->sense = &NoteSense;
    behaviours->pathStep = &NotePathStep;
    definition_.sensePlayer = 1;           // free steering senses
    definition_.followAlignWeight = 1.0f;  // following aligns
    entity_->region = NavRegions::Add({{-10, -1, -10, 0}, {10, 1, 10, 0}, nullptr, NavRegions::kAllObjects});
    struct Case {
        int32_t mode;
        const char* reached;
    };
    for (const Case& c : {Case{1, "sense "}, Case{2, "align "}, Case{5, "path "}, Case{8, ""}}) {
        g_reached.clear();
        // The mode is written directly, with no command queued, so starting a command cannot
        // change the route or the controller. Mode 8 reaches none of the three behaviours.
        entity_->motionMode = c.mode;
        entity_->UpdateBehaviour();
        EXPECT_EQ(g_reached, c.reached) << c.mode;
    }
    // The entity drops its pointer before the regions are reset.
    entity_->region = nullptr;
    NavRegions::Reset();
}

// The speed falls to 0 only if the use phase is 2 and the used object is also the motion record's
// object. Another object in phase 2, or the same object in phase 1, keeps the speed of 3.
TEST_F(FamilyABehaviourTest, UsingTheObjectItWasSentToStopsTheEntity) {
    EngineObject used{};
    EngineObject other{};
    const uint32_t usedId = ObjectId::Make(&used);
    const uint32_t otherId = ObjectId::Make(&other);
    struct Case {
        int32_t usePhase;
        uint32_t target;
        float speed;
    };
    for (const Case& c : {Case{2, usedId, 0.0f}, Case{2, otherId, 3.0f}, Case{1, usedId, 3.0f}}) {
        entity_->motionController->usePhase = c.usePhase;
        entity_->motionController->useObject = static_cast<int32_t>(usedId);
        entity_->motionRecord.object = static_cast<int32_t>(c.target);
        entity_->motionMode = 9;  // no steering of its own
        entity_->motionRecord.targetSpeed = 3.0f;
        entity_->UpdateBehaviour();
        EXPECT_EQ(entity_->motionRecord.targetSpeed, c.speed) << c.usePhase << " " << c.target;
    }
    // Both objects are locals, so their ids are given up before the objects go out of scope.
    ObjectId::Forget(&used);
    ObjectId::Forget(&other);
}

TEST_F(FamilyABehaviourTest, AWatchingEntityThatIsNotAttachedLosesThePlayerItNoLongerSees) {
    constexpr uint8_t kWatchesPlayer = 0x02;  // flagsC
    constexpr uint8_t kPlayerInView = 0x10;   // flagsB
    struct Case {
        bool watches;
        bool attached;
        bool stillInView;
    };
    // Attached comes last: the controller stays in the state it was switched to.
    for (const Case& c : {Case{true, false, false}, Case{false, false, true}, Case{true, true, true}}) {
        entity_->flagsC = c.watches ? kWatchesPlayer : 0;
        // The flag is set again for each case, since the first case is expected to clear it.
        entity_->flagsB |= kPlayerInView;
        if (c.attached) {
            StateRunner::SwitchTo(entity_->motionController,
                                  FamilyAMotionStates::Get(FamilyAMotionStates::kAttached));
            StateRunner::Sync(entity_->motionController);
        }
        entity_->motionMode = 9;
        entity_->UpdateBehaviour();
        EXPECT_EQ((entity_->flagsB & kPlayerInView) != 0, c.stillInView) << c.watches << c.attached;
    }
}

TEST_F(FamilyABehaviourTest, TheCompanionStepsOnlyWhenTheDefinitionAsksForIt) {
    g_companionFrames = 0;
    entity_->companion = new CountingCompanion;
    entity_->UpdateBehaviour();
    EXPECT_EQ(g_companionFrames, 0);
    // The companion was present in the first step as well, so the definition's field alone decides
    // whether it runs.
    definition_.optionalComponentA = 1;
    entity_->UpdateBehaviour();
    EXPECT_EQ(g_companionFrames, 1);
}

TEST_F(FamilyABehaviourTest, OnlyAProxyTouchingWithBothContactBitsNamesAndNotifiesItsObject) {
    RenderProxy proxy;
    RenderProxy::Construct(&proxy, 1);
    int wall = 0;
    proxy.contactObject = &wall;
    entity_->renderProxy = &proxy;
    struct Case {
        uint8_t flags;
        bool touching;
    };
    // 0x0c is 0x04 and 0x08 together; either bit alone is no touch. The touching case comes first,
    // so the later ones also show that contactObject goes back to 0.
    for (const Case& c : {Case{0x0c, true}, Case{0x04, false}, Case{0x08, false}}) {
        proxy.contactFlags = c.flags;
        entity_->contacts = 0;
        entity_->UpdateBehaviour();
        EXPECT_EQ(entity_->contactObject, c.touching ? reinterpret_cast<uintptr_t>(&wall) : 0u)
            << int{c.flags};
        EXPECT_EQ(entity_->contacts, c.touching ? 1 : 0) << int{c.flags};
    }
    EXPECT_EQ(entity_->touched, &wall);
    // The proxy is a local of this test and must not stay reachable from the entity when TearDown
    // destroys it.
    entity_->renderProxy = nullptr;
}
