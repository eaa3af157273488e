/*
 * Checks when a CharacterVariantE starts, refuses, ends and gives up an event reaction. An
 * EventCarrier wraps an event record in a message, and a ReactorOf supplies a character set up so
 * that a plain event passes; the reaction tests then change a condition and look at the result,
 * the component's counters and the owner id. The owner, the evaluation requests, the registered
 * points and the property volumes are shared by the process, so the fixture resets them, and a
 * test with several reactions has the owner released in between. Further tests cover the point
 * table, its script calls and the snapshot fields.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "character/class/character_component_table.h"
#include "character/class/character_snapshot_e.h"
#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "components/event_reaction_component.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/script/script_harness.h"
#include "engine/spatial/property_volumes.h"
#include "engine/world/entity_component.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "options/event_target_evaluation.h"
#include "world/world_entity_manager.h"

namespace {

// Whole seconds sit above 32 fraction bits, so a difference of 1 is the smallest step of time. The
// boundary checks below use it to stop just short of a limit.
GameTime Seconds(int64_t s) {
    return GameTime{s} << 32;
}

constexpr uint64_t kDefinitionId = 0x5eac7de1;
constexpr uint64_t kSideWeightArgument = 0x13cb594e4a7a7f5f;  // side a, weight from the definition
constexpr uint64_t kSideBArgument = 0x1932141f23d602f1;
constexpr uint64_t kSideAArgument = 0x61212bb72e527fd3;
constexpr uint64_t kSideBWeightArgument = 0x6cec45bbf938cb91;  // side b, weight from the definition
constexpr uint64_t kIgnoredArgument = 0xde75e557e1bbbaee;
constexpr uint64_t kUnknownArgument = 0x1234;

// An event record of the kind, amount and argument keys, carried as a message's first argument.
class EventCarrier {
public:
    EventCarrier(int32_t kind, float amount, std::initializer_list<uint64_t> arguments) : record_(kind) {
        record_.definitionId = kDefinitionId;
        record_.hit.amount = amount;
        // Keeps the order of the list, which matters because the first known key chooses the side.
        for (uint64_t key : arguments) record_.hit.partNames[record_.hit.partCount++] = key;
        message_.id = kEventMessageId;
        TypedValue value;
        TypedValue::Assign(&value, &record_);
        message_.AddArg(value);
    }
    // Points into this carrier, so it is good only while the carrier lives. A temporary passed to
    // React lives until that call has returned.
    const NamedMessage* Message() const { return &message_; }

private:
    EventMessage record_;
    NamedMessage message_;
};

// A variant-E character ready to react: its entry and reaction record, a primary component of
// the given count and a reaction component.
template <class Variant>
struct ReactorOf {
    // Links the members to each other by address, so a reactor has to stay where it was built. The
    // defaults let a plain event through: both chances are 1, and a pool of 1 is used up by an
    // amount of 2.
    explicit ReactorOf(EntityClock* clock, uint64_t id) {
        character.clock = clock;
        character.scriptId = id;
        character.requiredEntry = &entry;
        entry.reactionRecord = &reaction;
        reaction.enabled = 1;
        // With the clock at 10000 s, a reaction sets suppressUntil to 10005 s.
        reaction.windowSeconds = 5.0f;
        reaction.kindZeroChance = 1.0f;
        reaction.kindTwoChance = 1.0f;
        reaction.completionValue = 0xc0;
        character.variantFlagsA |= CharacterVariantE::kReactionOption;
        character.controlFlags |= 0x01;
        character.reactionPool = 1.0f;
        if (character.componentTable == nullptr) character.componentTable = CharacterComponentTable::Create();
        static_cast<CharacterComponentTable*>(character.componentTable)->reactionComponent = &component;
        // Kind two amounts are measured against this count: 9 is refused and 10 reacts.
        Entity::CreateMainComponent(&character)->statusValue = 10;
    }
    ~ReactorOf() {
        // The component is a member of the reactor, not the table's own, so the table lets go of
        // it before anything is torn down.
        static_cast<CharacterComponentTable*>(character.componentTable)->reactionComponent = nullptr;
        Entity::ReleaseMainComponent(&character);
    }

    bool React(const EventCarrier& event) {
        // Starts true, so a false result must have been written by the call itself.
        bool handled = true;
        character.ReactToEventMessage(event.Message(), &handled);
        return handled;
    }

    VariantEEntry entry;
    VariantEReactionRecord reaction;
    EventReactionComponent component;
    // Declared last and so destroyed first, while the entry, record and component it is linked to
    // still exist.
    Variant character;
};
using Reactor = ReactorOf<CharacterVariantE>;

// A character the engine keeps an object for.
class EngineHeldVariantE : public CharacterVariantE {
public:
    const void* GetEngineObject() const override { return held; }
    // Null means that no object is kept, so a new character is not held back until a test sets
    // this.
    const void* held = nullptr;
};

class VariantEReactionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        definition_.reacts = 1;
        definition_.sideWeight = 3;
        // Registered by address under the id that EventCarrier writes into its records. TearDown
        // has to unregister it before this member is destroyed.
        NameRegistry::Register(kDefinitionId, &definition_);
        CharacterVariantE::ResetReactionOwner();
        ResetEvaluationRequests();
        ResetRegisteredPoints();
        PropertyVolumes::Reset();
        // There may be no manager. Where there is one, a time left by an earlier test could hold
        // back a spaced reaction.
        if (WorldEntityManager* manager = GetWorldEntityManager())
            manager->lastSpacedReactionTime = kNeverTime;
    }
    void TearDown() override {
        NameRegistry::Unregister(kDefinitionId);
        CharacterVariantE::ResetReactionOwner();
        ResetRegisteredPoints();
        PropertyVolumes::Reset();
    }

    std::vector<uint64_t> Requests() {
        uint64_t kinds[kEvaluationRequestLog];
        // The call fills the buffer and returns how many entries it copied, so the vector takes
        // just those and none of the uninitialised rest.
        return std::vector<uint64_t>(kinds, kinds + CopyEvaluationRequests(kinds, kEvaluationRequestLog));
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, Seconds(10000), Seconds(1) / 30};
    EventReactionDefinition definition_;
};

TEST_F(VariantEReactionsTest,
       AnEventReactsOnTheSideItsFirstKnownArgumentChoosesWithTheEvaluationsOfThatSide) {
    struct Case {
        const char* what;
        int32_t kind;
        float amount;
        std::initializer_list<uint64_t> arguments;
        bool reacts;
        bool sideA;
        std::vector<uint64_t> requests;
    };
    // Unknown keys are skipped, so the first case takes side b although a side a key follows. The
    // ignored key is different: it stops the reaction even when it comes after a side a key.
    const Case cases[] = {
        {"side b, weight d from the definition",
         0,
         2.0f,
         {kUnknownArgument, kSideBWeightArgument, kSideAArgument},
         true,
         false,
         {0xd92507a09c1e6304}},
        {"side a, weight c from the definition",
         0,
         2.0f,
         {kSideWeightArgument},
         true,
         true,
         {0xd9250da09c1e6d36}},
        {"side b without weight",
         0,
         2.0f,
         {kSideBArgument, kSideAArgument},
         true,
         false,
         {0xafed10bc2c75edb0}},
        {"side a without weight", 0, 2.0f, {kSideAArgument}, true, true, {0xafed0ebc2c75ea4a}},
        {"no known argument", 0, 2.0f, {kUnknownArgument}, false, false, {}},
        {"an ignored argument", 0, 2.0f, {kSideAArgument, kIgnoredArgument}, false, false, {}},
        {"no arguments", 0, 2.0f, {}, false, false, {}},
        {"another kind", 7, 20.0f, {kSideAArgument}, false, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new reactor for each case brings back the pool of 1 and a closed window, so that no
        // case depends on the one before.
        Reactor reactor(&clock_, 0xe1);
        ResetEvaluationRequests();
        EXPECT_EQ(reactor.React(EventCarrier(k.kind, k.amount, k.arguments)), k.reacts);
        EXPECT_EQ(Requests(), k.requests);
        EXPECT_EQ(reactor.component.starts, k.reacts ? 1u : 0u);
        EXPECT_EQ(CharacterVariantE::GetReactionOwner(), k.reacts ? 0xe1u : 0u);
        if (!k.reacts) continue;
        EXPECT_EQ(reactor.component.sideA, k.sideA ? 1 : 0);
        EXPECT_EQ(reactor.character.selectedEntry, 1);
        EXPECT_EQ(reactor.character.suppressUntil, clock_.now + Seconds(5)) << "the window opens";
        // The pool stops at zero: 1 - 2 gives 0, not -1.
        EXPECT_FLOAT_EQ(reactor.character.reactionPool, 0.0f);
        // SetUp does not run between cases, so without this the next case would find the owner
        // taken.
        CharacterVariantE::ReleaseReactionOwner(0xe1);
    }
}

TEST_F(VariantEReactionsTest, KindTwoReactsOnlyToAnAmountOfAtLeastTheCountYetAlwaysLowersThePool) {
    Reactor reactor(&clock_, 0xe2);
    // Large enough to show the drop: 50 - 9 = 41, although 9 is below the count of 10 and starts
    // nothing.
    reactor.character.reactionPool = 50.0f;
    EXPECT_FALSE(reactor.React(EventCarrier(kEventKindBlast, 9.0f, {kSideAArgument})));
    EXPECT_FLOAT_EQ(reactor.character.reactionPool, 41.0f);
    EXPECT_EQ(CharacterVariantE::GetReactionOwner(), 0u);

    // Equal weights (neither side) choose by the lowest bit of the random value after the chance.
    for (uint64_t seed : {1, 2, 3, 4}) {
        // Plays the reaction's two draws in advance: a float for the chance, then an integer whose
        // lowest bit, when set, means side a. The second seeding rewinds the generator, so nothing
        // between it and React may draw a number, or the prediction would be off.
        SeedRandom(seed);
        RandomFloat01();
        const bool sideA = (RandomUInt() & 1u) != 0;
        SeedRandom(seed);
        Reactor blasted(&clock_, 0xe3);
        ResetEvaluationRequests();
        ASSERT_TRUE(blasted.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument}))) << seed;
        // The side follows the random bit even though the event carries a side a key, and the
        // request checked next is the same for both sides.
        EXPECT_EQ(blasted.component.sideA, sideA ? 1 : 0) << seed;
        EXPECT_EQ(Requests(), std::vector<uint64_t>{0x5ea401d6b32a0dcc}) << "the event's own evaluation";
        CharacterVariantE::ReleaseReactionOwner(0xe3);
    }
}

TEST_F(VariantEReactionsTest, AnObjectTheEngineKeepsForTheCharacterHoldsTheReactionBack) {
    ReactorOf<EngineHeldVariantE> reactor(&clock_, 0xe4);
    // Only its address is used, as an engine object that is not null.
    const int32_t object = 0;
    reactor.character.held = &object;
    EXPECT_FALSE(reactor.React(EventCarrier(0, 2.0f, {kSideAArgument})));
    EXPECT_EQ(CharacterVariantE::GetReactionOwner(), 0u);
    EXPECT_FLOAT_EQ(reactor.character.reactionPool, 1.0f) << "refused before the pool is touched";
    reactor.character.held = nullptr;
    // The same event on the same reactor now passes, so the held object alone was in the way.
    EXPECT_TRUE(reactor.React(EventCarrier(0, 2.0f, {kSideAArgument})));
    CharacterVariantE::ReleaseReactionOwner(0xe4);
}

TEST_F(VariantEReactionsTest, KindZeroReactsOnlyOnceThePoolIsUsedUp) {
    Reactor reactor(&clock_, 0xe4);
    reactor.character.reactionPool = 5.0f;
    // 5 - 3 leaves 2 in the pool, so nothing starts. The next 3 is more than what is left and the
    // reaction begins.
    EXPECT_FALSE(reactor.React(EventCarrier(kEventKindCharacter, 3.0f, {kSideAArgument})));
    EXPECT_FLOAT_EQ(reactor.character.reactionPool, 2.0f);
    EXPECT_TRUE(reactor.React(EventCarrier(kEventKindCharacter, 3.0f, {kSideAArgument})));
}

TEST_F(VariantEReactionsTest, OnlyOneCharacterHoldsTheOwnerUntilItReleasesIt) {
    Reactor first(&clock_, 0xa1);
    Reactor second(&clock_, 0xa2);
    ASSERT_TRUE(first.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument})));
    EXPECT_FALSE(second.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument})))
        << "the owner is taken";
    EXPECT_EQ(second.component.starts, 0u);

    // A reacting character's further events only ask it to stop.
    EXPECT_FALSE(first.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument})));
    EXPECT_NE(first.character.variantFlagsC & CharacterVariantE::kReactionStopRequest, 0);

    CharacterVariantE::ReleaseReactionOwner(0xa2);
    EXPECT_EQ(CharacterVariantE::GetReactionOwner(), 0xa1u) << "only the holder releases it";
    CharacterVariantE::ReleaseReactionOwner(0xa1);
    EXPECT_TRUE(second.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument})));
    EXPECT_EQ(CharacterVariantE::GetReactionOwner(), 0xa2u);
}

TEST_F(VariantEReactionsTest, TwoCharactersRacingForTheOwnerLeaveExactlyOneHolder) {
    // A single round may happen to run the threads one after the other, so the race is repeated.
    // New reactors each time keep an open window or an empty pool from deciding the outcome.
    for (int round = 0; round < 50; ++round) {
        Reactor first(&clock_, 0xb1);
        Reactor second(&clock_, 0xb2);
        const EventCarrier event(kEventKindBlast, 10.0f, {kSideAArgument});
        // Holds both threads back until each has been created, so that their calls are likely to
        // overlap.
        std::atomic<bool> go{false};
        bool handled[2] = {};
        auto race = [&](Reactor* reactor, bool* out) {
            while (!go.load()) std::this_thread::yield();
            *out = reactor->React(event);
        };
        std::thread a(race, &first, &handled[0]);
        std::thread b(race, &second, &handled[1]);
        go.store(true);
        // Both joins come before the checks. They make the results readable here, and a failed
        // ASSERT returns at once, which would end the program if a thread were still joinable.
        a.join();
        b.join();
        // Different results mean that exactly one call was handled; two winners or two losers both
        // fail.
        ASSERT_NE(handled[0], handled[1]) << "round " << round;
        EXPECT_EQ(CharacterVariantE::GetReactionOwner(), handled[0] ? 0xb1u : 0xb2u);
        CharacterVariantE::ReleaseReactionOwner(handled[0] ? 0xb1 : 0xb2);
    }
}

TEST_F(VariantEReactionsTest, WithSpacingASecondReactionAnywhereWithinTheMinimumSpacingIsRefused) {
    // The world entity manager keeps the last spaced reaction's time for the whole world.
    void* memory = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
    // Built in raw storage aligned to 128 bytes, then initialised, and only after that registered
    // where the reaction code can look it up.
    WorldEntityManager* manager = WorldEntityManager::Construct(memory);
    WorldEntityManager::Init(manager);
    ServiceLocator::Register(kWorldEntityManagerServiceId, manager, sizeof(WorldEntityManager));
    GetSharedSettingsRecord()->reactionSpacing = 10.0f;
    Reactor first(&clock_, 0xc1);
    Reactor second(&clock_, 0xc2);
    first.reaction.useSpacing = second.reaction.useSpacing = 1;
    ASSERT_TRUE(first.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument})));
    // Frees the owner so that the refusal below can come only from the spacing, not from a taken
    // owner.
    CharacterVariantE::ReleaseReactionOwner(0xc1);
    // One unit short of the 10 s spacing is refused; the single unit added afterwards makes it
    // exactly 10 s, which is enough.
    clock_.now += Seconds(10) - 1;
    EXPECT_FALSE(second.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument})));
    clock_.now += 1;
    EXPECT_TRUE(second.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument})));
    EXPECT_EQ(manager->lastSpacedReactionTime, clock_.now);

    // The service entry is cleared first, so no lookup can reach the manager while it is taken
    // apart. Storage from an aligned placement needs the explicit destructor call and a delete
    // with the same alignment.
    ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
    WorldEntityManager::Release(manager);
    manager->~WorldEntityManager();
    ::operator delete (memory, std::align_val_t{128});
}

TEST_F(VariantEReactionsTest, NoReactionStartsInsideANoReactionVolume) {
    PropertyVolume volume;
    // The box runs from -1 to 1 on each axis. The reactor's starting position counts as inside,
    // while x 3, set further down, is outside.
    volume.minimum = Vec4{-1.0f, -1.0f, -1.0f, 1.0f};
    volume.maximum = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    volume.keys[0] = kNoReactionProperty;
    volume.values[0] = 1;
    volume.propertyCount = 1;
    ASSERT_TRUE(PropertyVolumes::Add(volume));
    Reactor reactor(&clock_, 0xd1);
    EXPECT_FALSE(reactor.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument})));
    reactor.character.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(reactor.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument}))) << "outside it";
}

TEST_F(VariantEReactionsTest, AnEndedWindowCompletesTheReactionAndAStopRequestInterruptsIt) {
    for (const bool windowOver : {true, false}) {
        SCOPED_TRACE(windowOver ? "window over" : "asked to stop");
        Reactor reactor(&clock_, 0xf1);
        reactor.reaction.stopChecks = 1;
        ASSERT_TRUE(reactor.React(EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument})));
        reactor.character.stateStamp = clock_.now;
        // Long past the 5 s window, yet one unit short of 600 s since stateStamp, so the reaction
        // is still expected to play. The next unit reaches the limit.
        clock_.now += Seconds(600) - 1;
        reactor.character.UpdateReaction();
        EXPECT_TRUE(reactor.component.IsPlaying()) << "the reaction settles first";
        clock_.now += 1;
        // The window is over in this round too, so the interruption expected below shows that a
        // stop request goes ahead of completion.
        if (!windowOver) reactor.character.variantFlagsC |= CharacterVariantE::kReactionStopRequest;
        reactor.character.UpdateReaction();
        EXPECT_FALSE(reactor.component.IsPlaying());
        EXPECT_EQ(reactor.component.completions, windowOver ? 1u : 0u);
        EXPECT_EQ(reactor.component.interruptions, windowOver ? 0u : 1u);
        if (windowOver) {
            EXPECT_EQ(reactor.component.completionValue, 0xc0u);
        } else {
            EXPECT_EQ(reactor.component.lastInterruption.count, 10) << "the primary count";
        }
        CharacterVariantE::ReleaseReactionOwner(0xf1);
    }
}

TEST_F(VariantEReactionsTest, TheRegisteredPointTableHoldsSixteenAndRemovingMovesTheLastIntoThePlace) {
    // Value v goes to index v - 1 and to x = v; the index checks below count on both.
    for (uint64_t v = 1; v <= kRegisteredPointCapacity; ++v)
        ASSERT_TRUE(AddRegisteredPoint(v, Vec4{float(v), 0.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(AddRegisteredPoint(17, Vec4{})) << "a 17th is refused";
    EXPECT_EQ(GetRegisteredPointCount(), 16u);

    RemoveRegisteredPoint(99);
    EXPECT_EQ(GetRegisteredPointCount(), 16u) << "a value not stored changes nothing";
    RemoveRegisteredPoint(16);
    EXPECT_EQ(GetRegisteredPointCount(), 15u) << "the last only shrinks the count";
    EXPECT_EQ(GetRegisteredPoint(14)->key[0], 15u);
    // Value 3 is at index 2. Of the 15 points left the last is value 15 at index 14, which moves
    // to index 2, and index 14 then lies beyond the count of 14. Indexes are therefore not stable
    // across removals.
    RemoveRegisteredPoint(3);
    EXPECT_EQ(GetRegisteredPointCount(), 14u);
    EXPECT_EQ(GetRegisteredPoint(2)->key[0], 15u) << "the last moved into its place";
    EXPECT_EQ(GetRegisteredPoint(14), nullptr);

    CharacterVariantE character;
    // The points all lie on the x axis, so z 50 is at least 50 away from each. The second position
    // is one unit from point 5, which is still stored.
    character.transform.position = Vec4{3.0f, 0.0f, 50.0f, 1.0f};
    EXPECT_FALSE(IsNearRegisteredPoint(&character));
    character.transform.position = Vec4{5.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_TRUE(IsNearRegisteredPoint(&character));
}

TEST_F(VariantEReactionsTest, ScriptsAddPointsUntilTheTableIsFullAndRemoveThemByValue) {
    const uint64_t add = HashName64("reactionPoints.add");
    const uint64_t remove = HashName64("reactionPoints.remove");
    ScriptTestValues values;
    for (uint64_t v = 1; v <= kRegisteredPointCapacity; ++v) {
        // The points share one position, so only their value, kept in key[0], tells them apart
        // later.
        const ScriptCallRecord call = ScriptHarness::Call(add, {v, values.Vector({1, 2, 3, 1})});
        ASSERT_EQ(call.result, 1u);
        EXPECT_TRUE(call.ReaderClosedProperly());
    }
    // A full table answers 0 instead of 1 and files one report; the stored points stay as they
    // were.
    const ScriptCallRecord full = ScriptHarness::Call(add, {17, values.Vector({1, 2, 3, 1})});
    EXPECT_EQ(full.result, 0u);
    EXPECT_EQ(full.reports.size(), 1u) << "the script is told";
    EXPECT_EQ(GetRegisteredPoint(0)->transform.position.z, 3.0f);

    // The argument is the stored value, not an index. Value 1 is at index 0, so the last point,
    // value 16, moves there.
    const ScriptCallRecord removed = ScriptHarness::Call(remove, {1});
    EXPECT_TRUE(removed.ReaderClosedProperly());
    EXPECT_EQ(GetRegisteredPointCount(), 15u);
    EXPECT_EQ(GetRegisteredPoint(0)->key[0], 16u);
}

TEST_F(VariantEReactionsTest, OnlyAVariantESnapshotGetsTheTourFields) {
    CharacterVariantE character;
    CharacterSnapshotE own;
    // Set to values the write has to replace, so the 0 and 74 expected below cannot be leftovers.
    own.hasMoveTask = 1;
    own.moveTaskKind = 5;
    character.WriteSnapshot(&own);
    EXPECT_EQ(own.hasMoveTask, 0) << "no tour runs";
    EXPECT_EQ(own.moveTaskKind, 74);
    EXPECT_EQ(own.moveTaskBlock.actOnArrival, 1);
    EXPECT_FLOAT_EQ(own.moveTaskBlock.maxDuration, 60.0f);

    CharacterSnapshot base;
    // The cast tells the two snapshot types apart: null for a plain base, the same object for an E
    // snapshot.
    EXPECT_EQ(CharacterSnapshotE::Cast(&base), nullptr);
    character.WriteSnapshot(&base);  // the base's stages only
    EXPECT_EQ(CharacterSnapshotE::Cast(&own), &own);
}

}  // namespace

// The event message reaches the reaction through the class's message handling, and a character
// that ends its life or leaves the world while selected gives the owner back.
TEST_F(VariantEReactionsTest, TheEventMessageReactsAndLifesEndOrRemovalGivesTheOwnerBack) {
    for (const bool removal : {false, true}) {
        SCOPED_TRACE(removal ? "removal" : "life's end");
        Reactor first(&clock_, 0xa1);
        NamedMessage message = *EventCarrier(kEventKindBlast, 10.0f, {kSideAArgument}).Message();
        first.character.HandleMessage(&message);
        EXPECT_EQ(first.component.starts, 1u);
        ASSERT_EQ(CharacterVariantE::GetReactionOwner(), 0xa1u);

        // The reaction had set this to 1. With 0 the owner stays although the id still matches, so
        // giving it back depends on the selection as well as on who holds it.
        first.character.selectedEntry = 0;
        // Both arms of the conditional have to be void, hence the cast that drops the result of
        // OnRemoveFromWorld.
        removal ? static_cast<void>(first.character.OnRemoveFromWorld(0, 0, 0))
                : first.character.OnLifecycleEvent();
        EXPECT_EQ(CharacterVariantE::GetReactionOwner(), 0xa1u) << "kept while not selected";
        first.character.selectedEntry = 1;
        removal ? static_cast<void>(first.character.OnRemoveFromWorld(0, 0, 0))
                : first.character.OnLifecycleEvent();
        // The next round needs this too: its reactor uses the same id and could not start while
        // the owner was still held.
        EXPECT_EQ(CharacterVariantE::GetReactionOwner(), 0u);
    }
}
