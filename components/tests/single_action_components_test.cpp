/*
 * Builds a character, a clock and an animation component by hand, calls component functions on
 * them and reads the effects back from the graph, the parameter, the action players and the
 * owner's action records. No engine loop runs: time moves when a test adds to clock.now, and a
 * test sets graph.activeState or graph.blocked to say what the graph is doing. Two tests predict a
 * random result by seeding the generator, taking the expected draw, seeding it again with the same
 * number and then making the call. The block mask and lookup table tests stand outside the fixture
 * and build what they need themselves.
 */
#include <gtest/gtest.h>

#include <set>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "components/character_component12.h"
#include "components/character_component22.h"
#include "components/character_component6.h"
#include "components/lookup_table_component.h"
#include "engine/actors/held_item.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/interaction/action_report.h"
#include "engine/motion/motion_mode.h"
#include "engine/world/entity_state.h"

namespace {

// The owner points at this clock and this animation component, so a test changes what a component
// sees by writing to the two members directly.
class ActionComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GameTime keeps whole seconds in its upper 32 bits, so this is second 100; adding 1
        // without the shift moves the clock by its smallest unit.
        clock.now = GameTime{100} << 32;
        owner.clock = &clock;
        Entity::SetAnimationComponent(&owner, &animation);
    }
    void TearDown() override {
        // The action records and the state are kept per owner outside the object, so they are
        // dropped while the owner still exists and cannot be found by the next test's owner.
        Entity::ForgetActionRecords(&owner);
        Entity::ForgetState(&owner);
    }
    // Declared first, so it is built before the other members and destroyed after them.
    ScopedAssertThrow assertThrow;
    EntityClock clock{};
    // Holds a pointer to clock, which is declared before it and therefore outlives it.
    Character owner;
    AnimationComponent animation{};
};

TEST_F(ActionComponentsTest, TheIdleTimerStartsAgainOnEveryFrameOutOfIdle) {
    // The component reaches this parameter through the animation component by its key; the pointer
    // lets the test count writes through setCount.
    AnimParameter* parameter =
        AnimationComponent::AddParameter(&animation, CharacterComponent6::kVariationParameter);
    CharacterComponent6* c = CharacterComponent6::Create(&owner);
    AnimState idle{};
    idle.nameHash = CharacterComponent6::kIdleState;
    AnimState other{};
    other.nameHash = 0x1234;
    const GameTime second = GameTime{1} << 32;
    // Runs one update per second. The clock moves after the update, so the last update of a run
    // happened one second before the current clock.now.
    const auto frames = [&](AnimState* node, int32_t seconds) {
        animation.graph.activeState = node;
        for (int32_t i = 0; i < seconds; ++i) {
            CharacterComponent6::UpdateVariation(c);
            clock.now += second;
        }
    };
    frames(&other, 1);
    // The update ran at second 100 and the clock then moved to 101, so the stamp must be one
    // second behind the clock.
    const GameTime started = c->idleStamp;
    EXPECT_EQ(started, clock.now - second);
    // Idle for less than the delay, then out of idle once: the wait starts over.
    frames(&idle, static_cast<int32_t>(IdleVariationTuning::gIdleVariationDelay) - 1);
    // With a delay of 10, this frame runs at second 110 and moves the stamp there from 100.
    frames(&other, 1);
    frames(&idle, static_cast<int32_t>(IdleVariationTuning::gIdleVariationDelay) - 1);
    // With a delay of 10, the last idle frame ran at second 119, nine seconds after the new stamp.
    // Counted from the first stamp it would be 19 seconds and a write would have happened.
    EXPECT_EQ(parameter->setCount, 0u);
    // After the whole delay of uninterrupted idle, a variation is picked or refused.
    frames(&idle, 2);
    // The first of the two extra frames reaches the full delay. Picking and refusing both write
    // the parameter, so the check holds whatever the draw was.
    EXPECT_GT(parameter->setCount, 0u);
    // The state nodes are locals of this test while the graph belongs to the fixture, so the
    // pointer is cleared before they go out of scope.
    animation.graph.activeState = nullptr;
    delete c;
}

// The variation after a whole delay of idle: one draw picks variant 1..3 (full, blending in)
// or none (zero, blending out); a parameter whose source plays a variation is left to it; the
// first frame out of idle blends out a picked or full parameter only.
TEST_F(ActionComponentsTest, AfterTheIdleDelayOneDrawPicksAVariationOrNoneAndLeavingIdleBlendsItOut) {
    using namespace IdleVariationTuning;
    AnimParameter* parameter =
        AnimationComponent::AddParameter(&animation, CharacterComponent6::kVariationParameter);
    // The tuning values are globals shared with the other tests, so the old blend times are kept
    // and put back at the end.
    const float savedIn = gIdleVariationBlendIn;
    const float savedOut = gIdleVariationBlendOut;
    // Blending in and out get different times and flags, so a write that used the wrong pair would
    // show.
    gIdleVariationBlendIn = 0.3f;
    gIdleVariationBlendOut = 0.6f;
    gIdleVariationBlendInFlag = 2;
    gIdleVariationBlendOutFlag = 3;
    AnimState idle{};
    idle.nameHash = CharacterComponent6::kIdleState;
    AnimState other{};
    other.nameHash = 0x1234;
    // The delay is in seconds and is shifted to the clock's scale, which lets the test stop
    // exactly one unit before it ends.
    const GameTime delay = static_cast<GameTime>(gIdleVariationDelay) << 32;
    int32_t picks = 0;
    int32_t nones = 0;
    // Each seed gets a new component, so no pick or stamp carries over from the pass before; the
    // parameter is shared and is back at zero after each pass.
    for (uint64_t seed = 1; seed < 24; ++seed) {
        CharacterComponent6* c = CharacterComponent6::Create(&owner);
        animation.graph.activeState = &other;
        CharacterComponent6::UpdateVariation(c);  // starts the wait
        animation.graph.activeState = &idle;
        clock.now += delay - 1;
        CharacterComponent6::UpdateVariation(c);
        ASSERT_EQ(c->pickedVariant, 0) << "one clock unit short of the delay";
        // Taken after the update that came too early, so the next check counts exactly one write
        // for the draw.
        const uint32_t sets = parameter->setCount;
        clock.now += 1;
        SeedRandom(seed);
        // Scaling by 4 and cutting off the fraction gives 0 to 3: a draw of 0.6 becomes 2.4 and
        // picks variant 2, while 0.2 becomes 0.8 and picks none.
        const int32_t expected = static_cast<int32_t>(RandomFloat01() * 4.0f);
        // Seeded again because the line above used up the draw; the component must take its own as
        // the first one after seeding.
        SeedRandom(seed);
        CharacterComponent6::UpdateVariation(c);
        ASSERT_EQ(parameter->setCount, sets + 1);
        if (expected >= 1 && expected <= 3) {
            ++picks;
            EXPECT_EQ(c->pickedVariant, expected) << seed;
            EXPECT_FLOAT_EQ(parameter->value, CharacterComponent6::kParamFullValue);
            EXPECT_FLOAT_EQ(parameter->blendTime, 0.3f);
            EXPECT_EQ(parameter->mode, 2);
            // Out of idle again: the variation blends out and the pick is forgotten.
            animation.graph.activeState = &other;
            CharacterComponent6::UpdateVariation(c);
            EXPECT_EQ(c->pickedVariant, 0);
            // One write for the pick and one for the blend out.
            EXPECT_EQ(parameter->setCount, sets + 2);
        } else {
            ++nones;
            EXPECT_EQ(c->pickedVariant, 0) << seed;
            EXPECT_FLOAT_EQ(parameter->value, 0.0f);
            // Out of idle with nothing picked and the parameter at zero: nothing to blend out.
            animation.graph.activeState = &other;
            CharacterComponent6::UpdateVariation(c);
            // The refusal was the single write; leaving idle adds none.
            EXPECT_EQ(parameter->setCount, sets + 1);
        }
        // Both branches end in the same place: the last write was a zero with the blend-out time
        // and flag, made by leaving idle after a pick or by the refusal itself.
        EXPECT_FLOAT_EQ(parameter->value, 0.0f);
        EXPECT_FLOAT_EQ(parameter->blendTime, 0.6f);
        EXPECT_EQ(parameter->mode, 3);
        delete c;
    }
    // Shows that the seeds reached both branches; otherwise one set of checks above might not have
    // run at all.
    EXPECT_GT(picks, 0);
    EXPECT_GT(nones, 0);

    // A parameter left full blends out on leaving idle even without a pick.
    CharacterComponent6* c = CharacterComponent6::Create(&owner);
    // Assigned directly, so setCount does not move and the new component has no pick of its own;
    // the value alone must cause the blend out.
    parameter->value = CharacterComponent6::kParamFullValue;
    const uint32_t sets = parameter->setCount;
    animation.graph.activeState = &other;
    CharacterComponent6::UpdateVariation(c);
    EXPECT_EQ(parameter->setCount, sets + 1);
    // While the parameter's source plays a variation, idle past the delay picks nothing.
    AnimSource playing;
    playing.clip = 0x55;
    AnimParameter::SetObject(parameter, &playing);
    animation.graph.activeState = &idle;
    // The update above ran out of idle at the current time and restarted the wait, so this is
    // exactly one full delay later.
    clock.now += delay;
    CharacterComponent6::UpdateVariation(c);
    EXPECT_EQ(parameter->setCount, sets + 1);
    // The clip key of the playing source is noted even though nothing was picked.
    EXPECT_EQ(c->variantState, 0x55u);
    // The source is a local, so the parameter must let go of it before the test ends.
    AnimParameter::SetObject(parameter, nullptr);
    animation.graph.activeState = nullptr;
    delete c;
    gIdleVariationBlendIn = savedIn;
    gIdleVariationBlendOut = savedOut;
    gIdleVariationBlendInFlag = 0;
    gIdleVariationBlendOutFlag = 0;
}

TEST_F(ActionComponentsTest, TheIdleActionPlaysAtTheOwnersPlaceOnlyWithAnOwner) {
    CharacterComponent6* c = CharacterComponent6::Create(&owner);
    owner.transform.position = Vec4{3.0f, 0.0f, 1.0f, 1.0f};
    // Keeps the graph busy with the requested action, so that the player still counts as playing
    // when it is asked right after the start.
    animation.graph.blocked = 1;
    ASSERT_TRUE(CharacterComponent6::PlayIdleAction(c, 0x4242));
    // The argument chooses the prepared set and not the action: the player and the graph get
    // kIdleAction below, whatever set is passed.
    EXPECT_EQ(animation.preparedSet, 0x4242u);
    EXPECT_EQ(animation.preparedFlag, 0);
    EXPECT_TRUE(CharacterComponent6::IsPlaying(c));
    EXPECT_EQ(c->player.action, CharacterComponent6::kIdleAction);
    EXPECT_EQ(c->player.kind, 1);
    EXPECT_EQ(animation.graph.requestedState, CharacterComponent6::kIdleAction);
    CharacterComponent6::Abort(c);
    EXPECT_FALSE(CharacterComponent6::IsPlaying(c));
    // Clearing the pointer by hand stands for a component without an owner, while the owner and
    // its animation component stay intact.
    c->entity = nullptr;
    EXPECT_FALSE(CharacterComponent6::PlayIdleAction(c, 0x4343));
    // Still the set of the first call, so the refusal comes before anything is prepared.
    EXPECT_EQ(animation.preparedSet, 0x4242u);
    delete c;
}

TEST_F(ActionComponentsTest, AFixedActionPlaysAndIsReportedToTheOwner) {
    CharacterComponent12* c = CharacterComponent12::Create(&owner);
    animation.graph.blocked = 1;
    // Counted from here, so the check asks for exactly one layer clear per start.
    const uint32_t clears = animation.graph.layerClears;
    ASSERT_TRUE(CharacterComponent12::PlayFixedAction(c, 2));
    EXPECT_EQ(animation.graph.layerClears, clears + 1);
    EXPECT_TRUE(CharacterComponent12::IsPlaying(c));
    ActionReport report;
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner, &report));
    // The key for index 2 is written out rather than read from kFixedActions, so a changed table
    // entry shows up here.
    EXPECT_EQ(report.action, 0x13d0f71a98868b57u);
    // The report carries the id of the player that runs the action, which ties the record to this
    // component.
    EXPECT_EQ(report.playerId, c->player.id);
    EXPECT_EQ(report.priority, 3);
    EXPECT_TRUE(CharacterComponent12::SignalEnd(c));
    EXPECT_EQ(animation.graph.lastSignal, CharacterComponent12::kEndSignal);
    // Index 4 is one past the last fixed action.
    EXPECT_FALSE(CharacterComponent12::PlayFixedAction(c, 4));
    c->entity = nullptr;
    EXPECT_FALSE(CharacterComponent12::PlayAction(c, 0x1));
    delete c;
}

TEST_F(ActionComponentsTest, EachFixedIndexPlaysItsOwnActionAndTheSlotIsFoundInTheTable) {
    CharacterComponent12* c = CharacterComponent12::Create(&owner);
    EXPECT_FALSE(CharacterComponent12::IsReadyA(c));
    EXPECT_FALSE(CharacterComponent12::IsReadyB(c));
    animation.graph.blocked = 1;
    // Runs from one below the first valid index to one above the last, so both ends of the range
    // check are covered.
    for (int32_t index = -1; index <= 4; ++index) {
        // Stops the action of the pass before, so each index is tried on a player at rest.
        CharacterComponent12::Abort(c);
        const bool known = index >= 0 && index < 4;
        EXPECT_EQ(CharacterComponent12::PlayFixedAction(c, index), known) << index;
        if (!known) continue;
        EXPECT_EQ(c->player.action, CharacterComponent12::kFixedActions[index]) << index;
        EXPECT_EQ(c->player.kind, 1);
        EXPECT_EQ(animation.graph.requestedState, CharacterComponent12::kFixedActions[index]);
    }

    // The frame's work updates the player only for an owner with an animation component.
    const uint32_t updates = c->player.updates;
    c->FrameWork();
    EXPECT_EQ(c->player.updates, updates + 1);
    Entity::SetAnimationComponent(&owner, nullptr);
    c->FrameWork();
    EXPECT_EQ(c->player.updates, updates + 1);
    // Put back before the next case, so that the missing owner is the one reason left for skipping
    // the update.
    Entity::SetAnimationComponent(&owner, &animation);
    c->entity = nullptr;
    c->FrameWork();
    EXPECT_EQ(c->player.updates, updates + 1);

    // The lookup has three ways to find nothing, a null character, no table and an empty slot, and
    // answers null for each instead of asserting.
    EXPECT_EQ(CharacterComponent12::Of(&owner), nullptr) << "no table";
    owner.componentTable = CharacterComponentTable::Create();
    EXPECT_EQ(CharacterComponent12::Of(&owner), nullptr) << "an empty slot";
    ComponentTable::Set(owner.componentTable, 12, c);  // the table owns it now
    // The component's own entity pointer is null by now; the lookup goes by the slot in the table
    // and does not need it.
    EXPECT_EQ(CharacterComponent12::Of(&owner), c);
    EXPECT_EQ(CharacterComponent12::Of(nullptr), nullptr);
    // Deletes the component along with the table, which is why this test has no delete of its own
    // for it.
    delete owner.componentTable;
    // The owner lives until after TearDown and must not keep a pointer to the deleted table.
    owner.componentTable = nullptr;
}

TEST_F(ActionComponentsTest, Slot22DrawsEachVariantAndRefusesOtherTypes) {
    std::set<int32_t> seen;
    // Create draws the variant, so a new component is made for each of the 29 seeds.
    for (uint64_t seed = 1; seed < 30; ++seed) {
        SeedRandom(seed);
        CharacterComponent22* c = CharacterComponent22::Create(&owner);
        // The variant sits in the two lowest bits. These could hold 3, but there are three
        // variants, 0 to 2.
        ASSERT_LT(c->variant & 3, 3);
        seen.insert(c->variant & 3);
        delete c;
    }
    EXPECT_EQ(seen.size(), 3u);

    CharacterComponent22* c = CharacterComponent22::Create(&owner);
    EXPECT_FALSE(CharacterComponent22::PlayVariant(c));  // an owner of another type
    // Set after Create and still honoured, so the type is checked at each play and not stored at
    // creation.
    owner.typeKey = CharacterComponent22::kOwnerType;
    animation.graph.blocked = 1;
    ASSERT_TRUE(CharacterComponent22::PlayVariant(c));
    EXPECT_EQ(animation.preparedSet, CharacterComponent22::GetVariantAction(c));
    EXPECT_EQ(c->runFlags & CharacterComponent22::kMainRunning, CharacterComponent22::kMainRunning);
    // Lets the graph finish the action. The running flag follows at the next Update, so it can lag
    // behind the player until then.
    animation.graph.blocked = 0;
    CharacterComponent22::Update(c);
    EXPECT_EQ(c->runFlags & CharacterComponent22::kMainRunning, 0);
    delete c;
}

TEST_F(ActionComponentsTest, Slot22ReportsItsVariantActionAndRunsTheLayerBesideIt) {
    owner.typeKey = CharacterComponent22::kOwnerType;
    animation.graph.blocked = 1;
    CharacterComponent22* c = CharacterComponent22::Create(&owner);
    // Leaves a stale target on the player, so the check below proves that PlayVariant removes it.
    AnimActionPlayer::SetTarget(&c->mainPlayer, Transform{});
    ASSERT_TRUE(CharacterComponent22::PlayVariant(c));
    EXPECT_EQ(c->mainPlayer.hasTarget, 0) << "the old target is cleared";
    // The main player runs one action shared by the variants; the variant's own action is used as
    // the prepared set and by the layer player.
    EXPECT_EQ(c->mainPlayer.action, CharacterComponent22::kVariantPlayAction);
    EXPECT_EQ(c->mainPlayer.kind, 3);
    ActionReport report;
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner, &report));
    EXPECT_EQ(report.action, CharacterComponent22::kVariantPlayAction);
    EXPECT_EQ(report.playerId, c->mainPlayer.id);

    // Started while the main action still runs, so the two players have to work side by side.
    ASSERT_TRUE(CharacterComponent22::PlayLayerVariant(c));
    EXPECT_EQ(c->layerPlayer.action, CharacterComponent22::GetVariantAction(c));
    EXPECT_EQ(c->layerPlayer.kind, 258);
    EXPECT_EQ(animation.graph.requestMode, 2);
    EXPECT_TRUE(CharacterComponent22::LayerRunning(c));
    CharacterComponent22::Update(c);
    // Compared as a whole and not masked, so both flags must be set and no other bit may be.
    EXPECT_EQ(c->runFlags, CharacterComponent22::kMainRunning | CharacterComponent22::kLayerRunning);
    // The frame's work updates the layer player too.
    const uint32_t layerUpdates = c->layerPlayer.updates;
    c->FrameWork();
    EXPECT_EQ(c->layerPlayer.updates, layerUpdates + 1);
    CharacterComponent22::StopAll(c);
    EXPECT_FALSE(CharacterComponent22::IsPlaying(c));
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&c->layerPlayer));
    // The flags are read after an Update, which is the step that brings them in line with the two
    // stopped players.
    CharacterComponent22::Update(c);
    EXPECT_EQ(c->runFlags, 0);
    delete c;
}

TEST_F(ActionComponentsTest, Slot22MapsItsVariantActionThroughTheGraphAssetToItsClip) {
    CharacterComponent22* c = CharacterComponent22::Create(&owner);
    // Indexed by variant. With no key map on the animation component, each variant's action leads
    // straight to its own clip.
    const uint64_t clips[3] = {0xe99829cd82c8f00a, 0xed22e397d516f55c, 0x7ab3e909564d7451};
    for (uint8_t variant = 0; variant < 3; ++variant) {
        c->variant = variant;
        EXPECT_EQ(CharacterComponent22::GetMappedVariantClip(c), clips[variant]) << int(variant);
    }
    // The asset renames the first variant's action to the third's, and another to a key the
    // table does not know.
    const uint64_t from[2] = {CharacterComponent22::kVariantActions[0],
                              CharacterComponent22::kVariantActions[1]};
    const uint64_t to[2] = {CharacterComponent22::kVariantActions[2], 0x1234};
    // The map refers to the two parallel arrays, where from[i] is replaced by to[i], and its first
    // field is their length.
    const AnimKeyMap map{2, from, to};
    animation.graphKeyMap = &map;
    c->variant = 0;
    // Variant 0 gives action 0, the map turns it into action 2, and that action's clip is the
    // third one.
    EXPECT_EQ(CharacterComponent22::GetMappedVariantClip(c), clips[2]);
    c->variant = 1;
    // A renamed key without a clip gives 0; there is no falling back to the clip of the original
    // action.
    EXPECT_EQ(CharacterComponent22::GetMappedVariantClip(c), 0u);
    // The map is a local and must be detached before it goes away.
    animation.graphKeyMap = nullptr;
    Entity::SetAnimationComponent(&owner, nullptr);
    // Without an animation component there is no graph to map through, and the answer is 0 instead
    // of the unmapped clip.
    EXPECT_EQ(CharacterComponent22::GetMappedVariantClip(c), 0u);
    Entity::SetAnimationComponent(&owner, &animation);
    delete c;
}

TEST_F(ActionComponentsTest, Slot22StartsItsRandomActionAtARandomPointOutOfAnyMotionMode) {
    CharacterComponent22* c = CharacterComponent22::Create(&owner);
    Entity::SetMotionMode(&owner, 1, -1);
    // The result is ignored here; this call is about leaving motion mode 1.
    CharacterComponent22::PlayRandomStart(c);
    EXPECT_EQ(Entity::GetMotionMode(&owner), 0) << "from mode 1";
    Entity::SetMotionMode(&owner, 2, -1);
    animation.graph.blocked = 1;
    // Seeded after Create, which takes a draw of its own for the variant and would otherwise shift
    // the sequence.
    SeedRandom(5);
    const float expected = RandomFloat01();
    SeedRandom(5);
    EXPECT_TRUE(CharacterComponent22::PlayRandomStart(c));
    EXPECT_EQ(Entity::GetMotionMode(&owner), 0);
    EXPECT_EQ(c->mainPlayer.action, CharacterComponent22::kRandomStartAction);
    EXPECT_EQ(c->mainPlayer.kind, 0);
    // The first draw after seeding is used unscaled as the start time, so it lies from 0 up to but
    // not including 1.
    EXPECT_FLOAT_EQ(c->mainPlayer.startTime, expected);
    EXPECT_GE(c->mainPlayer.startTime, 0.0f);
    EXPECT_LT(c->mainPlayer.startTime, 1.0f);
    delete c;
}

// Lets a test choose the held item by setting a field. The item is not owned, and null means empty
// hands.
class HoldingCharacter : public Character {
public:
    void* GetHeldItem() const override { return held; }
    HeldItem* held = nullptr;
};

// Answers the block query while answers is set. Otherwise it leaves the message's result
// untouched, and the decision passes on to the held item and the running action.
class BlockQueryModule : public BehaviourModule {
public:
    BlockQueryModule() : BehaviourModule("blocking") {}
    void OnMessage(Character*, NamedMessage* message) override {
        if (answers && message->id == CharacterComponent22::kBlockQueryMessage)
            message->result = TypedValue::MakeBool(true);
    }
    bool answers = false;
};

TEST(Slot22BlockMask, TheModuleThenTheHeldItemByTypeKindThenTheRunningActionDecide) {
    HoldingCharacter owner;
    CharacterTypeRecord type;
    owner.typeRef.typeRecord = &type;
    BlockQueryModule module;
    owner.activeModule = &module;
    const ItemCategoryRecord kind20{20};
    const ItemCategoryRecord kind3{3};
    HeldItemDefinition plain{};
    HeldItemDefinition special{};
    special.categoryRecord = &kind20;
    plain.categoryRecord = &kind3;
    HeldItem ready{};
    ready.definition = &plain;
    ready.active = 1;
    // Copied from the ready item, so the two differ in active alone; specialItem below likewise
    // differs in its definition alone.
    HeldItem notReady = ready;
    notReady.active = 0;
    HeldItem specialItem = ready;
    specialItem.definition = &special;
    CharacterComponent22* c = CharacterComponent22::Create(&owner);
    const struct {
        bool moduleAnswers;
        int32_t typeKind;
        HeldItem* item;
        bool running;
        // Each nonzero mask in the table is a single bit. The one for the running action is bit
        // 34, so the mask does not fit in 32 bits.
        uint64_t mask;
    } cases[] = {
        {true, 4, &specialItem, true, 0x400000},    // the module's answer comes first
        {false, 4, &specialItem, false, 0x100000},  // kind 4: a kind-20 item
        {false, 4, &notReady, false, 0x100000},     // kind 4: an item not ready for use
        {false, 4, &ready, true, 0x400000000},      // kind 4 with a usable item: the action
        {false, 7, &specialItem, false, 0x200000},
        {false, 8, &specialItem, false, 0x200000},
        {false, 7, &notReady, false, 0},  // readiness matters for kind 4 only
        {false, 5, &specialItem, false, 0},
        {false, 5, nullptr, true, 0x400000000},
        {false, 4, nullptr, false, 0},
    };
    // One owner and one component serve every row, so each pass sets all four inputs again and
    // nothing is left over from the row before.
    for (const auto& k : cases) {
        module.answers = k.moduleAnswers;
        type.typeCode = k.typeKind;
        owner.held = k.item;
        c->runFlags = k.running ? CharacterComponent22::kMainRunning : 0;
        EXPECT_EQ(CharacterComponent22::BlockMask(c), k.mask)
            << k.moduleAnswers << " kind " << k.typeKind << " running " << k.running;
    }
    c->entity = nullptr;
    EXPECT_EQ(CharacterComponent22::BlockMask(c), 0u);
    // The module is declared after the owner and is destroyed first, so the owner lets go of it
    // here.
    owner.activeModule = nullptr;
    delete c;
}

TEST(LookupTableComponent, StartsEmptyStoresByKeyPairAndResetsToEmpty) {
    LookupTableComponent* c = LookupTableComponent::Create(77);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(LookupTableComponent::GetLookup(c)->argument, 77u);
    // The count is the size of the table, free entries included, and not the number of stored
    // pairs.
    EXPECT_EQ(LookupTableComponent::GetLookup(c)->count, KeyedLookup::kCapacity);
    // A missing pair reads as 0, so a stored value of 0 could not be told apart from it.
    EXPECT_EQ(LookupTableComponent::Find(c, 5, 1), 0u);

    EXPECT_TRUE(LookupTableComponent::Store(c, 5, 9, 40));  // any nonzero flag is the pair (5, 1)
    EXPECT_TRUE(LookupTableComponent::Store(c, 5, 0, 41));
    EXPECT_TRUE(LookupTableComponent::Store(c, 5, 1, 42));  // the same pair: replaced, not added
    // The pair (0, 0) marks a free entry; storing it would leave an entry that still looks free.
    EXPECT_FALSE(LookupTableComponent::Store(c, 0, 0, 1)) << "the free pair is never stored";
    EXPECT_EQ(LookupTableComponent::Find(c, 5, 1), 42u);
    EXPECT_EQ(LookupTableComponent::Find(c, 5, 0), 41u);
    // Searches by key alone and returns the first match in the table: (5, 1) was stored before (5,
    // 0) and keeps its place when its value is replaced.
    EXPECT_EQ(LookupTableComponent::FindFirst(c, 5), 42u);
    KeyedLookupEntry entry;
    EXPECT_EQ(LookupTableComponent::Fill(c, &entry, 5, 0), &entry);
    EXPECT_EQ(entry.value, 41u);
    LookupTableComponent::Fill(c, &entry, 6, 0);
    // A miss overwrites what the call before had filled in, so an entry can be reused without
    // clearing it.
    EXPECT_EQ(entry.first, 0u);

    // The pairs (5, 1) and (5, 0) take two entries, so keys 100 to 169 fill the remaining 70.
    for (uint64_t key = 100; key < 100 + KeyedLookup::kCapacity - 2; ++key)
        ASSERT_TRUE(LookupTableComponent::Store(c, key, 0, 1)) << key;
    EXPECT_FALSE(LookupTableComponent::Store(c, 999, 0, 1)) << "all 72 entries are taken";
    LookupTableComponent::Reset(c);
    EXPECT_EQ(LookupTableComponent::Find(c, 5, 1), 0u);
    EXPECT_TRUE(LookupTableComponent::Store(c, 999, 0, 3));

    // The frame's work updates the player only while the component has an owner.
    c->FrameWork();
    EXPECT_EQ(c->player.updates, 0u);
    WorldEntity owner;
    // A plain entity on the stack is enough as an owner; the component is deleted before it goes
    // out of scope.
    c->entity = &owner;
    c->FrameWork();
    EXPECT_EQ(c->player.updates, 1u);
    delete c;
}

TEST(LookupTableComponent, ALookupIsBuiltOnlyFromAFiledTableAndCopiesIt) {
    KeyedLookup lookup;
    // An unknown key fails and leaves a lookup with no entries.
    EXPECT_FALSE(KeyedLookup::Build(&lookup, 0x51, 0));
    EXPECT_EQ(lookup.count, 0);
    const KeyedLookupEntry filed[2] = {{1, 2, 3}, {4, 5, 6}};
    KeyedLookupTables::Register(0x51, filed, 2);
    ASSERT_TRUE(KeyedLookup::Build(&lookup, 0x51, 0));
    // Removed before the searches below, so they can succeed only on the lookup's own copy.
    KeyedLookupTables::Unregister(0x51);
    EXPECT_EQ(KeyedLookup::Find(&lookup, 4, 5), 6u);
    // The lookup has the two filed entries and no spare ones, so a new pair has nowhere to go.
    EXPECT_FALSE(KeyedLookup::Store(&lookup, 7, false, 1)) << "a table without free entries is full";
}

}  // namespace
