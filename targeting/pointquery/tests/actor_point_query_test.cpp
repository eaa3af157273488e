/*
 * Tests how ActorPointQuery adapts a template to its querier and which points it then generates,
 * rejects or marks. Most tests follow one path: set up snapshot_ and some points through the
 * fixture, construct a query from a template and an entity handle, then compare its masks, its
 * answers or the indices that Evaluate leaves in a candidate set. The case tables reuse one
 * snapshot across their rows, so each loop sets again the state its rows depend on before it
 * constructs a new query.
 */
#include "targeting/pointquery/actor_point_query.h"

#include <gtest/gtest.h>

#include <vector>

#include "character/variants/character_variants.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/points/candidate_set.h"
#include "targeting/pointquery/dynamic_point_pool.h"
#include "targeting/pointquery/tests/point_query_fixture.h"

namespace {

using ActorPointQueryTest = PointQueryFixture;

// The template starts zeroed, so a test that leaves out the selector or the options runs with none
// of those bits set.
PointQueryTemplate Template(int32_t type, uint32_t kinds, uint32_t selector = 0, uint32_t options = 0) {
    PointQueryTemplate t{};
    t.typeId = type;
    t.kindMask = kinds;
    t.selectorBits = selector;
    t.options = options;
    return t;
}

// Runs the whole evaluation and returns the indices in the set's own order, so the expected lists
// below check order as well as membership.
std::vector<uint16_t> Generated(ActorPointQuery* query, const PointQueryTemplate& t) {
    auto set = std::make_unique<CandidateSet>();
    PointQuery::Evaluate(query, &t, nullptr, set.get(), nullptr);
    std::vector<uint16_t> indices;
    for (int32_t i = 0; i < set->count; ++i) indices.push_back(set->candidates[i].index);
    return indices;
}

// Bit n of the mask admits kind n, so the template's 0x7 asks for kinds 0, 1 and 2. Without
// capabilities only kind 1 is left, 0x2; type 74, or a variant E on type 25 with the game mode
// set, has kind 0 as well, 0x3.
TEST_F(ActorPointQueryTest, TheKindMaskFollowsTheQueriersCapabilities) {
    CharacterVariantE variantE;
    CharacterSnapshot variantSnapshot;
    variantE.attachedState = &variantSnapshot;
    struct Case {
        const char* name;
        uint8_t capabilities;
        int32_t type;
        bool variant;
        uint8_t gameMode;
        uint32_t expected;
    };
    const Case cases[] = {
        {"no capability drops kinds 0 and 2", 0, 1, false, 0, 0x2},
        {"both capabilities keep them", 0x18, 1, false, 0, 0x7},
        {"type 74 keeps kind 0", 0, 74, false, 0, 0x3},
        {"a forced variant E on type 25", 0, 25, true, 1, 0x3},
        {"no force without the game mode", 0, 25, true, 0, 0x2},
        {"no force for another class", 0, 25, false, 1, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is a global, so each row writes it, also the rows that want it clear; otherwise
        // the forced row would affect the one after it.
        GameModeFlag = c.gameMode;
        CharacterSnapshot& snapshot = c.variant ? variantSnapshot : snapshot_;
        snapshot.capabilityFlags = c.capabilities;
        const PointQueryTemplate t = Template(c.type, 0x7);
        ActorPointQuery query;
        ActorPointQuery::Construct(&query, c.variant ? variantE.GetHandle() : querier_.GetHandle(), &t);
        EXPECT_EQ(query.kindMask, c.expected);
        query.Prepare(&t);  // preparing keeps the querier's rules
        EXPECT_EQ(query.kindMask, c.expected);
    }
    // variantSnapshot is declared after variantE and so is destroyed first. Detaching it keeps the
    // entity from holding a dangling pointer during its own destruction.
    variantE.attachedState = nullptr;
}

TEST_F(ActorPointQueryTest, WithoutASnapshotTheQueryKeepsTheTemplateAndGeneratesNothing) {
    // The point is of kind 1, which the mask 0x7 admits, so the empty result below is not due to
    // the kind filter.
    AddPoint(3, 1, {1, 0, 0, 1});
    const PointQueryTemplate t = Template(2, 0x7);
    ActorPointQuery query;
    ActorPointQuery::Construct(&query, EntityHandle{}, &t);
    EXPECT_EQ(query.kindMask, 0x7u);
    EXPECT_TRUE(Generated(&query, t).empty());
}

TEST_F(ActorPointQueryTest, PreparingReducesTheSelectorBitsOnlyWhenNavigationOrTheAreaIsReady) {
    NavigationAgent agent;
    AreaHandle area;
    Transform at;
    Transform::InitIdentity(&at);
    ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 5, at, &area));
    struct Case {
        uint32_t options;
        float readiness;
        bool withArea;
        uint32_t expected;
    };
    // The selector is 0x108008 and has neither bit 0 nor bit 1 set, so the reduced value 0x3
    // cannot be mistaken for bits left over from the template.
    const uint32_t selector = (1u << 15) | (1u << 20) | (1u << 3);
    // Option 0x1 depends on navReadiness and option 0x2 on the area. In the third and fourth rows
    // only the wanted one is ready, which shows that neither option needs the other's condition.
    const Case cases[] = {
        {0x0, 1.0f, true, selector},   // neither wanted
        {0x1, 0.0f, false, selector},  // navigation wanted but not ready
        {0x1, 1.0f, false, 0x3},      {0x2, 0.0f, true, 0x3}, {0x2, 0.0f, false, selector},
    };
    for (const Case& c : cases) {
        snapshot_.navAgent = &agent;
        snapshot_.navReadiness = c.readiness;
        // The handle with index ~0u stands for a querier without an area.
        snapshot_.area = c.withArea ? area : AreaHandle{~0u, 0};
        const PointQueryTemplate t = Template(1, 0x2, selector, c.options);
        ActorPointQuery query;
        ActorPointQuery::Construct(&query, querier_.GetHandle(), &t);
        query.Prepare(&t);
        EXPECT_EQ(query.selectorBits, c.expected) << c.options << " " << c.readiness;
    }
}

// The points are placed so that each ring picks a different subset. Points 4, 5 and 6 lie at
// distances 3, 3.5 and 4 from the querier, near point 1, and differ from it in kind or flags, so
// their absence shows the filters at work and not the distance.
TEST_F(ActorPointQueryTest, EachQueryTypeGeneratesFromItsReference) {
    snapshot_.transform.position = {0, 0, 0, 1};
    AddPoint(1, 1, {3, 0, 0, 1});    // 3 from the querier
    AddPoint(2, 1, {10, 0, 0, 1});   // 10 from the querier
    AddPoint(3, 1, {100, 0, 3, 1});  // 3 from reference point 7 at (100, 0, 0)
    AddPoint(4, 2, {3, 0, 0, 1});    // a kind the mask refuses
    AddPoint(5, 1, {3.5f, 0, 0, 1}, PointEntry::kExcluded);
    AddPoint(6, 1, {4, 0, 0, 1}, PointEntry::kBlocked);
    AddPoint(7, 1, {106, 0, 0, 1});  // 6 from reference point 7
    struct Case {
        const char* name;
        int32_t type;
        bool pointSeven;
        std::vector<uint16_t> expected;
        int32_t defaultType;
    };
    // Point 3 is 3 away from reference point 7 and point 7 is 6 away, so type 5 finds both and
    // type 9 only the farther one. The default takes the admitted points at any distance, hence
    // {1, 2, 3, 7}. A defaultType of -1 means that the default was not used.
    const Case cases[] = {
        {"ring around the querier", 4, false, {1}, -1},
        {"reference point 7 missing: the default with type 1", 5, false, {1, 2, 3, 7}, 1},
        {"ring around reference point 7", 5, true, {3, 7}, -1},
        {"the wider ring around reference point 7", 9, true, {7}, -1},
        {"no target: nothing", 13, false, {}, -1},
        {"type 26 makes nothing", 26, false, {}, -1},
        {"type 20: the ring from 6 to 14 around the querier", 20, false, {2}, -1},
        {"an unknown type goes to the default unchanged", 30, false, {1, 2, 3, 7}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the mask removes the reference point set by an earlier row; without it the rows
        // that expect point 7 to be missing would depend on their place in the table.
        snapshot_.referencePointMask = 0;
        if (c.pointSeven) SetReference(7, {100, 0, 0, 1});
        const PointQueryTemplate t = Template(c.type, 0x2);
        ActorPointQuery query;
        ActorPointQuery::Construct(&query, querier_.GetHandle(), &t);
        EXPECT_EQ(Generated(&query, t), c.expected);
        EXPECT_EQ(query.defaultType, c.defaultType);
    }
}

TEST_F(ActorPointQueryTest, AreaOptionsTurnTheQueryToTheAreasPointsUnlessRoamingAllowsIt) {
    Transform at;
    Transform::InitIdentity(&at);
    AreaHandle handle;
    ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 9, at, &handle));
    // The box reaches 50 each way and holds point 1, so an empty result cannot come from the point
    // lying outside the area.
    AreaPool::Edit(GetAreaPool(), handle)->halfExtents = {50, 50, 50, 0};
    snapshot_.area = handle;
    snapshot_.transform.position = {0, 0, 0, 1};
    SetReference(1, {0, 0, 0, 1});  // so that a disc around point 1 would show
    AddPoint(1, 1, {3, 0, 0, 1});
    // The area has no points of its own: taking them generates nothing; type 4 gives point 1.
    struct Case {
        uint32_t options;
        bool roaming;
        std::vector<uint16_t> expected;
    };
    // The first option gives way to roaming: the same query then uses the type 4 ring and finds
    // point 1. The second takes the area's points whether the querier roams or not.
    const Case cases[] = {
        {ActorPointQuery::kAreaUnlessRoaming, false, {}},
        {ActorPointQuery::kAreaUnlessRoaming, true, {1}},
        {ActorPointQuery::kAreaNoMargin, true, {}},
        {ActorPointQuery::kAreaNoMargin, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << " roaming " << c.roaming);
        snapshot_.roamingFlags = c.roaming ? CharacterSnapshot::kRoaming : 0;
        const PointQueryTemplate t = Template(4, 0x2, 0, c.options);
        ActorPointQuery query;
        ActorPointQuery::Construct(&query, querier_.GetHandle(), &t);
        EXPECT_EQ(Generated(&query, t), c.expected);
    }
}

// The linked entity stands at x = 10 and the approach stops 2 short of it, which puts the approach
// point at x = 8. Point 1 at 8.5 is 0.5 from it and 8.5 from the querier.
TEST_F(ActorPointQueryTest, TheApproachNeedsALinkedEntityWithItsControllerState) {
    snapshot_.transform.position = {0, 0, 0, 1};
    AddPoint(1, 1, {8.5f, 0, 0, 1});  // beside the approach point (8, 0, 0)
    static WorldEntity linked;
    static AttachedStateB linkedState;
    linked.id = 42;
    linked.transform.position = {10, 0, 0, 1};
    snapshot_.linkedEntity = EntityHandle::FromEntity(&linked);
    snapshot_.linkedFlag = 1;
    snapshot_.maxApproachDistance = 2.0f;
    for (const bool withState : {true, false}) {
        SCOPED_TRACE(withState);
        // Only the attached state changes between the two passes. The handle stays valid in both,
        // so the empty second result comes from the missing state alone.
        linked.attachedState = withState ? &linkedState : nullptr;
        const PointQueryTemplate t = Template(12, 0x2);
        ActorPointQuery query;
        ActorPointQuery::Construct(&query, querier_.GetHandle(), &t);
        EXPECT_EQ(Generated(&query, t), withState ? std::vector<uint16_t>{1} : std::vector<uint16_t>{});
    }
    // The entity is static and outlives the test, so its handle slot is given back by hand.
    HandleSlot::Release(linked.handleSlot);
}

// Half extents of 5 and the area's own margin of 1 make the box reach 6. Point 1 at 5.5 is
// therefore inside and point 2 at 7 is outside.
TEST_F(ActorPointQueryTest, TheAreaRejectsAndClampsPointsWithItsMargin) {
    Transform at;
    Transform::InitIdentity(&at);
    AreaHandle handle;
    ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 9, at, &handle));
    Area* area = AreaPool::Edit(GetAreaPool(), handle);
    area->halfExtents = {5, 5, 5, 0};
    area->margin = 1.0f;
    snapshot_.area = handle;
    const PointQueryTemplate t = Template(1, 0x2, 0, ActorPointQuery::kAreaOwnMargin);
    ActorPointQuery query;
    ActorPointQuery::Construct(&query, querier_.GetHandle(), &t);
    AddPoint(1, 1, {5.5f, 0, 0, 1});  // inside the own margin of 1
    AddPoint(2, 1, {7, 0, 0, 1});
    const PointFilterArguments areaFilter{0x4};
    EXPECT_FALSE(query.RejectPoint(&areaFilter, 1, 0));
    EXPECT_TRUE(query.RejectPoint(&areaFilter, 2, 0));
    // With the 0x4 bit clear the area is not consulted, and even point 2, which the area filter
    // has just refused, is accepted.
    const PointFilterArguments noFilter{0};
    EXPECT_FALSE(query.RejectPoint(&noFilter, 2, 0));
    Vec4 clamped;
    // x = 9 is pulled back to 5 + 1 = 6, the limit that rejection uses. A point already inside
    // comes back unchanged, as the next check shows.
    query.ClampPointToArea(&clamped, {9, 0, 0, 1});
    EXPECT_FLOAT_EQ(clamped.x, 6.0f);
    query.ClampPointToArea(&clamped, {2, 0, 1, 1});
    EXPECT_EQ(clamped, (Vec4{2, 0, 1, 1}));
}

// Each point but the first fails for one reason of its own: point 2 is off the walkable box, point
// 3 is flagged as excluded, and point 4 would pass but is not in the input mask.
TEST_F(ActorPointQueryTest, MasksMarkOnlyPointsThatPassEveryTest) {
    NavRegion walkable{{-10, -1, -10, 0}, {10, 1, 10, 0}, nullptr, NavRegions::kAllObjects};
    NavigationAgent agent;
    agent.walkable[0] = &walkable;
    agent.walkableCount = 1;
    snapshot_.navAgent = &agent;
    AddPoint(1, 1, {1, 0, 0, 1});
    AddPoint(2, 1, {50, 0, 0, 1});  // off the agent's ground
    AddPoint(3, 1, {2, 0, 0, 1}, PointEntry::kExcluded);
    AddPoint(4, 1, {3, 0, 0, 1});  // not in the mask
    const PointQueryTemplate t = Template(1, 0x2);
    ActorPointQuery query;
    ActorPointQuery::Construct(&query, querier_.GetHandle(), &t);
    PointMask mask{};
    for (uint16_t i : {1, 2, 3}) PointMask::Set(&mask, i);
    PointMask out{};
    // This form goes through the whole mask and writes to out. The later request names one index,
    // passes no output mask and gets its answer in result.
    PointMarkRequest request{1, kNoPoint, 0, &out};
    ActorPointQuery::MarkMaskPoints(&query, &request, &snapshot_, &mask);
    EXPECT_TRUE(PointMask::Test(&out, 1));
    for (uint16_t i : {2, 3, 4}) EXPECT_FALSE(PointMask::Test(&out, i)) << i;
    PointMarkRequest one{0, 1, 0, nullptr};
    ActorPointQuery::MarkMaskPoints(&query, &one, &snapshot_, &mask);
    EXPECT_EQ(one.result, 1);

    // A level index is never a live dynamic point.
    PointMarkRequest level{0, 100, 1, nullptr};
    ActorPointQuery::MarkDynamicPoints(&query, &level);
    EXPECT_EQ(level.result, 0);
    PhysicsScene scene{};
    scene.pointAnswer = 1;
    SceneBody body{0, &scene, nullptr, 0x77, 1};
    const uint16_t live = DynamicPointPool::CreatePoint(GetDynamicPointPool(), {1, 0, 0, 1}, &body);
    // ASSERT and not EXPECT, because without a live point the last request would test nothing.
    ASSERT_NE(live, kNoPoint);
    PointMarkRequest dynamic{0, live, 0, nullptr};
    ActorPointQuery::MarkDynamicPoints(&query, &dynamic);
    EXPECT_EQ(dynamic.result, 1);
}

// Type 7 reads the frame stored in the snapshot and type 8 the player character. Each is asked
// once before its source exists and once after, so both the refusal and the answer are covered.
TEST_F(ActorPointQueryTest, ContextFramesComeFromTheStoredFrameOrTheDistinguishedCharacter) {
    const PointQueryTemplate t = Template(1, 0x2);
    ActorPointQuery query;
    ActorPointQuery::Construct(&query, querier_.GetHandle(), &t);
    PointContextFrame frame{};
    EXPECT_FALSE(query.GetContextFrame(7, &snapshot_, &frame, 0));  // the stored frame is not valid
    // flags[1] marks the stored frame as valid, and vectors[3] is the vector that comes back as
    // the base.
    snapshot_.contextFrame.vectors[3] = {4, 5, 6, 1};
    snapshot_.contextFrame.flags[1] = 1;
    EXPECT_TRUE(query.GetContextFrame(7, &snapshot_, &frame, 0));
    EXPECT_EQ(frame.base, (Vec4{4, 5, 6, 1}));

    EXPECT_FALSE(query.GetContextFrame(8, &snapshot_, &frame, 0));
    WorldEntity player;
    player.transform.position = {1, 0, 1, 1};
    SetPlayerCharacter(&player);
    // ASSERT, since the checks below would otherwise read what the type 7 call left in frame.
    ASSERT_TRUE(query.GetContextFrame(8, &snapshot_, &frame, 0));
    EXPECT_EQ(frame.handle, player.GetHandle());
    EXPECT_EQ(frame.base, player.transform.position);
    EXPECT_EQ(frame.flags[1], 1);
    EXPECT_FALSE(query.GetContextFrame(3, &snapshot_, &frame, 0));  // other types: the engine's
}

}  // namespace
