/*
 * Runs a module through its cycle on a hand-driven clock: walk to an interaction point, use it,
 * then either walk to a tagged marker and place an object there or go back to the point. The
 * fixture fills the global marker, tier and settings tables that the module reads, and its helpers
 * each drive one leg of the cycle. A state asks for a switch during its tick and the module's
 * Update applies it, so the tests call the two in that order. Limits are checked at the exact
 * boundary and one clock unit to either side. A listener counts the messages that the marker
 * states post.
 */
#include "behaviour/modules/behaviour_module46.h"

#include <gtest/gtest.h>

#include <vector>

#include "behaviour/modules/tests/point_module_fixture.h"
#include "engine/actors/action_player.h"
#include "engine/data/marker_registry.h"
#include "engine/data/settings_table.h"
#include "engine/effects/cue_entity.h"
#include "engine/interaction/spawned_object.h"
#include "engine/world/messages.h"
#include "options/tier_record1.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task12c1.h"

namespace {

using Module = BehaviourModule46;
using namespace point_modules;

// A marker placer with two kind-49 points, three tagged markers 3, 6 and 9 m away (and one of
// another tag nearer still), and a tier that keeps two objects.
class Module46Test : public PointModuleTest<46, Module> {
public:
    // The base SetUp runs first and the base TearDown last, so everything filed here is added to,
    // and taken out of, a world that the base fixture has already built.
    void SetUp() override {
        PointModuleTest::SetUp();
        definition_.placesMarkers = 1;
        // A zero interval lets the marker approach follow a point use directly; tests about the
        // interval raise it themselves.
        definition_.markerIntervalSeconds = 0.0f;
        definition_.pointUseSeconds = 60.0f;
        tier_.spawnedObjectLimit = 2;
        // The tier is handed over by address and tier_ goes away with the fixture, which is why
        // TearDown puts null back.
        SetTierRecord1(0, &tier_);
        FileKinds({Module::kPointKind});
        // Two points: the one the character holds counts as taken when it looks again.
        PlacePoint(1, Module::kPointKind, Vec4{0.0f, 0.0f, 2.0f, 1.0f});
        PlacePoint(2, Module::kPointKind, Vec4{0.0f, 0.0f, -2.0f, 1.0f});
        MarkerRegistry::Reset(GetMarkerRegistry());
        // The distances are out of order, so a search that took the first registered marker would
        // answer 9 and one that ignored tags would answer 1. The right picks are 3 and then 6.
        const float distances[] = {9.0f, 3.0f, 6.0f, 1.0f};
        for (int32_t i = 0; i < 4; ++i) {
            markers_[i].key = 0x4600 + static_cast<uint64_t>(i);
            markers_[i].tag = i < 3 ? Module::kMarkerTag : 0x1234;
            markers_[i].transform.position = Vec4{distances[i], 0.0f, 0.0f, 1.0f};
            ASSERT_TRUE(MarkerRegistry::Register(GetMarkerRegistry(), &markers_[i]));
        }
        // The spawn counters are global, so without this the check on StartedCount would include
        // objects from earlier tests.
        SpawnedObject::ResetCounts();
    }
    void TearDown() override {
        // The module's handles are the way to the objects a test has spawned, so they are resolved
        // before the base TearDown runs.
        for (EntityHandle& handle : module_->spawnedHandles) SpawnedObject::Despawn(handle.Resolve());
        MarkerRegistry::Reset(GetMarkerRegistry());
        SettingsTable::Reset();
        SetTierRecord1(0, nullptr);
        PointModuleTest::TearDown();
    }
    // One tick of the current state, then the keep-running test (which applies a switch).
    void Step() {
        // Both results are asserted to be true, so a test that expects the module to stop calls
        // Update itself instead of Step.
        ASSERT_TRUE(Tick()) << "every state stays until it switches";
        ASSERT_TRUE(module_->Update(&self_));
    }
    // Answers null both for no task and for a task of another type, so the cast is made only on a
    // real move and callers can test for either case at once.
    MoveToTask* CurrentMove() {
        TaskNode* task = Current();
        return task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType())
                   ? static_cast<MoveToTask*>(task)
                   : nullptr;
    }
    // From the point state: walk to the point, use it for longer than its use time.
    void UseThePoint() {
        // The first Step starts the walk, the second sees it completed and enters the use state,
        // and the last one ends the use. The state that follows depends on interval and tier, so
        // it is left to the caller to check. A failed ASSERT only returns from this helper, hence
        // the ASSERT_NO_FATAL_FAILURE around its calls.
        ASSERT_EQ(State(), &Module::kPointState);
        Step();
        ASSERT_NE(CurrentMove(), nullptr);
        TaskNode::Complete(CurrentMove());
        Step();
        ASSERT_EQ(State(), &Module::kUsePointState);
        ASSERT_TRUE(TaskNode::IsOfType(Current(), Task12C1::StaticType()));
        // One clock unit beyond the 60 s, so that the use time has passed whether the module
        // compares with "at least" or "more than".
        clock_.now += SecondsToTime(definition_.pointUseSeconds) + 1;
        RefreshInteractionList(&self_, Module::kPointKind);  // as the character's update would
        Step();
    }
    // From the marker approach: walk to the nearest free marker and place an object there.
    float PlaceAtNearestMarker() {
        // EXPECT is used here because gtest's ASSERT macros need a function that returns void.
        // Without a move the answer is -1, which matches no marker.
        EXPECT_EQ(State(), &Module::kMarkerApproachState);
        Step();
        MoveToTask* move = CurrentMove();
        if (move == nullptr) return -1.0f;
        // Read before the move is completed, since the next step replaces the task. The markers
        // lie on the x axis, so x alone tells which one was chosen: 3 means markers_[1].
        const float x = move->params.destination.position.x;
        TaskNode::Complete(move);
        Step();
        EXPECT_EQ(State(), &Module::kPlaceState);
        // The place state needs two steps before the module is back at the point state.
        Step();
        Step();
        EXPECT_EQ(State(), &Module::kPointState);
        return x;
    }

    TierRecord1 tier_{};
    MarkerObject markers_[4];
};

// With a limit of 2 the rounds go: marker at 3 m, marker at 6 m, then no marker at all. Once the
// first object is gone the live count is 1, and the marker at 3 m is chosen again.
TEST_F(Module46Test, ItPlacesObjectsAtTheNearestFreeMarkersUpToTheTierLimitAndAGoneObjectFreesItsMarker) {
    uint64_t value = 0;
    ASSERT_TRUE(module_->CanActivate(&self_, &value));
    Activate();
    ASSERT_NO_FATAL_FAILURE(UseThePoint());
    EXPECT_EQ(PlaceAtNearestMarker(), 3.0f) << "the other tag's nearer marker does not count";
    EXPECT_EQ(module_->CountLive(), 1);
    const auto* first = SpawnedObject::Cast(module_->spawnedHandles[0].Resolve());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->spawnOwner, self_.GetHandle());
    EXPECT_EQ(first->roleKey, Module::kSpawnRoleKey);
    EXPECT_EQ(first->settingsType, Module::kSpawnSettingsType);
    EXPECT_EQ(first->started, 1);

    ASSERT_NO_FATAL_FAILURE(UseThePoint());
    EXPECT_EQ(PlaceAtNearestMarker(), 6.0f) << "marker 3 holds a live object";
    EXPECT_EQ(SpawnedObject::StartedCount(), 2u);

    ASSERT_NO_FATAL_FAILURE(UseThePoint());
    EXPECT_EQ(State(), &Module::kPointState) << "two live objects: back to the point, never a marker";

    // Only the object goes away here. The slot keeps its handle, which no longer resolves, and
    // that is enough for both the live count and the marker to be freed.
    SpawnedObject::Despawn(module_->spawnedHandles[0].Resolve());
    ASSERT_NO_FATAL_FAILURE(UseThePoint());
    EXPECT_EQ(PlaceAtNearestMarker(), 3.0f) << "its object gone, marker 3 is free again";
    EXPECT_EQ(module_->spawnedHandles[0].Resolve() != nullptr, true) << "the stale slot took the new object";
}

TEST_F(Module46Test, ATierLimitAboveTheSlotsCountsAsThirtyTwoAndTheIntervalHoldsBackTheMarkers) {
    tier_.spawnedObjectLimit = 1000;
    EXPECT_FALSE(module_->EnoughSpawned());
    // Counting only asks that a handle resolves, so the character's own handle can fill all the
    // slots. 32 live entries against a limit of 1000 are enough only if the limit is cut to the
    // number of slots.
    for (EntityHandle& handle : module_->spawnedHandles) handle = self_.GetHandle();  // 32 live entries
    EXPECT_TRUE(module_->EnoughSpawned());
    // Emptied again because TearDown despawns whatever the slots resolve to, which would be the
    // character itself.
    for (EntityHandle& handle : module_->spawnedHandles) handle = EntityHandle{};

    definition_.markerIntervalSeconds = 100.0f;
    Activate();
    // The last use ended one unit less than 100 s ago, so the interval still holds. Moving the
    // stamp back by one unit makes it exactly 100 s, which already lets the markers through.
    module_->pointUseEndStamp = clock_.now - SecondsToTime(100.0f) + 1;
    // ChooseNext only asks for the next state; State() shows it after Update has applied the
    // switch.
    module_->ChooseNext(&self_);
    ASSERT_TRUE(module_->Update(&self_));
    EXPECT_EQ(State(), &Module::kPointState);
    module_->pointUseEndStamp -= 1;
    module_->ChooseNext(&self_);
    ASSERT_TRUE(module_->Update(&self_));
    EXPECT_EQ(State(), &Module::kMarkerApproachState);
    // The markers stay registered and only their tags change, so this also relies on the search
    // reading the tag from the marker object itself.
    markers_[1].tag = markers_[0].tag = markers_[2].tag = 0;
    Step();
    EXPECT_EQ(State(), &Module::kPointState) << "no marker of the tag: back to the point";
}

TEST_F(Module46Test, AFailedOrWrongSpawnPlacesNothingAndLeavesNothingBehind) {
    Activate();
    SettingsTable::SetU64(Module::kSpawnTypeKey, 0x1111222233334444);  // no such type
    module_->SpawnObject(&self_);
    EXPECT_EQ(module_->CountLive(), 0);
    const uint64_t cues = CueEntity::SpawnedCount();
    // A type that exists but is not a SpawnedObject: the spawn must leave no live entry in the
    // slots, just as with an unknown type.
    SettingsTable::SetU64(Module::kSpawnTypeKey, CueEntity::kTypeHash);
    std::vector<EntityHandle> before;
    module_->SpawnObject(&self_);
    EXPECT_EQ(module_->CountLive(), 0);
    EXPECT_EQ(CueEntity::SpawnedCount(), cues) << "spawned straight, not through the cue's own call";
    SettingsTable::SetU64(Module::kSpawnTypeKey, 0);
    module_->SpawnObject(&self_);
    EXPECT_EQ(module_->CountLive(), 1) << "0 means the default type";
}

TEST_F(Module46Test, TheReactionGateFiresAtTheFirstChanceThenOnlyAfterMoreThan900s) {
    record_.reacts = true;
    // The record lies along negative z, so the face request made on entering the reaction must
    // have a z close to -1.
    record_.position = Vec4{0.0f, 0.0f, -5.0f, 1.0f};
    Activate();
    Step();
    EXPECT_EQ(State(), &Module::kReactState) << "the never stamp lets it fire at once";
    EXPECT_EQ(module_->reactionStamp, clock_.now);
    EXPECT_TRUE(TaskNode::IsOfType(Current(), Task718D::StaticType()));
    EXPECT_LT(self_.faceRequest.direction.z, -0.99f);

    record_.reacts = false;
    Step();
    EXPECT_EQ(State(), &Module::kMarkerApproachState) << "the record no longer calls for it";
    record_.reacts = true;
    // The clock has not moved since the reaction was stamped, so the age is now exactly the
    // interval. The gate wants strictly more, which the single unit added further down supplies.
    clock_.now += Module::kReactionInterval;
    Step();
    EXPECT_NE(State(), &Module::kReactState) << "900 s exactly is not enough";
    clock_.now += 1;
    Step();
    EXPECT_EQ(State(), &Module::kReactState);
}

TEST_F(Module46Test, TheModeCodeFollowsTheContactAndAlertStampsAndTheLastSighting) {
    const GameTime window = Module::kContactWindow;
    // Code 2 needs three things together: contact more than 600 s old, an alert no more than 600 s
    // old, and a sighting less than 900 s ago. If one is missing the code is 3. The second case
    // sits on the edge: contact at 600 s plus one unit and alert at exactly 600 s give 2.
    struct Case {
        const char* name;
        GameTime contactAge;
        GameTime alertAge;
        GameTime seenAge;
        int32_t code;
    };
    const Case cases[] = {
        {"contact 600 s ago, seen just now", window, 0, 0, 3},
        {"old contact, seen just now", window + 1, window, 0, 2},
        {"old contact, seen just now, alert more than 600 s ago", window + 1, window + 1, 0, 3},
        {"old contact, unseen for 900 s", window + 1, 0, Module::kUnseenLimit, 3},
        {"old contact, unseen just under 900 s", window + 1, 0, Module::kUnseenLimit - 1, 2},
    };
    Activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        self_.playerLookupStamp = clock_.now - c.contactAge;
        self_.slotStamps[0] = clock_.now - c.alertAge;
        record_.lastSeen = clock_.now - c.seenAge;
        EXPECT_TRUE(module_->Update(&self_));
        EXPECT_EQ(self_.modeCode, c.code);
    }
    // The other two conditions are set in favour of code 2, an alert just now and no contact ever,
    // so the 3 can only come from the missing record.
    knowledge_.primary = nullptr;
    self_.slotStamps[0] = clock_.now;
    self_.playerLookupStamp = kNeverTime;
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_EQ(self_.modeCode, 3) << "without a record it counts as unseen";
}

TEST_F(Module46Test, ItStopsOnRequestOrWhenItNoLongerPlacesMarkers) {
    Activate();
    EXPECT_TRUE(module_->Update(&self_));
    module_->OnSwitchRequest(&self_, "", "");
    EXPECT_FALSE(module_->Update(&self_));
    // A new activation drops the earlier request; otherwise the next Update would still answer
    // false.
    Activate();
    EXPECT_TRUE(module_->Update(&self_));
    definition_.placesMarkers = 0;
    EXPECT_FALSE(module_->Update(&self_));
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&self_, &value));
}

}  // namespace

namespace {

// A listener that counts messages and keeps the arguments of the latest one. The queue gives back
// the context pointer from registration, so the instance has to outlive its registration.
struct Posted {
    static void Take(void* context, NamedMessage* message) {
        auto* self = static_cast<Posted*>(context);
        ++self->count;
        EventArg::GetHandle(message->Arg(0), &self->handle);
        self->tag = message->Arg(1).tag;
        self->id = message->Arg(1).GetKey();
    }
    int32_t count = 0;
    EntityHandle handle;
    int32_t tag = 0;
    uint64_t id = 0;
};

TEST_F(Module46Test, TheMarkerStatesAnnounceThemselvesWithTheCharactersHandleAndScriptId) {
    Posted posted;
    GetGlobalMessageQueue()->Clear();  // what earlier tests queued
    RegisterNamedMessageListener(Module::kAnnounceEvent, &Posted::Take, &posted);
    self_.scriptId = 0x4646;
    Activate();
    // Announcements wait in the queue until it is pumped, so each check of the count is preceded
    // by a Pump.
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(posted.count, 0) << "the point state does not announce";
    ASSERT_NO_FATAL_FAILURE(UseThePoint());
    ASSERT_EQ(State(), &Module::kMarkerApproachState);
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(posted.count, 1);
    EXPECT_EQ(posted.handle, self_.GetHandle());
    EXPECT_EQ(posted.tag, 7);
    EXPECT_EQ(posted.id, 0x4646u);
    PlaceAtNearestMarker();
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(posted.count, 2) << "the place state announces too";
    // posted is a local variable, so it has to be unregistered before the test returns or a later
    // Pump would write through a dead pointer.
    UnregisterNamedMessageListener(Module::kAnnounceEvent, &Posted::Take, &posted);
}

TEST_F(Module46Test, TheIntervalCountsFromTheEndOfTheLastUse) {
    definition_.markerIntervalSeconds = 100.0f;
    Activate();
    ASSERT_NO_FATAL_FAILURE(UseThePoint());
    // The next state is chosen before the exit writes the new stamp. In the other order the age
    // would be 0 here and an interval of 100 s would hold back the markers after every use.
    EXPECT_EQ(State(), &Module::kMarkerApproachState) << "no use ended before: the never stamp";
    EXPECT_EQ(module_->pointUseEndStamp, clock_.now) << "the use's exit stamps its end";
    module_->SwitchTo(&Module::kPointState);
    ASSERT_TRUE(module_->Update(&self_));
    ASSERT_NO_FATAL_FAILURE(UseThePoint());  // 61 s of use since the last one ended
    EXPECT_EQ(State(), &Module::kPointState);
}

TEST_F(Module46Test, ASwitchRequestDuringTheItemTasksProtectedStateIsIgnored) {
    Activate();
    Step();
    TaskNode::Complete(CurrentMove());
    Step();
    ASSERT_EQ(State(), &Module::kUsePointState);
    // The use state runs a Task12C1, as UseThePoint checks by type, so the cast needs no test of
    // its own.
    auto* use = static_cast<Task12C1*>(Current());
    use->EnterUseState();
    // Entering a state only requests it; the sync makes it current, so that the protected check
    // and the module see it.
    StateRunner::Sync(&use->runner);
    ASSERT_TRUE(use->IsInProtectedState());
    module_->OnSwitchRequest(&self_, "", "");
    EXPECT_TRUE(module_->Update(&self_));
    use->EnterDecideState();
    StateRunner::Sync(&use->runner);
    // The request is made anew because the one made during the protected state had no effect.
    module_->OnSwitchRequest(&self_, "", "");
    EXPECT_FALSE(module_->Update(&self_));
}

}  // namespace
