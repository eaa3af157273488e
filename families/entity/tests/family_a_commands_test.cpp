/*
 * Checks how an entity's commands are queued and started, and how events disable it. QueueCommand
 * plans node commands against the global navigation graph, stamps what it accepts and stores it in
 * a ring of eight; RunCommands then starts commands from the head for as long as the head is live.
 * Some tests write a command straight into the storage, because QueueCommand would drop it before
 * the start could be seen. The entity borrows the fixture's route follower and nodes and some
 * locals of the tests, so TearDown unhooks them before it destroys the entity and clears the graph
 * and the message queue.
 */
#include <gtest/gtest.h>

#include "engine/animation/anim_clip.h"

#include <cmath>

#include "engine/animation/animation.h"
#include "engine/animation/playback_object.h"
#include "engine/core/log.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/route_follower.h"
#include "engine/render/display_component.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/developer_selection.h"
#include "engine/world/messages.h"
#include "entities/events/event_message.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/family_a_motion_states.h"

namespace {

constexpr uint64_t kDisabledEvent = 0x5517da557793e69a;

FamilyACommand Command(int32_t kind, uint64_t value = 0) {
    FamilyACommand command;
    // Init comes first, so fields a test does not set hold the values of an empty command and not
    // leftover memory.
    FamilyACommand::Init(&command);
    command.kind = kind;
    command.value = value;
    return command;
}

// A node command toward the node filed under the key.
FamilyACommand NodeCommand(int32_t kind, uint64_t key, int32_t param) {
    FamilyACommand command = Command(kind);
    command.node = NavGraph::RefOf(NavGraph::Global(), NavGraph::FindRouteNode(NavGraph::Global(), key, 0));
    // The tests use 0 for forward along the route, 1 for reverse, and 2 to leave the direction to
    // the way the entity faces.
    command.nodeParam = param;
    // Set to a value that planning replaces: a command queued along the route from a to b comes
    // out with nodeMode 0.
    command.nodeMode = 3;
    return command;
}

// Counts the uses a test entity is asked to begin, and refuses them when told to.
class UsingEntity : public FamilyAEntity {
public:
    // The key depends on the kind alone, so a test can file a clip the entity will find: kind 2
    // gives 0xc002.
    uint64_t GetClipKey(int32_t kind, int32_t) const override { return 0xc000 + static_cast<uint64_t>(kind); }
    // Only the object id is kept. The answer comes from accept, which lets one test show both a
    // refused and an accepted use.
    bool TryBeginUse(int32_t objectId, float, int32_t, float, uint8_t, int32_t) override {
        askedObject = objectId;
        return accept;
    }
    // Records the goal instead of moving, so a test can tell that a point command was started from
    // the count and the position.
    void ApproachPoint(const Transform& goal, uint64_t, int32_t, float, float) override {
        approached = goal.position;
        ++approaches;
    }
    bool PlayDirectionalReaction(const Vec4& direction, const Vec4&, bool blocking, int32_t kind) override {
        reactionDirection = direction;
        reactionBlocking = blocking;
        reactionKind = kind;
        ++reactions;
        // Reports that the reaction was played.
        return true;
    }
    // No test uses -2 as an object id, so a use that was never asked for stays recognisable.
    int32_t askedObject = -2;
    bool accept = true;
    Vec4 approached;
    int32_t approaches = 0;
    Vec4 reactionDirection;
    bool reactionBlocking = false;
    int32_t reactionKind = -1;
    int32_t reactions = 0;
};

// Gives the entity a route follower, a controller and four filed nodes. The nodes and the follower
// are members of the fixture, so the entity and the graph only point at them.
class FamilyACommandsTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        entity_ = Make<UsingEntity>(false);
        entity_->routeFollower = &follower_;
        entity_->motionController = FamilyAMotionController::Create(0);
        FamilyAMotionController::Init(entity_->motionController, nullptr, entity_);
        // a -> b -> c along +x; d alone along +z.
        a_ = {0xa, {0, 0, 0, 1}, {10, 0, 0, 1}, &b_};
        // Each node on the line ends where the next one begins and links to it. d starts at the
        // same point as a, but nothing links to it and c links to nothing, so d cannot be reached
        // from a, b or c.
        b_ = {0xb, {10, 0, 0, 1}, {20, 0, 0, 1}, &c_};
        c_ = {0xc, {20, 0, 0, 1}, {30, 0, 0, 1}, nullptr};
        d_ = {0xd, {0, 0, 0, 1}, {0, 0, 10, 1}, nullptr};
        // The key a node is filed under differs from the id inside it: 0x61 to 0x64 find the nodes
        // whose ids are 0xa to 0xd.
        NavGraph::FileRouteNode(NavGraph::Global(), 0x61, &a_);
        NavGraph::FileRouteNode(NavGraph::Global(), 0x62, &b_);
        NavGraph::FileRouteNode(NavGraph::Global(), 0x63, &c_);
        NavGraph::FileRouteNode(NavGraph::Global(), 0x64, &d_);
    }
    void TearDown() override {
        // The follower belongs to the fixture, and the other three may point at locals of a test
        // that has already returned, so all four are cleared before the entity is destroyed.
        entity_->routeFollower = nullptr;
        entity_->animation = nullptr;
        entity_->display = nullptr;
        entity_->physicsBody = nullptr;
        Entity::Destroy(entity_);
        // The nodes are members of the fixture, so the global graph must forget them before they
        // go away.
        NavGraph::Clear(NavGraph::Global());
        GetGlobalMessageQueue()->Clear();
        FamilyAFixture::TearDown();
    }
    const FamilyACommandQueue& queue() const { return entity_->commandQueue; }
    // Gives the i-th command counted from the oldest. The ring wraps: with the head at 1 and a
    // capacity of 8, At(7) reads slot (1 + 7) % 8 = 0.
    const FamilyACommand& At(int32_t i) const { return queue().items[(queue().head + i) % queue().capacity]; }

    UsingEntity* entity_ = nullptr;
    RouteFollower follower_;
    RouteNode a_{}, b_{}, c_{}, d_{};
};

TEST_F(FamilyACommandsTest, NineCommandsLeaveTheNewestEightAndOneErrorLine) {
    ScopedLogCapture log;
    clock_->frameCounter = 42;
    // The values 1 to 9 tell the commands apart. The ninth finds the ring full and pushes out
    // value 1, so At(i) holds i + 2, from 2 up to 9.
    for (uint64_t i = 1; i <= 9; ++i) entity_->QueueCommand(Command(FamilyACommand::kHalt, i));
    ASSERT_EQ(queue().count, 8);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(At(i).value, static_cast<uint64_t>(i + 2));
    EXPECT_EQ(At(0).stamp, 42u);
    int32_t errors = 0;
    for (const LogLine& line : log.Lines())
        errors += line.text.find("queue full") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 1);
    EXPECT_NE(entity_->flagsD & FamilyAEntity::kForcedUpdate, 0);

    // The ring is still full here, yet the empty command neither enters it nor pushes out the
    // oldest.
    entity_->QueueCommand(Command(FamilyACommand::kNoCommand));
    EXPECT_EQ(queue().count, 8);
    EXPECT_EQ(At(0).value, 2u);
}

TEST_F(FamilyACommandsTest, TheCommandTraceDescribesQueuedAndStartedCommandsOfAllowedEntities) {
    // Counts log lines by the text that follows the bracketed prefix, so other messages captured
    // at the same time do not matter.
    const auto traced = [](const ScopedLogCapture& log) {
        int32_t lines = 0;
        for (const LogLine& line : log.Lines())
            lines += line.text.find("] halt") != std::string::npos ? 1 : 0;
        return lines;
    };
    DebugContext* selection = GetDebugContext();
    DebugContext::ClearSelection(selection);
    const struct {
        uint8_t trace;
        uint64_t selected;  // 0: nothing selected
        int32_t lines;
    } cases[] = {
        {0, 0, 0},
        {1, 0, 2},                      // queued, then started
        {1, entity_->scriptId, 2},      // the entity itself is selected
        {1, entity_->scriptId + 1, 0},  // another entity is
    };
    for (const auto& c : cases) {
        registry_->commandTrace = c.trace;
        DebugContext::ClearSelection(selection);
        // Zero marks the cases without a selection. With nothing selected every entity is traced;
        // once something is selected, only entities in the selection are.
        if (c.selected != 0) DebugContext::AddToSelection(selection, c.selected);
        // A new capture for each case starts the line count at zero again.
        ScopedLogCapture log;
        entity_->QueueCommand(Command(FamilyACommand::kHalt));
        entity_->RunCommands();
        EXPECT_EQ(traced(log), c.lines) << "trace " << int{c.trace} << ", selected " << c.selected;
    }
    DebugContext::ClearSelection(selection);
}

TEST_F(FamilyACommandsTest, NodeCommandsArePlannedWhenQueuedAndDroppedWhenNoRouteExists) {
    ScopedLogCapture log;
    // Planning starts from the follower's current node while no node command is queued, so the
    // first command is planned from a to b.
    RouteFollower::SetRoute(&follower_, &a_, 0);
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeB, 0x62, 0));
    ASSERT_EQ(queue().count, 1);
    EXPECT_EQ(NavGraph::ResolveNodeRef(NavGraph::Global(), At(0).node), &b_);
    EXPECT_EQ(At(0).nodeMode, 0);
    // The flag follows the kind of the latest planned command: kNodeB sets it here and the kNodeA
    // command below clears it.
    EXPECT_NE(follower_.flags & RouteFollower::kGivenByKindTwo, 0);
    // The next plan starts from the newest queued node command: b reaches c, not a.
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x63, 0));
    EXPECT_EQ(queue().count, 2);
    EXPECT_EQ(follower_.flags & RouteFollower::kGivenByKindTwo, 0);
    EXPECT_TRUE(log.Lines().empty());

    // No route from c to d: one error, dropped.
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x64, 0));
    EXPECT_EQ(queue().count, 2);
    EXPECT_EQ(log.Lines().size(), 1u);

    // Toward the node it already stands on: dropped without a word.
    FamilyAEntity::ClearCommandQueue(entity_);
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x61, 0));
    EXPECT_EQ(queue().count, 0);
    // Still the one error from the unreachable node d: asking for the current node is dropped but
    // not reported.
    EXPECT_EQ(log.Lines().size(), 1u);

    // The queue side leaves the second node and its float as they were built.
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x62, 0));
    ASSERT_EQ(queue().count, 1);
    EXPECT_EQ(At(0).nodeValue, 0.0f);
    EXPECT_TRUE(NodeRef::IsEmpty(At(0).endNode));

    // A command whose node is gone names no node in its error line.
    FamilyAEntity::ClearCommandQueue(entity_);
    FamilyACommand gone = NodeCommand(FamilyACommand::kNodeA, 0x62, 0);
    // An empty reference stands for a node that no longer exists. The command is refused with an
    // error whose text must cope with having no node to name.
    gone.node = NodeRef{};
    entity_->QueueCommand(gone);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[1].text.find("to node (no node)"), std::string::npos) << log.Lines()[1].text;
}

TEST_F(FamilyACommandsTest, AnEntityWithoutAClockOfItsOwnStampsItsCommandsByTheEnginesClock) {
    EntityClock* engineClock = GetEntityClock();
    const int64_t before = engineClock->now;
    // The fixture's clock is taken away, so both time stamps have to come from the engine's clock.
    entity_->clock = nullptr;
    engineClock->now = 7000;
    entity_->QueueCommand(Command(FamilyACommand::kHalt));
    // The clock moves between queueing and starting, so the time a command was queued (7000) and
    // the time it was started (9000) cannot be confused.
    engineClock->now = 9000;
    entity_->RunCommands();
    EXPECT_EQ(entity_->lastQueuedTime, 7000);
    EXPECT_EQ(entity_->commandStartTime, 9000);
    // The engine's clock is shared, so its time is put back for later tests.
    engineClock->now = before;
}

TEST_F(FamilyACommandsTest, RunCommandsStartsEveryLiveCommandInOrderAndANonLiveHeadBlocks) {
    entity_->QueueCommand(Command(FamilyACommand::kHalt));
    entity_->QueueCommand(Command(FamilyACommand::kValue, 0x77));
    // Both commands start in one call, the halt first, so the mode that remains is that of the
    // value command.
    entity_->RunCommands();
    EXPECT_EQ(queue().count, 0);
    EXPECT_EQ(entity_->motionMode, FamilyACommand::kValue);
    EXPECT_EQ(entity_->speedScaleB, 1.0f);

    // While the controller is attached a point command waits, and the halt behind it too.
    StateRunner::SwitchTo(entity_->motionController,
                          FamilyAMotionStates::Get(FamilyAMotionStates::kAttached));
    StateRunner::Sync(entity_->motionController);
    FamilyACommand point = Command(FamilyACommand::kPoint);
    point.target = {5.0f, 0.0f, 0.0f, 1.0f};
    entity_->QueueCommand(point);
    entity_->QueueCommand(Command(FamilyACommand::kHalt));
    entity_->RunCommands();
    EXPECT_EQ(queue().count, 2);
    // Neither lookup returns a command while the head is not live, although two are queued; a null
    // here does not mean that the queue is empty.
    EXPECT_EQ(FamilyAEntity::PeekCommand(entity_), nullptr);
    EXPECT_EQ(FamilyAEntity::FindQueuedCommand(entity_, 0x1), nullptr);

    // Leaving the attached state makes the waiting point command live, and the next call then
    // starts both commands in order, ending in the halt's mode.
    FamilyAMotionController::SetMode(entity_->motionController, FamilyAMotionController::kStandMode, 0.0f);
    EXPECT_EQ(FamilyAEntity::PeekCommand(entity_), &At(0));
    entity_->RunCommands();
    EXPECT_EQ(queue().count, 0);
    EXPECT_EQ(entity_->motionMode, FamilyACommand::kHalt);
    // The point command aimed the entity (+x: heading pi/2) and approached its point.
    EXPECT_EQ(entity_->approaches, 1);
    EXPECT_EQ(entity_->approached.x, 5.0f);
}

TEST_F(FamilyACommandsTest, ADisabledEntityStartsOnlyKindSevenAndLeavingSevenResumes) {
    // With events blocked all three commands leave the queue, but only the suspend takes effect:
    // the point command makes no approach and the halt does not replace the suspended mode.
    entity_->flagsB |= FamilyAEntity::kEventsBlocked;
    entity_->QueueCommand(Command(FamilyACommand::kPoint));
    entity_->QueueCommand(Command(FamilyACommand::kSuspend));
    entity_->QueueCommand(Command(FamilyACommand::kHalt));
    entity_->RunCommands();
    EXPECT_EQ(queue().count, 0);
    EXPECT_EQ(entity_->motionMode, FamilyACommand::kSuspend);
    EXPECT_EQ(entity_->approaches, 0);

    clock_->frameCounter = 9;
    entity_->flagsB &= static_cast<uint8_t>(~FamilyAEntity::kEventsBlocked);
    // Compared as a difference, since the entity may have resumed before this point.
    const uint32_t resumes = entity_->resumes;
    entity_->QueueCommand(Command(FamilyACommand::kHalt));
    entity_->RunCommands();
    EXPECT_EQ(entity_->suspendFrame, 9u);
    EXPECT_EQ(entity_->resumes, resumes + 1);
    EXPECT_EQ(entity_->motionMode, FamilyACommand::kHalt);
    // In the frame in which the entity left suspension, suspendFrame equals the frame counter at
    // 9. The call with true still reports it as suspended, and the call with false does not.
    EXPECT_TRUE(FamilyAEntity::IsSuspended(entity_, true));
    EXPECT_FALSE(FamilyAEntity::IsSuspended(entity_, false));
}

TEST_F(FamilyACommandsTest, ARouteOnANewNodeOrDirectionClearsTheSpringAndTheSameOneDoesNot) {
    // Facing -x, against a, b and c.
    entity_->transform.rotation = Quat{0.0f, -std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    // At x = 12 the entity is 2 units past the start of b, which runs from x = 10 to 20; this is
    // the progress of 2 expected after the start.
    entity_->transform.position = {12.0f, 0.0f, 0.0f, 1.0f};
    RouteFollower::SetRoute(&follower_, &a_, 0);
    const Vec4 spring{1.0f, 2.0f, 3.0f, 0.0f};
    // Sets the three things a new route clears, so a later check shows whether the start cleared
    // them or left them alone.
    const auto arm = [&] {
        entity_->springVelocityA = spring;
        entity_->springVelocityB = spring;
        entity_->flagsC |= FamilyAEntity::kRouteEndReported;
    };
    arm();
    // The direction is left to the entity, which faces against the route, so routeReverse becomes
    // 1.
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x62, 2));
    entity_->RunCommands();
    EXPECT_EQ(RouteFollower::CurrentNode(&follower_), &b_);
    EXPECT_EQ(entity_->routeReverse, 1);
    EXPECT_EQ(entity_->springVelocityA, Vec4{});
    EXPECT_EQ(entity_->springVelocityB, Vec4{});
    EXPECT_EQ(entity_->flagsC & FamilyAEntity::kRouteEndReported, 0);
    EXPECT_NEAR(follower_.progress, 2.0f, 1e-5f);

    // The same node in the same direction keeps them. (From b, b is no route: queue c, then
    // restart on c the same way.)
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x63, 1));
    entity_->RunCommands();
    // Armed again after the route to c has started, since that was a new node and cleared the
    // springs.
    arm();
    FamilyACommand again = NodeCommand(FamilyACommand::kNodeA, 0x63, 1);
    again.node = NavGraph::RefOf(NavGraph::Global(), &c_);
    FamilyACommand::Init(&entity_->commandStorage[0]);
    entity_->commandStorage[0] = again;
    // Describes a queue with one command in slot 0 of the eight. Going through QueueCommand would
    // drop the command, because c is the node the entity already stands on.
    entity_->commandQueue = FamilyACommandQueue{0, 1, 1, entity_->commandStorage, 8};
    entity_->RunCommands();
    EXPECT_EQ(entity_->springVelocityA, spring);
    EXPECT_NE(entity_->flagsC & FamilyAEntity::kRouteEndReported, 0);

    // Any other kind leaves the route.
    entity_->QueueCommand(Command(FamilyACommand::kHalt));
    entity_->RunCommands();
    EXPECT_EQ(RouteFollower::CurrentNode(&follower_), nullptr);
    EXPECT_EQ(entity_->routeReverse, 0);
}

TEST_F(FamilyACommandsTest, ARefusedUseRestoresThePreviousModeAndAnAcceptedOneLinksTheOther) {
    // Puts the entity in a known mode first, so that a refused use has something recognisable to
    // go back to.
    entity_->QueueCommand(Command(FamilyACommand::kValue, 1));
    entity_->RunCommands();
    FamilyACommand use = Command(FamilyACommand::kPointAlternate);
    use.objectId = 12;
    entity_->accept = false;
    entity_->QueueCommand(use);
    entity_->RunCommands();
    EXPECT_EQ(entity_->askedObject, 12);
    // The use was asked for with its object id, but the refusal leaves the value command's mode in
    // place.
    EXPECT_EQ(entity_->motionMode, FamilyACommand::kValue);

    FamilyAEntity* other = Make(false);
    // The same command is queued again, now with another entity in it; only the accepted use links
    // that entity.
    use.other = other->GetHandle();
    entity_->accept = true;
    entity_->QueueCommand(use);
    entity_->RunCommands();
    EXPECT_EQ(entity_->motionMode, FamilyACommand::kPointAlternate);
    EXPECT_EQ(entity_->linkedEntity.Resolve(), other);
    Entity::Destroy(other);
}

struct Posted {
    int32_t count = 0;
    uint64_t first = 0;
    uint64_t second = 0;
    int32_t tags[2] = {};
};

// The listener gets its Posted through the context pointer. Argument 0 is the script id of the
// disabled entity and argument 1 that of the entity that caused the event.
void CountDisabled(void* context, NamedMessage* message) {
    auto* posted = static_cast<Posted*>(context);
    posted->count += 1;
    posted->first = message->Arg(0).GetKey();
    posted->second = message->Arg(1).GetKey();
    posted->tags[0] = message->Arg(0).tag;
    posted->tags[1] = message->Arg(1).tag;
}

TEST_F(FamilyACommandsTest, HitsOfKindsZeroAndFiveDisableTheEntityUnlessTheDefinitionSaysOtherwise) {
    FamilyADefinition definition{};
    NameRegistry::Register(0xdef1, &definition);
    NamedRef::Init(&entity_->dataRecord, 0xdef1, 0);
    Posted posted;
    RegisterNamedMessageListener(kDisabledEvent, &CountDisabled, &posted);
    FamilyAEntity* causer = Make(false);
    causer->scriptId = 0x5151;
    causer->team = 3;
    entity_->scriptId = 0x4141;

    EventMessage event(kEventKindCharacter);
    event.source = causer->GetHandle();
    event.flags = 0x01;
    event.hit.pointCount = 1;
    event.hit.points[0].position = {1.0f, 2.0f, 3.0f, 1.0f};
    // Given a length of 4 on purpose: the reaction must receive the unit direction, so z is
    // expected to be -1.
    event.hit.points[0].direction = {0.0f, 0.0f, -4.0f, 0.0f};

    struct Case {
        int32_t kind;
        uint8_t ignore;
        uint32_t mask;
        bool handled;
    };
    // The causer is on team 3, so a mask of 1 << 3 ignores its event while 1 << 4 lets it through.
    // The ignore byte refuses the event with an empty mask, and kind 2 is refused with nothing set
    // against it.
    const Case cases[] = {{kEventKindCharacter, 1, 0, false},
                          {kEventKindCharacter, 0, 1u << 3, false},
                          {2, 0, 0, false},
                          {kEventKindCharacter, 0, 1u << 4, true},
                          {5, 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A handled event leaves kEventsBlocked set, so the flags are cleared before each case to
        // keep one result from leaking into the next.
        entity_->flagsB = 0;
        entity_->reactions = 0;
        definition.ignoreEvents = c.ignore;
        definition.eventTeamMask = c.mask;
        event.kind = c.kind;
        entity_->HandleEvent(&event);
        // The named message is queued and reaches the listener only when the queue is pumped.
        GetGlobalMessageQueue()->Pump();
        EXPECT_EQ(entity_->reactions, c.handled ? 1 : 0);
        EXPECT_EQ((entity_->flagsB & FamilyAEntity::kEventsBlocked) != 0, c.handled);
    }
    EXPECT_EQ(entity_->reactionDirection.z, -1.0f);
    EXPECT_FALSE(entity_->reactionBlocking);  // kind 5 has no blocking flag
    // Two of the five cases were handled, and each posted one message; the refused ones posted
    // none.
    EXPECT_EQ(posted.count, 2);
    EXPECT_EQ(posted.first, 0x4141u);
    EXPECT_EQ(posted.second, 0x5151u);
    EXPECT_EQ(posted.tags[0], 7);
    EXPECT_EQ(posted.tags[1], 7);
    EXPECT_EQ(entity_->disabledMode, 1);

    // The listener holds a pointer to a local of this test, so it is removed before that local
    // goes away.
    UnregisterNamedMessageListener(kDisabledEvent, &CountDisabled, &posted);
    NameRegistry::Unregister(0xdef1);
    Entity::Destroy(causer);
}

TEST_F(FamilyACommandsTest, DisableStopsTheBodyHidesTheDisplayAndStartsAnIdlePlayer) {
    DisplayComponent display{};
    PhysicsBody body;
    AnimationComponent animation{};
    AnimParameter* parameter = AnimationComponent::AddParameter(&animation, 0x81b46a69304ee2c9);
    // Starts at 1 so that the 0 expected after Disable must have been written by it.
    parameter->value = 1.0f;
    entity_->display = &display;
    entity_->physicsBody = &body;
    entity_->animation = &animation;
    // Unlike the display, the body and the animation, which are locals, the player is allocated
    // with MemAlloc, and TearDown leaves it attached to the entity.
    entity_->player = static_cast<PlaybackObject*>(MemAlloc(sizeof(PlaybackObject)));
    *entity_->player = PlaybackObject{};

    EXPECT_TRUE(entity_->Disable(0));
    EXPECT_EQ(display.hiddenFlags, 512u | 0x48000u);
    EXPECT_EQ(body.stops, 2u);
    EXPECT_EQ(parameter->value, 0.0f);
    EXPECT_EQ(parameter->mode, 0);
    EXPECT_EQ(entity_->player->clipState, 1);
    EXPECT_EQ(entity_->player->stateWord, 3u);
    EXPECT_EQ(entity_->player->starts, 1u);
    EXPECT_GT(entity_->player->continueTime, 0.0f);
    EXPECT_EQ(display.playbackValue, 1);

    // A player that already took its clip and plays without one is only told to continue.
    entity_->player->continueTime = 0.0f;
    entity_->player->playing = 1;
    EXPECT_TRUE(entity_->Disable(0));
    EXPECT_EQ(entity_->player->starts, 1u);
    EXPECT_GT(entity_->player->continueTime, 0.0f);
    EXPECT_EQ(entity_->player->continueValue, -1);
}

TEST_F(FamilyACommandsTest, RouteStopsAndAuxiliarySlots) {
    EXPECT_FALSE(entity_->SetRouteStop(3.0f, nullptr, 1));  // no node
    RouteFollower::SetRoute(&follower_, &a_, 0);
    follower_.progress = 4.0f;
    // A stop at 4 when the progress is already 4 is refused and leaves stopNode empty: the stop
    // must lie ahead. The next call, at 6, is accepted on the current node a.
    EXPECT_FALSE(entity_->SetRouteStop(4.0f, nullptr, 1));
    EXPECT_TRUE(NodeRef::IsEmpty(entity_->stopNode));
    EXPECT_TRUE(entity_->SetRouteStop(6.0f, entity_, 5));
    EXPECT_EQ(entity_->stopProgress, 6.0f);
    EXPECT_EQ(NavGraph::ResolveNodeRef(NavGraph::Global(), entity_->stopNode), &a_);
    EXPECT_EQ(entity_->stopEntity.Resolve(), entity_);
    // A queued node command moves the stop to its node.
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x62, 0));
    // 1 would lie behind the progress of 4 on a, but the stop now belongs to the queued node b, so
    // it is accepted.
    EXPECT_TRUE(entity_->SetRouteStop(1.0f, nullptr, 0));
    EXPECT_EQ(NavGraph::ResolveNodeRef(NavGraph::Global(), entity_->stopNode), &b_);

    int value = 0;
    // With true the pointer is handed straight back and the slot stays 0; with false the pointer
    // is stored and null is returned.
    EXPECT_EQ(entity_->SetCommandAux(&value, true), &value);
    EXPECT_EQ(entity_->commandAux[0], 0u);
    EXPECT_EQ(entity_->SetCommandAux(&value, false), nullptr);
    EXPECT_EQ(entity_->commandAux[0], reinterpret_cast<uintptr_t>(&value));
}

TEST_F(FamilyACommandsTest, NodeCommandsNeedARouteFollowerAndACommandResetsTheGoalOnce) {
    entity_->routeFollower = nullptr;
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x62, 0));
    EXPECT_EQ(queue().count, 0) << "nothing can follow the route";
    entity_->routeFollower = &follower_;

    FamilyACommand point = Command(FamilyACommand::kPoint);
    point.target = {5.0f, 0.0f, 0.0f, 1.0f};
    entity_->QueueCommand(point);
    // The live head is in slot 0, so this index must count as a real position and not as an empty
    // queue.
    EXPECT_EQ(FamilyAEntity::PeekCommand(entity_), &entity_->commandStorage[0]) << "a live head at 0";
    FamilyAEntity::ClearCommandQueue(entity_);
    entity_->commandQueue.count = 0;
    EXPECT_EQ(FamilyAEntity::PeekCommand(entity_), nullptr) << "an empty queue has no head";
    entity_->QueueCommand(point);
    entity_->RunCommands();
    EXPECT_EQ(entity_->motionRecord.goalResetCountdown, 1) << "the controller was told the goal changed";
}

TEST_F(FamilyACommandsTest, AValueCommandApproachesByTheApproachClipsDisplacement) {
    AnimationComponent animation{};
    entity_->animation = &animation;
    AnimClip approach;
    approach.key = 0xc002;  // the entity's approach clip (kind 2)
    approach.duration = 1.0f;
    // The displacement is taken from the root track, so the clip's only track carries that name.
    approach.tracks[0].name = FamilyAMotionController::kRootTrack;
    approach.tracks[0].displacement = {3.0f, 0.0f, 4.0f, 0.0f};
    approach.trackCount = 1;
    AnimClips::File(&approach);
    entity_->QueueCommand(Command(FamilyACommand::kValue, 0x77));
    entity_->RunCommands();
    // The length of the displacement (3, 0, 4) is sqrt(9 + 16) = 5.
    EXPECT_EQ(entity_->motionRecord.rangeValue2, 5.0f);
    // The clip is a local, so the clip registry is emptied before it goes out of scope.
    AnimClips::Reset();
    entity_->animation = nullptr;
}

TEST_F(FamilyACommandsTest, ADirectionLeftToTheEntityFollowsItsFacing) {
    // Facing +x, along a, b and c.
    entity_->transform.rotation = Quat{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    // Starts as reverse, so the forward result has to be written by the command and cannot be left
    // over.
    entity_->routeReverse = 1;
    RouteFollower::SetRoute(&follower_, &a_, 0);
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x62, 2));
    entity_->RunCommands();
    EXPECT_EQ(entity_->routeReverse, 0);

    // Facing +z, across the route: not against it, so forward.
    entity_->transform.rotation = Quat{};
    entity_->routeReverse = 1;
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x63, 2));
    entity_->RunCommands();
    ASSERT_EQ(RouteFollower::CurrentNode(&follower_), &c_);
    EXPECT_EQ(entity_->routeReverse, 0);
}

TEST_F(FamilyACommandsTest, TheSameNodeInTheOtherDirectionIsANewRoute) {
    RouteFollower::SetRoute(&follower_, &a_, 0);
    entity_->QueueCommand(NodeCommand(FamilyACommand::kNodeA, 0x62, 0));
    entity_->RunCommands();
    ASSERT_EQ(RouteFollower::CurrentNode(&follower_), &b_);
    ASSERT_EQ(entity_->routeReverse, 0);
    entity_->springVelocityA = {1.0f, 0.0f, 0.0f, 0.0f};
    // Only the direction differs from the route already followed: the same node b, now with 1 for
    // reverse.
    FamilyACommand back = NodeCommand(FamilyACommand::kNodeA, 0x62, 1);
    // Written straight into the storage, because QueueCommand drops a command toward the node the
    // entity is on.
    entity_->commandStorage[0] = back;
    entity_->commandQueue = FamilyACommandQueue{0, 1, 1, entity_->commandStorage, 8};
    entity_->RunCommands();
    EXPECT_EQ(entity_->routeReverse, 1);
    EXPECT_EQ(entity_->springVelocityA, Vec4{}) << "reversing on the same node starts afresh";
}

TEST_F(FamilyACommandsTest, AStartedCommandBindsTheEnginesPlayerRecordOnlyToALivePlayer) {
    FamilyAEntity* player = Make(false);
    FamilyAEntity* earlier = Make(false);
    struct Case {
        const char* what;
        bool bound;  // the record's state before the command
        bool withPlayer;
        int32_t index;  // after the command
    };
    const Case cases[] = {
        {"an unbound record and no player: untouched", false, false, 3},
        {"a bound record and no player: let go", true, false, -1},
        {"an unbound record and a player: bound", false, true, 6},
        {"a bound record and a player: bound to the new one", true, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyABindingRecord& record = entity_->engineRecordA;
        record.target = c.bound ? earlier->GetHandle() : EntityHandle{};
        // An index that no command carries, so 3 means untouched, -1 means let go, and 6 means
        // taken from the command.
        record.index = 3;
        record.flags = c.bound ? FamilyABindingRecord::kBound : 0;
        FamilyACommand command = Command(FamilyACommand::kHalt);
        if (c.withPlayer) command.player = player->GetHandle();
        // Set even in the cases without a player, which shows that the index alone does not bind
        // the record.
        command.playerIndex = 6;
        entity_->QueueCommand(command);
        entity_->RunCommands();
        EXPECT_EQ(record.index, c.index);
        EXPECT_EQ((record.flags & FamilyABindingRecord::kBound) != 0, c.withPlayer);
        // A bound record first points at the earlier entity, so resolving to the new player proves
        // that the target was replaced and not merely kept.
        EXPECT_EQ(record.target.Resolve(), c.withPlayer ? player : nullptr);
    }
    Entity::Destroy(earlier);
    Entity::Destroy(player);
}

TEST_F(FamilyACommandsTest, LeavingRelativeModeLetsGoOfTheOtherEntityAndItsLinkRecord) {
    FamilyAEntity* other = Make(false);
    // The mode, the link and the record's target are set by hand, so the test covers only leaving
    // the mode and not how it is entered.
    entity_->motionMode = FamilyACommand::kRelative;
    entity_->linkedEntity = other->GetHandle();
    entity_->engineRecordB.target = other->GetHandle();
    entity_->QueueCommand(Command(FamilyACommand::kHalt));
    entity_->RunCommands();
    EXPECT_EQ(entity_->linkedEntity.Resolve(), nullptr);
    EXPECT_EQ(entity_->engineRecordB.target.Resolve(), nullptr);
    Entity::Destroy(other);
}

TEST_F(FamilyACommandsTest, ANodeCommandWhoseNodeIsGoneWaitsAndKeepsTheRouteItIsOn) {
    RouteFollower::SetRoute(&follower_, &a_, 0);
    const Vec4 spring{1.0f, 2.0f, 3.0f, 0.0f};
    entity_->springVelocityA = spring;
    FamilyACommand gone = NodeCommand(FamilyACommand::kNodeA, 0x62, 0);
    gone.node = NodeRef{};
    // QueueCommand refuses a command without a node, so it is written into the storage as if its
    // node had vanished after it was queued.
    entity_->commandStorage[0] = gone;
    entity_->commandQueue = FamilyACommandQueue{0, 1, 1, entity_->commandStorage, 8};
    entity_->RunCommands();
    // The command is neither started nor thrown away, and nothing of the current route changes
    // while it waits.
    EXPECT_EQ(queue().count, 1) << "the head is not live";
    EXPECT_EQ(RouteFollower::CurrentNode(&follower_), &a_);
    EXPECT_EQ(entity_->springVelocityA, spring);
}

TEST_F(FamilyACommandsTest, AnEventFromATeamInTheDefinitionsMaskIsIgnored) {
    FamilyADefinition definition{};
    NameRegistry::Register(0xdef2, &definition);
    NamedRef::Init(&entity_->dataRecord, 0xdef2, 0);
    FamilyAEntity* causer = Make(false);
    EventMessage event(5);
    event.source = causer->GetHandle();
    struct Case {
        uint8_t team;
        uint32_t mask;
        bool handled;
    };
    // Teams from 32 up have no bit in the mask.
    const Case cases[] = {
        {5, 1u << 5, false}, {5, 1u << 4, true}, {31, 1u << 31, false}, {32, ~0u, true}, {40, ~0u, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.team));
        causer->team = c.team;
        definition.eventTeamMask = c.mask;
        // The blocked flag left by a handled event must be cleared, or it would still be set when
        // the next case begins.
        entity_->flagsB = 0;
        entity_->reactions = 0;
        entity_->HandleEvent(&event);
        GetGlobalMessageQueue()->Pump();
        EXPECT_EQ(entity_->reactions, c.handled ? 1 : 0);
    }

    // A character's event blocks when its first flag bit says so.
    definition.eventTeamMask = 0;
    EventMessage hit(kEventKindCharacter);
    hit.source = causer->GetHandle();
    // 0x01 has the first bit and asks for blocking; 0x02 does not have it, so a nonzero flag byte
    // alone is not enough.
    for (const uint8_t flags : {uint8_t{0x01}, uint8_t{0x02}}) {
        entity_->flagsB = 0;
        hit.flags = flags;
        entity_->HandleEvent(&hit);
        EXPECT_EQ(entity_->reactionBlocking, flags == 0x01);
    }
    NameRegistry::Unregister(0xdef2);
    Entity::Destroy(causer);
}

}  // namespace
