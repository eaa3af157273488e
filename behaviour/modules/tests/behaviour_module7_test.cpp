/*
 * Drives behaviour module 7 through its two states, going to an interaction point and using it,
 * with a stub user, a stub knowledge record and a manual clock. Activate and Tick pump the
 * module's state runner and then ask Update whether the module goes on, while the tests move the
 * clock, complete the move task or change what the record says. Effects are read back from the
 * user: its chosen point, mode code, activity flags and query resets, and the last mark given to
 * its knowledge. Time limits are tested on both sides, once at the exact limit and once a single
 * clock tick later.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module7.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/events/event_post.h"
#include "navigation/inventory.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule7;

GameTime Seconds(int64_t s) {
    // Whole seconds sit above 32 bits of fraction, so Seconds(1) is 0x100000000 and adding a bare
    // 1 to the clock moves it by 1/2^32 s, the smallest step past a limit.
    return GameTime{s} << 32;
}

// A variant-E character whose item, query resets and path distance the test sets.
class User : public CharacterVariantE {
public:
    InventoryItem* GetCurrentItem() const override { return item; }
    void ResetQuery(int32_t mode) override {
        ++resets;
        lastResetMode = mode;
    }
    float NavigationDistance(const Vec4& /*point*/) const override { return pathDistance; }
    InventoryItem* item = nullptr;
    int32_t resets = 0;
    // Starts at -1 because 0 is a mode the module really passes; a reset with mode 0 can then be
    // told from no reset.
    int32_t lastResetMode = -1;
    // Far enough that a running move is not taken as arrived; a test lowers it below
    // kArrivalDistance to force a new choice.
    float pathDistance = 50.0f;
};

// The primary target as the user knows it. Sight and mark are set by the tests, while the position
// is fixed at z = 10, which the go-to test finds again as the facing point of the move.
class PrimaryEntry : public KnowledgeEntryBase {
public:
    bool IsSeen() const override { return seen; }
    bool IsSeenRecently() const override { return seenRecently; }
    bool IsMarked() const override { return marked; }
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        return out;
    }
    bool seen = true;
    bool seenRecently = false;
    bool marked = false;
};

// Keeps the marks it is asked for.
class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    // The key is dropped and the last code kept, so -1 means that no mark has come since the field
    // was last set.
    void QueueCommand(const IndexedHandle& /*key*/, int32_t code) override { lastMark = code; }
    KnowledgeEntryBase* primary = nullptr;
    int32_t lastMark = -1;
};

// A user at the origin on a manual clock who knows its primary target, with points of kinds 60
// and 20 it may take.
class Module7Test : public ::testing::Test {
protected:
    void SetUp() override {
        user_.clock = &clock_;
        user_.registryEntry = &post_;
        knowledge_ = new PrimaryKnowledge;  // the user owns it
        knowledge_->primary = &record_;
        user_.knowledge = knowledge_;
        InteractionPoints::Reset();
        for (int32_t kind : {Module::kPointKind, Module::kFlagBPointKind}) {
            InteractionKindDef definition;
            definition.kind = kind;
            // All class bits are set, so the mask shuts out no character class and a test's choice
            // of point rests on kind and flag B.
            definition.classMask = ~0u;
            InteractionKindTable::File(GetInteractionKindTable(), definition);
        }
        // The object needs its id before a point is placed, since PlacePoint ties points to that
        // id and the move names it as its destination object.
        ObjectId::Make(&pointObject_);
        module_ = static_cast<Module*>(BuildBehaviourModule(7));
        ASSERT_NE(module_, nullptr);
        module_->owner = &user_;
        // The runner gets room for the largest of the module's states, so one runner can hold
        // whichever state is current. It must be ready before Activate, which syncs it.
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
    }
    void TearDown() override {
        // Stopping runs the leave code of the current state, which cancels the move and writes to
        // the user, so the module and the user must both still exist.
        StateRunner::Stop(&module_->runner);
        delete module_;
        // Members are destroyed in reverse order, so the record goes before the user and the
        // knowledge it owns. The pointer is cleared first so that it cannot outlast the record.
        knowledge_->primary = nullptr;
        user_.registryEntry = nullptr;
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&pointObject_);
    }
    void PlacePoint(uint16_t id, int32_t kind, float x) {
        Transform place;
        Transform::InitIdentity(&place);
        place.position = Vec4{x, 0.0f, 0.0f, 1.0f};
        InteractionPoints::PlaceOnObject(id, place, kind, pointObject_.id);
        // The user chooses from a list per kind, so the list is refreshed once the point exists.
        // Tests that move the clock far refresh it again before the next choice.
        RefreshInteractionList(&user_, kind);
    }
    void Activate() {
        module_->Activate(&user_, 0, 0);
        // Sync carries out the switch to the first state, so a test can ask In() straight after
        // activating.
        StateRunner::Sync(&module_->runner);
    }
    // One frame of the module: pending switches, the state's tick, the switches that tick asked
    // for, then the continuation test. Returns false once the module wants to end.
    bool Tick() {
        StateRunner::Sync(&module_->runner);
        StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return module_->Update(&user_);
    }
    bool In(const StateDescriptor& state) const { return module_->runner.GetCurrentDescriptor() == &state; }
    // Returns null both for no task and for a task of another type; the type test has to come
    // before the cast.
    MoveToTask* CurrentMove() {
        TaskNode* task = TaskControllerBase::GetCurrentState(user_.taskController);
        return task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType())
                   ? static_cast<MoveToTask*>(task)
                   : nullptr;
    }
    void Advance(int64_t seconds) { clock_.now += Seconds(seconds); }
    bool RecentlyActed() const { return (user_.activityFlags & CharacterVariantE::kRecentlyActed) != 0; }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, Seconds(10000), 0};
    EventPost post_{};
    User user_;
    PrimaryKnowledge* knowledge_ = nullptr;
    PrimaryEntry record_;
    EngineObject pointObject_{};
    Module* module_ = nullptr;
};

TEST_F(Module7Test, ActivationNeedsTheTargetKnownAndEmptyHandsOrAKind20Item) {
    InventoryItem kind20(1);
    kind20.kind = Module::kItemKindAllowed;
    InventoryItem other(2);
    other.kind = 4;
    const struct {
        const char* what;
        bool seen;
        bool seenRecently;
        InventoryItem* item;
        bool activates;
    } cases[] = {
        {"in sight, empty hands", true, false, nullptr, true},
        {"seen a short while ago", false, true, nullptr, true},
        {"not seen of late", false, false, nullptr, false},
        {"a kind-20 item", true, false, &kind20, true},
        {"another item", true, false, &other, false},
    };
    for (const auto& k : cases) {
        record_.seen = k.seen;
        record_.seenRecently = k.seenRecently;
        user_.item = k.item;
        uint64_t value = 0;
        EXPECT_EQ(module_->CanActivate(&user_, &value), k.activates) << k.what;
    }
    // The item pointer still refers to a local of this test. Emptying the hands also leaves the
    // missing record as the reason for the refusal below.
    user_.item = nullptr;
    knowledge_->primary = nullptr;
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&user_, &value)) << "no primary record";
}

TEST_F(Module7Test, AFinishedMoveToAKind60PointLeadsToItsUseWhichEndsAfterTheDrawnTime) {
    PlacePoint(4, Module::kPointKind, 6.0f);
    // A second point of the other kind, there to be passed over: without flag B the choice must be
    // point 4.
    PlacePoint(5, Module::kFlagBPointKind, 8.0f);
    Activate();
    EXPECT_EQ(user_.modeCode, 2);
    ASSERT_TRUE(In(Module::kGoToPointState));
    MoveToTask* move = CurrentMove();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(user_.interaction.pointId, 4) << "kind 60 without flag B";
    EXPECT_EQ(move->params.destinationObject, pointObject_.id);
    EXPECT_EQ(move->params.hasFacingPoint, 1);
    EXPECT_FLOAT_EQ(move->params.facingPoint.z, 10.0f) << "faces where the record places the target";
    EXPECT_TRUE(Tick()) << "the move runs";
    EXPECT_TRUE(In(Module::kGoToPointState));

    SeedRandom(11);
    const float r = RandomFloat01();
    // Seeding again replays the same sequence, so the module's draw on entering the use equals r
    // and the test can work out the use time itself. No other draw may come between this line and
    // that entry.
    SeedRandom(11);
    TaskNode::Complete(move);
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(In(Module::kUsePointState));
    EXPECT_TRUE(RecentlyActed()) << "leaving the go-to marks the character";
    // Cleared so that the flag seen at the end can come from leaving the use and not from leaving
    // the go-to.
    user_.activityFlags = 0;
    const GameTime useTime = SecondsToClockTicks(r * Module::kUseSpanA + Module::kUseSpanB);
    clock_.now += useTime;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kUsePointState)) << "at the use time it still uses the point";
    clock_.now += 1;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kGoToPointState));
    EXPECT_TRUE(RecentlyActed()) << "leaving the use marks the character";
}

TEST_F(Module7Test, WithFlagBItUsesKind20PointsAndTheFlagBTimeOnly) {
    user_.flagWordB |= Character::kFlagB;
    PlacePoint(4, Module::kPointKind, 6.0f);
    PlacePoint(5, Module::kFlagBPointKind, 8.0f);
    SeedRandom(3);
    const float r = RandomFloat01();
    // The order of the two draws matters: the use takes its ordinary duration from the first and
    // the flag B duration from the second, so the test must draw them in the same order.
    const float rFlagB = RandomFloat01();
    // Reseeded before Activate here, because with flag B the use is entered, and its durations
    // drawn, during activation.
    SeedRandom(3);
    Activate();
    ASSERT_TRUE(In(Module::kUsePointState)) << "flag B starts in the use";
    const GameTime useTime = SecondsToClockTicks(r * Module::kUseSpanA + Module::kUseSpanB);
    const GameTime flagBTime = SecondsToClockTicks(rFlagB * Module::kFlagBSpanC + Module::kFlagBSpanD);
    // The seed must give a flag B time shorter than the ordinary one, otherwise leaving early
    // would not show which of the two the state waits for.
    ASSERT_LT(flagBTime, useTime);
    clock_.now += flagBTime;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kUsePointState));
    clock_.now += 1;
    RefreshInteractionList(&user_, Module::kFlagBPointKind);  // the world keeps the lists fresh
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(In(Module::kGoToPointState)) << "the other duration is not waited for";
    EXPECT_EQ(user_.interaction.pointId, 5) << "a kind-20 point";
}

TEST_F(Module7Test, WithoutAPointItLooksFor900SecondsThenUsesWhereItIs) {
    Activate();
    ASSERT_TRUE(In(Module::kGoToPointState));
    Advance(Module::kSearchSeconds);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kGoToPointState)) << "900 s is not yet more than 900 s";
    // The search began at 10,000 s, so the tick above ran at exactly 10,900 s. One clock step more
    // passes the limit, and the module uses the spot it stands on without holding a point.
    clock_.now += 1;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kUsePointState));
}

TEST_F(Module7Test, ARunningMoveNearTheChosenPointChoosesAgainAndAfter1800SecondsMarksEachChoice) {
    PlacePoint(4, Module::kPointKind, 6.0f);
    PlacePoint(6, Module::kPointKind, 12.0f);
    Activate();
    MoveToTask* first = CurrentMove();
    ASSERT_NE(first, nullptr);
    // Copied now, because choosing again overwrites the point id held by the user.
    const uint16_t chosen = user_.interaction.pointId;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(CurrentMove(), first) << "far from the point, the move goes on";

    // The stub gives this distance for whatever point is asked about, so from here on each tick in
    // the go-to finds the user arrived and chooses again. The checks on the 1,800 s limit below
    // depend on that.
    user_.pathDistance = Module::kArrivalDistance - 0.1f;
    EXPECT_TRUE(Tick());
    ASSERT_NE(CurrentMove(), nullptr);
    EXPECT_NE(CurrentMove(), first) << "a new move";
    EXPECT_NE(user_.interaction.pointId, chosen) << "to the other free point";
    EXPECT_FALSE(RecentlyActed());

    Advance(Module::kRechooseMarksAfterSeconds);
    RefreshInteractionList(&user_, Module::kPointKind);  // the world keeps the lists fresh
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(RecentlyActed()) << "1,800 s is not more than 1,800 s";
    ASSERT_TRUE(In(Module::kGoToPointState));
    clock_.now += 1;
    RefreshInteractionList(&user_, Module::kPointKind);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(RecentlyActed()) << "a choice this late marks the character";
}

TEST_F(Module7Test, After300SecondsOfUseTheRecordSeenOfLateAndMarkedIsMarkedWith2) {
    user_.activityFlags |= CharacterVariantE::kResetWhenDone;
    record_.seen = false;
    record_.seenRecently = true;
    record_.marked = true;
    PlacePoint(4, Module::kPointKind, 6.0f);
    Activate();
    ASSERT_NE(CurrentMove(), nullptr);
    // A draw long enough for the use to pass 300 s.
    uint32_t seed = 1;
    for (SeedRandom(seed); RandomFloat01() < 0.6f; SeedRandom(++seed)) {
    }
    // The loop has used up the draw it accepted, so the seed that gave it is set once more. The
    // module's draw then comes out at 0.6 or above.
    SeedRandom(seed);
    TaskNode::Complete(CurrentMove());
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(In(Module::kUsePointState));
    // A plain assignment drops the recently-acted flag left by the go-to but keeps the reset
    // request. Resets are compared with a count taken here for the same reason: leaving the go-to
    // may have added some.
    user_.activityFlags = CharacterVariantE::kResetWhenDone;
    const int32_t resetsBefore = user_.resets;
    Advance(Module::kUseMarksAfterSeconds);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kUsePointState)) << "the held point is still the character's";
    EXPECT_EQ(knowledge_->lastMark, -1) << "300 s is not more than 300 s";
    EXPECT_EQ(user_.resets, resetsBefore);
    clock_.now += 1;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kUsePointState));
    EXPECT_TRUE(RecentlyActed());
    EXPECT_EQ(knowledge_->lastMark, 2);
    EXPECT_EQ(user_.resets, resetsBefore + 1) << "flag-byte bit 7 asks for the reset";
    EXPECT_EQ(user_.lastResetMode, 0);

    // The use is still past 300 s, so this tick would mark the record again if the module did not
    // first ask whether it is marked.
    record_.marked = false;
    knowledge_->lastMark = -1;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(knowledge_->lastMark, -1) << "an unmarked record is left";
}

TEST_F(Module7Test, AHeldKind6PointSetsModeCode3AndTheEndMarksTheCharacter) {
    // The held point is written straight into the user instead of being placed. Flag B then makes
    // the use the first state, so its entry meets the kind-6 point with no move in between.
    user_.interaction.pointId = 9;
    user_.interaction.type = 6;
    user_.flagWordB |= Character::kFlagB;
    Activate();
    EXPECT_EQ(user_.modeCode, Module::kModeCodeAtKind6);
    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(user_.modeCode, 2) << "leaving the use gives mode code 2 back";
    module_->End(&user_);
    EXPECT_TRUE(RecentlyActed());
    EXPECT_EQ(user_.resets, 0) << "no reset without flag-byte bit 7";
}

TEST_F(Module7Test, ItStopsOnASwitchRequestOrWhenTheTargetIsNoLongerKnown) {
    PlacePoint(4, Module::kPointKind, 6.0f);
    Activate();
    ASSERT_NE(CurrentMove(), nullptr);
    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(CurrentMove(), nullptr) << "leaving the go-to state cancels its move";
    Activate();
    EXPECT_TRUE(module_->Update(&user_));
    // The record's seenRecently is false by default, so clearing this field takes away both ways
    // of knowing the target.
    record_.seen = false;
    EXPECT_FALSE(module_->Update(&user_)) << "neither in sight nor seen of late";
    // Sight is given back so that the switch request alone can stop the module below.
    record_.seen = true;
    module_->OnSwitchRequest(&user_, "other", Module::kName);
    EXPECT_FALSE(module_->Update(&user_));
}

TEST_F(Module7Test, ForACharacterOfAnotherClassItActivatesNothing) {
    // A base character and not variant E. Each entry point must turn it away by class: no
    // activation, no state entered, and an end that copes with never having begun.
    Character plain;
    plain.clock = &clock_;
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&plain, &value));
    module_->owner = &plain;
    module_->Activate(&plain, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), nullptr);
    EXPECT_FALSE(module_->Update(&plain));
    module_->End(&plain);
    // The plain character dies when the test returns, before TearDown, so the module must not keep
    // it as owner.
    module_->owner = &user_;
}

}  // namespace
