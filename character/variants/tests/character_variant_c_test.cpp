#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/class/character_records.h"
#include "character/class/character_snapshot.h"
#include "character/class/tests/spawn_fixture.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/actors/presence_pool.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/players/controller_link.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

int32_t CountLines(const ScopedLogCapture& capture, const char* text) {
    int32_t count = 0;
    for (const LogLine& line : capture.Lines()) count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A skeleton of one bone: enough for the rig checks.
struct OneBoneSkeleton {
    uint64_t name = 0x1;
    Skeleton skeleton{1, &name, nullptr};
};

// A variant C that walks at 4 m/s.
struct Moving : CharacterVariantC {
    Vec4* GetVelocity(Vec4* out) const override {
        *out = Vec4{4, 0, 0, 0};
        return out;
    }
};

class VariantCTest : public PopulationFixture {
public:
    void SetUp() override {
        PopulationFixture::SetUp();
        CharacterVariantC::ResetCounts();
        params_ = SpawnParams{};
        SpawnDataFixture::Describe(&params_, CharacterVariantC::kTypeHash, 0);
        clock_ = EntityClock{0, Units(1000), 0};
    }
    void TearDown() override {
        ControllerLinks::Reset();
        SetPlayerCharacter(nullptr);
        owned_.clear();
        PopulationFixture::TearDown();
    }

    template <typename T = CharacterVariantC>
    T* SpawnOne(SpawnResult* result, const Skeleton* skeleton) {
        auto owned = std::make_unique<T>();
        T* character = owned.get();
        owned_.push_back(std::move(owned));
        character->clock = &clock_;
        if (params_.parameters.animationComponent != 0) Entity::CreateAnimationComponent(character);
        Entity::CreateEngineStateRecord(character);
        character->GetAnimationDriver()->skeleton = skeleton;
        character->SpawnInit(result, &params_.parameters);
        return character;
    }
    CharacterVariantC* SpawnBoarding(uint64_t carrierId, bool secondSlot = false) {
        SpawnParameterSet::Set(&params_.parameters, CharacterVariantC::kCarrierIdKey,
                               TypedValue::MakeKey(carrierId));
        if (secondSlot)
            SpawnParameterSet::Set(&params_.parameters, CharacterVariantC::kSecondSlotKey,
                                   TypedValue::MakeBool(true));
        SpawnResult result;
        CharacterVariantC* c = SpawnOne(&result, &bones_.skeleton);
        EXPECT_EQ(result.code, 0);
        return c;
    }

    SpawnDataFixture data_;
    SpawnParams params_;
    OneBoneSkeleton bones_;
    EntityClock clock_{};
    std::vector<std::unique_ptr<Character>> owned_;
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
    const Case cases[] = {
        {"the base refuses", false, true, Character::kNoBehaviourRoot, 0},
        {"no skeleton for the rig", true, false, CharacterVariantC::kRigRefused, 1},
        {"spawned", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.behaviourRoot) params_.parameters.behaviourRoot = 0;
        SpawnParameterSet::Set(&params_.parameters, CharacterVariantC::kCarrierIdKey,
                               TypedValue::MakeKey(55));
        ScopedLogCapture capture;
        SpawnResult result;
        CharacterVariantC* character = SpawnOne(&result, c.skeleton ? &bones_.skeleton : nullptr);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(CountLines(capture, "limb rig"), c.warnings);
        EXPECT_EQ(CountLines(capture, "asset 0000000000000000"), c.warnings) << "the asset it names";
        EXPECT_EQ(character->boardingPending, c.code == 0 ? 1 : 0) << "nothing after a refusal";
        EXPECT_EQ(character->spawnOption, c.code == 0 ? 1 : 0);
    }
}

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
        SetPlayerCharacter(nullptr);
    }
}

TEST_F(VariantCTest, ASpawnWithoutACarrierNeverBoardsAndNeverLogs) {
    ScopedAssertThrow assertThrow;
    ScopedLogCapture capture;
    SpawnResult result;
    CharacterVariantC* c = SpawnOne(&result, &bones_.skeleton);
    ASSERT_EQ(result.code, 0);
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
    EXPECT_EQ(c->boardingStamp, clock_.now);
    ScopedLogCapture capture;
    c->Update();
    clock_.now += Units(900);
    c->Update();
    EXPECT_EQ(CountLines(capture, "does not exist yet"), 0) << "900 units is not more than 900";
    clock_.now += Units(1);
    c->Update();
    c->Update();
    EXPECT_EQ(CountLines(capture, "does not exist yet"), 2) << "each attempt after the wait";
    EXPECT_EQ(c->boardingPending, 1);

    CharacterVariantB carrier;
    carrier.scriptId = 77;
    c->Update();
    EXPECT_EQ(c->boardingPending, 0);
    EXPECT_EQ(c->boardingStamp, kNeverTime);
    EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), c);
    EXPECT_EQ(carrier.pendingOccupant.slot, 0);
    EXPECT_EQ(carrier.ownerHandle.Resolve(), c) << "slot 0 names the owner";
    c->Update();
    EXPECT_EQ(CharacterVariantC::GetCounts().boardingsRequested.load(), 1u) << "asked once";
}

TEST_F(VariantCTest, SlotOneLeavesTheCarriersOwnerAlone) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    carrier.scriptId = 78;
    CharacterVariantC* c = SpawnBoarding(78, true);
    c->Update();
    EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), c);
    EXPECT_EQ(carrier.pendingOccupant.slot, 1);
    EXPECT_EQ(carrier.ownerHandle.Resolve(), nullptr);
}

TEST_F(VariantCTest, AnEntityThatIsNotACarrierDropsTheBoardingWithOneError) {
    ScopedAssertThrow assertThrow;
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
    link.carrier = ridden.GetHandle();
    ControllerLinks::Set(&player, &link);
    SetPlayerCharacter(&player);

    CharacterVariantC* entering = SpawnBoarding(CharacterVariantC::kPlayerCarrierId);
    PhaseResult entered;
    entering->OnEnterWorld(&entered, nullptr, nullptr);
    EXPECT_EQ(ridden.pendingOccupant.occupant.Resolve(), entering);

    ridden.pendingOccupant.occupant.Clear();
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
    c->HandleMessage(&held);
    c->HandleMessage(&state);
    EXPECT_EQ(link.stateA, 0);
    EXPECT_EQ(link.stateB, 0);

    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::JoinGroup(registry, c, 0x99, CharacterGroup::kPairKind, 1, 0);
    CharacterGroup* group = nullptr;
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry, c, CharacterGroup::kPairKind, &group));
    for (const uint8_t groupState : {uint8_t{0x01}, uint8_t{0x03}}) {
        group->state = groupState;
        c->HandleMessage(&held);
        c->HandleMessage(&state);
        EXPECT_EQ(link.stateB, (groupState & 0x02) == 0 ? 1 : 0) << int{groupState};
        EXPECT_EQ(link.stateA, groupState);
    }
}

class VariantCReactionTest : public VariantCTest {
public:
    void SetUp() override {
        VariantCTest::SetUp();
        SpawnResult result;
        c_ = SpawnOne(&result, &bones_.skeleton);
        ASSERT_EQ(result.code, 0);
        definition_.pointReactions = 1;
        definition_.pointReactionCooldowns[0] = {2.0f, 2.0f};
        definition_.pointReactionCooldowns[1] = {10.0f, 10.0f};
        NameRegistry::Register(kDefinitionKey, &definition_);
        ASSERT_NE(c_->taskController, nullptr);
        NamedRef::Init(&c_->taskController->definitionRef, kDefinitionKey, 0);
    }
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
    KnowledgeSourceRecord* record = c_->knowledge->GetLastSource();
    const Vec4 point{1, 0, 1, 1};
    ASSERT_TRUE(CharacterVariantC::ReactToPoint(c_, point));
    EXPECT_EQ(record->firstStamp, clock_.now + Units(2));
    EXPECT_EQ(record->secondStamp, clock_.now + Units(10));
    EXPECT_EQ(AnimGraph::GetSideSource(Graph())->stateName, CharacterVariantC::kReactionNode)
        << "a lapsed second deadline plays the plain node";

    const GameTime first = record->firstStamp;
    const GameTime second = record->secondStamp;
    clock_.now += Units(1);
    EXPECT_FALSE(CharacterVariantC::ReactToPoint(c_, point));
    EXPECT_EQ(record->firstStamp, first);
    EXPECT_EQ(record->secondStamp, second);

    AnimGraph::GetSideSource(Graph())->stateName = 0;  // the plain node has ended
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
    clock_.now += Units(3);  // past the first deadline
    EXPECT_FALSE(CharacterVariantC::ReactToPoint(c_, point)) << "the plain node still runs";
}

// A character hostile to the player's team reacts only in the engine's player-side mode.
TEST_F(VariantCReactionTest, HostilesOfThePlayerReactOnlyInThePlayerSideMode) {
    ScopedAssertThrow assertThrow;
    Character player;
    player.team = static_cast<uint8_t>(c_->team == 4 ? 5 : 4);
    SetPlayerCharacter(&player);
    TeamRelations::SetHostile(TeamRelations::GetTable(), c_->team, player.team, true);
    const int32_t mode = GetGlobalMode();
    const Vec4 point{1, 0, 1, 1};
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
    CharacterVariantC::ReactToSegment(c_, Vec4{5, 0, 5, 1}, Vec4{5, 0, 5, 1});
    EXPECT_FLOAT_EQ(c_->lastDisturbance.x, 5.0f);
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
    const LastHitRecord* shot = c_->knowledge->GetLastHitRecord();
    c_->ReactToTrajectory(c_, Vec4{}, Vec4{1, 0, 0, 1});
    c_->ReactToTrajectory(&ally, Vec4{}, Vec4{1, 0, 0, 1});
    EXPECT_EQ(shot->stamp, 0);
    c_->ReactToTrajectory(&foe, Vec4{}, Vec4{1, 0, 0, 1});
    EXPECT_EQ(shot->stamp, clock_.now);
    EXPECT_EQ(shot->team, foe.team);
    TeamRelations::SetAllied(TeamRelations::GetTable(), c_->team, ally.team, false);
}

TEST_F(VariantCTest, TheCheapestCandidateIsTakenOnlyForAVariantEOrWhenAnyMay) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    CharacterVariantC* c = SpawnOne(&result, &bones_.skeleton);
    CharacterVariantE e1;
    CharacterVariantE e2;
    Character plain;
    const WorldEntity* candidates[] = {&plain, &e1, &e2};
    struct Case {
        const char* name;
        float costs[3];
        uint8_t any;
        int32_t expected;
    };
    const Case cases[] = {
        {"equal smallest: the first", {5.0f, 1.0f, 1.0f}, 0, 1},
        {"a plain cheapest keeps the base's choice", {0.5f, 1.0f, 1.0f}, 0, -1},
        {"any candidate may be taken", {0.5f, 1.0f, 1.0f}, 1, 0},
        {"costs at the limit are never taken", {1.0e30f, 1.0e30f, 1.0e30f}, 1, -1},
    };
    for (const Case& k : cases) {
        c->pickAnyCandidate = k.any;
        int32_t index = -1;
        EXPECT_EQ(CharacterVariantC::SelectCandidate(c, candidates, k.costs, 3, &index), k.expected != -1)
            << k.name;
        EXPECT_EQ(index, k.expected) << k.name;
    }
    int32_t kept = 2;
    EXPECT_TRUE(CharacterVariantC::SelectCandidate(c, candidates, nullptr, 0, &kept));
    EXPECT_EQ(kept, 2) << "no candidates: the base's choice";
}

// An alerting character near by silences the presence record at once and for 900 units after,
// even once it has gone.
TEST_F(VariantCTest, PresenceStaysQuietAfterAnAlertingEntity) {
    ScopedAssertThrow assertThrow;
    SpawnResult result;
    auto* c = SpawnOne<Moving>(&result, &bones_.skeleton);
    c->AcquirePresenceRecord(&result);
    ASSERT_NE(c->ownPresence, nullptr);
    c->UpdatePresenceRecord();
    EXPECT_GT(c->GetPresenceLevel(), 0.0f);

    const float walking = c->GetPresenceLevel();
    c->activeModuleIndex = 13;
    c->UpdatePresenceRecord();
    EXPECT_FLOAT_EQ(c->GetPresenceLevel(), 4.0f) << "module 13 takes the speed as it is";
    EXPECT_GT(c->GetPresenceLevel(), walking);
    c->activeModuleIndex = -1;

    auto alerting = std::make_unique<Character>();
    alerting->transform.position = Vec4{2, 0, 0, 1};
    CharacterSnapshot snapshot;
    snapshot.flags = CharacterSnapshot::kAlerting;
    snapshot.alertSince = clock_.now - Units(600);
    alerting->attachedState = &snapshot;
    c->UpdatePresenceRecord();
    EXPECT_GT(c->GetPresenceLevel(), 0.0f) << "an alert of 600 units is not yet one that silences";
    snapshot.alertSince = clock_.now - Units(601);
    c->UpdatePresenceRecord();
    EXPECT_EQ(c->GetPresenceLevel(), 0.0f);
    EXPECT_EQ(c->nearbyAlertStamp, clock_.now);
    alerting->attachedState = nullptr;
    alerting.reset();

    clock_.now += Units(899);
    c->UpdatePresenceRecord();
    EXPECT_EQ(c->GetPresenceLevel(), 0.0f) << "gone, but within 900 units";
    clock_.now += Units(1);
    c->UpdatePresenceRecord();
    EXPECT_GT(c->GetPresenceLevel(), 0.0f);
}

// Seven parameters named from the stem, and the name filed under a counter that differs for
// every binding, so two characters of one stem do not share it.
struct StemmedC : CharacterVariantC {
    const char* GetParameterNameStem() const override { return "rider"; }
};

TEST(VariantCAnimation, SevenParametersUnderARunningCounter) {
    ScopedAssertThrow assertThrow;
    StemmedC first;
    StemmedC second;
    SpawnResult result;
    first.BindAnimationParameters(&result, nullptr, 0);
    EXPECT_EQ(result.code, CharacterVariantC::kNoParameterTable);
    uint64_t counters[2] = {};
    int32_t index = 0;
    for (StemmedC* c : {&first, &second}) {
        Entity::CreateAnimationComponent(c);
        AnimationComponent* node = Entity::GetAnimationComponent(c);
        ASSERT_NE(node, nullptr);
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
    EXPECT_NE(counters[0], counters[1]);

    RecordSource record;
    first.FillRecordSource(&record, 0, 0);
    EXPECT_EQ(record.kind, CharacterVariantC::kRecordSourceKind);
    first.typeRef.key = 0x4455;
    first.BindAnimationSet(&result);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(first.profileKey, 0x4455u) << "the profile key of its type reference";
}

}  // namespace
