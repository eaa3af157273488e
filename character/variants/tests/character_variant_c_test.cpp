/*
 * Exercises CharacterVariantC through spawning, boarding a carrier, point and shot reactions,
 * candidate choice, presence, stance profiles, posted requests and animation parameters. Most
 * tests spawn one character from a prepared description, change a single input, call the method
 * under test and read back fields, counters or captured log lines. Time comes from a clock the
 * tests move by hand, so waits and deadlines are checked on the exact unit where the answer
 * changes. Player character, controller links, team relations and several registries are shared by
 * the whole process, so tests clear or restore what they put there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/class/character_component_table.h"
#include "character/class/character_records.h"
#include "character/class/character_snapshot.h"
#include "character/class/tests/spawn_fixture.h"
#include "character/core/candidate_choice.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "character/variants/tests/variant_fixture.h"
#include "components/character_component15.h"
#include "components/character_component27.h"
#include "engine/actors/character_request_queue.h"
#include "engine/actors/presence_pool.h"
#include "engine/actors/selected_record.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/reaction_sources.h"
#include "engine/animation/stance_profiles.h"
#include "engine/core/assert.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/players/controller_link.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_state_object.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/tick_profiles.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

// Counts the lines that contain the text anywhere, so a line holding it twice still counts once.
// Tests match a fragment of a message and need not know its ids or prefix.
int32_t CountLines(const ScopedLogCapture& capture, const char* text) {
    int32_t count = 0;
    for (const LogLine& line : capture.Lines()) count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A variant C that walks at 4 m/s.
struct Moving : CharacterVariantC {
    // A speed of 4 along x gives the presence update something to work with: without an alert the
    // level is above zero, and in module 13 it is exactly 4.
    Vec4* GetVelocity(Vec4* out) const override {
        *out = Vec4{4, 0, 0, 0};
        return out;
    }
};

// Base fixture for the spawned tests. It prepares a description for variant C and leaves the spawn
// to the test, because many of them add parameters first and those are read during the spawn.
class VariantCTest : public VariantFixture {
public:
    // The counters are static and outlive a test, while tests compare them with absolute values
    // such as 1, so they go back to zero here. The description is written after the base setup and
    // names variant C as the type to spawn.
    void SetUp() override {
        VariantFixture::SetUp();
        CharacterVariantC::ResetCounts();
        SpawnDataFixture::Describe(&params_, CharacterVariantC::kTypeHash, 0);
    }
    // Tests register characters and links that are locals of the test body and are already
    // destroyed when this runs. Both shared registrations are therefore cleared before the base
    // teardown starts.
    void TearDown() override {
        ControllerLinks::Reset();
        SetPlayerCharacter(nullptr);
        VariantFixture::TearDown();
    }

    // Hides the base template of the same name to give it a default type. Tests can then write
    // SpawnOne without template arguments and name a type only for a derived one such as Moving.
    template <typename T = CharacterVariantC>
    T* SpawnOne(SpawnResult* result, const Skeleton* skeleton) {
        return VariantFixture::SpawnOne<T>(result, skeleton);
    }
    // Spawns a character that still has to board: the carrier need not exist yet, and the caller
    // triggers the attempt with Update or OnEnterWorld. The parameters stay in the shared
    // description, so a later spawn in the same test sees them too. The result is checked with
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    CharacterVariantC* SpawnBoarding(uint64_t carrierId, bool secondSlot = false) {
        SpawnParameterSet::Set(&params_.parameters, CharacterVariantC::kCarrierIdKey,
                               TypedValue::MakeKey(carrierId));
        // The key is written only on request, so the ordinary boarding tests also cover the
        // missing key, which means slot 0.
        if (secondSlot)
            SpawnParameterSet::Set(&params_.parameters, CharacterVariantC::kSecondSlotKey,
                                   TypedValue::MakeBool(true));
        SpawnResult result;
        CharacterVariantC* c = SpawnOne(&result, &bones_.skeleton);
        EXPECT_EQ(result.code, 0);
        return c;
    }

    // The skeleton handed to spawns for the limb rig. Passing null in its place makes the spawn
    // fail with kRigRefused.
    OneBoneSkeleton bones_;
};

TEST_F(VariantCTest, SpawnOutcomes) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        bool behaviourRoot;
        bool skeleton;
        int32_t code;
        int32_t warnings;
    };
    // Each refusal case breaks one precondition and leaves the other intact, so the code can be
    // tied to its cause. Only the rig's refusal logs; the base's refusal must stay silent about
    // the rig.
    const Case cases[] = {
        {"the base refuses", false, true, Character::kNoBehaviourRoot, 0},
        {"no skeleton for the rig", true, false, CharacterVariantC::kRigRefused, 1},
        {"spawned", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh fixture. The first pass undoes the setup gtest made before the
        // body, and the last setup is matched by gtest's own teardown, so the calls stay paired.
        TearDown();
        SetUp();
        if (!c.behaviourRoot) params_.parameters.behaviourRoot = 0;
        // A carrier id makes a successful spawn leave boardingPending at 1. Without it the field
        // would be 0 in all three cases and would not show that a refusal stops the later spawn
        // steps.
        SpawnParameterSet::Set(&params_.parameters, CharacterVariantC::kCarrierIdKey,
                               TypedValue::MakeKey(55));
        ScopedLogCapture capture;
        SpawnResult result;
        CharacterVariantC* character = SpawnOne(&result, c.skeleton ? &bones_.skeleton : nullptr);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(CountLines(capture, "limb rig"), c.warnings);
        EXPECT_EQ(CountLines(capture, "asset 0000000000000000"), c.warnings) << "the asset it names";
        // SpawnOne hands back the object even when the spawn was refused, which lets the test look
        // at fields that the skipped steps would have filled.
        EXPECT_EQ(character->boardingPending, c.code == 0 ? 1 : 0) << "nothing after a refusal";
        EXPECT_EQ(character->spawnOption, c.code == 0 ? 1 : 0);
    }
}

// Covers an explicit false in the description. The default of 1 is covered by the successful case
// of SpawnOutcomes, which leaves this key unset.
TEST_F(VariantCTest, TheSpawnOptionIsTheDescriptionsAndOnByDefault) {
    ScopedAssertThrow assertThrow;
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantC::kSpawnOptionKey,
                           TypedValue::MakeBool(false));
    SpawnResult result;
    CharacterVariantC* c = SpawnOne(&result, &bones_.skeleton);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(c->spawnOption, 0);
}

// At world entry the assigned object's two state bytes are set, but only while the local
// player has a character.
TEST_F(VariantCTest, WorldEntrySetsTheAssignedObjectsStateWithAPlayer) {
    ScopedAssertThrow assertThrow;
    Character assigned;
    ControllerLink link;
    ControllerLinks::Set(&assigned, &link);
    // The link is shared by both passes and its bytes are not reset, so the pass without a player
    // must come first. In the other order the bytes would already be 1 when the test expects 0.
    for (const bool player : {false, true}) {
        SpawnResult result;
        CharacterVariantC* c = SpawnOne(&result, &bones_.skeleton);
        c->assignedObject = assigned.GetHandle();
        Character playerCharacter;
        SetPlayerCharacter(player ? &playerCharacter : nullptr);
        PhaseResult entered;
        c->OnEnterWorld(&entered, nullptr, nullptr);
        EXPECT_EQ(link.stateA, player ? 1 : 0) << player;
        EXPECT_EQ(link.stateB, player ? 1 : 0) << player;
        // The player character is a local of this pass, so the shared pointer is cleared before it
        // goes out of scope and before the next spawn.
        SetPlayerCharacter(nullptr);
    }
}

TEST_F(VariantCTest, ASpawnWithoutACarrierNeverBoardsAndNeverLogs) {
    ScopedAssertThrow assertThrow;
    ScopedLogCapture capture;
    SpawnResult result;
    CharacterVariantC* c = SpawnOne(&result, &bones_.skeleton);
    ASSERT_EQ(result.code, 0);
    // 5000 units is far beyond the 900 after which a waiting boarding logs. Silence here therefore
    // means that nothing was pending, not that the wait was still running.
    clock_.now += Units(5000);
    for (int32_t frame = 0; frame < 3; ++frame) c->Update();
    EXPECT_EQ(c->boardingPending, 0);
    EXPECT_EQ(CharacterVariantC::GetCounts().placementAttempts.load(), 0u);
    EXPECT_TRUE(capture.Lines().empty());
}

// The carrier comes late: until then each attempt waits, and only attempts after 900 units
// log; the first attempt that finds it seats the character in slot 0 and names it owner.
TEST_F(VariantCTest, ALateCarrierIsBoardedOnTheFirstUpdateThatFindsIt) {
    ScopedAssertThrow assertThrow;
    CharacterVariantC* c = SpawnBoarding(77);
    ASSERT_EQ(c->boardingPending, 1);
    // The wait is measured from the spawn, so this stamp is the zero point for the 900 units
    // below.
    EXPECT_EQ(c->boardingStamp, clock_.now);
    ScopedLogCapture capture;
    // The four attempts fall at 0, 900, 901 and 901 units after the stamp. The comparison is
    // strict, so the first two are silent and the last two log one line each, which gives the
    // count of 2.
    c->Update();
    clock_.now += Units(900);
    c->Update();
    EXPECT_EQ(CountLines(capture, "does not exist yet"), 0) << "900 units is not more than 900";
    clock_.now += Units(1);
    c->Update();
    c->Update();
    EXPECT_EQ(CountLines(capture, "does not exist yet"), 2) << "each attempt after the wait";
    EXPECT_EQ(c->boardingPending, 1);

    // Constructing the carrier and giving it the script id is enough for the lookup to find it; it
    // needs no spawn.
    CharacterVariantB carrier;
    carrier.scriptId = 77;
    c->Update();
    // Success clears both the pending flag and the stamp, so no later update tries again or
    // measures a wait.
    EXPECT_EQ(c->boardingPending, 0);
    EXPECT_EQ(c->boardingStamp, kNeverTime);
    EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), c);
    EXPECT_EQ(carrier.pendingOccupant.slot, 0);
    EXPECT_EQ(carrier.ownerHandle.Resolve(), c) << "slot 0 names the owner";
    // One more update after the seating shows that the request is not repeated; the counter would
    // reach 2 if the flag had stayed set.
    c->Update();
    EXPECT_EQ(CharacterVariantC::GetCounts().boardingsRequested.load(), 1u) << "asked once";
}

TEST_F(VariantCTest, SlotOneLeavesTheCarriersOwnerAlone) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    carrier.scriptId = 78;
    // The carrier is already there, so the first update seats the character. Only the slot differs
    // from the slot 0 test, which is why the owner handle must stay empty.
    CharacterVariantC* c = SpawnBoarding(78, true);
    c->Update();
    EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), c);
    EXPECT_EQ(carrier.pendingOccupant.slot, 1);
    EXPECT_EQ(carrier.ownerHandle.Resolve(), nullptr);
}

TEST_F(VariantCTest, AnEntityThatIsNotACarrierDropsTheBoardingWithOneError) {
    ScopedAssertThrow assertThrow;
    // A plain Character carries the id, so the lookup succeeds and the type check fails. Unlike a
    // missing entity, which keeps the boarding pending and logs only after the wait, this ends it
    // on the first attempt: three updates give one error and one counted drop, with the clock
    // standing still.
    Character notCarrier;
    notCarrier.scriptId = 79;
    CharacterVariantC* c = SpawnBoarding(79);
    ScopedLogCapture capture;
    for (int32_t frame = 0; frame < 3; ++frame) c->Update();
    EXPECT_EQ(c->boardingPending, 0);
    EXPECT_EQ(CountLines(capture, "is not a carrier"), 1);
    EXPECT_EQ(CharacterVariantC::GetCounts().notCarrierDrops.load(), 1u);
}

// The player's id names the player's current carrier at world entry; later it is looked up as
// an ordinary id.
TEST_F(VariantCTest, ThePlayersCarrierIdIsThePlayersCarrierOnlyAtWorldEntry) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB ridden;
    Character player;
    ControllerLink link;
    // The ridden carrier is reachable only through the player's controller link. Its script id is
    // not set, so an ordinary id lookup cannot find it, and that separates the two paths.
    link.carrier = ridden.GetHandle();
    ControllerLinks::Set(&player, &link);
    SetPlayerCharacter(&player);

    CharacterVariantC* entering = SpawnBoarding(CharacterVariantC::kPlayerCarrierId);
    PhaseResult entered;
    entering->OnEnterWorld(&entered, nullptr, nullptr);
    EXPECT_EQ(ridden.pendingOccupant.occupant.Resolve(), entering);

    // Empties the seat left by the first half, so an occupant seen after the next update could
    // only come from that update.
    ridden.pendingOccupant.occupant.Clear();
    // This character skips world entry and goes straight to Update, where the special id has no
    // meaning of its own. The boarding stays pending until an entity really carries that id.
    CharacterVariantC* updating = SpawnBoarding(CharacterVariantC::kPlayerCarrierId);
    updating->Update();
    EXPECT_EQ(ridden.pendingOccupant.occupant.Resolve(), nullptr) << "no entity has that id";
    EXPECT_EQ(updating->boardingPending, 1);
    CharacterVariantB named;
    named.scriptId = CharacterVariantC::kPlayerCarrierId;
    updating->Update();
    EXPECT_EQ(named.pendingOccupant.occupant.Resolve(), updating);
}

// The group messages write the assigned object's two state bytes from the character's pair
// group; without a group nothing changes, and the base never sees them.
TEST_F(VariantCTest, GroupStateMessagesFollowThePairGroup) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    CharacterVariantC* c = SpawnOne(&result, &bones_.skeleton);
    Character assigned;
    ControllerLink link;
    ControllerLinks::Set(&assigned, &link);
    c->assignedObject = assigned.GetHandle();
    NamedMessage held{};
    held.id = CharacterVariantC::kGroupHeldMessage;
    NamedMessage state{};
    state.id = CharacterVariantC::kGroupStateMessage;
    // With no pair group yet, both messages must leave the link's bytes at 0.
    c->HandleMessage(&held);
    c->HandleMessage(&state);
    EXPECT_EQ(link.stateA, 0);
    EXPECT_EQ(link.stateB, 0);

    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    // Joining puts the character in a pair group, and FindGroupOf returns the group itself, so the
    // test can write its state directly instead of driving it through the registry.
    CharacterGroupRegistry::JoinGroup(registry, c, 0x99, CharacterGroup::kPairKind, 1, 0);
    CharacterGroup* group = nullptr;
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry, c, CharacterGroup::kPairKind, &group));
    // Each message writes its own byte only.
    constexpr uint8_t kUntouched = 0x7f;
    // For 0x01 the bit 0x02 is clear, so the held message writes 1 to stateB, and the state
    // message copies 0x01 to stateA. For 0x03 the bit is set, so stateB becomes 0 and stateA
    // becomes 0x03. The marker 0x7f is none of these values, which makes a write to the wrong byte
    // visible.
    for (const uint8_t groupState : {uint8_t{0x01}, uint8_t{0x03}}) {
        SCOPED_TRACE(int{groupState});
        group->state = groupState;
        link.stateA = kUntouched;
        link.stateB = kUntouched;
        c->HandleMessage(&held);
        EXPECT_EQ(link.stateB, (groupState & 0x02) == 0 ? 1 : 0);
        EXPECT_EQ(link.stateA, kUntouched);
        link.stateB = kUntouched;
        c->HandleMessage(&state);
        EXPECT_EQ(link.stateA, groupState);
        EXPECT_EQ(link.stateB, kUntouched);
    }
}

// Fixture for reactions: on top of the base it spawns c_ and gives it a definition that allows
// point reactions. A test starts with both deadlines lapsed and the clock at rest, so the first
// reaction that passes its checks succeeds.
class VariantCReactionTest : public VariantCTest {
public:
    void SetUp() override {
        VariantCTest::SetUp();
        SpawnResult result;
        c_ = SpawnOne(&result, &bones_.skeleton);
        // A fatal failure in SetUp makes gtest skip the test body, so tests can use c_ without
        // checking it again. TearDown still runs.
        ASSERT_EQ(result.code, 0);
        definition_.pointReactions = 1;
        // Both numbers of each pair are equal, which makes the new deadlines exact: 2 units ahead
        // for the first and 10 for the second.
        definition_.pointReactionCooldowns[0] = {2.0f, 2.0f};
        definition_.pointReactionCooldowns[1] = {10.0f, 10.0f};
        // The task controller refers to its definition by key, so the object is filed under that
        // key before the reference is set. It is read at reaction time: a test that changes
        // definition_ sees the effect on the next call.
        NameRegistry::Register(kDefinitionKey, &definition_);
        ASSERT_NE(c_->taskController, nullptr);
        NamedRef::Init(&c_->taskController->definitionRef, kDefinitionKey, 0);
    }
    // The registry holds a pointer to a member of this fixture, so the key is withdrawn while that
    // member is still alive.
    void TearDown() override {
        NameRegistry::Unregister(kDefinitionKey);
        VariantCTest::TearDown();
    }
    static constexpr uint64_t kDefinitionKey = HashName64("test.variantC.definition");
    AnimGraph* Graph() { return AnimationComponent::GetGraph(Entity::GetAnimationComponent(c_)); }

    CharacterDefinition definition_{};
    CharacterVariantC* c_ = nullptr;
};

// The first deadline holds reactions back; while the second is ahead only the first renews
// and the "first" node plays.
TEST_F(VariantCReactionTest, ReactionDeadlines) {
    ScopedAssertThrow assertThrow;
    ASSERT_NE(c_->knowledge, nullptr);
    ASSERT_NE(Graph(), nullptr);
    // The record is fetched once and read again after each reaction, since the deadlines are
    // updated in place.
    KnowledgeSourceRecord* record = c_->knowledge->GetLastSource();
    const Vec4 point{1, 0, 1, 1};
    // Both deadlines have lapsed, so this reaction renews both, to 2 and 10 units from now, and
    // plays the plain node.
    ASSERT_TRUE(CharacterVariantC::ReactToPoint(c_, point));
    EXPECT_EQ(record->firstStamp, clock_.now + Units(2));
    EXPECT_EQ(record->secondStamp, clock_.now + Units(10));
    EXPECT_EQ(AnimGraph::GetSideSource(Graph())->stateName, CharacterVariantC::kReactionNode)
        << "a lapsed second deadline plays the plain node";

    EXPECT_FLOAT_EQ(AnimGraph::GetSideSource(Graph())->nodeBlendIn, -1.0f) << "the request's default blend";
    EXPECT_EQ(CharacterVariantC::GetCounts().reactions.load(), 1u);

    const GameTime first = record->firstStamp;
    const GameTime second = record->secondStamp;
    AnimGraph::GetSideSource(Graph())->stateName = 0;  // only the first deadline holds it back
    // One unit in, the first deadline is still one unit ahead. The refused call must leave both
    // stamps alone, or repeated disturbances would keep pushing the next reaction back.
    clock_.now += Units(1);
    EXPECT_FALSE(CharacterVariantC::ReactToPoint(c_, point));
    EXPECT_EQ(record->firstStamp, first);
    EXPECT_EQ(record->secondStamp, second);

    AnimGraph::GetSideSource(Graph())->stateName = 0;  // the plain node has ended
    // Now 3 units after the first reaction: past its first deadline at 2, still before the second
    // at 10. The reaction goes through, moves the first deadline to 5 on that scale, leaves the
    // second at 10 and picks the "first" node.
    clock_.now += Units(2);
    ASSERT_TRUE(CharacterVariantC::ReactToPoint(c_, point));
    EXPECT_EQ(record->firstStamp, clock_.now + Units(2));
    EXPECT_EQ(record->secondStamp, second) << "still ahead";
    EXPECT_EQ(AnimGraph::GetSideSource(Graph())->stateName, CharacterVariantC::kFirstReactionNode);
}

TEST_F(VariantCReactionTest, ARunningReactionNodeHoldsTheNextOneBack) {
    ScopedAssertThrow assertThrow;
    const Vec4 point{1, 0, 1, 1};
    ASSERT_TRUE(CharacterVariantC::ReactToPoint(c_, point));
    // Unlike ReactionDeadlines, the side source's state name is left in place, so the running node
    // is the only thing that can refuse this call.
    clock_.now += Units(3);  // past the first deadline
    EXPECT_FALSE(CharacterVariantC::ReactToPoint(c_, point)) << "the plain node still runs";
}

// A character hostile to the player's team reacts only in the engine's player-side mode.
TEST_F(VariantCReactionTest, HostilesOfThePlayerReactOnlyInThePlayerSideMode) {
    ScopedAssertThrow assertThrow;
    Character player;
    // Picks a team that is sure to differ from the character's own: 5 when that is 4, otherwise 4.
    player.team = static_cast<uint8_t>(c_->team == 4 ? 5 : 4);
    SetPlayerCharacter(&player);
    TeamRelations::SetHostile(TeamRelations::GetTable(), c_->team, player.team, true);
    // The mode and the team table are shared by the whole process, so the mode is saved here and
    // both are put back at the end. The checks between use EXPECT, which does not leave the
    // function on failure.
    const int32_t mode = GetGlobalMode();
    const Vec4 point{1, 0, 1, 1};
    // The refused mode goes first. A refusal takes no deadline, so the second call can succeed at
    // the same clock time; in the other order the deadline itself would refuse the second call.
    SetGlobalMode(4);
    EXPECT_FALSE(CharacterVariantC::ReactToPoint(c_, point));
    SetGlobalMode(3);
    EXPECT_TRUE(CharacterVariantC::ReactToPoint(c_, point));
    SetGlobalMode(mode);
    TeamRelations::SetHostile(TeamRelations::GetTable(), c_->team, player.team, false);
    SetPlayerCharacter(nullptr);
}

TEST_F(VariantCReactionTest, ReactionsNeedKnowledgeAFreeMarkAndTheDefinitionsFlag) {
    ScopedAssertThrow assertThrow;
    const Vec4 point{1, 0, 1, 1};
    // Each condition is broken alone and then repaired. The final success at the same clock time
    // also shows that neither refusal started a deadline.
    c_->recentMarkFlags = 0x02;
    EXPECT_FALSE(CharacterVariantC::ReactToPoint(c_, point));
    c_->recentMarkFlags = 0;
    definition_.pointReactions = 0;
    EXPECT_FALSE(CharacterVariantC::ReactToPoint(c_, point));
    definition_.pointReactions = 1;
    EXPECT_TRUE(CharacterVariantC::ReactToPoint(c_, point));
}

TEST_F(VariantCReactionTest, SegmentsReactAtTheirNearestPoint) {
    c_->transform.position = Vec4{2, 0, 3, 1};
    struct Case {
        Vec4 from;
        Vec4 to;
        Vec4 nearest;
    };
    // The character stands at (2, 0, 3). In the second case it projects halfway along x, at (2, 0,
    // 0). In the third the projection falls at 6/3 = 2 segment lengths, past the end, so it is
    // clamped to 1 and gives (-1, 0, 3). In the last it is 7/8 along, and -4 + 7 is z = 3. A
    // segment without length has no direction to project on, so its start is returned.
    const Case cases[] = {
        {{5, 0, 5, 1}, {5, 0, 5, 1}, {5, 0, 5, 1}},     // no length: its start
        {{0, 0, 0, 1}, {4, 0, 0, 1}, {2, 0, 0, 1}},     // inside
        {{-4, 0, 3, 1}, {-1, 0, 3, 1}, {-1, 0, 3, 1}},  // clamped to its end
        {{0, 0, -4, 1}, {0, 0, 4, 1}, {0, 0, 3, 1}},    // along z
    };
    for (const Case& c : cases) {
        const Vec4 at = CharacterVariantC::NearestPointOnSegment(c_, c.from, c.to);
        EXPECT_FLOAT_EQ(at.x, c.nearest.x);
        EXPECT_FLOAT_EQ(at.y, c.nearest.y);
        EXPECT_FLOAT_EQ(at.z, c.nearest.z);
    }
    // Shows that the segment form hands its nearest point on: the x of 5 arrives in
    // lastDisturbance.
    CharacterVariantC::ReactToSegment(c_, Vec4{5, 0, 5, 1}, Vec4{5, 0, 5, 1});
    EXPECT_FLOAT_EQ(c_->lastDisturbance.x, 5.0f);
}

// The table's blocking object and its busy component hold a reaction back without touching
// the deadlines.
TEST_F(VariantCReactionTest, TheTablesBlockingAndBusyObjectsHoldReactionsBack) {
    ScopedAssertThrow assertThrow;
    CharacterComponentTable* table = c_->GetComponentTable();
    ASSERT_NE(table, nullptr);
    ActionBlockingObject blocking;
    CharacterComponentC busy;
    // These objects are locals of the test, so the table has to let go of them at the end, before
    // they are destroyed.
    table->actionBlocking = &blocking;
    table->busyComponent = &busy;
    const Vec4 point{1, 0, 1, 1};
    blocking.blocked = 1;
    EXPECT_FALSE(CharacterVariantC::ReactToPoint(c_, point));
    blocking.blocked = 0;
    busy.busy = 1;
    EXPECT_FALSE(CharacterVariantC::ReactToPoint(c_, point));
    // Zero means that neither refusal reached the point where deadlines are written, which is also
    // why the reaction below can succeed without moving the clock.
    EXPECT_EQ(c_->knowledge->GetLastSource()->firstStamp, 0) << "no deadline was taken";
    busy.busy = 0;
    EXPECT_TRUE(CharacterVariantC::ReactToPoint(c_, point));
    table->actionBlocking = nullptr;
    table->busyComponent = nullptr;
}

// The current target's reaction source names the node when the animation holds it; a rider its
// ride accepts reacts a layer above the graph's.
TEST_F(VariantCReactionTest, TheTargetsReactionSourceAndTheRideChooseNodeAndLayer) {
    ScopedAssertThrow assertThrow;
    Character* target = Spawn<Character>(3.0f);
    // The target gets an engine object of its own with an id. The object is a local, so that id is
    // forgotten again at the end of the test.
    EngineObject object{};
    object.owner = target->GetHandle();
    ObjectId::Make(&object);
    c_->targetRequest.kind = TargetKind::Entity;
    c_->targetRequest.entity = target->GetHandle();
    constexpr uint64_t kOwnFirst = 0x51;
    constexpr uint64_t kOwnLater = 0x52;
    // Files two node names for the target. Which one applies follows the second deadline as with
    // the character's own nodes, and the name is used only if the animation has such a node;
    // otherwise the character's own node plays.
    ReactionSources::File(target, ReactionSource{kOwnFirst, kOwnLater});
    const Vec4 point{1, 0, 1, 1};
    ASSERT_TRUE(CharacterVariantC::ReactToPoint(c_, point));
    EXPECT_EQ(AnimGraph::GetSideSource(Graph())->stateName, CharacterVariantC::kReactionNode)
        << "the animation holds no such node";
    // Only the later node is added. Both stamps are then cleared, so the second deadline counts as
    // lapsed and the choice falls on kOwnLater, which the animation now holds.
    AnimationComponent::AddNode(Entity::GetAnimationComponent(c_), kOwnLater);
    AnimGraph::GetSideSource(Graph())->stateName = 0;
    c_->knowledge->GetLastSource()->firstStamp = 0;
    c_->knowledge->GetLastSource()->secondStamp = 0;
    ASSERT_TRUE(CharacterVariantC::ReactToPoint(c_, point));
    EXPECT_EQ(AnimGraph::GetSideSource(Graph())->stateName, kOwnLater);
    EXPECT_EQ(AnimGraph::GetSideSource(Graph())->nodeLayer, 0) << "no ride";

    auto* ride = dynamic_cast<CharacterComponent15*>(
        ComponentTable::Get(c_->componentTable, CharacterComponent15::kSlot));
    ASSERT_NE(ride, nullptr);
    ride->carrier = target->GetHandle();
    // With two layers in the graph and an accepted ride, the reaction goes one above them, to
    // layer 3. Without a ride it went to layer 0.
    Graph()->layerCount = 2;
    AnimGraph::GetSideSource(Graph())->stateName = 0;
    // Only the first deadline is cleared, which is enough to let the reaction through. The second
    // is still ahead from the call before, so this takes the "first" branch, and the test looks at
    // the layer alone.
    c_->knowledge->GetLastSource()->firstStamp = 0;
    ASSERT_TRUE(CharacterVariantC::ReactToPoint(c_, point));
    EXPECT_EQ(AnimGraph::GetSideSource(Graph())->nodeLayer, 3);
    ride->carrier = EntityHandle{};
    Graph()->layerCount = 0;
    ReactionSources::Reset();
    c_->targetRequest.kind = TargetKind::Idle;
    ObjectId::Forget(&object);
}

// A rider reacts to a passing shot only while its slot-27 component keeps reacting.
TEST_F(VariantCReactionTest, ARiderReactsToShotsOnlyWhileItsSlot27ComponentReacts) {
    ScopedAssertThrow assertThrow;
    Character* carrier = Spawn<Character>(5.0f);
    Character* source = Spawn<Character>(9.0f);
    // The component is created only if the spawn did not already fill the slot. The table stores
    // the component's table interface, so the concrete type is recovered with a dynamic_cast
    // below.
    if (ComponentTable::Get(c_->componentTable, 27) == nullptr) {
        CharacterComponent27* made = CharacterComponent27::Create(c_);
        ASSERT_NE(made, nullptr);
        ComponentTable::Set(c_->componentTable, 27, ActionNodeComponent::TableInterface(made));
    }
    auto* reacting = dynamic_cast<CharacterComponent27*>(ComponentTable::Get(c_->componentTable, 27));
    ASSERT_NE(reacting, nullptr);
    reacting->stateA = 0;
    reacting->stateB = 0;
    // A set carrier handle is what makes the character a rider for this check; no ride component
    // is involved here.
    c_->carrierHandle = carrier->GetHandle();
    c_->ReactToTrajectory(source, Vec4{}, Vec4{1, 0, 0, 1});
    EXPECT_EQ(c_->disturbances, 0u) << "a rider whose component does not react";
    reacting->stateA = CharacterComponent27::kStateAHolds;
    c_->ReactToTrajectory(source, Vec4{}, Vec4{1, 0, 0, 1});
    EXPECT_EQ(c_->disturbances, 1u);
    // The component is back in its refusing state, but the carrier handle is empty, so the shot
    // counts all the same. The running total goes 0, 1, 2, 3 over the four shots.
    reacting->stateA = 0;
    c_->carrierHandle = EntityHandle{};
    c_->ReactToTrajectory(source, Vec4{}, Vec4{1, 0, 0, 1});
    EXPECT_EQ(c_->disturbances, 2u) << "off the carrier the component is not asked";
    c_->carrierHandle = carrier->GetHandle();
    // An empty slot must not block a rider: the component can refuse a shot only when it is there
    // to be asked.
    ComponentTable::Set(c_->componentTable, 27, nullptr);
    c_->ReactToTrajectory(source, Vec4{}, Vec4{1, 0, 0, 1});
    EXPECT_EQ(c_->disturbances, 3u) << "a rider without the component reacts";
    c_->carrierHandle = EntityHandle{};
}

// A shot from a hostile source is noted in the knowledge; an allied one and the character's
// own are not.
TEST_F(VariantCReactionTest, ShotsFromHostileSourcesAreNoted) {
    ScopedAssertThrow assertThrow;
    Character ally;
    ally.team = c_->team;
    Character foe;
    foe.team = static_cast<uint8_t>(c_->team == 4 ? 5 : 4);
    TeamRelations::SetAllied(TeamRelations::GetTable(), c_->team, ally.team, true);
    // The pointer is taken once and the record is filled in place, so the checks below read it
    // directly.
    const LastHitRecord* shot = c_->knowledge->GetLastHitRecord();
    // The character's own shot and the ally's come first, so a stamp still at 0 proves that both
    // were ignored.
    c_->ReactToTrajectory(c_, Vec4{}, Vec4{1, 0, 0, 1});
    c_->ReactToTrajectory(&ally, Vec4{}, Vec4{1, 0, 0, 1});
    EXPECT_EQ(shot->stamp, 0);
    // The test sets no relation for the foe's team, and being on another team is enough for the
    // shot to be noted with its time and team.
    c_->ReactToTrajectory(&foe, Vec4{}, Vec4{1, 0, 0, 1});
    EXPECT_EQ(shot->stamp, clock_.now);
    EXPECT_EQ(shot->team, foe.team);
    TeamRelations::SetAllied(TeamRelations::GetTable(), c_->team, ally.team, false);
}

// A table that names its entries by index, for the candidate choice.
struct CandidateTable : IndexedHandleOwner {
    std::vector<EntityHandle> handles;
    // Gives null for an index out of range or a generation other than 1. The result points into
    // the vector, so the handles must not be added to while a lookup result is in use.
    const EntityHandle* LookUp(uint16_t index, uint16_t generation) const override {
        return generation == 1 && index < handles.size() ? &handles[index] : nullptr;
    }
    // Generation 1 is the one LookUp accepts. The cast is needed because the indexed handle keeps
    // a non-const owner, while this method can be called on a const table.
    CandidateRecord Candidate(uint16_t index) const {
        return CandidateRecord{IndexedHandle{const_cast<CandidateTable*>(this), index, 1}};
    }
};

// The base takes the cheapest live candidate; C then takes the cheapest of all when it is a
// live variant E, or whatever it is when any may be taken.
TEST_F(VariantCTest, TheCheapestCandidateIsRepickedOnlyForAVariantEOrWhenAnyMay) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    CharacterVariantC* c = SpawnOne(&result, &bones_.skeleton);
    Character* plain = Spawn<Character>();
    CharacterVariantE* e1 = Spawn<CharacterVariantE>();
    CharacterVariantE* e2 = Spawn<CharacterVariantE>();
    CandidateTable table;
    // Index 0 is a plain character, 1 and 2 are variants E, and 3 is an empty handle that stands
    // for a dead candidate.
    table.handles = {plain->GetHandle(), e1->GetHandle(), e2->GetHandle(), EntityHandle{}};
    const CandidateRecord candidates[] = {table.Candidate(0), table.Candidate(1), table.Candidate(2),
                                          table.Candidate(3)};
    struct Case {
        const char* name;
        float costs[4];
        uint8_t any;
        int32_t expected;
    };
    // The re-pick looks at the single cheapest entry and does not search on for a variant E. In
    // the second case the plain one at 0.5 is cheapest, so the base's 0 stays and e2 at 0.7 is not
    // considered. In the third the cheapest at 0.1 is dead, so the base's 2 stays; with any
    // allowed the same costs give 3. In the last no cost lies below the limit of 1e30, so the
    // re-pick finds nothing and the base's 0 stands.
    const Case cases[] = {
        {"equal smallest: the first", {5.0f, 1.0f, 1.0f, 9.0f}, 0, 1},
        {"a plain cheapest keeps the base's choice", {0.5f, 1.0f, 0.7f, 9.0f}, 0, 0},
        {"a dead cheapest is the base's next live one", {9.0f, 1.0f, 0.7f, 0.1f}, 0, 2},
        {"any candidate may be taken, dead or not", {9.0f, 1.0f, 0.7f, 0.1f}, 1, 3},
        {"costs at the limit are never re-picked", {1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f}, 1, 0},
    };
    for (const Case& k : cases) {
        c->pickAnyCandidate = k.any;
        EXPECT_EQ(ChooseCandidate(c, 0, candidates, k.costs, 4), k.expected) << k.name;
    }
    // The re-pick alone (as E shares it): a plain cheapest leaves no choice, a variant E is taken.
    const float plainFirst[4] = {0.5f, 1.0f, 1.0f, 9.0f};
    const float eFirst[4] = {5.0f, 1.0f, 0.5f, 9.0f};
    int32_t none = -1;
    // On failure the output is left as it was, so a caller can pass in the base's choice and keep
    // it.
    EXPECT_FALSE(CharacterVariantC::RepickCandidate(false, candidates, plainFirst, 4, &none));
    EXPECT_EQ(none, -1);
    EXPECT_TRUE(CharacterVariantC::RepickCandidate(false, candidates, eFirst, 4, &none));
    EXPECT_EQ(none, 2);
    int32_t kept = 2;
    // With a count of zero the call succeeds and leaves the index alone.
    EXPECT_TRUE(CharacterVariantC::RepickCandidate(false, candidates, nullptr, 0, &kept));
    EXPECT_EQ(kept, 2) << "no candidates: the base's choice";
    const float costs[4] = {1, 1, 1, 1};
    // The list is only the dead entry, passed as an array of one, so the base finds nothing to
    // take and answers -1.
    EXPECT_EQ(ChooseCandidate(plain, 0, &candidates[3], costs, 1), -1) << "the base takes no dead candidate";
}

TEST_F(VariantCTest, PresenceStaysQuietAfterAnAlertingEntity) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    auto* c = SpawnOne<Moving>(&result, &bones_.skeleton);
    // The presence record has to be acquired first; the updates below publish their level through
    // it.
    c->AcquirePresenceRecord(&result);
    ASSERT_NE(c->ownPresence, nullptr);
    c->UpdatePresenceRecord();
    EXPECT_GT(c->GetPresenceLevel(), 0.0f);
    EXPECT_EQ(CharacterVariantC::GetCounts().presenceUpdates.load(), 1u);

    // Kept for comparison: outside module 13 the same speed of 4 gives a lower level.
    const float walking = c->GetPresenceLevel();
    c->activeModuleIndex = 13;
    c->UpdatePresenceRecord();
    EXPECT_FLOAT_EQ(c->GetPresenceLevel(), 4.0f) << "module 13 takes the speed as it is";
    EXPECT_GT(c->GetPresenceLevel(), walking);
    c->activeModuleIndex = -1;

    // Held by pointer so that the entity can be destroyed in the middle of the test, to see how
    // long the quiet outlasts it.
    auto alerting = std::make_unique<Character>();
    alerting->transform.position = Vec4{2, 0, 0, 1};
    CharacterSnapshot snapshot;
    snapshot.flags = CharacterSnapshot::kAlerting;
    // An alert must be older than 600 units to silence: at exactly 600 the level stays above zero,
    // at 601 it drops to 0 and the time is kept in nearbyAlertStamp.
    snapshot.alertSince = clock_.now - Units(600);
    alerting->attachedState = &snapshot;
    c->UpdatePresenceRecord();
    EXPECT_GT(c->GetPresenceLevel(), 0.0f) << "an alert of 600 units is not yet one that silences";
    snapshot.alertSince = clock_.now - Units(601);
    c->UpdatePresenceRecord();
    EXPECT_EQ(c->GetPresenceLevel(), 0.0f);
    EXPECT_EQ(c->nearbyAlertStamp, clock_.now);
    // The snapshot is a local of the test, so the character lets go of it before it is destroyed.
    alerting->attachedState = nullptr;
    alerting.reset();

    // The quiet is measured from nearbyAlertStamp. At 899 units it still holds, at 900 it is over,
    // so here the limit itself already counts as past.
    clock_.now += Units(899);
    c->UpdatePresenceRecord();
    EXPECT_EQ(c->GetPresenceLevel(), 0.0f) << "gone, but within 900 units";
    clock_.now += Units(1);
    c->UpdatePresenceRecord();
    EXPECT_GT(c->GetPresenceLevel(), 0.0f);
}

// The selected record's level lifts the presence only when its definition says so; the
// presence node's four quiet states silence it.
struct SelectedC : CharacterVariantC {
    SelectedRecord* GetSelectedRecord() const override { return record; }
    float GetSelectedRecordLevel() const override { return 9.0f; }
    // Null until the test points it at a record, so the spawn runs with nothing selected.
    SelectedRecord* record = nullptr;
};

TEST_F(VariantCTest, PresenceTakesTheSelectedRecordsLevelAndTheQuietNodeStates) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    auto* c = SpawnOne<SelectedC>(&result, &bones_.skeleton);
    c->AcquirePresenceRecord(&result);
    SelectedRecordDefinition definition;
    SelectedRecord record{&definition};
    // This character does not move, so the selected record is the only source of presence. With
    // the flag clear the level is 0, with it set it is the 9 that GetSelectedRecordLevel returns.
    c->record = &record;
    c->UpdatePresenceRecord();
    EXPECT_EQ(c->GetPresenceLevel(), 0.0f) << "a definition without the presence flag";
    definition.flags = SelectedRecordDefinition::kPresenceFlag;
    c->UpdatePresenceRecord();
    EXPECT_EQ(c->GetPresenceLevel(), 9.0f);

    AnimationComponent* animation = Entity::GetAnimationComponent(c);
    ASSERT_NE(animation, nullptr);
    AnimGraphNode* node = AnimationComponent::AddNode(animation, 0x9a7ce19baa54c278);
    ASSERT_NE(node, nullptr);
    // Four states that must silence the character, and one other as a control. The control comes
    // last, so it also shows that this quiet ends with the state and has no wait after it, unlike
    // the one after an alert.
    const struct {
        uint64_t state;
        bool quiet;
    } cases[] = {{0xb5f595f10ecce3ca, true},
                 {0xb704bedae743d4ad, true},
                 {0xc75b6f4e226bfddb, true},
                 {0xfcc1885c7cec32cb, true},
                 {0x1234, false}};
    for (const auto& k : cases) {
        node->state.value.key = k.state;
        c->UpdatePresenceRecord();
        EXPECT_EQ(c->GetPresenceLevel(), k.quiet ? 0.0f : 9.0f) << std::hex << k.state;
    }
}

TEST_F(VariantCTest, StanceProfileAndSlotRecordsFollowTheCurrentItemInStanceOne) {
    ScopedAssertThrow assertThrow;
    struct Standing : CharacterVariantC {
        float GetStanceValue() const override { return stance; }
        float stance = 0.0f;
    };
    SpawnResult result;
    auto* c = SpawnOne<Standing>(&result, &bones_.skeleton);
    // The character has no profile source yet, so the refresh must fail with its own code.
    c->RefreshStanceProfile(&result, false);
    EXPECT_EQ(result.code, CharacterVariantC::kNoProfileSource);

    ASSERT_NE(Entity::CreateProfileSource(c), nullptr);
    constexpr uint64_t kProfileKey = 0x5ca7000000000c11;
    c->profileKey = kProfileKey;
    StanceProfile profile{};
    // Word i holds 100 + i, so a value in the block tells which profile word it came from: 109 in
    // block word 0 is profile word 9. The flags arrive separately, as 0x66 in block word 22.
    for (int32_t i = 0; i < StanceProfile::kWordCount; ++i) profile.words[i] = 100 + i;
    profile.flags = 0x66;
    StanceProfiles::File(kProfileKey, CharacterVariantC::kProfileSet, 0, profile);
    // Fills the block with 7, a value no profile word has, so the words that the refresh must
    // leave alone can be told from those it writes.
    for (uint64_t& word : c->stanceProfile) word = 7;
    const uint64_t refreshes = CharacterVariantC::GetCounts().stanceRefreshes.load();
    // The result still carries the failure from the first call, so the 0 shows that a successful
    // refresh writes the code too.
    c->RefreshStanceProfile(&result, false);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(CharacterVariantC::GetCounts().stanceRefreshes.load(), refreshes + 1);
    // Block word -> what it holds (7: left as it was).
    const uint64_t expected[Character::kStanceProfileWords] = {
        109, 110, 7,   7,   7,   107, 108, 7,    7, 105, 106, 7, 7, 101, 102,
        7,   115, 116, 117, 118, 119, 7,   0x66, 7, 103, 113, 7, 7, 112};
    for (int32_t i = 0; i < Character::kStanceProfileWords; ++i)
        EXPECT_EQ(c->stanceProfile[i], expected[i]) << "block word " << i;
    StanceProfiles::Reset();

    TickProfiles::Add(CharacterVariantC::kProfileSet, EventFlagDefinition{{1, 2, 3, 4, 5}});
    // An item is present from the start, so the 0 expected in stance 0 comes from the stance and
    // not from a missing item.
    c->currentItemId = 0x77;
    c->BindSlotRecordsOrFallback(&result, 0);
    EXPECT_EQ(c->slotRecordItem, 0u) << "stance 0 binds for no item";
    c->stance = 1.0f;
    c->tuningRecord->tickProfileKey = 0x5ca7000000000c12;  // not filed: the fallback fails
    c->BindSlotRecordsOrFallback(&result, 0);
    EXPECT_EQ(result.code, Character::kNoSlotRecords);
    // The code reports the failed fallback, while the key and the item from the bind before it
    // stay in place. A failure code here does not mean that the character has no binding.
    EXPECT_EQ(c->slotRecordKey, CharacterVariantC::kProfileSet) << "the profile set was bound first";
    EXPECT_EQ(c->slotRecordItem, 0x77u) << "for the current item in stance 1";
    TickProfiles::Reset();
}

TEST_F(VariantCTest, TheStateHandlersStampThePresenceRecordPastTheClassThreshold) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    CharacterVariantC* c = SpawnOne(&result, &bones_.skeleton);
    c->AcquirePresenceRecord(&result);
    ASSERT_NE(c->ownPresence, nullptr);
    // Zero serves as the marker for "not stamped" and is written again before the steps that
    // follow, so each check sees only the effect of the call just before it.
    c->ownPresence->timeWord = 0;
    Entity::SetStateHandlers(c, c->GetStateHandlers());
    EXPECT_EQ(c->ownPresence->timeWord, clock_.now) << "entering the current state";
    EntityStateObject* object = Entity::GetStateObject(c);
    ASSERT_NE(object, nullptr);
    c->ownPresence->timeWord = 0;
    // The threshold is strict: exactly three seconds in the state leaves the record alone, and one
    // unit more stamps it. Both steps count in holderSteps, whether they stamped or not.
    clock_.now += 3 * kTimeUnitsPerSecond;
    Entity::StepStateObject(c, 0, 0, 0);
    EXPECT_EQ(c->ownPresence->timeWord, 0) << "three seconds is not past the threshold";
    clock_.now += 1;
    Entity::StepStateObject(c, 0, 0, 0);
    EXPECT_EQ(c->ownPresence->timeWord, clock_.now);
    EXPECT_EQ(object->holderSteps, 2u);
    c->ownPresence->timeWord = 0;
    // The clock has not moved since the last step, so this stamp comes from the switch itself and
    // not from time spent in a state.
    Entity::SwitchEngineState(c, 5, -1.0f);
    EXPECT_EQ(c->ownPresence->timeWord, clock_.now) << "leaving and entering stamp";
}

TEST_F(VariantCTest, RequestsAndAttachedStatesOfHandles) {
    ScopedAssertThrow assertThrow;
    // The queue is shared by the whole process, so it is emptied before the test counts entries
    // and again afterwards.
    CharacterRequestQueue::Reset();
    CharacterRequestQueue::SetSettingByte(3);
    Character* other = Spawn<Character>();
    CharacterVariantC::PostCharacterRequest(other);
    // A null character is not skipped: it still posts an entry, which is why two are expected.
    CharacterVariantC::PostCharacterRequest(nullptr);
    const std::vector<CharacterRequestQueue::Entry> taken = CharacterRequestQueue::Taken();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].record.entity.Resolve(), other);
    EXPECT_FALSE(taken[1].record.entity.IsSet()) << "null asks for the empty handle";
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(taken[0].record.names[i], CharacterVariantC::kRequestNames[i]);
    EXPECT_EQ(taken[0].record.settingByte, 3);
    // The OR of the three arguments is 0 only when each of them is 0.
    EXPECT_EQ(taken[0].arguments[0] | taken[0].arguments[1] | taken[0].arguments[2], 0);
    CharacterRequestQueue::Reset();

    AttachedStateB state;
    other->attachedState = &state;
    EXPECT_EQ(CharacterVariantC::GetAttachedStateBOfHandle(other->GetHandle()), &state);
    EXPECT_EQ(CharacterVariantC::GetAttachedStateBOfHandle(EntityHandle{}), nullptr);
    // The attached state is a local of the test, so the character lets go of it before the test
    // ends.
    other->attachedState = nullptr;
}

// Seven parameters named from the stem, and the name filed under a counter that differs for
// every binding, so two characters of one stem do not share it.
struct StemmedC : CharacterVariantC {
    const char* GetParameterNameStem() const override { return "rider"; }
};

// Runs without the fixture: the characters are plain locals that are never spawned, and their
// animation components are created by hand, so binding is tested apart from the spawn.
TEST(VariantCAnimation, SevenParametersUnderARunningCounter) {
    ScopedAssertThrow assertThrow;
    StemmedC first;
    StemmedC second;
    SpawnResult result;
    // Binding needs an animation component for its parameters; null is refused with a code.
    first.BindAnimationParameters(&result, nullptr, 0);
    EXPECT_EQ(result.code, CharacterVariantC::kNoParameterTable);
    uint64_t counters[2] = {};
    int32_t index = 0;
    for (StemmedC* c : {&first, &second}) {
        Entity::CreateAnimationComponent(c);
        AnimationComponent* node = Entity::GetAnimationComponent(c);
        ASSERT_NE(node, nullptr);
        // The result still holds the refusal from above, so the 0 expected next shows that a
        // successful bind resets it.
        c->BindAnimationParameters(&result, node, 0);
        EXPECT_EQ(result.code, 0);
        EXPECT_TRUE(
            AnimationComponent::GetOverrideValue(node, HashName64("rider_variant_c"), &counters[index++]));
        for (const char* suffix : {"_lean", "_aim", "_look", "_brace", "_reach", "_step", "_turn"})
            EXPECT_NE(
                AnimationComponent::FindParameter(node, HashName64((std::string("rider") + suffix).c_str())),
                nullptr)
                << suffix;
    }
    // The stem is the same for both, so only the counter filed under "rider_variant_c" can tell
    // the two characters apart.
    EXPECT_NE(counters[0], counters[1]);

    RecordSource record;
    first.FillRecordSource(&record, 0, 0);
    EXPECT_EQ(record.kind, CharacterVariantC::kRecordSourceKind);
    // Binding the animation set also copies the key of the type reference into profileKey, the
    // field that stance profiles are looked up by.
    first.typeRef.key = 0x4455;
    first.BindAnimationSet(&result);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(first.profileKey, 0x4455u) << "the profile key of its type reference";
}

}  // namespace
