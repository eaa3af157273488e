/*
 * Runs the steps a character takes in a frame: the stamp of a player's approach, the points fed to
 * the navigation focus, the linked state, the pending navigation target, routing through a carrier
 * and the check of the frame's allowance. A shared fixture supplies a character with a fixed
 * clock, and most tests walk a table of cases, setting the character up anew for each row. Much of
 * the input comes from globals and registries, such as the local player record, services and
 * session flags. These are given pointers to a test's locals or changed values, so each has to be
 * put back before the next test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "character/class/character.h"
#include "engine/actors/carrier_routing.h"
#include "engine/actors/component_table.h"
#include "engine/animation/animation.h"
#include "engine/core/app_state_base.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/platform/session.h"
#include "engine/spatial/area_volume.h"
#include "engine/world/app_questions.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "navigation/tuning_record.h"

namespace {

// A GameTime counts whole seconds above its low 32 bits, so this is second 500.
constexpr GameTime kNow = GameTime{500} << 32;
constexpr int32_t kAppService = 0;  // service 0: the application

// A character whose tracked entity and velocity a test sets.
class Watched : public Character {
public:
    // The tracked entity decides whether the approach counts and which entity the tracked focus
    // mode takes.
    EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const override {
        *out = tracked;
        return out;
    }
    Vec4* GetVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    EntityHandle tracked;
    Vec4 velocity{};
};

// The character points at the fixture's clock, so the clock is declared before it and outlives it.
class FrameOperations : public ::testing::Test {
protected:
    void SetUp() override {
        AreaVolumes::Reset();
        clock_.now = kNow;
        c_.clock = &clock_;
        c_.transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    }
    void TearDown() override {
        AreaVolumes::Reset();
        // The tests hand these globals the addresses of their own locals, which no longer exist
        // here; the next test must not find them.
        SetLocalPlayerRecord(nullptr);
        SetPlayerCharacter(nullptr);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Watched c_;
};

TEST_F(FrameOperations, TheApproachIsStampedOnlyForACloseFrontalViewOfACharacterNotWalkingAway) {
    Character player;
    // The view starts at the origin and looks along z. Its direction has length 2 here and length
    // 1 in the physics step test, so the cone must not depend on the length. The point (3, 0, 4)
    // lies at a cosine of 4 / 5 = 0.8 from the view and is already outside; (3, 0, 3), at about
    // 0.71, is further out.
    const struct {
        const char* name;
        uint32_t flags;
        // The lower bound is inclusive: 0.5 counts and 0.4 does not.
        float strength;
        // The zero direction gives no cone to test against and must lead to no stamp.
        Vec4 direction;
        bool tracksPlayer;
        // The limits on height and distance are exclusive: a height of 2 is refused where 1.95
        // passes, and a distance of 10 is refused. At the view position itself there is no
        // direction to measure, so nothing is stamped either.
        Vec4 position;
        // Walking away needs both speed and direction. A speed of 0.125 already counts, 0.1 does
        // not. The velocity (4, 0, 3) has speed 5 and a cosine of 3 / 5 = 0.6 to the line from the
        // view to the character; that edge does not yet count as away, so the approach is stamped.
        Vec4 velocity;
        bool stamped;
    } cases[] = {
        {"close and in front",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 0, 5, 1},
         {},
         true},
        {"view not active", 0, 1.0f, {0, 0, 2, 0}, true, {0, 0, 5, 1}, {}, false},
        {"weak view", LocalPlayerRecord::kViewActive, 0.4f, {0, 0, 2, 0}, true, {0, 0, 5, 1}, {}, false},
        {"the weakest view that counts",
         LocalPlayerRecord::kViewActive,
         0.5f,
         {0, 0, 2, 0},
         true,
         {0, 0, 5, 1},
         {},
         true},
        {"no view direction",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 0, 0},
         true,
         {0, 0, 5, 1},
         {},
         false},
        {"tracks another",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         false,
         {0, 0, 5, 1},
         {},
         false},
        {"off the view cone",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {3, 0, 3, 1},
         {},
         false},
        {"too high",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 2.05f, 8.76f, 1},
         {},
         false},
        {"just low enough",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 1.95f, 8.76f, 1},
         {},
         true},
        {"too far", LocalPlayerRecord::kViewActive, 1.0f, {0, 0, 2, 0}, true, {0, 0, 10.5f, 1}, {}, false},
        {"at the view position",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 0, 0, 1},
         {},
         false},
        {"on the edge of the view cone",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {3, 0, 4, 1},
         {},
         false},
        {"as high as the limit",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 2, 8, 1},
         {},
         false},
        {"as far as the limit",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 0, 10, 1},
         {},
         false},
        {"walking off on the edge of the away cone",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 0, 5, 1},
         {4, 0, 3, 0},
         true},
        {"walking away at the least speed that counts",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 0, 5, 1},
         {0, 0, 0.125f, 0},
         false},
        {"walking away",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 0, 5, 1},
         {0, 0, 1, 0},
         false},
        {"walking across",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 0, 5, 1},
         {1, 0, 0, 0},
         true},
        {"walking toward",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 0, 5, 1},
         {0, 0, -1, 0},
         true},
        {"drifting away too slowly to count",
         LocalPlayerRecord::kViewActive,
         1.0f,
         {0, 0, 2, 0},
         true,
         {0, 0, 5, 1},
         {0, 0, 0.1f, 0},
         true},
    };
    for (const auto& k : cases) {
        LocalPlayerRecord local{};
        local.flags = k.flags;
        local.viewStrength = k.strength;
        local.viewDirection = k.direction;
        local.viewPosition = Vec4{0, 0, 0, 1};
        SetLocalPlayerRecord(&local);
        SetPlayerCharacter(&player);
        // The other tracked entity is the character itself: a handle that resolves, but not to the
        // player.
        c_.tracked = k.tracksPlayer ? player.GetHandle() : c_.GetHandle();
        c_.transform.position = k.position;
        c_.velocity = k.velocity;
        // One character serves all rows, so a stamp left by the row before would pass for a new
        // one.
        c_.playerApproachStamp = kNeverTime;
        Character::UpdatePlayerApproachStamp(&c_);
        EXPECT_EQ(c_.playerApproachStamp, k.stamped ? kNow : kNeverTime) << k.name;
    }
}

TEST_F(FrameOperations, ThePhysicsStepStampsTheApproach) {
    Character player;
    LocalPlayerRecord local{};
    local.flags = LocalPlayerRecord::kViewActive;
    local.viewStrength = 1.0f;
    local.viewDirection = Vec4{0, 0, 1, 0};
    SetLocalPlayerRecord(&local);
    SetPlayerCharacter(&player);
    c_.tracked = player.GetHandle();
    // The fixture's position (0, 0, 5) and the zero velocity meet the conditions of the table
    // above, so a missing stamp means that the step did not run the update.
    c_.PhysicsStep();
    EXPECT_EQ(c_.playerApproachStamp, kNow);
}

// Service 0 with a list of local players.
class Players : public AppInterface {
public:
    int32_t GetPlayerCount(int32_t) override { return static_cast<int32_t>(entities.size()); }
    // The index is not checked against the list, so the caller must stay below GetPlayerCount.
    EntityHandle* GetPlayerEntityHandle(EntityHandle* out, int32_t index, uint8_t) override {
        *out = entities[static_cast<size_t>(index)]->GetHandle();
        return out;
    }
    std::vector<const WorldEntity*> entities;
};

TEST_F(FrameOperations, TheFocusTakesThePointsItsModeNamesOfEntitiesPresentInAnArea) {
    // The area covers x from -50 to 0, so the entities at -5 and -6 are inside and the one at 5 is
    // not. Without the area the rows below would say nothing, hence the assertion.
    ASSERT_TRUE(AreaVolumes::Add(1, {-50.0f, -1.0f, -50.0f, 0.0f}, {0.0f, 1.0f, 50.0f, 0.0f}));
    // The two records differ only in the lowest bit of the second word, which therefore decides
    // whether the entity counts as present.
    const uint64_t present[2] = {0, 1};
    const uint64_t absent[2] = {0, 0};
    Character inArea, outside, notPresent;
    inArea.transform.position = Vec4{-5, 0, 0, 1};
    inArea.presenceRecord = present;
    outside.transform.position = Vec4{5, 0, 0, 1};
    outside.presenceRecord = present;
    notPresent.transform.position = Vec4{-6, 0, 0, 1};
    notPresent.presenceRecord = absent;
    Players players;
    // The accepted player stands between two that are refused: the first refusal must not end the
    // walk, and neither may leave a point behind.
    players.entities = {&outside, &inArea, &notPresent};
    ServiceLocator::Register(kAppService, &players, sizeof(players));

    // A refused entity gives an empty focus, not a fallback to the character's own place. Modes 0
    // and 5 name no source and take nothing although both handles are set.
    const struct {
        int32_t mode;
        EntityHandle tracked, stored;
        std::vector<Vec4> points;
    } cases[] = {
        {NavigationFocus::kOwnPosition, {}, {}, {c_.transform.position}},
        {NavigationFocus::kAllPlayers, {}, {}, {inArea.transform.position}},
        {NavigationFocus::kTrackedEntity, inArea.GetHandle(), {}, {inArea.transform.position}},
        {NavigationFocus::kTrackedEntity, outside.GetHandle(), {}, {}},
        {NavigationFocus::kStoredEntity, {}, inArea.GetHandle(), {inArea.transform.position}},
        {NavigationFocus::kStoredEntity, {}, notPresent.GetHandle(), {}},
        {0, inArea.GetHandle(), inArea.GetHandle(), {}},
        {5, inArea.GetHandle(), inArea.GetHandle(), {}},
    };
    for (const auto& k : cases) {
        // The points of the row before must go first; mode and stored handle are written after the
        // clearing so that it cannot undo them.
        NavigationFocus::Clear(&c_.navigationFocus);
        c_.navigationFocus.mode = k.mode;
        c_.navigationFocus.stored = k.stored;
        c_.tracked = k.tracked;
        Character::FeedNavigationFocus(&c_);
        ASSERT_EQ(c_.navigationFocus.count, static_cast<int32_t>(k.points.size())) << k.mode;
        for (size_t i = 0; i < k.points.size(); ++i) {
            EXPECT_EQ(c_.navigationFocus.points[i].x, k.points[i].x) << k.mode;
            EXPECT_EQ(c_.navigationFocus.points[i].z, k.points[i].z) << k.mode;
        }
    }
    players.entities = {};
    Character::FeedNavigationFocus(&c_);
    // The service object is a local of this test, so the locator must let go of it before the test
    // returns.
    ServiceLocator::Register(kAppService, nullptr, 0);
}

TEST_F(FrameOperations, AnUnlinkedCharactersStateIsItsRouteBitOrThatOfAnEntityItNames) {
    Character named;
    // The id under which the character names this entity; no handle links the two.
    named.scriptId = 0x5151;
    // The own bit is enough by itself unless the character asks for the hit gate, which is not
    // open in these rows. Even then the named entities are still looked at, as the last row shows.
    const struct {
        const char* name;
        bool ownBit, needsHitGate, namedBit, namesIt;
        bool expected;
    } cases[] = {
        {"own bit", true, false, false, false, true},
        {"nothing", false, false, false, false, false},
        {"a named entity's bit", false, false, true, true, true},
        {"an unnamed entity's bit", false, false, true, false, false},
        {"own bit without the hit gate that is asked for", true, true, false, false, false},
        {"the hit gate closed, a named entity's bit", true, true, true, true, true},
    };
    for (const auto& k : cases) {
        c_.stateFlags = k.ownBit ? Character::kRouteStateBit : 0;
        c_.updateFlagsB = k.needsHitGate ? Character::kLinkedStateNeedsHitGate : 0;
        named.stateFlags = k.namedBit ? Character::kRouteStateBit : 0;
        // The id is written in every row, and only the count says whether it is to be read. With a
        // count of 0 the entity's bit must have no effect.
        c_.linkedStateIdCount = k.namesIt ? 1 : 0;
        c_.linkedStateIds[0] = named.scriptId;
        EXPECT_EQ(Character::TestLinkedState(&c_), k.expected) << k.name;
    }
    c_.linkedStateIdCount = 0;
}

TEST_F(FrameOperations, ALinkedCharactersStateIsWhatItsLinkedEntitysAnimationSays) {
    Character linked;
    c_.linkedHandle = linked.GetHandle();
    c_.stateFlags = 0;  // the own bit does not decide for a linked character
    EXPECT_TRUE(Character::TestLinkedState(&c_)) << "no animation";
    // Value 1 of property 6 refuses before any animation is there. The 2 set afterwards stays in
    // place for the table below, so that only the parameters decide there.
    Entity::SetProperty(&linked, 6, 1);
    EXPECT_FALSE(Character::TestLinkedState(&c_)) << "the refusing property";
    Entity::SetProperty(&linked, 6, 2);
    EXPECT_TRUE(Character::TestLinkedState(&c_)) << "another property value";

    // The two parameters work in opposite directions. The first must be low: 0.2 passes, 0.5 does
    // not. The second must be high: 0.8 passes, 0.5 does not. An animation with neither of them
    // answers like no animation at all.
    const struct {
        uint64_t parameter;
        float value;
        bool expected;
    } cases[] = {
        {0x7264dc5bc1b83085, 0.2f, true},
        {0x7264dc5bc1b83085, 0.5f, false},
        {0x7264dc5bc1b83085, 0.8f, false},
        {0x438f5fd3fb768c24, 0.8f, true},
        {0x438f5fd3fb768c24, 0.5f, false},
        {0x438f5fd3fb768c24, 0.2f, false},
        {0x1234, 0.2f, true},
    };
    for (const auto& k : cases) {
        AnimationComponent animation{};
        AnimationComponent::AddParameter(&animation, k.parameter)->value = k.value;
        Entity::SetAnimationComponent(&linked, &animation);
        EXPECT_EQ(Character::TestLinkedState(&c_), k.expected) << std::hex << k.parameter << " " << k.value;
        // The component lives only for this round, so it is detached before it goes out of scope.
        Entity::SetAnimationComponent(&linked, nullptr);
    }
    // The parameter that must stay below its bound decides before the other.
    AnimationComponent both{};
    // At 0.8 this parameter alone would answer true. It is added first, so the refusal of the
    // other cannot come from the order in which they were added.
    AnimationComponent::AddParameter(&both, 0x438f5fd3fb768c24)->value = 0.8f;
    AnimationComponent::AddParameter(&both, 0x7264dc5bc1b83085)->value = 0.8f;
    Entity::SetAnimationComponent(&linked, &both);
    EXPECT_FALSE(Character::TestLinkedState(&c_));
    Entity::SetAnimationComponent(&linked, nullptr);
    Entity::ForgetState(&linked);
}

TEST_F(FrameOperations, ThePendingTargetRoutesToTheNamedEntityElseTheKeyedObjectElseNothing) {
    TuningRecord tuning;
    TuningRecord::Construct(&tuning);
    c_.tuningRecord = &tuning;
    Character target;
    target.scriptId = 0x7070;
    int object = 0;
    NameRegistry::Register(0x8080, &object);

    tuning.behaviourTargetObject = target.scriptId;
    // The lock holds back a single call. That call leaves the target as it was and opens the lock,
    // so the same call repeated below takes the target up.
    c_.navFlags = Character::kNavRouteLocked;
    Character::ApplyPendingNavTarget(&c_);
    EXPECT_TRUE(NavigationTarget::IsEmpty(&c_.navigationTarget)) << "a locked route keeps its target";
    EXPECT_EQ(c_.navFlags & Character::kNavRouteLocked, 0) << "the lock is cleared in every case";

    Character::ApplyPendingNavTarget(&c_);
    EXPECT_EQ(c_.navigationTarget.entity, target.GetHandle());
    // A count of 1 shows that the locked call did not refresh the target.
    EXPECT_EQ(c_.navigationTarget.refreshes, 1u);

    tuning.behaviourTargetObject = 0x8080;
    tuning.behaviourTargetValue = 42;
    Character::ApplyPendingNavTarget(&c_);
    EXPECT_EQ(c_.navigationTarget.object, &object);
    EXPECT_EQ(c_.navigationTarget.value, 42u);
    // The target names either an entity or an object, so taking the object has to drop the handle
    // from the step before.
    EXPECT_FALSE(c_.navigationTarget.entity.IsSet());

    // No entity and no object carry this name. The target is then emptied even under the lock,
    // which protects it only when there is something to route to.
    tuning.behaviourTargetObject = 0x9090;
    c_.navFlags = Character::kNavRouteLocked;
    Character::ApplyPendingNavTarget(&c_);
    EXPECT_TRUE(NavigationTarget::IsEmpty(&c_.navigationTarget)) << "nothing found: cleared";
    EXPECT_EQ(c_.navFlags & Character::kNavRouteLocked, 0);

    NameRegistry::Unregister(0x8080);
    // The tuning record is a local, while the character belongs to the fixture and lives on after
    // the test body.
    c_.tuningRecord = nullptr;
}

TEST_F(FrameOperations, ARiderRoutesThroughItsCarrierAndACharacterOnFootTakesNothing) {
    CarrierRouting::Reset();
    // On foot there is no carrier handle to resolve: the call answers false and records no route.
    EXPECT_FALSE(c_.RouteThroughCarrier(3));
    EXPECT_EQ(CarrierRouting::LastRoute().count, 0u);
    Character carrier;
    carrier.touched.store(0);
    c_.carrierHandle = carrier.GetHandle();
    EXPECT_TRUE(c_.RouteThroughCarrier(3));
    // The argument 3 is passed on as it came, while the code 25 is added on the way. Resolving the
    // carrier touches it once.
    const CarrierRouting::Route route = CarrierRouting::LastRoute();
    EXPECT_EQ(route.carrier, &carrier);
    EXPECT_EQ(route.code, 25);
    EXPECT_EQ(route.argument, 3);
    EXPECT_EQ(carrier.touched.load(), 1);
    c_.carrierHandle.Clear();
    CarrierRouting::Reset();
}

class Allowed : public Watched {
public:
    const FrameAllowance* GetAllowanceObject() const override { return allowance; }
    const FrameAllowance* allowance = nullptr;
};

class Refreshed : public LogicComponent {
public:
    void Refresh() override { ++refreshes; }
    int32_t refreshes = 0;
};

TEST_F(FrameOperations, AFrameOverItsAllowanceIsReportedOnlyInARunningSessionAndAReducedOneRefreshes) {
    Allowed c;
    EntityClock clock{};
    // Half a second exceeds the allowance of 0.25 and stays within that of 1.0.
    clock.elapsed = GameTime{1} << 31;  // half a second
    c.clock = &clock;
    const FrameAllowance tight{0.25f};
    const FrameAllowance ample{1.0f};
    const uint8_t savedSession = NetworkSessionFlag;
    // A report needs the session flag set, the pause flag clear and an allowance that the frame
    // exceeds. The rows below the first take away one of these at a time.
    const struct {
        const char* name;
        uint8_t session, paused;
        const FrameAllowance* allowance;
        uint32_t reports;
    } cases[] = {
        {"over the allowance in a session", 1, 0, &tight, 1},
        {"within the allowance", 1, 0, &ample, 0},
        {"offline", 0, 0, &tight, 0},
        {"paused", 1, 1, &tight, 0},
        {"no allowance", 1, 0, nullptr, 0},
    };
    for (const auto& k : cases) {
        // A new capture for each row, so that the number of lines is that of this row alone and
        // can be held against the report counter.
        ScopedLogCapture capture;
        NetworkSessionFlag = k.session;
        SessionPausedFlag = k.paused;
        c.allowance = k.allowance;
        c.frameAllowanceReports = 0;
        c.CheckFrameAllowance();
        EXPECT_EQ(c.frameAllowanceReports, k.reports) << k.name;
        EXPECT_EQ(capture.Lines().size(), k.reports) << k.name;
    }
    // A reduced character only refreshes its component 2.
    auto* component = new Refreshed;
    ComponentTable* table = new ComponentTable;
    ASSERT_TRUE(ComponentTable::Init(table, 4));
    ComponentTable::Set(table, 2, component);
    c.componentTable = table;
    // Session, pause and allowance are again those of the row that reports, so the count of 0
    // below is due to the reduced flag alone.
    c.flags |= Character::kReducedFlag;
    NetworkSessionFlag = 1;
    c.allowance = &tight;
    c.frameAllowanceReports = 0;
    c.CheckFrameAllowance();
    EXPECT_EQ(component->refreshes, 1);
    EXPECT_EQ(c.frameAllowanceReports, 0u);
    // The character must not hold the table any longer when it is deleted.
    c.componentTable = nullptr;
    delete table;  // and its component
    NetworkSessionFlag = savedSession;
    SessionPausedFlag = 0;
}

}  // namespace
