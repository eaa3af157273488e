/*
 * Checks the entity's query and update helpers one at a time on a single entity that SetUp makes
 * without registering it. Its target slots are rebuilt as recording slots, so slot resets can be
 * checked through the stop calls they make. The queue tests write the command ring directly, so a
 * wrap or leftover content can be set up exactly. The route node graph and the frame delta time
 * are global, and TearDown puts both back. The spring tests must set a frame delta before they
 * step the spring.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/actors/parameter_set.h"
#include "engine/core/fixed_string.h"
#include "engine/core/time.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/route_follower.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/tests/family_a_fixture.h"

namespace {

// Records the stop calls a slot receives; it adds no fields, so it takes a slot's place.
int32_t g_stopA = -99;
// Both words start at -99, a value no test passes, so a stop that never arrived cannot look like a
// stop with zeros.
int32_t g_stopB = -99;
int32_t g_stopCalls = 0;
class RecordingSlot : public FamilyATargetSlot {
public:
    void Stop(WorldEntity*, int32_t a, int32_t b) override {
        g_stopA = a;
        g_stopB = b;
        ++g_stopCalls;
    }
};
// SetUp builds this type inside the entity's slot array. One extra field would make each object
// run into the next slot, so the sizes must stay equal.
static_assert(sizeof(RecordingSlot) == sizeof(FamilyATargetSlot));

class FamilyAQueriesTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        entity_ = Make(false);
        // Each slot is destroyed and rebuilt in its own storage. The array keeps its addresses,
        // while virtual calls to Stop now land in the recorder.
        for (FamilyATargetSlot& slot : entity_->targetSlots) {
            slot.~FamilyATargetSlot();
            new (&slot) RecordingSlot();
        }
        // Only the call count is cleared here. The two recorded words keep their last values, so a
        // test must see a stop happen before it reads them.
        g_stopCalls = 0;
    }
    void TearDown() override {
        // Tests point this at a follower that is local to the test body and already gone when
        // TearDown runs, so the pointer is dropped before the entity is destroyed.
        entity_->routeFollower = nullptr;
        Entity::Destroy(entity_);
        // The global graph holds the addresses of route nodes that lived on a test's stack, so it
        // has to be emptied before another test looks anything up.
        NavGraph::Clear(NavGraph::Global());
        SetFrameDeltaTime(0.0f);
        FamilyAFixture::TearDown();
    }
    // Places commands of the given kinds straight into the ring from `head`.
    void Fill(int32_t head, std::initializer_list<int32_t> kinds) {
        // Fill(6, three kinds) writes items 6, 7 and 0 with values 6, 7 and 8, then sets the tail
        // to 9 % 8 = 1. Items outside that range keep their old content, which the node walk test
        // depends on. The head must lie inside the ring, because it is stored unwrapped.
        FamilyACommandQueue& queue = entity_->commandQueue;
        int32_t at = head;
        for (int32_t kind : kinds) {
            FamilyACommand::Init(&queue.items[at % queue.capacity]);
            queue.items[at % queue.capacity].kind = kind;
            // The value is the position before wrapping, so a popped command tells which position
            // it was written for.
            queue.items[at % queue.capacity].value = static_cast<uint64_t>(at);
            ++at;
        }
        queue.head = head;
        queue.count = static_cast<int32_t>(kinds.size());
        queue.tail = at % queue.capacity;
    }

    FamilyAEntity* entity_ = nullptr;
};

TEST_F(FamilyAQueriesTest, ResettingASlotEmptiesItAndStopsItOnceWithTheGivenWords) {
    struct Case {
        int32_t index;
        int32_t slot;  // -1: none is touched
    };
    // Indices 0 and 2 reach their own slots, both 3 and 5 land on slot 1, and a negative index
    // touches nothing.
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, 1}, Case{5, 1}, Case{-1, -1}}) {
        // Every field gets a value that differs from its reset state, in all three slots, so both
        // a missed field and a wrongly touched neighbour show up.
        for (FamilyATargetSlot& slot : entity_->targetSlots) {
            slot.active = 1;
            slot.index = 4;
            slot.mode = 3;
            slot.userData = 9;
            slot.target = entity_->GetHandle();
        }
        g_stopCalls = 0;
        FamilyAEntity::ResetTargetSlot(entity_, c.index, 7, 8);
        for (int32_t i = 0; i < 3; ++i) {
            const FamilyATargetSlot& slot = entity_->targetSlots[i];
            const bool reset = i == c.slot;
            EXPECT_EQ(slot.active, reset ? 0 : 1) << c.index << " slot " << i;
            EXPECT_EQ(slot.index, reset ? -1 : 4) << c.index;
            EXPECT_EQ(slot.mode, reset ? FamilyATargetSlot::kDefaultMode : 3) << c.index;
            EXPECT_EQ(slot.userData, reset ? 0u : 9u) << c.index;
            // The handle resolves to nothing exactly when the slot was reset; an untouched slot
            // must still resolve to the entity.
            EXPECT_EQ(slot.target.Resolve() == nullptr, reset) << c.index;
        }
        EXPECT_EQ(g_stopCalls, c.slot >= 0 ? 1 : 0) << c.index;
        if (c.slot >= 0) {
            // Packs both words into one comparison that also checks their order: 7 * 10 + 8 is 78,
            // while swapped words would give 87.
            EXPECT_EQ(g_stopA * 10 + g_stopB, 78);
        }
    }
    FamilyATargetSlot::Clear(&entity_->targetSlots[0], entity_);
    EXPECT_EQ(g_stopA * 10 + g_stopB, 0) << "a plain clear stops with zeros";
}

TEST_F(FamilyAQueriesTest, TheHighestActiveSlotGivesTheLookPointAndWeightsNeverGoBelowZero) {
    // With no active slot the answer is 3, one past the last slot index, so callers must check it
    // before indexing the array.
    EXPECT_EQ(FamilyAEntity::GetActiveTargetSlot(entity_), 3);
    entity_->targetSlots[0].active = 1;
    entity_->targetSlots[2].active = 1;
    entity_->targetSlots[2].point = Vec4{1.0f, 2.0f, 3.0f, 0.0f};
    EXPECT_EQ(FamilyAEntity::GetActiveTargetSlot(entity_), 2);
    Vec4 look;
    // The result is written to the caller's vector and its address is returned, which is why the
    // call can be dereferenced at once.
    EXPECT_EQ(*FamilyAEntity::GetLookPoint(entity_, &look), (Vec4{1.0f, 2.0f, 3.0f, 0.0f}));
    entity_->targetSlots[2].active = 0;
    EXPECT_EQ(FamilyAEntity::GetActiveTargetSlot(entity_), 0);
    // Slot 0 is still active here, so the answer 1 shows that the higher index wins.
    entity_->targetSlots[1].active = 1;
    EXPECT_EQ(FamilyAEntity::GetActiveTargetSlot(entity_), 1);

    // The weights become -1, -2 and -3. A plain maximum would be -1, so the expected 0 proves the
    // floor.
    for (int32_t i = 0; i < 3; ++i) entity_->targetSlots[i].weight = -1.0f - static_cast<float>(i);
    EXPECT_EQ(FamilyAEntity::GetMaxSlotWeight(entity_), 0.0f);
    entity_->targetSlots[1].weight = 0.25f;
    entity_->targetSlots[2].weight = 0.5f;
    EXPECT_EQ(FamilyAEntity::GetMaxSlotWeight(entity_), 0.5f);
}

TEST_F(FamilyAQueriesTest, WithoutAnActiveSlotTheEntityLooksAheadFromItsEyeInItsOwnFrame) {
    // Facing +x (a quarter turn about y), standing at (5, 0, 5).
    const float h = std::sqrt(0.5f);
    // Sine and cosine of 45 degrees in the y and w lanes make a 90 degree turn that takes +z to
    // +x. One unit ahead of x = 5 is therefore x = 6, with z unchanged.
    entity_->transform.rotation = Quat{0.0f, h, 0.0f, h};
    entity_->transform.position = Vec4{5.0f, 0.0f, 5.0f, 1.0f};
    Vec4 world;
    FamilyAEntity::GetDefaultLookPoint(entity_, &world);
    EXPECT_NEAR(world.x, 6.0f, 1e-5f);
    EXPECT_NEAR(world.z, 5.0f, 1e-5f);
    EXPECT_GT(world.y, 0.5f) << "the eye is above the feet";
    Vec4 local;
    // With no slot active this is the default look point taken into the entity's frame. Relative
    // to the feet it is (1, y, 0) in the world, and undoing the quarter turn gives (0, y, 1).
    FamilyAEntity::GetLookPoint(entity_, &local);
    EXPECT_NEAR(local.x, 0.0f, 1e-5f);
    EXPECT_NEAR(local.y, world.y, 1e-5f);
    EXPECT_NEAR(local.z, 1.0f, 1e-5f) << "one unit ahead along the entity's own +z";
    Vec4 down;
    FamilyAEntity::GetDownDirection(entity_, &down);
    EXPECT_NEAR(down.y, -1.0f, 1e-5f);

    // A model that names its eye transform looks from there, along that transform's facing.
    ParameterSet model;
    // An entry under another key comes first, with very different numbers, so a lookup that took
    // the first entry instead of matching the key would fail.
    ParameterSet::Set(&model, 0x1234, Vec4{9, 9, 9, 1}, Vec4{0, 0, 0, 1});
    ParameterSet::Set(&model, 0x01e9c0abd3ba3e3e, Vec4{1.0f, 2.0f, 3.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    entity_->secondParameterSet = &model;
    FamilyAEntity::GetDefaultLookPoint(entity_, &world);
    EXPECT_EQ(world, (Vec4{1.0f, 2.0f, 4.0f, 1.0f})) << "one unit along +z from the named eye";
    ParameterSet::Set(&model, 0x01e9c0abd3ba3e3e, Vec4{1.0f, 2.0f, 3.0f, 1.0f}, Vec4{0.0f, h, 0.0f, h});
    FamilyAEntity::GetDefaultLookPoint(entity_, &world);
    EXPECT_NEAR(world.x, 2.0f, 1e-5f) << "along the named rotation's facing, +x";
    EXPECT_NEAR(world.z, 3.0f, 1e-5f);
    // Half a turn about the axis between +y and +z takes the facing onto +y: every lane of
    // the named rotation counts.
    ParameterSet::Set(&model, 0x01e9c0abd3ba3e3e, Vec4{1.0f, 2.0f, 3.0f, 1.0f}, Vec4{0.0f, h, h, 0.0f});
    FamilyAEntity::GetDefaultLookPoint(entity_, &world);
    EXPECT_NEAR(world.y, 3.0f, 1e-5f);
    EXPECT_NEAR(world.z, 3.0f, 1e-5f);
    // The model is local to this test, so the entity must let go of it before the body ends.
    entity_->secondParameterSet = nullptr;
}

TEST_F(FamilyAQueriesTest, PoppingTakesALiveHeadAndWrapsTheHeadAtTheCapacity) {
    FamilyACommand out;
    FamilyACommand::Init(&out);
    EXPECT_FALSE(FamilyAEntity::PopCommand(entity_, &out)) << "empty";
    // A head at the last item shows the wrap: the popped command carries value 7 and the head
    // moves from 7 to 0.
    Fill(7, {FamilyACommand::kPoint});
    ASSERT_TRUE(FamilyAEntity::PopCommand(entity_, &out));
    EXPECT_EQ(out.value, 7u);
    EXPECT_EQ(entity_->commandQueue.count, 0);
    EXPECT_EQ(entity_->commandQueue.head, 0);

    Fill(2, {FamilyACommand::kPoint, FamilyACommand::kValue});
    ASSERT_TRUE(FamilyAEntity::PopCommand(entity_, &out));
    EXPECT_EQ(entity_->commandQueue.head, 3);
    EXPECT_EQ(entity_->commandQueue.count, 1);

    // A count of 0 pops nothing even over a live record; a live head at 0 pops.
    Fill(0, {FamilyACommand::kPoint});
    entity_->commandQueue.count = 0;
    EXPECT_FALSE(FamilyAEntity::PopCommand(entity_, &out));
    entity_->commandQueue.count = 1;
    EXPECT_TRUE(FamilyAEntity::PopCommand(entity_, &out));
    // The counterpart of the wrap: from 6 the head goes to 7, so it does not wrap one item early.
    Fill(6, {FamilyACommand::kPoint, FamilyACommand::kPoint});
    ASSERT_TRUE(FamilyAEntity::PopCommand(entity_, &out));
    EXPECT_EQ(entity_->commandQueue.head, 7);

    // A node command without a route follower is not live: it stays, and out is untouched.
    Fill(0, {FamilyACommand::kNodeA, FamilyACommand::kPoint});
    // The 99 is a marker: a refused pop that still copied the head command would overwrite it.
    out.value = 99;
    EXPECT_FALSE(FamilyAEntity::PopCommand(entity_, &out));
    EXPECT_EQ(out.value, 99u);
    EXPECT_EQ(entity_->commandQueue.count, 2);
}

TEST_F(FamilyAQueriesTest, TheNewestNodeCommandIsFoundBackwardsFromTheTailAcrossTheWrap) {
    RouteNode a{0xa, {0, 0, 0, 1}, {1, 0, 0, 1}, nullptr};
    RouteNode b{0xb, {0, 0, 0, 1}, {0, 0, 1, 1}, nullptr};
    NavGraph::FileRouteNode(NavGraph::Global(), 0x71, &a);
    NavGraph::FileRouteNode(NavGraph::Global(), 0x72, &b);
    RouteFollower follower;
    follower.current = &a;

    FamilyACommand stale;
    // Starts out pointing at a real command, so the null below can only come from the call
    // clearing it.
    const FamilyACommand* found = &stale;  // cleared by every call
    EXPECT_EQ(FamilyAEntity::GetNewestMoveNode(entity_, true, &found), nullptr) << "no follower";
    EXPECT_EQ(found, nullptr);
    entity_->routeFollower = &follower;
    // The queue is empty here, so the flag decides: true falls back to the follower's current
    // node, false gives null. The next call also shows that the output pointer may be null.
    EXPECT_EQ(FamilyAEntity::GetNewestMoveNode(entity_, true, &found), &a) << "the default answer";
    EXPECT_EQ(FamilyAEntity::GetNewestMoveNode(entity_, false, nullptr), nullptr);

    // Items 6 and 7 then 0: the tail is 1; the older node command at 6 names a, the newer at 7 b.
    Fill(6, {FamilyACommand::kNodeB, FamilyACommand::kNodeA, FamilyACommand::kPoint});
    FamilyACommandQueue& queue = entity_->commandQueue;
    queue.items[6].node = NodeRef{0x71, 0, 0};
    queue.items[7].node = NodeRef{0x72, 0, 0};
    // The walk begins at item 0, just before the tail, passes over the point command and stops at
    // item 7. Walking forward from the head would have met item 6 and answered a.
    EXPECT_EQ(FamilyAEntity::GetNewestMoveNode(entity_, true, &found), &b);
    EXPECT_EQ(found, &queue.items[7]);

    // A tail of 0 starts from the ring's last item.
    Fill(5, {FamilyACommand::kPoint, FamilyACommand::kPoint, FamilyACommand::kNodeA});
    queue.items[7].node = NodeRef{0x71, 0, 0};
    // Guards the set-up: three items from 5 give 8 % 8 = 0, and one step back from there has to
    // reach item 7, not -1.
    ASSERT_EQ(queue.tail, 0);
    EXPECT_EQ(FamilyAEntity::GetNewestMoveNode(entity_, false, &found), &a);
    EXPECT_EQ(found, &queue.items[7]);
}

TEST_F(FamilyAQueriesTest, RelocationMovesPointsWholeAndTurnsDirectionsOnly) {
    Matrix4 m;  // a quarter turn about y (+z goes to +x), then (10, 0, 0)
    // Vectors multiply from the left, so each row is where one axis goes and the last row is the
    // translation. The anchor (0, 0, 2) becomes 2 * (1, 0, 0) + (10, 0, 0) = (12, 0, 0).
    m.rows[0] = {0.0f, 0.0f, -1.0f, 0.0f};
    m.rows[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    m.rows[2] = {1.0f, 0.0f, 0.0f, 0.0f};
    m.rows[3] = {10.0f, 0.0f, 0.0f, 1.0f};
    entity_->anchorPoint = {0.0f, 0.0f, 2.0f, 1.0f};
    entity_->trailPoint = {1.0f, 0.0f, 0.0f, 1.0f};
    entity_->springPoint = {0.0f, 3.0f, 0.0f, 1.0f};
    entity_->anchorDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    entity_->filteredDirection = {1.0f, 0.0f, 0.0f, 0.0f};
    entity_->springVelocity = {1.0f, 1.0f, 1.0f, 0.0f};
    entity_->targetSlots[2].point = {0.0f, 0.0f, 1.0f, 1.0f};
    FamilyAEntity::ApplyRelocation(entity_, m);
    EXPECT_EQ(entity_->anchorPoint, (Vec4{12.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(entity_->trailPoint, (Vec4{10.0f, 0.0f, -1.0f, 1.0f}));
    EXPECT_EQ(entity_->springPoint, (Vec4{10.0f, 3.0f, 0.0f, 1.0f}));
    // A direction skips the translation row: +z becomes +x with length 1, where a point would have
    // come out at x = 11.
    EXPECT_EQ(entity_->anchorDirection, (Vec4{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(entity_->filteredDirection, (Vec4{0.0f, 0.0f, -1.0f, 0.0f}));
    // The spring velocity is neither turned nor kept but set to zero, so the spring has no speed
    // left after a relocation.
    EXPECT_EQ(entity_->springVelocity, (Vec4{}));
    EXPECT_EQ(entity_->targetSlots[2].point, (Vec4{11.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(FamilyAQueriesTest, TheSpringPointStaysOnTheAnchorLineAndRestartsFromRestAtItsLimit) {
    SetFrameDeltaTime(1.0f / 30.0f);
    const Vec4 anchor{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
    entity_->filteredDirection = up;
    // Only the part along the filtered direction should survive: (0.3, 0.2, 0) projects to (0,
    // 0.2, 0) before the spring acts on it.
    entity_->springPoint = {0.3f, 0.2f, 0.0f, 1.0f};
    entity_->springVelocity = {};
    Vec4 out;
    FamilyAEntity::UpdateSpringPoint(entity_, &out, anchor, up);
    EXPECT_EQ(out, entity_->springPoint);
    EXPECT_EQ(out.x, 0.0f) << "off-line parts are dropped";
    EXPECT_GT(out.y, 0.0f);
    EXPECT_LT(out.y, 0.2f) << "the spring pulls toward the anchor";
    EXPECT_LT(entity_->springVelocity.y, 0.0f) << "and gathers speed toward it";

    // The same about an anchor away from the origin.
    const Vec4 raised{0.0f, 10.0f, 0.0f, 1.0f};
    // The offset is again 0.2, now about y = 10. A spring that measured from the world origin
    // would see 10.2 and leave the expected band.
    entity_->springPoint = {0.0f, 10.2f, 0.0f, 1.0f};
    entity_->springVelocity = {};
    FamilyAEntity::UpdateSpringPoint(entity_, &out, raised, up);
    EXPECT_GT(out.y, 10.0f);
    EXPECT_LT(out.y, 10.2f);
    entity_->springVelocity = {};

    // Far beyond the limit: held at the limit, at rest.
    entity_->springPoint = {0.0f, 50.0f, 0.0f, 1.0f};
    FamilyAEntity::UpdateSpringPoint(entity_, &out, anchor, up);
    // The limit is read from the result instead of being written down here, so tuning it does not
    // break the test. The second half only needs it to be the same on the negative side.
    const float limit = out.y;
    EXPECT_GT(limit, 0.0f);
    EXPECT_LT(limit, 50.0f);
    EXPECT_EQ(entity_->springVelocity, (Vec4{}));
    entity_->springPoint = {0.0f, -50.0f, 0.0f, 1.0f};
    FamilyAEntity::UpdateSpringPoint(entity_, &out, anchor, up);
    EXPECT_EQ(out.y, -limit);

    // The direction follows its target at the frame's rate.
    entity_->filteredDirection = {0.0f, 1.0f, 0.0f, 0.0f};
    // One step moves x from 0 part of the way to 1. Reaching either end would mean that the
    // direction was frozen or had snapped to its target.
    FamilyAEntity::UpdateSpringPoint(entity_, &out, anchor, Vec4{1.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_GT(entity_->filteredDirection.x, 0.0f);
    EXPECT_LT(entity_->filteredDirection.x, 1.0f);
}

TEST_F(FamilyAQueriesTest, ACommandDescribesItsNodesOrElseItsValueOrTarget) {
    RouteNode a{0xa, {0, 0, 0, 1}, {1, 0, 0, 1}, nullptr};
    NavGraph::FileRouteNode(NavGraph::Global(), 0x71, &a);
    FamilyACommand command;
    FamilyACommand::Init(&command);
    command.kind = FamilyACommand::kPoint;
    command.stamp = 0x12345;
    command.target = {1.5f, 2.0f, -3.0f, 1.0f};
    // Each description gets a fresh string, so text left by an earlier call cannot satisfy a later
    // search.
    FixedStringOf<256> text;
    FamilyACommand::Describe(&command, &text);
    const std::string point = text.Text();
    EXPECT_NE(point.find("2345"), std::string::npos) << point;
    EXPECT_NE(point.find(FamilyACommand::KindName(FamilyACommand::kPoint)), std::string::npos) << point;
    EXPECT_NE(point.find("1.50, 2.00, -3.00"), std::string::npos) << point;

    // A nonzero value takes the place of the target, so the target's 1.50 must vanish although the
    // target itself is still set.
    command.value = 4;
    FixedStringOf<256> valued;
    FamilyACommand::Describe(&command, &valued);
    EXPECT_EQ(std::string(valued.Text()).find("1.50"), std::string::npos) << valued.Text();

    command.node = NodeRef{0x71, 0, 0};
    command.nodeValue = 0.75f;
    FixedStringOf<256> node;
    FamilyACommand::Describe(&command, &node);
    const std::string line = node.Text();
    // The node key is expected as sixteen hexadecimal digits with leading zeros.
    EXPECT_NE(line.find("0000000000000071"), std::string::npos) << line;
    EXPECT_NE(line.find("0.75"), std::string::npos) << line;
}

TEST_F(FamilyAQueriesTest, TheNodeWalkCoversExactlyTheQueuedCommandsFromTheNewest) {
    RouteNode stale{0xa, {0, 0, 0, 1}, {1, 0, 0, 1}, nullptr};
    RouteNode wanted{0xb, {0, 0, 0, 1}, {0, 0, 1, 1}, nullptr};
    NavGraph::FileRouteNode(NavGraph::Global(), 0x71, &stale);
    NavGraph::FileRouteNode(NavGraph::Global(), 0x72, &wanted);
    FamilyACommandQueue& queue = entity_->commandQueue;
    // Every slot of the ring once held a node command toward the stale node.
    const auto seed = [&] {
        Fill(0, {2, 2, 2, 2, 2, 2, 2, 2});
        // Stale node commands fill the whole ring, so a walk that starts one item late or runs
        // past the count finds a real node and gives a wrong answer instead of a null.
        for (int32_t i = 0; i < queue.capacity; ++i) queue.items[i].node = NodeRef{0x71, 0, 0};
    };
    const FamilyACommand* found = nullptr;

    seed();
    Fill(6, {FamilyACommand::kPoint, FamilyACommand::kNodeA});  // items 6, 7; the tail wraps to 0
    queue.items[7].node = NodeRef{0x72, 0, 0};
    // Item 0, where the tail points, still holds a stale command. The walk must begin one item
    // before it, at 7, and it needs no route follower to answer from the queue.
    EXPECT_EQ(FamilyAEntity::GetNewestMoveNode(entity_, false, &found), &wanted);

    seed();
    Fill(7, {FamilyACommand::kPoint, FamilyACommand::kNodeA});  // items 7, 0; the tail is 1
    queue.items[0].node = NodeRef{0x72, 0, 0};
    EXPECT_EQ(FamilyAEntity::GetNewestMoveNode(entity_, false, &found), &wanted);

    seed();
    // Both queued items are points and item 5 is still stale, so the walk has to stop after two
    // steps even though more node commands lie behind them.
    Fill(6, {FamilyACommand::kPoint, FamilyACommand::kPoint});  // older slots are not queued
    EXPECT_EQ(FamilyAEntity::GetNewestMoveNode(entity_, false, &found), nullptr);
    EXPECT_EQ(found, nullptr);
}

TEST_F(FamilyAQueriesTest, TheSpringCarriesItsVelocityOnward) {
    SetFrameDeltaTime(1.0f / 30.0f);
    const Vec4 anchor{0.0f, 0.0f, 0.0f, 1.0f};
    entity_->filteredDirection = {0.0f, 1.0f, 0.0f, 0.0f};
    // The point starts exactly on the anchor, so the spring has no offset to pull on and any
    // movement must come from the velocity.
    entity_->springPoint = anchor;
    entity_->springVelocity = {0.0f, 1.0f, 0.0f, 0.0f};
    Vec4 out;
    FamilyAEntity::UpdateSpringPoint(entity_, &out, anchor, entity_->filteredDirection);
    EXPECT_GT(out.y, 0.0f) << "a spring at rest at its anchor moves the way it was moving";
    EXPECT_GT(entity_->springVelocity.y, 0.0f);
    EXPECT_LT(entity_->springVelocity.y, 1.0f) << "and slows";
}

}  // namespace
