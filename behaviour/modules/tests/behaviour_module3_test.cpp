/*
 * Drives a state-based behaviour module, built from the registry under number 3, through its
 * watch, hold and wander states on hand-made characters with a manual clock. The fixture's helpers
 * split the work in two: Continue runs the module's own Update, whose checks can end it or send it
 * back to the watch, while Tick runs the current state directly. Both bring the state runner up to
 * date before the test looks at the state. Tests set a stamp, a distance, a flag or a record, step
 * the clock, and read the state, the character's timed window and its moduleScalar. Points, kinds,
 * groups, the player and the frame time are global, so the teardown resets them.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module3.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/data/curve.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/placement_table.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "navigation/inventory.h"
#include "targeting/damage/debug_text.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule3;

// Whole seconds sit above the low 32 bits of a GameTime, so adding 1 to a raw value is far less
// than a second.
GameTime Seconds(int64_t s) {
    return GameTime{s} << 32;
}

// Builds a point on the ground plane: y is 0 and w is 1, as for a position and not a direction.
Vec4 At(float x, float z = 0.0f) {
    return Vec4{x, 0.0f, z, 1.0f};
}

// A variant-E character whose alert, facing, stance and current item the test sets.
class Watcher : public CharacterVariantE {
public:
    bool IsAlertState() const override { return alert; }
    bool IsFacingTarget() const override { return facing; }
    void* GetCurrentTarget() const override { return target; }
    int32_t GetStanceKind() const override { return stance; }
    InventoryItem* GetCurrentItem() const override { return item; }
    // The assignment yields *out itself, so the address returned is the caller's own buffer,
    // already filled.
    Vec4* GetMotionVector(Vec4* out) const override { return &(*out = motion); }
    bool PassesLinkQuery() const override { return link; }
    Vec4 motion{};
    bool link = false;
    bool alert = false;
    bool facing = false;
    EngineObject* target = nullptr;
    int32_t stance = 0;
    InventoryItem* item = nullptr;
};

// Knowledge about one subject: in sight as the test says, placed where it says.
class SeenEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    // An entry without a subject answers with a default handle, so the tests may leave subject
    // null.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Init gives the handle and the rest of the transform their defaults; only the position
        // comes from the test.
        HandleAndTransform::Init(out);
        out->transform.position = position;
        return out;
    }
    bool IsSeen() const override { return seen; }
    // A tracked record in state D, as a variant-E time factor needs.
    bool StateTestD() const override { return true; }
    bool IsSeenRecently() const override { return recent; }
    bool HasSighting() const override { return sighted; }
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    GameTime* GetNewestStamp(GameTime* out) const override { return &(*out = newest); }
    GameTime* GetFirstStamp(GameTime* out) const override { return &(*out = first); }
    WorldEntity* subject = nullptr;
    Vec4 position{};
    bool seen = false;
    bool recent = false;
    bool sighted = true;
    // The stamps, the age and the visibility flags are independent. Nothing derives one from
    // another, so a test must set each one that its check reads.
    GameTime age = 0;
    GameTime newest = 0;
    GameTime first = 0;
};

class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    // The primary entry is kept apart from the list that AppendEntry fills. Tests that need a
    // record found both ways set it here and append it too.
    KnowledgeEntryBase* primary = nullptr;
};

// A watcher at the origin on a manual clock, in a group of two with a mate, and points of the
// module's kinds the test places.
class Module3Test : public ::testing::Test {
protected:
    void SetUp() override {
        watcher_.clock = &clock_;
        mate_.clock = &clock_;
        player_.clock = &clock_;
        watcher_.transform.position = At(0.0f);
        knowledge_ = new PrimaryKnowledge;  // the watcher owns it
        watcher_.knowledge = knowledge_;
        // Set well above the distances used by most tests, so that the cap on the watch curve
        // applies only where a test lowers this value.
        type_.watchFarDistance = 100.0f;
        watcher_.typeRef.typeRecord = &type_;
        module_ = static_cast<Module*>(BuildBehaviourModule(3));
        ASSERT_NE(module_, nullptr);
        // The owner and the runner are set by hand, as the module comes straight from the
        // registry. The runner's size is taken from the largest state so that each state fits.
        module_->owner = &watcher_;
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
        InteractionPoints::Reset();
        for (int32_t kind : {Module::kRetreatPointKind, Module::kWatchPointKind, Module::kWanderPointKind,
                             Module::kHoldPointKind}) {
            // A kind is filed before any point of it is placed, and the watcher's list for it
            // starts out empty.
            InteractionKindDef definition;
            definition.kind = kind;
            InteractionKindTable::File(GetInteractionKindTable(), definition);
            RefreshInteractionList(&watcher_, kind);
        }
        // Points are attached to an object by its id, not by pointer, so the object needs an id
        // before PlacePoint can use it.
        ObjectId::Make(&pointObject_);
        // One update with the target aware of the watcher adds this much to the observed time.
        SetFrameDeltaTime(0.5f);
    }
    void TearDown() override {
        // The state is left while the module and the group still exist, because leaving the hold
        // gives up a group role.
        StateRunner::Stop(&module_->runner);
        delete module_;
        // entry_ is declared after watcher_ and is destroyed before it, so the knowledge the
        // watcher owns must not keep pointing at it.
        knowledge_->primary = nullptr;
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&pointObject_);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        SetPlayerCharacter(nullptr);
        SetFrameDeltaTime(0.0f);
    }
    // Membership has two sides: each character stores the group's index and the group stores each
    // character's handle. A failed assertion here leaves only this helper, and the test itself
    // goes on.
    void JoinGroup() {
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        for (Character* c : {static_cast<Character*>(&watcher_), static_cast<Character*>(&mate_)}) {
            c->coordinatorIndex = index;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, c->GetHandle()));
        }
    }
    void PlacePoint(uint16_t id, int32_t kind, float x) {
        Transform place;
        Transform::InitIdentity(&place);
        place.position = At(x);
        InteractionPoints::PlaceOnObject(id, place, kind, pointObject_.id);
        // The list made by the setup was built before the point existed, so it is rebuilt for this
        // kind.
        RefreshInteractionList(&watcher_, kind);
    }
    // The state is read only after a Sync of the runner, so each helper that can cause a switch
    // ends with one.
    void Activate() {
        module_->Activate(&watcher_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    // The first Sync brings in a switch asked for since the last step, so the tick goes to the
    // state the test expects; the last one brings in a switch the tick itself asked for.
    bool Tick() {
        StateRunner::Sync(&module_->runner);
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    bool Continue() {
        const bool goOn = module_->Update(&watcher_);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    bool In(const StateDescriptor& state) const { return module_->IsIn(&state); }
    // The tracked record is the primary one, about the player.
    void Track(bool seen) {
        // Sets the record only as the primary one. It is not in the knowledge's list until a test
        // appends it.
        entry_.subject = &player_;
        entry_.seen = seen;
        knowledge_->primary = &entry_;
    }
    // A negative step is allowed and moves the clock back for all three characters, which share
    // it.
    void Advance(int64_t seconds) { clock_.now += Seconds(seconds); }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(watcher_.taskController); }
    // A query must answer with a Bool. Any other tag fails the test and reads as false, so an
    // unanswered query is not mistaken for a plain no.
    bool Reply(uint64_t id) {
        NamedMessage message;
        message.id = id;
        module_->OnMessage(&watcher_, &message);
        EXPECT_EQ(message.result.tag, ValueTag::Bool) << std::hex << id;
        return message.result.tag == ValueTag::Bool && message.result.GetBool();
    }
    // Unlike Reply, this ignores the answer and syncs the runner, since these messages may switch
    // the state.
    void Send(uint64_t id) {
        NamedMessage message;
        message.id = id;
        module_->OnMessage(&watcher_, &message);
        StateRunner::Sync(&module_->runner);
    }

    ScopedAssertThrow assertThrow_;
    // Declared ahead of the characters that point to it, so it outlives them. The start at 10000 s
    // leaves room for stamps 600 s in the past.
    EntityClock clock_{0, Seconds(10000), 0};
    CharacterTypeRecord type_;
    Watcher watcher_;
    Watcher mate_;
    Character player_;
    PrimaryKnowledge* knowledge_ = nullptr;
    SeenEntry entry_;
    ActorCoordinator coordinator_;
    EngineObject pointObject_{};
    Module* module_ = nullptr;
};

TEST_F(Module3Test, ActivationIsRefusedInTheTimedWindowOnAlertAndForSelectedEntryOne) {
    struct Case {
        const char* what;
        bool alert;
        int32_t selectedEntry;
        bool windowOpen;
        bool activates;
    };
    const Case cases[] = {
        {"free", false, 0, false, true},
        {"alert", true, 0, false, false},
        {"selected entry 1", false, 1, false, false},
        {"selected entry 2", false, 2, false, true},
        {"in the timed window", false, 0, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        watcher_.alert = k.alert;
        watcher_.selectedEntry = k.selectedEntry;
        // The smallest possible step past now counts as open, while a deadline equal to now is
        // already closed.
        watcher_.timedWindowEnd = k.windowOpen ? clock_.now + 1 : clock_.now;
        uint64_t value = 7;
        EXPECT_EQ(module_->CanActivate(&watcher_, &value), k.activates);
        EXPECT_EQ(value, 7u) << "no value is written";
    }
    watcher_.timedWindowEnd = 0;
    // The deadline of 0 is long past, so only the forced flag can refuse the activation here.
    watcher_.ForceTimedWindowOpen();
    watcher_.selectedEntry = 0;
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&watcher_, &value)) << "a forced window is open whatever its deadline";
}

// A visible record starts the watch when either count is low enough: noticed less than 30 s ago or
// a record younger than 60 s. So 29 and 600 give the watch, 30 and 600 the hold. The forcing flag
// needs neither sight nor freshness.
TEST_F(Module3Test, ItStartsInTheWatchOnlyWhenTheTrackedRecordIsFreshOrTheWatchIsForced) {
    struct Case {
        const char* what;
        bool seen;
        int64_t noticedAgo;
        int64_t recordAge;
        bool forced;
        bool watch;
    };
    const Case cases[] = {
        {"seen, noticed just now", true, 10, 600, false, true},
        {"seen, noticed 29 s ago", true, 29, 600, false, true},
        {"seen, noticed 30 s ago", true, 30, 600, false, false},
        {"seen, a young record", true, 600, 10, false, true},
        {"seen, a record of 59 s", true, 600, 59, false, true},
        {"seen, a record of 60 s", true, 600, 60, false, false},
        {"seen, but old on both counts", true, 600, 600, false, false},
        {"not in sight", false, 10, 10, false, false},
        {"forced", false, 600, 600, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Track(k.seen);
        watcher_.noticeStamp = clock_.now - Seconds(k.noticedAgo);
        entry_.age = Seconds(k.recordAge);
        watcher_.variantFlagsB = k.forced ? CharacterVariantE::kEventSourceNoted : 0;
        // Cleared for each case, so the 2 checked below must come from this activation.
        watcher_.activityMode = 0;
        Activate();
        EXPECT_EQ(In(Module::kWatchState), k.watch);
        EXPECT_EQ(In(Module::kHoldPointState), !k.watch);
        EXPECT_EQ(watcher_.activityMode, 2);
        // Leaves no current state behind, so the next case's result comes from its own activation.
        StateRunner::Stop(&module_->runner);
    }
}

TEST_F(Module3Test, SelectedEntryOneAndBlockEndItAndAnItemOtherThanKind20SkipsTheChecks) {
    Activate();
    ASSERT_TRUE(In(Module::kHoldPointState));
    watcher_.lastAlertStamp = clock_.now;  // a recent alert brings the watch back

    InventoryItem other(1);
    other.kind = 4;
    watcher_.item = &other;
    EXPECT_TRUE(Continue());
    EXPECT_TRUE(In(Module::kHoldPointState)) << "any other item answers at once";

    InventoryItem kind20(2);
    kind20.kind = Module::kItemKindKeepsChecks;
    watcher_.item = &kind20;
    EXPECT_TRUE(Continue());
    EXPECT_TRUE(In(Module::kWatchState)) << "a kind-20 item does not stop the checks";

    // This refusal lasts only as long as the selected entry does: back at 0, Update goes on. Block
    // differs in that it holds until the next activation.
    watcher_.selectedEntry = 1;
    EXPECT_FALSE(Continue());
    watcher_.selectedEntry = 0;
    EXPECT_TRUE(Continue());
    module_->Block();
    EXPECT_FALSE(Continue());
    Activate();
    EXPECT_TRUE(Continue()) << "an activation clears the block";
}

TEST_F(Module3Test, AGroupWithoutARecentNoticeLeavesTheHoldAsItIs) {
    JoinGroup();
    Activate();
    ASSERT_TRUE(In(Module::kHoldPointState));
    // One second past what counts as recent. The watcher also has no entry about its mate, so
    // nothing in the group can bring the watch back.
    watcher_.lastAlertStamp = clock_.now - Seconds(Module::kRecentSeconds + 1);
    EXPECT_TRUE(Continue());
    EXPECT_TRUE(In(Module::kHoldPointState)) << "no member noticed anything";
    watcher_.lastAlertStamp = clock_.now;
    EXPECT_TRUE(Continue());
    EXPECT_TRUE(In(Module::kWatchState)) << "its own recent alert brings the watch";
}

TEST_F(Module3Test, AMateNoticedWithin300SecondsBringsTheWatchBack) {
    SeenEntry aboutMate;
    aboutMate.subject = &mate_;
    // The entry lives on this test's stack while the knowledge belongs to the fixture's watcher,
    // so it has to be unlinked at the end.
    knowledge_->AppendEntry(&aboutMate);
    struct Case {
        const char* what;
        bool grouped;
        int32_t kind;
        bool seen;
        int64_t apart;
        bool watch;
    };
    const Case cases[] = {
        {"no group", false, Module::kEntryKindMember, true, 10, false},
        {"a mate seen, stamps 300 s apart", true, Module::kEntryKindMember, true, 300, true},
        {"stamps 301 s apart", true, Module::kEntryKindMember, true, 301, false},
        {"an entry of another kind", true, 3, true, 10, false},
        {"the mate out of sight", true, Module::kEntryKindMember, false, 10, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Nothing takes the watcher out of the group again, so the case without a group has to
        // come first in the table.
        if (k.grouped && watcher_.coordinatorIndex < 0) JoinGroup();
        aboutMate.Kind = k.kind;
        aboutMate.seen = k.seen;
        // With the newest stamp at now, the gap equals the number in the case: 300 s still counts
        // as recent and 301 s does not.
        aboutMate.first = clock_.now - Seconds(k.apart);
        aboutMate.newest = clock_.now;
        Activate();
        // No primary record is set, so each activation begins in the hold and only the entry about
        // the mate can change that.
        ASSERT_TRUE(In(Module::kHoldPointState));
        EXPECT_EQ(module_->AnyMemberRecentlyNoticed(), k.watch);
        EXPECT_TRUE(Continue());
        EXPECT_EQ(In(Module::kWatchState), k.watch);
        EXPECT_FALSE(module_->AnyMemberRecentlyNoticed()) << "never asked from the watch";
        StateRunner::Stop(&module_->runner);
    }
    knowledge_->UnlinkEntry(&aboutMate);
}

TEST_F(Module3Test, BehindTheTargetsBackItHoldsAFreshRetreatPointAndOpensTheWindowWhenClose) {
    // The player, seen 5 m ahead, faces away from the watcher.
    EngineObject plain{};
    plain.kind = 0;
    plain.position = At(0.0f, 5.0f);
    watcher_.target = &plain;
    SetPlayerCharacter(&player_);
    player_.transform.position = At(0.0f, 5.0f);
    Track(true);
    entry_.position = At(0.0f, 5.0f);
    // Track made it the primary record; appending it also lets it be found in the list.
    knowledge_->AppendEntry(&entry_);
    type_.retreatCloseDistance = 2.0f;
    PlacePoint(1, Module::kRetreatPointKind, 0.0f);
    watcher_.variantFlagsB = CharacterVariantE::kEventSourceNoted;

    InteractionRecord held;
    InteractionRecord::Init(&held);
    // The watcher takes the only retreat point for itself first, to show that a point it already
    // holds does not count as one to retreat to.
    ASSERT_TRUE(Character::FindFreeInteractionPoint(&watcher_, Module::kRetreatPointKind, &held, false,
                                                    nullptr, false));
    Character::SetInteractionRecord(&watcher_, held, false);
    Activate();
    ASSERT_TRUE(In(Module::kWatchState));
    Tick();
    EXPECT_TRUE(In(Module::kWatchState)) << "the only retreat point is the one it holds";

    InteractionRecord none;
    InteractionRecord::Init(&none);
    // An empty record gives the point up, so the next tick finds it free and leaves the watch for
    // it.
    Character::SetInteractionRecord(&watcher_, none, false);
    Tick();
    ASSERT_TRUE(In(Module::kHoldPointState));
    // The flag decides which kind of point the hold looks for, as GetHoldPointKind shows. The
    // point itself is taken on the tick after.
    EXPECT_NE(module_->moduleFlags & Module::kRetreatPointChosen, 0);
    EXPECT_EQ(module_->GetHoldPointKind(), Module::kRetreatPointKind);
    Tick();
    EXPECT_EQ(watcher_.interaction.pointId, 1) << "it walks to the retreat point";

    // Set by hand because this test only ticks the state and never runs Update.
    module_->moduleFlags |= Module::kExposed;
    Tick();
    EXPECT_FALSE(CharacterVariantE::IsWithinTimedWindow(&watcher_)) << "the target is 5 m off";
    // Only the record moves; the player's own transform stays 5 m away. The distance is therefore
    // read from the record, and exactly 2 against a limit of 2 is close enough.
    entry_.position = At(0.0f, 2.0f);
    Tick();
    EXPECT_TRUE(CharacterVariantE::IsWithinTimedWindow(&watcher_)) << "within the retreat-close distance";
    knowledge_->UnlinkEntry(&entry_);
    // plain is a local object, so the watcher must not keep a pointer to it past this test.
    watcher_.target = nullptr;
}

TEST_F(Module3Test, MessagesAnswerTheStateTestsAndSwitchToTheWatch) {
    struct Expect {
        bool holdOrWander, watch, wander, holdWithoutRetreat;
    };
    auto check = [&](const char* what, Expect e) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Reply(Module::kHoldOrWanderQuery), e.holdOrWander);
        EXPECT_EQ(Reply(Module::kWatchQuery), e.watch);
        EXPECT_EQ(Reply(Module::kWanderQuery), e.wander);
        EXPECT_EQ(Reply(Module::kHoldWithoutRetreatQuery), e.holdWithoutRetreat);
    };
    Activate();
    check("hold", {true, false, false, true});
    // Changes only the last of the four answers; the module is still in the hold.
    module_->moduleFlags |= Module::kRetreatPointChosen;
    check("hold for a retreat", {true, false, false, false});

    Send(Module::kWanderToWatchMessage);
    EXPECT_TRUE(In(Module::kHoldPointState)) << "only the wander goes back to the watch on this message";
    module_->EnterWanderState();
    StateRunner::Sync(&module_->runner);
    check("wander", {true, false, true, false});
    Send(Module::kWanderToWatchMessage);
    check("watch", {false, true, false, false});

    const GameTime entered = module_->runner.GetCurrent()->entryTime;
    // Time passes so that entering the watch again would show as a later entry time. Without this
    // step both times would be equal either way.
    Advance(5);
    Send(Module::kForceWatchMessage);
    EXPECT_EQ(module_->runner.GetCurrent()->entryTime, entered) << "the watch is not entered afresh";
    module_->EnterHoldPointState();
    StateRunner::Sync(&module_->runner);
    // From the hold this message works, where the wander's own message above was ignored.
    Send(Module::kForceWatchMessage);
    EXPECT_TRUE(In(Module::kWatchState));
}

TEST_F(Module3Test, TheInterruptReplyOfAMovingWatcherFlipsAtExactly600SecondsInTheHold) {
    Activate();
    ASSERT_TRUE(In(Module::kHoldPointState));
    EXPECT_TRUE(Reply(Module::kInterruptQuery)) << "a standing character may be interrupted";

    // Together with the motion below, the link makes the watcher count as moving; without them the
    // query was answered yes at once.
    watcher_.linkedEntity = mate_.GetHandle();
    watcher_.motion = Vec4{2.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(Reply(Module::kInterruptQuery));
    // The time runs from the entry into the hold: 599 s still refuses, and one more second makes
    // exactly 600 and permits.
    Advance(599);
    EXPECT_FALSE(Reply(Module::kInterruptQuery));
    Advance(1);
    EXPECT_TRUE(Reply(Module::kInterruptQuery));

    module_->moduleFlags |= Module::kRetreatPointChosen;
    // Puts the clock back to the moment the hold was entered, so the yes can come only from the
    // retreat flag and not from the time.
    Advance(-600);
    EXPECT_TRUE(Reply(Module::kInterruptQuery)) << "holding for a retreat never holds it back";
    module_->EnterWatchState();
    StateRunner::Sync(&module_->runner);
    EXPECT_FALSE(Reply(Module::kInterruptQuery)) << "only the watch holds it back";

    // Moving upward only: it counts as moving while its navigation point lies on the mesh.
    watcher_.motion = Vec4{0.0f, 2.0f, 0.0f, 0.0f};
    EXPECT_TRUE(Reply(Module::kInterruptQuery)) << "no motion along the ground, no point on the mesh";
    // The area surrounds the origin, where the watcher stands, so the navigation location built
    // below has a polygon to refer to.
    ASSERT_NE(NavMesh::AddArea({-2, -1, -2, 1}, {2, 1, 2, 1}), nullptr);
    LocationRef::FromNode(&watcher_.navigationLocation, NavMesh::FindPolygon(At(0.0f)), At(0.0f));
    EXPECT_FALSE(Reply(Module::kInterruptQuery));
    // The mesh is global, and the area would otherwise stay for later tests.
    NavMesh::Reset();
}

TEST_F(Module3Test, TheWatchWaitsAtLeastOneSecondAndLeavesOnlyWithTheGroupRole) {
    JoinGroup();
    // Both ends have the same value, so the curve gives 0.2 whatever its input is and the floor of
    // 1 s takes over.
    CurvePoint low[] = {{0.0f, 0.2f}, {180.0f, 0.2f}};
    const Curve curveB{low, 2};
    type_.watchCurves[1] = &curveB;  // a curve below one second
    watcher_.stance = 2;
    watcher_.variantFlagsB = CharacterVariantE::kEventSourceNoted;
    Activate();
    ASSERT_TRUE(In(Module::kWatchState));
    // The mate holds the role first, so the watcher has waited long enough but cannot take what it
    // needs to leave.
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &mate_, Module::kLeaveWatchRole, 0));

    EXPECT_TRUE(Tick());
    EXPECT_FLOAT_EQ(watcher_.moduleScalar, -1.0f) << "waited 0 s against the floor of 1 s";
    Advance(3);
    Tick();
    // The scalar is the time waited minus the time required: 3 - 1 = 2. It was 0 - 1 = -1 before
    // the clock moved.
    EXPECT_FLOAT_EQ(watcher_.moduleScalar, 2.0f);
    EXPECT_TRUE(In(Module::kWatchState)) << "the mate holds the role";

    ActorCoordinator::DropRole(&coordinator_, &mate_, Module::kLeaveWatchRole);
    Tick();
    EXPECT_TRUE(In(Module::kHoldPointState));
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &watcher_, Module::kLeaveWatchRole));
    // The same number as at the start of the watch, but here it is the reset value and not a
    // margin.
    EXPECT_FLOAT_EQ(watcher_.moduleScalar, -1.0f) << "the margin is cleared outside the watch";
    StateRunner::Stop(&module_->runner);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &watcher_, Module::kLeaveWatchRole))
        << "leaving the hold gives the role up";
}

TEST_F(Module3Test, BeyondTheFarDistanceTheWatchCurveIsHeldAtItsCap) {
    CurvePoint high[] = {{0.0f, 5.0f}, {180.0f, 5.0f}};
    const Curve curve{high, 2};
    type_.watchCurves[1] = &curve;
    type_.watchFarDistance = 10.0f;
    type_.watchCurveCap = 2.0f;
    watcher_.stance = 2;
    watcher_.variantFlagsB = CharacterVariantE::kEventSourceNoted;
    SetPlayerCharacter(&player_);
    const struct {
        float distance;
        float required;
    } cases[] = {{10.0f, 5.0f}, {10.5f, 2.0f}};
    // Each pass enters the watch anew with no time waited, so the scalar is minus the required
    // time. At exactly 10 the curve's 5 stands; at 10.5 the cap of 2 applies.
    for (const auto& k : cases) {
        player_.transform.position = At(k.distance);
        Activate();
        ASSERT_TRUE(In(Module::kWatchState));
        Tick();
        EXPECT_FLOAT_EQ(watcher_.moduleScalar, -k.required) << "waited 0 s at " << k.distance << " m";
        StateRunner::Stop(&module_->runner);
    }
}

TEST_F(Module3Test, AnActiveRecordTakesTheFirstWatchCurveAndTheDescriptionSaysInSight) {
    // Flat curves with different values, so the required time alone tells which of the two was
    // read.
    CurvePoint three[] = {{0.0f, 3.0f}, {180.0f, 3.0f}};
    CurvePoint five[] = {{0.0f, 5.0f}, {180.0f, 5.0f}};
    const Curve first{three, 2};
    const Curve second{five, 2};
    type_.watchCurves[0] = &first;
    type_.watchCurves[1] = &second;
    watcher_.stance = 2;
    watcher_.variantFlagsB = CharacterVariantE::kEventSourceNoted;
    Track(true);
    Activate();
    ASSERT_TRUE(In(Module::kWatchState));
    Tick();
    EXPECT_FLOAT_EQ(watcher_.moduleScalar, -3.0f) << "the record in sight: the first curve";
    char text[64];
    EXPECT_STREQ(module_->Describe(text, sizeof text), "watch in sight");
    // The description follows the record at once; no tick or update is needed for the text to
    // change.
    entry_.seen = false;
    EXPECT_STREQ(module_->Describe(text, sizeof text), "watch seen");

    VariantRequiredEntry required;
    required.timeFactorScale = 100.0f;
    watcher_.requiredEntry = &required;
    // An age of 25 s divided by the scale of 100 gives 0.25.
    entry_.age = Seconds(25);
    EXPECT_FLOAT_EQ(module_->GetTimeFactor(), 0.25f) << "the variant's factor for the tracked record";
    // required is a local object, so the pointer is cleared before it goes out of scope.
    watcher_.requiredEntry = nullptr;
}

TEST_F(Module3Test, AnExposedWatcherCountsTheObservedTimeAndOpensTheWindowWhenTheTargetComesClose) {
    // The player knows of the watcher; the watcher sees the player 3 units away.
    PrimaryKnowledge playerKnowledge;
    SeenEntry aboutWatcher;
    // The watcher is exposed only while the player's knowledge has an entry about it, so both
    // sides need a record of the other.
    aboutWatcher.subject = &watcher_;
    playerKnowledge.AppendEntry(&aboutWatcher);
    player_.knowledge = &playerKnowledge;
    SetPlayerCharacter(&player_);
    player_.transform.position = At(3.0f);
    Track(true);
    entry_.position = At(3.0f);
    knowledge_->AppendEntry(&entry_);
    type_.exposureDelaySeconds = 10.0f;
    type_.exposureRange = 2.0f;
    watcher_.variantFlagsB = CharacterVariantE::kEventSourceNoted;
    Activate();
    // Carries the watch past the exposure delay of 10 s before the first update.
    Advance(20);

    EXPECT_TRUE(Continue());
    EXPECT_FLOAT_EQ(module_->observedTime, 0.5f);
    Tick();
    // The clock has moved 20 s, yet the margin is 0.5 - 1 = -0.5, since an exposed watch does not
    // count by the clock.
    EXPECT_FLOAT_EQ(watcher_.moduleScalar, 0.5f - 1.0f) << "the exposed watch waits by the observed time";
    EXPECT_FALSE(CharacterVariantE::IsWithinTimedWindow(&watcher_)) << "3 units is beyond the range";

    // Now inside the exposure range of 2. The update opens the window for one second from now.
    entry_.position = At(1.5f);
    EXPECT_TRUE(Continue());
    EXPECT_TRUE(CharacterVariantE::IsWithinTimedWindow(&watcher_));
    EXPECT_EQ(watcher_.timedWindowEnd, clock_.now + Seconds(1));

    // Closed by hand, so that the window opened by the update before does not affect the last
    // step.
    watcher_.timedWindowEnd = 0;
    // Makes the player unaware of the watcher, and also detaches a knowledge object that lives on
    // this test's stack.
    player_.knowledge = nullptr;
    EXPECT_TRUE(Continue());
    EXPECT_EQ(module_->moduleFlags & Module::kExposed, 0) << "an unaware target does not expose it";
    // The two updates with an aware player added 0.5 each. The third added nothing, and losing the
    // exposure did not reset the count.
    EXPECT_FLOAT_EQ(module_->observedTime, 1.0f);
    knowledge_->UnlinkEntry(&entry_);
    playerKnowledge.UnlinkEntry(&aboutWatcher);
}

TEST_F(Module3Test, TheHoldTriesFor300SecondsAndTheWanderTakesAtMostThreePoints) {
    Activate();
    ASSERT_TRUE(In(Module::kHoldPointState));
    // Three steps of 100 s reach exactly 300, which is still within the limit; the extra second
    // after the loop makes 301 and ends the hold.
    for (int32_t i = 0; i < 3; ++i) {
        Advance(100);
        Tick();
        EXPECT_TRUE(In(Module::kHoldPointState)) << "no point yet, but not over 300 s";
    }
    Advance(1);
    Tick();
    ASSERT_TRUE(In(Module::kWanderState));

    // Four points are offered so that stopping at three shows the limit and not a lack of points.
    // They lie where the watcher stands, so it has no way to walk.
    for (uint16_t id = 1; id <= 4; ++id) PlacePoint(id, Module::kWanderPointKind, 0.0f);
    int32_t taken = 0;
    // The bound of six ticks keeps the test from looping forever if the wander never ends.
    for (int32_t i = 0; i < 6 && In(Module::kWanderState); ++i) {
        const uint16_t before = watcher_.interaction.pointId;
        Tick();
        // A change of point counts only while the wander goes on, so the tick that leaves the
        // state is not taken for a fourth point.
        if (watcher_.interaction.pointId != before && In(Module::kWanderState)) ++taken;
    }
    EXPECT_EQ(taken, 3);
    EXPECT_TRUE(In(Module::kHoldPointState));
}

TEST_F(Module3Test, TheDebugTextShowsTheWatchsTimesAndTheWandersCountOnAnEnabledCursor) {
    // Lines are counted from zero, so those drawn by earlier tests have to go first.
    DebugDraw::Reset();
    DebugText cursor{};
    cursor.scale = 1.0f;
    watcher_.variantFlagsB = CharacterVariantE::kEventSourceNoted;
    // The active view looks along z from behind and beside the watcher: 45 degrees off.
    Camera* view = Camera::Get(0);
    view->active = 1;
    // The direction to the watcher at the origin is (10, 10) in x and z, which is 45 degrees from
    // a view along z.
    view->position = Vec4{-10.0f, 0.0f, -10.0f, 1.0f};
    view->forward = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    Activate();
    ASSERT_TRUE(In(Module::kWatchState));
    Advance(2);
    Tick();
    // The view is switched off after the tick, yet the text still says 45.0: it shows the angle
    // measured by the tick and not one taken when the text is drawn.
    view->active = 0;
    module_->WatchDebugText(&cursor);
    EXPECT_EQ(DebugDraw::TextLineCount(), 0u) << "the cursor is off";
    cursor.flags = DebugText::kEnabled;
    module_->WanderDebugText(&cursor);
    EXPECT_EQ(DebugDraw::TextLineCount(), 0u) << "not in the wander";
    module_->WatchDebugText(&cursor);
    ASSERT_EQ(DebugDraw::TextLineCount(), 1u);
    EXPECT_STREQ(DebugDraw::TextLineAt(0).text, "watch: no target, view 45.0, waited 2.00 of 1.00");

    // Without the forcing flag nothing holds the module to the watch while the wander is entered.
    watcher_.variantFlagsB = 0;
    module_->EnterWanderState();
    StateRunner::Sync(&module_->runner);
    module_->WanderDebugText(&cursor);
    ASSERT_EQ(DebugDraw::TextLineCount(), 2u);
    EXPECT_STREQ(DebugDraw::TextLineAt(1).text, "wander: 0 points");
    module_->WatchDebugText(&cursor);
    EXPECT_EQ(DebugDraw::TextLineCount(), 2u) << "not in the watch";

    Track(false);
    // The record is not seen at this moment, but a recent sighting is enough for the text to say
    // in sight. No view was active on this tick, so the angle reads 0.0.
    entry_.recent = true;  // seen a short while ago
    watcher_.variantFlagsB = CharacterVariantE::kEventSourceNoted;
    Activate();
    Tick();
    module_->WatchDebugText(&cursor);
    ASSERT_EQ(DebugDraw::TextLineCount(), 3u);
    EXPECT_STREQ(DebugDraw::TextLineAt(2).text, "watch: no target, view 0.0, waited 0.00 of 1.00, in sight");
    DebugDraw::Reset();
}

TEST_F(Module3Test, AnIndexedRecordListingEntry26OpensTheWindowWhileTheLinkQueryPasses) {
    PlacementRecord placed;
    const PlacementRecord::EntryPair pairs[] = {{7, 26}, {Module::kLinkEntry, 0}};
    placed.entryLists[1] = pairs;
    // The count limits how much of the list is read, so the second pair stays hidden until it is
    // raised to 2.
    placed.entryCounts[1] = 1;  // only {7, 26}: the second value does not name an entry
    watcher_.indexedRecordIndex = PlacementTable::AddRecord(placed);
    Activate();
    // The link query passes, so the refusal below can come only from the list.
    watcher_.link = true;
    EXPECT_TRUE(Continue());
    EXPECT_FALSE(CharacterVariantE::IsWithinTimedWindow(&watcher_));

    placed.entryCounts[1] = 2;
    // The changed record is filed again in an empty table, and the watcher gets the index that
    // this returns.
    PlacementTable::ResetRecords();
    watcher_.indexedRecordIndex = PlacementTable::AddRecord(placed);
    watcher_.link = false;
    EXPECT_TRUE(Continue());
    EXPECT_FALSE(CharacterVariantE::IsWithinTimedWindow(&watcher_)) << "the link query fails";
    watcher_.link = true;
    EXPECT_TRUE(Continue());
    EXPECT_TRUE(CharacterVariantE::IsWithinTimedWindow(&watcher_));
    PlacementTable::ResetRecords();
    // The table was emptied, so the old index would no longer name a record.
    watcher_.indexedRecordIndex = -1;
}

TEST_F(Module3Test, EveryOperationOfAModuleOnAnotherClassDoesNothing) {
    // A plain Character is not of the variant the module works on, so each call has to return
    // without touching its state.
    Character plain;
    plain.clock = &clock_;
    module_->owner = &plain;
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&plain, &value));
    module_->Activate(&plain, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->runner.GetCurrent(), nullptr);
    EXPECT_FALSE(module_->Update(&plain));
    NamedMessage message;
    message.id = Module::kWatchQuery;
    module_->OnMessage(&plain, &message);
    // None means the message was left unanswered, which differs from a Bool that says no.
    EXPECT_EQ(message.result.tag, ValueTag::None);
    module_->End(&plain);
}

}  // namespace
