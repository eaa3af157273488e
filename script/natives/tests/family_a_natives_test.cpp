/*
 * Calls the family-A natives by hash through the script harness and checks what they leave behind.
 * The fixture supplies one entity with a script id, an animation and a motion controller. Command
 * natives look up that entity, build a FamilyACommand from the arguments and hand it to the
 * entity's queue, whose newest item the tests inspect. Others read or write single settings, hold
 * a registry byte for a time, or return an array of nearby peers. A lookup that fails queues
 * nothing, and the shared registries are reset after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/actors/family_a_slot_table.h"
#include "engine/animation/animation.h"
#include "engine/data/value_override.h"
#include "engine/interaction/relative_target_provider.h"
#include "engine/interaction/world_object.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/navigation/route_follower.h"
#include "engine/players/player_roster.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_machine.h"
#include "engine/script/script_values.h"
#include "engine/world/keyed_object_registry.h"
#include "families/entity/family_a_gather_list.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/family_a_motion_states.h"
#include "script/natives/family_a_natives.h"

namespace {

using ScriptHarness::Bool;
using ScriptHarness::Call;
using ScriptHarness::Float;
using ScriptHarness::Int;

constexpr uint64_t kQueueValueCommand = 0x70903618171d7342;
constexpr uint64_t kClearCommandQueue = 0x32da7092ccf9ea72;
constexpr uint64_t kSetHoldFlag = 0xa9d67ce6310cf2e5;
constexpr uint64_t kFindPeersNear = 0x7104437b9abaae95;
constexpr uint64_t kSetMotionMode = 0xff5843852b34a01d;
constexpr uint64_t kGetLinkedEntity = 0x986275953b6975f3;
constexpr uint64_t kGetMotionModeId = 0xfda96582675ae894;
constexpr uint64_t kQueueHaltCommand = 0xd80dc4c05d01069e;
constexpr uint64_t kGetHeldFlag = 0x336d27c4133947be;
constexpr uint64_t kQueueKeyedObjectCommand = 0x112eb79e6c6401b0;
constexpr uint64_t kQueueRelativeCommand = 0x8c4b782996966cd7;
constexpr uint64_t kQueuePointCommand = 0xa0aad27e59cb4173;
constexpr uint64_t kQueueWorldObjectCommand = 0x894b5a746adffe44;
constexpr uint64_t kSetMotionProfile = 0xf9d10a08e573dcd3;
constexpr uint64_t kSetAutoFlag = 0x9f00649af7b1e3b0;
constexpr uint64_t kSetEntityScalar = 0x29c858640ff6881f;
constexpr uint64_t kSetPoseScalar = 0xa78486d2e14ab9c7;
constexpr uint64_t kSetMotionScalar = 0xfe02a2e481a26d3a;
constexpr uint64_t kQueueNodeValueCommand = 0x53d208a437de542c;
constexpr uint64_t kQueueNodeCommandB = 0x7c990612487d8d1d;
constexpr uint64_t kQueueNodeCommandA = 0x53f0052cb592264d;
constexpr uint64_t kDefaultProfile = 0xea6b3b24f7ff80c4;

// Every family-A native, in registration order.
const std::vector<uint64_t> kAllNatives = {
    0x70903618171d7342, 0x32da7092ccf9ea72, 0xe4f826c267436d9a, 0xfd75b7c78938b668, 0xa9d67ce6310cf2e5,
    0x7f1c648607cfba85, 0x936f86440d8b105f, 0x6b31ace5cc1154df, 0x7104437b9abaae95, 0xff5843852b34a01d,
    0x986275953b6975f3, 0xfda96582675ae894, 0xd80dc4c05d01069e, 0x336d27c4133947be, 0x112eb79e6c6401b0,
    0x8c4b782996966cd7, 0xa0aad27e59cb4173, 0x894b5a746adffe44, 0x925152886800eab4, 0xcd0a5fc9f72986c7,
    0x3679bc2d53b3b4dd, 0xadd1eb76f16239a3, 0xf9d10a08e573dcd3, 0x9f00649af7b1e3b0, 0x29c858640ff6881f,
    0xa78486d2e14ab9c7, 0x69d1d601f7eeed7a, 0xfe02a2e481a26d3a, 0x53d208a437de542c, 0x7c990612487d8d1d,
    0x53f0052cb592264d, 0x905959798d2c672b, 0xad442f4a21ac39ba, 0xa92c615e2da4ff2b, 0xc404d23ccba36b9c,
    0xe32d9c4098e39695, 0xaf21f7e57dc2c888,
};

// An entity that can also name a target for others. It keeps a handle to whoever asked, and writes
// the target even when answers is false, so the return value alone has to stop a command.
class Provider : public FamilyAEntity, public RelativeTargetProvider {
public:
    bool GetRelativeTarget(const EntityHandle& asker, Vec4* out) override {
        asked = asker;
        *out = {3.0f, 0.0f, 4.0f, 0.0f};
        return answers;
    }
    WorldEntity* GetOwnerEntity() override { return this; }
    EntityHandle asked;
    bool answers = true;
};

class FamilyANativesTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        entity_ = Make(false);
        entity_->scriptId = 0x7a01;
        entity_->animation = &animation_;
        entity_->motionController = FamilyAMotionController::Create(0);
        FamilyAMotionController::Init(entity_->motionController, nullptr, entity_);
    }
    void TearDown() override {
        // animation_ is a fixture member and navAgent a test's local, so both pointers are cleared
        // before Destroy can reach them. The global tables are reset next, so that no key, player
        // or hold carries over into another test.
        entity_->animation = nullptr;
        entity_->navAgent = nullptr;
        Entity::Destroy(entity_);
        KeyedObjectRegistry::Reset();
        PlayerRoster::Reset();
        ValueOverride::Reset();
        NavGraph::Clear(NavGraph::Global());
        FamilyAFixture::TearDown();
    }

    int32_t Queued() const { return entity_->commandQueue.count; }
    // Newest command in the ring. tail is the next slot to write, so the newest sits one behind
    // it; adding capacity first keeps the index from going negative: with capacity 8 and tail 0 it
    // is (0 + 8 - 1) % 8 = 7. The count is not checked, so something must have been queued and not
    // cleared.
    const FamilyACommand& Last() const {
        const FamilyACommandQueue& q = entity_->commandQueue;
        return q.items[(q.tail + q.capacity - 1) % q.capacity];
    }
    uint64_t Id() const { return entity_->scriptId; }

    FamilyAEntity* entity_ = nullptr;
    AnimationComponent animation_{};
    ScriptTestValues values_;
};

TEST_F(FamilyANativesTest, WithoutTheirEntityOrWithBadArgumentsEveryNativeAnswersZeroWithoutAReport) {
    entity_->flagsB = 0x40;  // a live entity's held flag must not leak into calls that name none
    const std::vector<std::vector<uint64_t>> argumentSets = {
        {},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0x9999, 0x9999, 0x9999, 0x9999, 0x9999, 0x9999, 0x9999, 0x9999},  // no entity, no object
        {Float(1.5f), Float(-3.0f), Int(-7), Float(0.0f)},
    };
    for (uint64_t hash : kAllNatives) {
        for (const std::vector<uint64_t>& arguments : argumentSets) {
            SCOPED_TRACE(testing::Message() << std::hex << hash << " with " << arguments.size());
            const ScriptCallRecord call = ScriptHarness::Call(hash, arguments);
            ASSERT_TRUE(call.found);
            EXPECT_TRUE(call.resultWritten);
            EXPECT_EQ(call.result, 0u);
            // The message operand is evaluated only if the check fails, so front() is not reached
            // on an empty list.
            EXPECT_TRUE(call.reports.empty()) << call.reports.front().message;
            EXPECT_TRUE(call.ReaderClosedProperly());
        }
    }
    EXPECT_EQ(Queued(), 0);
}

TEST_F(FamilyANativesTest, ValueCommandsCarryValueModeAndScalarAndAValueOfZeroQueuesNothing) {
    struct Case {
        uint64_t value;
        int32_t mode;
        bool extra;
        int32_t expectedMode;
    };
    // The extra flag is merged into the mode by OR, not by addition: 1 becomes 1 | 4 = 5 and 2
    // becomes 6, but 4 stays 4 where adding would give 8. Without it the mode goes through
    // unchanged.
    const Case cases[] = {{0x55, 1, false, 1}, {0x55, 1, true, 5}, {0x56, 4, true, 4}, {0x57, 2, true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Call(kQueueValueCommand, {Id(), c.value, Int(c.mode), Bool(c.extra), Float(2.5f)});
        EXPECT_EQ(Last().kind, FamilyACommand::kValue);
        EXPECT_EQ(Last().value, c.value);
        EXPECT_EQ(Last().mode, c.expectedMode);
        EXPECT_EQ(Last().scalar, 2.5f);
    }
    const int32_t before = Queued();
    Call(kQueueValueCommand, {Id(), 0, Int(1), Bool(true), Float(2.5f)});
    EXPECT_EQ(Queued(), before);

    Call(kQueueHaltCommand, {Id()});
    EXPECT_EQ(Last().kind, FamilyACommand::kHalt);
    EXPECT_EQ(Last().objectId, -1);
    Call(kClearCommandQueue, {Id()});
    EXPECT_EQ(Queued(), 0);
}

TEST_F(FamilyANativesTest, PointAndWorldObjectCommandsTargetTheirPositionAndAlternateGivesKindFive) {
    // After the point come mode, extra flag, scalar, player-bound and alternate. Mode 1 with the
    // extra flag gives 1 | 4 = 5, and alternate false keeps the kind at kPoint.
    Call(kQueuePointCommand, {Id(), values_.Vector({1.0f, 2.0f, 3.0f, 0.0f}), Int(1), Bool(true),
                              Float(0.75f), Bool(false), Bool(false)});
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(Last().kind, FamilyACommand::kPoint);
    EXPECT_EQ(Last().target, (Vec4{1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(Last().mode, 5);
    EXPECT_EQ(Last().scalar, 0.75f);
    EXPECT_EQ(Last().object, 0u);
    EXPECT_EQ(Last().objectId, -1);

    WorldObject object;
    object.id = 0x3300;
    object.placement.position = {7.0f, 0.0f, 8.0f, 1.0f};
    WorldObject::Register(&object);
    // The second argument is read and never used, whatever it holds.
    for (uint64_t ignored : {uint64_t{0}, uint64_t{0xffffffffffffffff}}) {
        Call(kQueueWorldObjectCommand,
             {Id(), ignored, object.id, Int(2), Bool(false), Float(1.0f), Bool(false), Bool(true)});
        EXPECT_EQ(Last().kind, FamilyACommand::kPointAlternate);
        EXPECT_EQ(Last().target.x, 7.0f);
        EXPECT_EQ(Last().target.z, 8.0f);
        EXPECT_EQ(Last().object, reinterpret_cast<uintptr_t>(&object));
    }
    EXPECT_EQ(Queued(), 3);
    // The last call repeats the loop's arguments, but the id no longer leads to an object, so the
    // count stays at 3: one point command and two from the loop.
    WorldObject::Unregister(&object);
    Call(kQueueWorldObjectCommand,
         {Id(), 0, object.id, Int(2), Bool(false), Float(1.0f), Bool(false), Bool(true)});
    EXPECT_EQ(Queued(), 3);
}

TEST_F(FamilyANativesTest, KeyedObjectAndPlayerBoundCommandsRaiseScriptErrorsWhenTheirLookupsFail) {
    // The entity exists and the key does not, so this gets past the entity lookup, where a failure
    // is silent, and stops at the object lookup, which files a report.
    ScriptCallRecord call =
        Call(kQueueKeyedObjectCommand, {Id(), 0x4d01, Bool(true), Bool(false), Bool(false)});
    EXPECT_EQ(call.reports.size(), 1u);
    EXPECT_EQ(call.result, 0u);
    EXPECT_EQ(Queued(), 0);

    KeyedObject keyed;
    keyed.key = 0x4d01;
    keyed.object.position = {5.0f, 0.0f, -5.0f, 1.0f};
    KeyedObjectRegistry::File(&keyed);
    // Being filed is not enough: an entry with valid at 0 fails the same way as a key nobody
    // filed, with one report and an empty queue.
    keyed.valid = 0;
    call = Call(kQueueKeyedObjectCommand, {Id(), 0x4d01, Bool(true), Bool(false), Bool(false)});
    EXPECT_EQ(call.reports.size(), 1u);
    EXPECT_EQ(Queued(), 0);

    keyed.valid = 1;
    call = Call(kQueueKeyedObjectCommand, {Id(), 0x4d01, Bool(true), Bool(false), Bool(true)});
    EXPECT_TRUE(call.reports.empty());
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(Last().kind, FamilyACommand::kPointAlternate);
    EXPECT_EQ(Last().target, keyed.object.position);
    EXPECT_EQ(Last().mode, 2);
    EXPECT_EQ(Last().objectFlag, 1);
    // -1 means no object, so it is ruled out first; then the signed field is compared as the
    // unsigned id it was filled from.
    EXPECT_NE(Last().objectId, -1);
    EXPECT_EQ(static_cast<uint32_t>(Last().objectId), keyed.object.id);
    EXPECT_EQ(Last().playerIndex, -1);

    // Player-bound without a primary player: an error and nothing queued.
    call = Call(kQueueKeyedObjectCommand, {Id(), 0x4d01, Bool(false), Bool(true), Bool(false)});
    EXPECT_EQ(call.reports.size(), 1u);
    call = Call(kQueuePointCommand,
                {Id(), values_.Vector({}), Int(1), Bool(false), Float(1.0f), Bool(true), Bool(false)});
    EXPECT_EQ(call.reports.size(), 1u);
    EXPECT_EQ(Queued(), 1);

    FamilyAEntity* playerController = Make(false);
    int record = 0;
    PlayerRosterEntry player;
    player.record = &record;
    player.controller = static_cast<WorldEntity*>(playerController);
    player.slot = 3;
    player.hasSlot = 1;
    PlayerRoster::Set(PlayerRoster::kPrimary, &player);
    // These are running totals, not counts for this test, so they are read before the call and
    // only the step of one is checked.
    const uint32_t notified = PlayerRoster::ScriptNotifications();
    const uint32_t blocks = ScriptMachine::ArgumentBlocks();
    call = Call(kQueuePointCommand,
                {Id(), values_.Vector({}), Int(1), Bool(false), Float(1.0f), Bool(true), Bool(false)});
    EXPECT_TRUE(call.reports.empty());
    ASSERT_EQ(Queued(), 2);
    // The roster entry's slot 3 becomes playerIndex, and the handle leads back to its controller.
    // A command that is not bound to a player carries -1 here.
    EXPECT_EQ(Last().playerIndex, 3);
    EXPECT_EQ(Last().player.Resolve(), playerController);
    EXPECT_EQ(PlayerRoster::ScriptNotifications(), notified + 1);
    // The script machine is handed the call's argument block with it.
    EXPECT_EQ(ScriptMachine::ArgumentBlocks(), blocks + 1);
    EXPECT_NE(ScriptMachine::LastArgumentBlock(), nullptr);
    // Roster first, controller second: the primary entry points at the controller and must not
    // outlive it.
    PlayerRoster::Reset();
    Entity::Destroy(playerController);
}

TEST_F(FamilyANativesTest, RelativeCommandsAskTheOtherEntityForTheTarget) {
    Provider* provider = Make<Provider>(false);
    provider->scriptId = 0x7a02;
    Call(kQueueRelativeCommand, {Id(), provider->scriptId, Int(1), Bool(true)});
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(provider->asked.Resolve(), entity_);
    EXPECT_EQ(Last().kind, FamilyACommand::kRelative);
    EXPECT_EQ(Last().target, (Vec4{3.0f, 0.0f, 4.0f, 0.0f}));
    EXPECT_EQ(Last().mode, 5);
    EXPECT_EQ(Last().other.Resolve(), provider);

    // Two ways to get no target: a provider that declines, though it still fills in the vector,
    // and an entity that is no provider at all. The count stays at the one command from before.
    provider->answers = false;
    Call(kQueueRelativeCommand, {Id(), provider->scriptId, Int(1), Bool(true)});
    FamilyAEntity* plain = Make(false);
    plain->scriptId = 0x7a03;
    Call(kQueueRelativeCommand, {Id(), plain->scriptId, Int(1), Bool(true)});
    EXPECT_EQ(Queued(), 1);
    Entity::Destroy(provider);
    Entity::Destroy(plain);
}

TEST_F(FamilyANativesTest, NodeCommandsNeedAnAgentAndAKnownNodeAndANullNodeTakesTheAgentsNode) {
    // Scripts name the first node by 0x6e01; the second is the one the agent stands on. Keeping
    // them distinct shows which of the two a command took.
    RouteNode node{0x10, {0, 0, 0, 1}, {10, 0, 0, 1}, nullptr};
    RouteNode standing{0x11, {0, 0, 0, 1}, {0, 0, 10, 1}, nullptr};
    NavGraph::FileRouteNode(NavGraph::Global(), 0x6e01, &node);
    NavGraph::FileRouteNode(NavGraph::Global(), 0x6e02, &standing);

    // No agent: nothing queued.
    Call(kQueueNodeCommandA, {Id(), 0x6e01, Int(1), Int(3)});
    EXPECT_EQ(Queued(), 0);

    NavigationAgent agent;
    agent.currentNode = &standing;
    entity_->navAgent = &agent;
    FamilyACommand command;
    FamilyACommand::Init(&command);
    FamilyACommand::SetNodeTarget(entity_, &command, FamilyACommand::kNodeB, 0x6e01, 1, 3, 0x99);
    EXPECT_EQ(command.kind, FamilyACommand::kNodeB);
    EXPECT_EQ(NavGraph::ResolveNodeRef(NavGraph::Global(), command.node), &node);
    EXPECT_EQ(command.nodeParam, 1);
    EXPECT_EQ(command.nodeMode, 3);
    EXPECT_EQ(command.value, 0x99u);
    // The queue side fills neither of these.
    EXPECT_EQ(command.nodeValue, 0.0f);
    EXPECT_TRUE(NodeRef::IsEmpty(command.endNode));

    FamilyACommand::Init(&command);
    // Node id 0 stands for the node the agent is on. That path also drops the requested mode: 3
    // goes in and nodeMode comes out as 0.
    FamilyACommand::SetNodeTarget(entity_, &command, FamilyACommand::kNodeA, 0, 2, 3, 0x99);
    EXPECT_EQ(NavGraph::ResolveNodeRef(NavGraph::Global(), command.node), &standing);
    EXPECT_EQ(command.nodeMode, 0);

    FamilyACommand::Init(&command);
    // An id that names no node leaves the kind at kNoCommand, which is how a caller can tell that
    // there is nothing to queue.
    FamilyACommand::SetNodeTarget(entity_, &command, FamilyACommand::kNodeA, 0x6eff, 2, 3, 0x99);
    EXPECT_EQ(command.kind, FamilyACommand::kNoCommand);

    // The natives act only with a node object (and, for the value form, a value).
    Call(kQueueNodeCommandB, {Id(), 0, Int(1), Int(3)});
    Call(kQueueNodeValueCommand, {Id(), 0x6e01, 0, Int(3)});
    Call(kQueueNodeCommandA, {Id(), 0x6eff, Int(1), Int(3)});
    EXPECT_EQ(Queued(), 0);

    // What the natives hand the entity's queue when they act.
    class Recorder : public FamilyAEntity {
    public:
        // Overriding the virtual call keeps the whole command as it was handed over, with no real
        // queue in between; nothing lands in commandQueue, so its count would not show it.
        void QueueCommand(const FamilyACommand& command) override { commands.push_back(command); }
        std::vector<FamilyACommand> commands;
    };
    Recorder* recorder = Make<Recorder>(false);
    recorder->scriptId = 0x7a05;
    recorder->navAgent = &agent;
    const struct {
        uint64_t hash;
        int32_t kind;
    } queued[] = {{kQueueNodeCommandA, FamilyACommand::kNodeA}, {kQueueNodeCommandB, FamilyACommand::kNodeB}};
    for (const auto& q : queued) {
        SCOPED_TRACE(testing::Message() << std::hex << q.hash);
        recorder->commands.clear();
        EXPECT_TRUE(Call(q.hash, {recorder->scriptId, 0x6e01, Int(1), Int(3)}).ReaderClosedProperly());
        ASSERT_EQ(recorder->commands.size(), 1u);
        const FamilyACommand& command = recorder->commands[0];
        EXPECT_EQ(command.kind, q.kind);
        EXPECT_EQ(NavGraph::ResolveNodeRef(NavGraph::Global(), command.node), &node);
        EXPECT_EQ(command.nodeParam, 1);
        EXPECT_EQ(command.nodeMode, 3);
    }
    // The agent is a local of this test, so both entities let go of it before it goes out of
    // scope, the recorder even before its Destroy.
    recorder->navAgent = nullptr;
    Entity::Destroy(recorder);
    entity_->navAgent = nullptr;
}

TEST_F(FamilyANativesTest, AligningPassesTheKeepFlagToTheEntity) {
    class Aligner : public FamilyAEntity {
    public:
        void AlignMotion(bool keep) override { calls.push_back(keep); }
        std::vector<bool> calls;
    };
    Aligner* aligner = Make<Aligner>(false);
    aligner->scriptId = 0x7a04;
    EXPECT_TRUE(Call(0xe4f826c267436d9a, {aligner->scriptId, Bool(true)}).ReaderClosedProperly());
    Call(0xe4f826c267436d9a, {aligner->scriptId, Bool(false)});
    EXPECT_EQ(aligner->calls, (std::vector<bool>{true, false}));
    Entity::Destroy(aligner);
}

TEST_F(FamilyANativesTest, SettingNativesChangeTheirOneSetting) {
    Call(kSetHoldFlag, {Id(), Bool(true)});
    EXPECT_NE(entity_->flagsB & 0x08, 0);
    Call(kSetHoldFlag, {Id(), Bool(false)});
    EXPECT_EQ(entity_->flagsB & 0x08, 0);

    // The auto flag is stored inverted: false sets 0x40 and true clears it. flagsD is zeroed
    // beforehand so that the first check can only pass if the call set the bit.
    entity_->flagsD = 0;
    Call(kSetAutoFlag, {Id(), Bool(false)});
    EXPECT_NE(entity_->flagsD & 0x40, 0);
    Call(kSetAutoFlag, {Id(), Bool(true)});
    EXPECT_EQ(entity_->flagsD & 0x40, 0);

    EXPECT_EQ(Call(kGetHeldFlag, {Id()}).result, 0u);
    entity_->flagsB |= FamilyAEntity::kEventsBlocked;
    EXPECT_EQ(Call(kGetHeldFlag, {Id()}).result, 1u);

    // Three scalar natives write to three different owners: the entity, its motion controller and
    // the first pose of its animation. The values are exact in binary, so they can be compared
    // with EXPECT_EQ.
    Call(kSetEntityScalar, {Id(), Float(0.25f)});
    EXPECT_EQ(entity_->speedScaleB, 0.25f);
    Call(kSetMotionScalar, {Id(), Float(1.75f)});
    EXPECT_EQ(entity_->motionController->turnRateFactorB, 1.75f);
    Call(kSetPoseScalar, {Id(), Float(3.5f)});
    EXPECT_EQ(animation_.poses[0].scalarB, 3.5f);

    Call(kSetMotionMode, {Id(), FamilyAMotionController::kMoveMode, Float(0.0f)});
    EXPECT_EQ(Call(kGetMotionModeId, {Id()}).result, FamilyAMotionController::kMoveMode);

    FamilyAMotionProfile profile{};
    // Profile id 0 falls back to kDefaultProfile, which has to be registered for the lookup. The
    // profile is a local, so the name is removed again below.
    NameRegistry::Register(kDefaultProfile, &profile);
    Call(kSetMotionProfile, {Id(), 0, Bool(true)});
    EXPECT_EQ(entity_->motionController->profile.id, kDefaultProfile);
    EXPECT_NE(entity_->motionController->flags & FamilyAMotionController::kProfileOverride, 0);
    NameRegistry::Unregister(kDefaultProfile);

    FamilyAEntity* target = Make(false);
    target->scriptId = 0x7a09;
    EXPECT_EQ(Call(kGetLinkedEntity, {Id()}).result, 0u);
    FamilyAMotionRecord::SetTargetById(&entity_->motionRecord, target->scriptId, 1, -1.0f, 0.0f);
    EXPECT_EQ(Call(kGetLinkedEntity, {Id()}).result, target->scriptId);
    Entity::Destroy(target);
}

TEST_F(FamilyANativesTest, SwitchNativesHoldTheirByteUntilTheDurationEnds) {
    struct Case {
        uint64_t hash;
        uint8_t* flag;
    };
    const Case cases[] = {{FamilyANatives::kRaiseSwitchA, &registry_->interceptorSwitch},
                          {FamilyANatives::kRaiseSwitchB, &registry_->updateAllSwitch}};
    for (const Case& c : cases) {
        *c.flag = 0;
        EXPECT_EQ(Call(c.hash, {}).result, 0u);
        EXPECT_EQ(*c.flag, 1);
        EXPECT_TRUE(ValueOverride::IsHeld(c.flag));
        // The hold outlasts 0.5 but not 0.5 + 0.6 = 1.1. When it ends, the byte goes back to the 0
        // it had before the call, and it no longer counts as held.
        ValueOverride::Update(0.5f);
        EXPECT_EQ(*c.flag, 1);
        ValueOverride::Update(0.6f);
        EXPECT_EQ(*c.flag, 0);
        EXPECT_FALSE(ValueOverride::IsHeld(c.flag));
    }
}

// A switch is held at priority 160: an earlier hold of the same priority keeps its value, a
// lower one gives way.
TEST_F(FamilyANativesTest, ASwitchHoldGivesWayOnlyToAnEarlierHoldOfAtLeastItsPriority) {
    // 159 and 160 sit on either side of the boundary: against 159 the switch wins and the byte is
    // 1, against 160 the earlier hold keeps it at 0.
    for (const int32_t other : {159, 160}) {
        SCOPED_TRACE(other);
        ValueOverride::Reset();
        uint8_t* flag = &registry_->interceptorSwitch;
        *flag = 0;
        const uint8_t registered = 0;
        ValueOverride::Register(flag, &registered);
        const uint8_t off = 0;
        const uint64_t word = 0;
        ASSERT_TRUE(ValueOverride::Request(0x5e11, flag, &off, other, 5.0f, &word, 0));
        Call(FamilyANatives::kRaiseSwitchA, {});
        // Only 0.1 of the earlier hold's 5.0 has passed, so it is priority and not expiry that
        // decides the byte.
        ValueOverride::Update(0.1f);
        EXPECT_EQ(*flag, other < 160 ? 1 : 0);
    }
}

TEST_F(FamilyANativesTest, PeersNearAreAnArrayOfKeysNearestFirst) {
    EXPECT_EQ(Call(kFindPeersNear, {values_.Vector({}), Float(0.0f), Int(1), Float(-1.0f)}).result, 0u);
    EXPECT_EQ(Call(kFindPeersNear, {values_.Vector({}), Float(-2.0f), Int(1), Float(-1.0f)}).result, 0u);

    FamilyAGatherList list;
    // Entries hold the first group and then the second, so with countA at 1 the second starts at
    // index 1. Its distances from the origin are 9, about 1.41 and 4, which gives the order 0x1,
    // 0x4, 0x9. The last entry differs in y only; if y were ignored it would come first at
    // distance 0.
    list.countA = 1;
    list.countB = 3;
    list.entries[0] = FamilyAGatherEntry{{0.5f, 0, 0, 1}, {}, {}, 0xaaa, 0.0f};  // first group: left out
    list.entries[1] = FamilyAGatherEntry{{9.0f, 0, 0, 1}, {}, {}, 0x9, 0.0f};
    list.entries[2] = FamilyAGatherEntry{{1.0f, 0, 1, 1}, {}, {}, 0x1, 0.0f};
    list.entries[3] = FamilyAGatherEntry{{0.0f, 4, 0, 1}, {}, {}, 0x4, 0.0f};
    ScriptCallContext context;
    uint64_t slot = 0;
    context.result = &slot;
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, 0, nullptr, ScriptCallContext::ToValue(&context), 2);
    const uint64_t id = FamilyANatives::BuildPeerArray(&reader, &list, Vec4{0, 0, 0, 1});
    ScriptArgReader::Close(&reader);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(slot, id);
    // The id handed to scripts is the array's address, so it casts straight back. The test
    // releases the array itself once it has read the keys.
    const auto* array = reinterpret_cast<const ScriptArray*>(static_cast<uintptr_t>(id));
    ASSERT_EQ(ScriptArray::Count(array), 3);
    EXPECT_EQ(ScriptArray::At(array, 0), 0x1u);
    EXPECT_EQ(ScriptArray::At(array, 1), 0x4u);
    EXPECT_EQ(ScriptArray::At(array, 2), 0x9u);
    ScriptValues::Release(const_cast<ScriptArray*>(array));

    list.countB = 0;
    EXPECT_EQ(FamilyANatives::BuildPeerArray(&reader, &list, Vec4{}), 0u);
}

TEST_F(FamilyANativesTest, PeersNearAreFoundAmongTheRegisteredEntities) {
    ConfigureFamilyASpatialHelper(2, 0, 0, 8.0f, 64.0f, 1);
    const float xs[] = {3.0f, 1.0f, 9.0f};  // the last lies outside the radius
    for (int32_t i = 0; i < 3; ++i) {
        FamilyAEntity* peer = Make();
        peer->transform.position = Vec4{xs[i], 0.0f, 0.0f, 1.0f};
        FamilyARegistry::UpdateSlot(peer, 0, 1.0f);
        // Keys are written straight into the slot records as 0x100 + i, so a result can be traced
        // to its peer: x = 3 is 0x100, x = 1 is 0x101 and x = 9 is 0x102.
        GetFamilyASlotTable()->records[peer->registrySlot].key = 0x100 + static_cast<uint64_t>(i);
    }
    // Team -1 is no team: every peer within the radius counts.
    const ScriptCallRecord call =
        Call(kFindPeersNear, {values_.Vector({0, 0, 0, 1}), Float(5.0f), Int(-1), Float(-1.0f)});
    ASSERT_NE(call.result, 0u);
    const auto* array = reinterpret_cast<const ScriptArray*>(static_cast<uintptr_t>(call.result));
    // Of 3, 1 and 9 only the first two lie within 5, and the nearer comes first, so 0x101 precedes
    // 0x100. The fixture's own entity is not among them.
    ASSERT_EQ(ScriptArray::Count(array), 2);
    EXPECT_EQ(ScriptArray::At(array, 0), 0x101u);
    EXPECT_EQ(ScriptArray::At(array, 1), 0x100u);
    ScriptValues::Release(const_cast<ScriptArray*>(array));
    // From x = 20 the closest peer, at 9, is 11 away and beyond the radius of 5, so the answer is
    // 0 and there is no array to release.
    EXPECT_EQ(
        Call(kFindPeersNear, {values_.Vector({20, 0, 0, 1}), Float(5.0f), Int(-1), Float(-1.0f)}).result, 0u);
    ResetFamilyASpatialHelper();
}

}  // namespace
