/*
 * Drives a thrower character class through spawn, world entry, frame updates, throws and removal,
 * and checks the state each step leaves behind. A fixture spawns characters against a shared clock
 * and a one-bone skeleton, and a second fixture adds a filed launch clip and an empty static level
 * for the tests that aim or throw. Much of what the class reads and writes lives in process-wide
 * tables such as emitters, moving objects, interaction points and tuning values, so tests empty
 * the ones they touch. Objects on a test's stack are unhooked from longer-lived ones before the
 * body ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "character/class/character_component_table.h"
#include "character/class/character_records.h"
#include "character/class/character_snapshot.h"
#include "character/class/distinguished_view.h"
#include "character/class/linked_item_record.h"
#include "character/class/scalar_source.h"
#include "character/class/tests/spawn_fixture.h"
#include "character/variants/chance_pattern.h"
#include "character/variants/character_variants.h"
#include "character/variants/tests/variant_fixture.h"
#include "engine/actors/carrier_objects.h"
#include "engine/actors/stored_target_profiles.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/session_kind.h"
#include "engine/data/data_ref.h"
#include "engine/data/keyed_vector.h"
#include "engine/data/tuning_values.h"
#include "engine/effects/emitter_service.h"
#include "engine/interaction/approach_requests.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/point_table_query.h"
#include "engine/interaction/spawned_object.h"
#include "engine/memory/memory.h"
#include "engine/motion/moving_objects.h"
#include "engine/motion/projectile.h"
#include "engine/spatial/spatial_index.h"
#include "engine/spatial/static_level.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_marks.h"
#include "engine/world/entity_references.h"
#include "engine/world/entity_state.h"
#include "engine/world/kind_notices.h"
#include "engine/world/world.h"
#include "gameplay/named_point_sampler.h"
#include "knowledge/event_tracker.h"
#include "knowledge/throw_target_pair.h"
#include "navigation/inventory.h"
#include "tasks/task51fa.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

// A heap that has no room for an event memory and takes everything else.
class NoTrackerHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        // The event memory is recognised by its size alone, so another type of exactly that size
        // would be refused too. The null answer is what the spawn has to turn into its allocation
        // failure code.
        if (size == sizeof(EventTracker)) return nullptr;
        return GetDefaultAllocator()->Alloc(size, alignment);
    }
    // Blocks handed out above come from the default allocator, so they go straight back to it.
    void Free(void* block, size_t size, size_t alignment) override {
        GetDefaultAllocator()->Free(block, size, alignment);
    }
};

class VariantDTest : public VariantFixture {
public:
    // The base fixture is set up first, since the clock and the spawn parameters used here are
    // inherited from it. Zeroing the class counters lets tests compare against absolute numbers
    // such as one launch or one grab.
    void SetUp() override {
        VariantFixture::SetUp();
        CharacterVariantD::ResetCounts();
        EmitterService::ResetForTests();
        SpawnDataFixture::Describe(&params_, CharacterVariantD::kTypeHash, 0);
    }
    void TearDown() override {
        // The characters go first, while the emitter service and the base fixture they were
        // spawned with still stand. The rest comes down in the reverse of the order in which SetUp
        // built it.
        owned_.clear();
        EmitterService::ResetForTests();
        VariantFixture::TearDown();
    }
    // `seatedIn`: the carrier the character sits in and asks to leave at spawn.
    CharacterVariantD* SpawnOne(SpawnResult* result, CharacterVariantB* seatedIn = nullptr) {
        CharacterVariantD* character = Own<CharacterVariantD>();
        // The seat has to be in place before SpawnInit runs, because the request to leave the
        // carrier is made during the spawn itself.
        if (seatedIn != nullptr) {
            character->carrierHandle = seatedIn->GetHandle();
            character->seatedFlag = 1;
        }
        PrepareForSpawn(character, &clock_, &bones_.skeleton);
        character->SpawnInit(result, &params_.parameters);
        return character;
    }
    CharacterVariantD* Spawned() {
        SpawnResult result;
        CharacterVariantD* d = SpawnOne(&result);
        // A fatal ASSERT cannot be used in a function that returns a value, so a refused spawn is
        // recorded as a failure and the test carries on with the character it got.
        EXPECT_EQ(result.code, 0);
        return d;
    }

    OneBoneSkeleton bones_;
};

TEST_F(VariantDTest, SpawnOutcomes) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        bool behaviourRoot;
        bool trackerRoom;
        // The exact code SpawnInit must report. Zero is success, and the checks below derive their
        // expectations from that.
        int32_t code;
    };
    const Case cases[] = {
        {"the base refuses", false, true, Character::kNoBehaviourRoot},
        {"no room for the event memory", true, false, CharacterVariantD::kAllocationFailed},
        {"spawned", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a rebuilt fixture, so a behaviour root cleared for one case does
        // not carry over to the next. The extra pairs stay balanced with the SetUp and TearDown
        // that the framework runs around the body.
        TearDown();
        SetUp();
        if (!c.behaviourRoot) params_.parameters.behaviourRoot = 0;
        NoTrackerHeap heap;
        CharacterVariantB carrier;
        // The refusing heap is in force only around SpawnOne. The carrier is built before it is
        // pushed, and it is popped again before the checks run.
        if (!c.trackerRoom) HeapScope::Push(&heap);
        SpawnResult result;
        CharacterVariantD* d = SpawnOne(&result, &carrier);
        if (!c.trackerRoom) HeapScope::Pop();
        EXPECT_EQ(result.code, c.code);
        // One flag drives four checks: a refused spawn must leave no event memory, no request on
        // the carrier, no running emitter and no lifecycle notice. The team flag is checked apart
        // from these, because it is expected on failure as well.
        const bool spawned = c.code == 0;
        EXPECT_EQ(d->eventTracker != nullptr, spawned);
        EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), spawned ? d : nullptr) << "the carrier left";
        EXPECT_EQ(EmitterService::RunningCount(), spawned ? 1 : 0);
        EXPECT_EQ(d->lifecycleNoticeByte, spawned ? 1 : 0);
        EXPECT_NE(d->worldFlags & Character::kPlayerTeamFlag, 0) << "announced before the base runs";
    }
}

// The thrower's definition is its own unless the description names one; its records say it
// comes from a thrower.
TEST_F(VariantDTest, TheThrowersDefinitionAndRecordKind) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    ASSERT_NE(d->taskController, nullptr);
    PhaseResult result;
    // With no name in the parameters the controller gets the class's own default definition. The
    // second call, after the key is set to 0x77, shows that a given name replaces the one already
    // stored.
    d->InitialiseTaskParameters(&result, &params_.parameters, 0);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(d->taskController->definitionName, CharacterVariantD::kTaskParameterDefault);
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantD::kTaskParameterKey,
                           TypedValue::MakeKey(0x77));
    d->InitialiseTaskParameters(&result, &params_.parameters, 0);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(d->taskController->definitionName, 0x77u);
    RecordSource record;
    // Two things are checked on one record: the base's filled flag survives, and the kind is the
    // thrower's own. Both hold only if the class adds to the base's work instead of replacing it.
    d->FillRecordSource(&record, 0, 0);
    EXPECT_EQ(record.kind, CharacterVariantD::kRecordSourceKind);
    EXPECT_NE(record.flags & RecordSource::kFilled, 0) << "the base filled it first";
}

TEST_F(VariantDTest, ByteParametersFillTheFirstSlotFirst) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        int32_t first;  // -1: not given
        int32_t second;
        // Expected slot contents, where 255 marks a slot that was not filled. A value never leaves
        // a gap before it: the second parameter alone, 7, lands in slot 0 and gives 7, 255.
        uint8_t slots[2];
    };
    const Case cases[] = {
        {"none", -1, -1, {255, 255}},
        {"the second alone", -1, 7, {7, 255}},
        {"the first alone", 5, -1, {5, 255}},
        {"both", 5, 7, {5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The parameter is left out altogether for -1, so the class meets an absent key and not a
        // stored -1.
        if (c.first >= 0)
            SpawnParameterSet::Set(&params_.parameters, CharacterVariantD::kFirstByteParameter,
                                   TypedValue::MakeInt(c.first));
        if (c.second >= 0)
            SpawnParameterSet::Set(&params_.parameters, CharacterVariantD::kSecondByteParameter,
                                   TypedValue::MakeInt(c.second));
        CharacterVariantD* d = Spawned();
        EXPECT_EQ(d->byteParameters[0], c.slots[0]);
        EXPECT_EQ(d->byteParameters[1], c.slots[1]);
    }
}

TEST_F(VariantDTest, RemovalStopsTheEmitterAndTheFrameRefreshesItsParameters) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    // The emitter parameters are checked after one frame has run. The fallback of -1 passed to the
    // reads below tells a parameter that was never set from one set to zero.
    d->Update();
    EXPECT_FLOAT_EQ(
        EmitterService::GetParameter(d->emitterHandle, CharacterVariantD::kEmitterFlagParameter, -1.0f),
        0.0f);
    EXPECT_NE(
        EmitterService::GetParameter(d->emitterHandle, CharacterVariantD::kEmitterSessionParameter, -1.0f),
        -1.0f);
    // Removal has to undo both things the spawn created: the handle kept in the character no
    // longer finds an emitter, and the event memory is gone.
    d->OnRemoveFromWorld(0, 0, 0);
    EXPECT_EQ(EmitterService::Find(d->emitterHandle), nullptr);
    EXPECT_EQ(d->eventTracker, nullptr);
}

// Detaching in slot 1 releases only slot 1, and only while occupants may be released; either
// way the carrier's request is cleared and the character leaves the carrier.
TEST_F(VariantDTest, DetachFromCarrier) {
    ScopedAssertThrow assertThrow;
    // Both rounds build the same seating, with another character in slot 0 and the thrower in slot
    // 1. They differ only in the flag that allows the occupant slot to be emptied.
    for (const bool releases : {true, false}) {
        SCOPED_TRACE(releases ? "occupants released" : "only the request");
        CharacterVariantB carrier;
        Character other;
        CharacterVariantD* d = Spawned();
        carrier.occupantSlots[0] = other.GetHandle();
        carrier.occupantSlots[1] = d->GetHandle();
        // The request is filed for slot 1 on purpose. Finding slot 0 after the detach then shows
        // that the whole request was rewritten and not just its occupant handle.
        CharacterVariantB::SetPendingOccupant(&carrier, d, 1);
        d->carrierHandle = carrier.GetHandle();
        d->seatedFlag = 1;
        d->auxFlags = releases ? CharacterVariantD::kReleaseOnDetachFlag : 0;
        CharacterVariantD::DetachFromCarrier(d);
        EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), nullptr);
        EXPECT_EQ(carrier.pendingOccupant.slot, 0) << "the request cleared in slot 0";
        EXPECT_EQ(carrier.occupantSlots[0].Resolve(), &other);
        EXPECT_EQ(carrier.occupantSlots[1].Resolve(), releases ? nullptr : d);
        EXPECT_EQ(d->carrierHandle.Resolve(), nullptr);
        EXPECT_EQ(d->seatedFlag, 0);
        EXPECT_EQ(d->supportState, 1);
        // Stack objects end in reverse order, so the other character is destroyed before the
        // carrier. Emptying the slots keeps the carrier from ending while it still holds handles
        // to its occupants.
        carrier.occupantSlots[0].Clear();
        carrier.occupantSlots[1].Clear();
    }
    CharacterVariantD* alone = Spawned();
    // Starts from 0 so that the 1 read afterwards must have been written by the detach, even
    // though no carrier was there to leave.
    alone->supportState = 0;
    CharacterVariantD::DetachFromCarrier(alone);
    EXPECT_EQ(alone->supportState, 1) << "without a carrier the state is still cleared";
}

TEST_F(VariantDTest, ASeatedThrowerAsksForTheFreeSlotOnItsNextUpdate) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    Character other;
    CharacterVariantD* d = Spawned();
    // The seat is set up after the spawn, so the request seen below must come from Update and not
    // from SpawnInit.
    d->carrierHandle = carrier.GetHandle();
    d->seatedFlag = 1;
    // Occupying slot 0 makes the choice visible: the thrower has to find slot 1 free and ask for
    // that one.
    carrier.occupantSlots[0] = other.GetHandle();
    d->Update();
    EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), d);
    EXPECT_EQ(carrier.pendingOccupant.slot, 1) << "slot 0 is taken";
    EXPECT_EQ(d->seatedFlag, 0);

    // Once it has left, the next update asks nothing of the carrier.
    CharacterVariantB::SetPendingOccupant(&carrier, nullptr, 0);
    // The request was wiped just before this update, so an occupant found afterwards could only
    // come from a second request. The cleared seated flag is what keeps the thrower from asking
    // again.
    d->Update();
    EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), nullptr);
    carrier.occupantSlots[0].Clear();
}

TEST_F(VariantDTest, ANewLinkedObjectDropsThePreviousOneEvenWhenItsSpawnFails) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    Character previous;
    // Gives the character a live linked object and an item id, so that the spawn below has
    // something to replace.
    d->linkedObject = previous.GetHandle();
    d->linkedItemId = 0x5;
    CharacterVariantD::SpawnLinkedObject(d, 0x6, 0);  // no class makes linked objects here
    EXPECT_EQ(d->linkedObject.Resolve(), nullptr);
    // The new item id is kept although no object came of it, so the id alone does not prove that a
    // linked object exists. DropLinkedHandle is what brings it back to 0.
    EXPECT_EQ(CharacterVariantD::GetLinkedItemId(d), 0x6u);
    EXPECT_EQ(CharacterVariantD::DropLinkedHandle(d), 0);
    EXPECT_EQ(CharacterVariantD::GetLinkedItemId(d), 0u);
}

// The throw event becomes the throw message and is taken, so the base never sees it.
TEST_F(VariantDTest, TheThrowModuleEventIsTakenAndSentOn) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    int32_t heard = 0;
    // The listener captures nothing and counts through its context pointer. It is kept in a
    // variable so that registering and unregistering name the same listener and context pair.
    const NamedMessageListener listener = [](void* context, NamedMessage* /*message*/) {
        ++*static_cast<int32_t*>(context);
    };
    RegisterNamedMessageListener(CharacterVariantD::kThrowEventMessage, listener, &heard);
    NamedEventSource event{};
    event.sourceName = CharacterVariantD::kThrowModuleEvent;
    EXPECT_TRUE(d->HandleModuleEvent(&event));
    EXPECT_EQ(heard, 1);
    // An unknown event must be left unhandled and must not raise the message, so the count stays
    // at 1.
    event.sourceName = 0x1234;
    EXPECT_FALSE(d->HandleModuleEvent(&event)) << "other events are the base's, which takes none";
    EXPECT_EQ(heard, 1);
    // The registration holds the address of a local counter, so it has to end before the test body
    // does.
    UnregisterNamedMessageListener(CharacterVariantD::kThrowEventMessage, listener, &heard);
}

TEST(TargetSpecPair, PromotionMovesOnlySetSpecs) {
    ScopedAssertThrow assertThrow;
    Character aimed;
    TargetSpecPair pair;
    TargetSpecPair::Construct(&pair);
    TargetSpec none;
    // A freshly constructed pair has nothing set in either active spec, so the lookup reports
    // false.
    EXPECT_FALSE(TargetSpecPair::GetActive(&pair, &none));

    pair.pending[0].pointFrozen = 1;
    pair.pending[0].point = Vec4{1, 2, 3, 1};
    pair.pending[0].endFlag = 1;
    // The return value speaks for pending 1 alone: it is 0 here although pending 0 was moved to
    // active 0. A caller cannot read it as nothing having been promoted.
    EXPECT_EQ(TargetSpecPair::PromotePending(&pair), 0) << "pending 1 was not set";
    EXPECT_FLOAT_EQ(pair.active[0].point.x, 1.0f);
    EXPECT_FALSE(TargetSpecPair::IsSet(pair.pending[0])) << "emptied";
    EXPECT_FALSE(TargetSpecPair::IsSet(pair.active[1]));

    pair.pending[1].linkedEntity = aimed.GetHandle();
    pair.pending[1].endFlag = 1;
    // Pending 0 is empty by now, and promoting must not copy that emptiness over active 0. The
    // next lookup still finds the point with x = 1 there.
    EXPECT_EQ(TargetSpecPair::PromotePending(&pair), 1);
    TargetSpec active;
    ASSERT_TRUE(TargetSpecPair::GetActive(&pair, &active));
    EXPECT_FLOAT_EQ(active.point.x, 1.0f) << "active 0 first";
    // Writing the no-position value is enough to make a spec that holds only a point count as
    // unset. The lookup then falls through to active 1, which is set by its linked entity.
    pair.active[0].point = kNoPosition;
    ASSERT_TRUE(TargetSpecPair::GetActive(&pair, &active));
    EXPECT_EQ(active.linkedEntity.Resolve(), &aimed);
}

class VariantDArcTest : public VariantDTest {
public:
    void SetUp() override {
        // The base goes first because spawning needs its clock, skeleton and parameters. The
        // character is then put at the origin, so expected launch and ray positions can be read as
        // plain offsets.
        VariantDTest::SetUp();
        StaticLevel::Clear();
        d_ = Spawned();
        d_->transform.position = Vec4{0, 0, 0, 1};
        clip_.key = CharacterVariantD::kPointLaunchResource;
        // The table keeps the address of this member, and tests get the same pointer back from
        // LaunchResource. The entry therefore has to be removed in TearDown before the fixture
        // object goes away.
        AnimClips::File(&clip_);
    }
    void TearDown() override {
        AnimClips::Remove(CharacterVariantD::kPointLaunchResource);
        StaticLevel::Clear();
        VariantDTest::TearDown();
    }
    AnimClip clip_{};
    void AimAt(const Vec4& point, float speed = 12.0f) {
        // The aim is written to the pending spec and not to the active one, so the trajectory
        // update must promote it before it can cast rays. The speed travels in pointParam.
        TargetSpec& pending = d_->eventTracker->throwTargets.pending[0];
        pending.pointFrozen = 1;
        pending.point = point;
        pending.pointParam = speed;
    }
    static StaticShapeInfo Wall() { return StaticShapeInfo{~uint64_t{0}, 0, 0, nullptr}; }

    CharacterVariantD* d_ = nullptr;
};

// Clear, blocked and no target: the arc's sixteen rays, their answer, and a last batch that
// stands while nothing is aimed at.
TEST_F(VariantDArcTest, TheArcCheckCastsSixteenRaysTowardTheActiveSpec) {
    ScopedAssertThrow assertThrow;
    // With nothing aimed at, the batch stays invalid. Collecting from an invalid batch must then
    // leave the arc marked as not clear.
    CharacterVariantD::UpdateThrowTrajectory(d_);
    EXPECT_EQ(d_->trajectoryRays.valid, 0) << "no spec: no rays";
    CharacterVariantD::CollectTrajectoryResult(d_);
    EXPECT_EQ(d_->trajectoryClear, 0);

    AimAt(Vec4{10, 0, 0, 1});
    // Takes the clip away while a target is set, which separates the two reasons for casting no
    // rays: no spec, and no launch clip.
    AnimClips::Remove(CharacterVariantD::kPointLaunchResource);
    CharacterVariantD::UpdateThrowTrajectory(d_);
    EXPECT_EQ(d_->trajectoryRays.valid, 0) << "no launch clip: no rays";
    AnimClips::File(&clip_);
    AimAt(Vec4{10, 0, 0, 1});
    // The clip filed here has no tracks set up, so the launch point comes from defaults: 0.3 ahead
    // toward the target and 1.5 up. From there the rays follow the arc, and the one at index 15
    // ends near x = 10.
    CharacterVariantD::UpdateThrowTrajectory(d_);
    EXPECT_EQ(d_->spawnStamp2, clock_.now) << "the launch point was sampled";
    EXPECT_FLOAT_EQ(d_->trajectoryRays.rays[0].from.x, 0.3f) << "ahead toward the target";
    EXPECT_EQ(d_->trajectoryRays.resultCount, CharacterVariantD::kArcRays);
    EXPECT_EQ(d_->trajectoryRays.setting, CharacterVariantD::kArcRaySetting);
    EXPECT_FLOAT_EQ(d_->trajectoryRays.rays[0].from.y, 1.5f) << "from the launch point";
    EXPECT_NEAR(d_->trajectoryRays.rays[15].to.x, 10.0f, 0.05f) << "the last ray ends at the target";
    // Rays are cast in one call and judged in another. Collecting without a fresh update would
    // judge the earlier batch.
    CharacterVariantD::CollectTrajectoryResult(d_);
    EXPECT_EQ(d_->trajectoryClear, 1);

    // The box spans x 4 to 5 and z -1 to 1 and reaches up to y = 10, so it stands between the
    // launch point near x = 0.3 and the target at x = 10.
    StaticLevel::AddBox(Vec4{4, -1, -1, 1}, Vec4{5, 10, 1, 1}, Wall());
    CharacterVariantD::UpdateThrowTrajectory(d_);
    CharacterVariantD::CollectTrajectoryResult(d_);
    EXPECT_EQ(d_->trajectoryClear, 0) << "a wall across the arc";

    d_->eventTracker->throwTargets.active[0].point = kNoPosition;
    d_->trajectoryRays.valid = 1;
    // Three is neither empty nor a full batch of sixteen, so finding it unchanged shows that the
    // update did not touch the rays once the active spec was unset.
    d_->trajectoryRays.resultCount = 3;
    CharacterVariantD::UpdateThrowTrajectory(d_);
    EXPECT_EQ(d_->trajectoryRays.resultCount, 3) << "the last batch stands";
}

// The first set active spec that follows an entity moves to where the entity's snapshot looks,
// whichever of the two it is.
TEST_F(VariantDArcTest, TheActiveLinkedSpecFollowsItsEntitysSnapshot) {
    ScopedAssertThrow assertThrow;
    WorldEntity aimed;
    CharacterSnapshot snapshot;
    snapshot.lookPoint = Vec4{1, 2, 3, 1};
    snapshot.transform.position = Vec4{1, 0, 3, 1};
    // The spec is linked to the entity, but the position it receives is read through the snapshot
    // attached here.
    aimed.attachedState = &snapshot;
    TargetSpecPair& specs = d_->eventTracker->throwTargets;
    for (const int32_t which : {0, 1}) {
        // Emptying the pair each round leaves exactly one active spec set, so the second round
        // cannot be answered by the spec at index 0.
        TargetSpecPair::Construct(&specs);
        TargetSpec& spec = specs.active[which];
        spec.linkedEntity = aimed.GetHandle();
        CharacterVariantD::AdvanceActiveTargetSpec(d_);
        EXPECT_FLOAT_EQ(spec.point.x, 1.0f) << which;
        EXPECT_FLOAT_EQ(spec.point.z, 3.0f) << which;
    }
    TargetSpecPair::Construct(&specs);
    // The snapshot was declared after the entity and so is destroyed before it. Clearing the
    // pointer keeps the entity from ending with an address that is no longer valid.
    aimed.attachedState = nullptr;
}

// The clip's named launch point at its release moment, turned toward the target.
TEST_F(VariantDArcTest, TheLaunchPointIsTheClipsNamedPointFacingTheTarget) {
    ScopedAssertThrow assertThrow;
    clip_.trackCount = 1;
    clip_.tracks[0] = AnimTrack{};
    clip_.tracks[0].name = NamedPointSampler::kLaunchPointName;
    // Facing -z is half a turn about the vertical, which negates x and z and keeps y. With the
    // displacement scaled by the release moment r, the expected launch point is (-0.5r, 2r, -r).
    clip_.tracks[0].displacement = Vec4{0.5f, 2.0f, 1.0f, 0.0f};
    // Starts as true so that the false checked below must have been written by LaunchResource.
    bool toward = true;
    const AnimClip* resource = CharacterVariantD::LaunchResource(d_, &toward);
    EXPECT_EQ(resource, &clip_);
    EXPECT_FALSE(toward) << "no current target";
    const Vec4 launch = CharacterVariantD::LaunchPoint(d_, resource, Vec4{0, 0, -10, 1}, false);
    EXPECT_NEAR(launch.x, 0.5f * NamedPointSampler::kDefaultRelease * -1.0f, 1e-4f) << "turned to face -z";
    EXPECT_NEAR(launch.z, -1.0f * NamedPointSampler::kDefaultRelease, 1e-4f);
    EXPECT_NEAR(launch.y, 2.0f * NamedPointSampler::kDefaultRelease, 1e-4f);
    // The throw succeeds with no current target because the point to throw at is passed in. What
    // it cannot do without is the launch clip, as the second call shows.
    EXPECT_TRUE(d_->ThrowAtCurrentTarget(0, Vec4{0, 0, 5, 1}, 0));
    AnimClips::Remove(CharacterVariantD::kPointLaunchResource);
    EXPECT_FALSE(d_->ThrowAtCurrentTarget(0, Vec4{0, 0, 5, 1}, 0)) << "no launch clip";
}

// A spec aimed at a character whose snapshot holds things thrown at it binds the launch to
// the target's named point.
TEST_F(VariantDArcTest, ALaunchAtACharacterBindsToItsNamedPoint) {
    ScopedAssertThrow assertThrow;
    Projectile::ResetForTests();
    Character* target = Spawn<Character>(6.0f);
    CharacterSnapshot snapshot;
    target->attachedState = &snapshot;
    struct Case {
        uint8_t usesPoint;
        uint8_t attach;
        uint16_t flags;
        bool bound;
    };
    // The first row is the one that binds, and each other row changes a single condition: a frozen
    // point, an end flag of 0, or bit 0x10 in the snapshot's flags. One of these is enough to
    // leave the launch unbound.
    const Case cases[] = {{0, 1, 0, true}, {1, 1, 0, false}, {0, 0, 0, false}, {0, 1, 0x10, false}};
    for (const Case& k : cases) {
        snapshot.flags = k.flags;
        TargetSpec spec;
        Task51FAParams::Init(&spec);
        spec.pointFrozen = k.usesPoint;
        spec.linkedEntity = target->GetHandle();
        spec.endFlag = k.attach;
        spec.point = Vec4{6, 0, 0, 1};
        spec.pointParam = 12.0f;
        ASSERT_TRUE(CharacterVariantD::LaunchThrownObject(d_, spec));
        const ProjectileFlight* flight = Projectile::FindFlightOf(d_->GetHandle());
        ASSERT_NE(flight, nullptr);
        EXPECT_EQ(flight->launch.bindTarget.Resolve() == target, k.bound);
        EXPECT_EQ(flight->launch.bindPoint, k.bound ? CharacterVariantD::kBindPoint : 0u);
        // The projectile is destroyed through the flight record before that record is reset.
        // Without the reset the next round's lookup by thrower could find this round's flight.
        Entity::Destroy(flight->launch.object.Resolve());
        Projectile::ResetForTests();
    }
    // The snapshot lives only as long as this test body, so the character gives up its pointer to
    // it here.
    target->attachedState = nullptr;
}

// A throw leaves from the linked object while it resolves, else from the launch bone with the
// character's own rotation, else from where the character stands.
TEST_F(VariantDArcTest, AThrowLeavesFromTheLinkedObjectElseTheLaunchBone) {
    ScopedAssertThrow assertThrow;
    const uint64_t names[2] = {0x1, CharacterVariantD::kLaunchBone};
    Transform bones[2];
    Transform::InitIdentity(&bones[0]);
    Transform::InitIdentity(&bones[1]);
    bones[1].position = Vec4{1, 2, 3, 1};
    const Skeleton withBone{2, names, bones};
    // The same two arrays with a count of 1 hide the launch bone, which sits at index 1. The
    // fallback is tested without building different bone data.
    const Skeleton withoutBone{1, names, bones};
    // The bones have identity rotation, so turning the character toward +x makes it possible to
    // tell whose rotation the launch origin carries.
    d_->transform.rotation = Quat::FromForward(Vec4{1, 0, 0, 0});
    d_->transform.position = Vec4{5, 0, 5, 1};
    // The skeletons above are on the stack, so the driver's own one is remembered and put back at
    // the end.
    const Skeleton* kept = d_->GetAnimationDriver()->skeleton;

    d_->GetAnimationDriver()->skeleton = &withBone;
    Transform origin = CharacterVariantD::LaunchOrigin(d_);
    EXPECT_FLOAT_EQ(origin.position.x, 1.0f);
    EXPECT_FLOAT_EQ(origin.position.z, 3.0f);
    EXPECT_FLOAT_EQ(origin.rotation.y, d_->transform.rotation.y)
        << "the character's rotation, not the bone's";
    d_->GetAnimationDriver()->skeleton = &withoutBone;
    EXPECT_FLOAT_EQ(CharacterVariantD::LaunchOrigin(d_).position.x, 5.0f) << "no launch bone";

    Character held;
    held.transform.position = Vec4{-4, 1, 0, 1};
    d_->linkedObject = held.GetHandle();
    // The launch bone is available again here, so x = -4 shows that a held object takes precedence
    // over the bone and is not merely used when the bone is absent.
    d_->GetAnimationDriver()->skeleton = &withBone;
    origin = CharacterVariantD::LaunchOrigin(d_);
    EXPECT_FLOAT_EQ(origin.position.x, -4.0f);
    EXPECT_FLOAT_EQ(origin.rotation.y, held.transform.rotation.y);
    d_->linkedObject = EntityHandle{};
    d_->GetAnimationDriver()->skeleton = kept;
}

TEST_F(VariantDArcTest, RaysTheBatchDidNotAnswerCountAsFree) {
    ScopedAssertThrow assertThrow;
    RayQueryBatch& rays = d_->trajectoryRays;
    rays.valid = 1;
    rays.resultCount = 8;
    // Hits are planted from index 8 on. With a result count of 8 they lie outside the answered
    // range and are ignored, while a count of 9 brings index 8 in and the arc is blocked.
    for (int32_t i = 0; i < CharacterVariantD::kArcRays; ++i) rays.hitCounts[i] = i >= 8 ? 1 : 0;
    CharacterVariantD::CollectTrajectoryResult(d_);
    EXPECT_EQ(d_->trajectoryClear, 1);
    // The batch is marked valid again, so the second check does not depend on what the first
    // collection did with that flag.
    rays.valid = 1;
    rays.resultCount = 9;
    CharacterVariantD::CollectTrajectoryResult(d_);
    EXPECT_EQ(d_->trajectoryClear, 0);
}

TEST(VariantDFlightTime, AZeroHorizontalSpeedTakesTheDefaultTime) {
    // There is no horizontal motion to divide by, and neither the height difference of 5 nor the
    // vertical speed of 9 is used in its place.
    EXPECT_FLOAT_EQ(CharacterVariantD::FlightTime(Vec4{0, 0, 0, 1}, Vec4{0, 5, 0, 1}, Vec4{0, 9, 0, 0}),
                    1.0f);
    // The time is horizontal distance over horizontal speed: an offset of (6, 8) is 10 long, a
    // velocity of (3, 4) is 5, and 10 / 5 gives 2. The vertical speed of 1 plays no part.
    EXPECT_FLOAT_EQ(CharacterVariantD::FlightTime(Vec4{0, 0, 0, 1}, Vec4{6, 0, 8, 1}, Vec4{3, 1, 4, 0}),
                    2.0f);
}

TEST(VariantDProjectile, EachKindLaunchesWithItsKey) {
    // Pairs of item kind and the key of the projectile made for it. The last row stands for an
    // unknown kind, which must give 0 and not one of the other keys.
    const uint64_t cases[][2] = {{0x2a3164cb4a1c95d9, 0x5588ad085a1fc3df},
                                 {0xcb7e4696d38d13e3, 0xcddb9ff5a0da1f2b},
                                 {0xe11aca4625d26fa9, 0x63da9a692d8640c9},
                                 {0xf9236d1e24832c9a, 0x2490a725040ab6be},
                                 {0x1234, 0}};
    for (const auto& c : cases) EXPECT_EQ(CharacterVariantD::ProjectileKey(c[0]), c[1]) << std::hex << c[0];
}

// The throw sends a fresh projectile made by the kind's effect key from the held object's
// place; the held object itself is let go and stays where it was.
TEST_F(VariantDArcTest, ALaunchSendsAFreshProjectileFromTheHeldObject) {
    ScopedAssertThrow assertThrow;
    Projectile::ResetForTests();
    MovingObjects::Clear();
    Character held;
    held.transform.position = Vec4{0, 1.5f, 0, 1};
    // The held object sets the launch origin, so its height of 1.5 is expected again in the flight
    // record although the object itself does not fly.
    d_->linkedObject = held.GetHandle();
    TargetSpec spec;
    Task51FAParams::Init(&spec);
    spec.pointFrozen = 1;
    spec.point = Vec4{8, 0, 0, 1};
    spec.pointParam = 12.0f;
    // This kind is known to ProjectileKey, and the settings type checked on the new object further
    // down is the key it maps to.
    spec.itemKey = 0xcb7e4696d38d13e3;
    spec.itemValue = 0x5151;
    spec.alreadySpawned = 1;
    ASSERT_TRUE(CharacterVariantD::LaunchThrownObject(d_, spec));
    EXPECT_EQ(CharacterVariantD::GetCounts().launches.load(), 1u);
    EXPECT_EQ(d_->linkedObject.Resolve(), nullptr) << "let go";
    EXPECT_EQ(Projectile::FindFlight(held.GetHandle()), nullptr) << "the held object does not fly";
    const ProjectileFlight* flight = Projectile::FindFlightOf(d_->GetHandle());
    ASSERT_NE(flight, nullptr);
    // The flight holds only a handle, so the object is resolved and then cast. The ASSERT that
    // follows stops the test before a null result is read.
    auto* object = SpawnedObject::Cast(flight->launch.object.Resolve());
    ASSERT_NE(object, nullptr) << "an object of the projectile type";
    EXPECT_EQ(object->settingsType, 0xcddb9ff5a0da1f2bu);
    EXPECT_EQ(object->spawnOwner.Resolve(), d_);
    EXPECT_FLOAT_EQ(flight->launch.origin.y, 1.5f);
    EXPECT_EQ(flight->spawn.kind, spec.itemKey);
    EXPECT_EQ(flight->spawn.data, 0x5151u);
    EXPECT_EQ(flight->spawn.flag, 1);
    EXPECT_TRUE(flight->spawn.switches[0] && flight->spawn.switches[1]);
    EXPECT_LE(flight->velocity.y, 20.0f);
    EXPECT_GT(flight->velocity.x, 0.0f) << "toward the point";
    EXPECT_EQ(MovingObjects::Count(), 1);
    // One large step is enough to bring the flight down. Landing takes the object off the moving
    // list but does not destroy it, so the test does that itself on the next line.
    Projectile::StepAll(10.0f);
    EXPECT_EQ(MovingObjects::Count(), 0) << "a landed object leaves the list";
    Entity::Destroy(object);

    // A throw high up leaves no faster upward than the vertical cap.
    spec.point = Vec4{1, 60, 0, 1};
    // A target 60 up and only 1 across at speed 60 needs a steep launch, so the vertical part
    // exceeds the limit and is cut to exactly 20.
    spec.pointParam = 60.0f;
    ASSERT_TRUE(CharacterVariantD::LaunchThrownObject(d_, spec));
    flight = Projectile::FindFlightOf(d_->GetHandle());
    ASSERT_NE(flight, nullptr);
    EXPECT_FLOAT_EQ(flight->velocity.y, 20.0f);
    Entity::Destroy(flight->launch.object.Resolve());
    Projectile::ResetForTests();
}

// The incoming scan: nothing qualifying chooses nothing; of two at the same distance the first
// in the list wins; a near one raises the higher priority.
TEST_F(VariantDArcTest, TheIncomingScanChoosesTheNearestQualifyingObject) {
    ScopedAssertThrow assertThrow;
    Character first;
    Character second;
    Character slow;
    // The object comes straight at the character, so its speed of 0.1 is what rules it out. The
    // next entry has the opposite problem: fast enough at 10, but heading away.
    const MovingObjectEntry slowOnly[] = {{Vec4{0, 1, 2, 1}, Vec4{0, 0, -0.1f, 0}, slow.GetHandle(), 0}};
    EXPECT_EQ(CharacterVariantD::ChooseIncoming(d_, slowOnly, 1).index, -1);
    const MovingObjectEntry away[] = {{Vec4{0, 1, 2, 1}, Vec4{0, 0, 10, 0}, first.GetHandle(), 0}};
    EXPECT_EQ(CharacterVariantD::ChooseIncoming(d_, away, 1).index, -1) << "moving away";
    // A slow object counts high up and close by; far off it must be as fast as the limit.
    const MovingObjectEntry slowNear[] = {{Vec4{0, 3.5f, 0.5f, 1}, Vec4{0, 0, -1, 0}, slow.GetHandle(), 0}};
    EXPECT_EQ(CharacterVariantD::ChooseIncoming(d_, slowNear, 1).index, 0);
    // The same height and velocity as the accepted entry above, moved 8 along x. Distance alone
    // therefore turns the answer from index 0 to -1.
    const MovingObjectEntry slowFar[] = {{Vec4{8, 3.5f, 0.5f, 1}, Vec4{0, 0, -1, 0}, slow.GetHandle(), 0}};
    EXPECT_EQ(CharacterVariantD::ChooseIncoming(d_, slowFar, 1).index, -1);

    // Two mirror images, 4 in front and 4 behind, both closing at 10, so they tie on distance.
    // Index 0 can win only if a later entry has to be strictly better to replace an earlier one.
    const MovingObjectEntry twins[] = {{Vec4{0, 2.5f, 4, 1}, Vec4{0, 0, -10, 0}, first.GetHandle(), 0},
                                       {Vec4{0, 2.5f, -4, 1}, Vec4{0, 0, 10, 0}, second.GetHandle(), 0}};
    const CharacterVariantD::IncomingChoice choice = CharacterVariantD::ChooseIncoming(d_, twins, 2);
    EXPECT_EQ(choice.index, 0);
    EXPECT_NEAR(choice.distance, 0.0f, 1.0e-3f) << "both pass through the character's reach";

    MovingObjects::Clear();
    // This one passes with a constant sideways offset of 5. It is in the list and moving fast, yet
    // the scan must leave the target request empty.
    MovingObjects::Set(second.GetHandle(), Vec4{5, 2.5f, 4, 1}, Vec4{0, 0, -10, 0}, 0);
    CharacterVariantD::ScanIncomingObjects(d_);
    EXPECT_EQ(d_->targetRequest.entity.Resolve(), nullptr) << "passing 5 m away: beyond the react distance";
    MovingObjects::Clear();
    MovingObjects::Set(first.GetHandle(), Vec4{0, 2.5f, 4, 1}, Vec4{0, 0, -10, 0}, 0);
    CharacterVariantD::ScanIncomingObjects(d_);
    EXPECT_EQ(d_->targetRequest.entity.Resolve(), &first);
    EXPECT_EQ(d_->targetRequest.priority, 4);
    // The request carries an end time counted from the present clock, so it lapses by itself
    // unless a later scan renews it.
    EXPECT_EQ(d_->targetRequest.expiry, clock_.now + CharacterVariantD::kIncomingRequestTime);
    // The entries refer to characters on this stack, so the shared list is emptied before they
    // end.
    MovingObjects::Clear();
}

// Of the spawn points, one whose owner matches the side wins over nearer ones that do not; among
// equals the nearer, and the earlier of equal distances.
TEST_F(VariantDTest, TheSpawnPointMatchingTheSideWins) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    d->transform.position = Vec4{0, 0, 0, 1};
    Character waiting;  // state 0: matches side 1
    waiting.scriptId = 501;
    waiting.stateWord = 0;
    Character busy;  // state 1: matches side 2
    busy.scriptId = 502;
    busy.stateWord = 1;
    // Builds an answer in the order tests read best, with the flag that sets a point apart last
    // and off by default. Every point lies on the x axis, so x is its distance from the character
    // at the origin.
    auto answer = [](uint16_t id, uint32_t owner, float x, uint8_t apart = 0) {
        return InteractionPointAnswer{apart, id, owner, Vec4{x, 0, 0, 1}};
    };
    struct Case {
        const char* name;
        std::vector<InteractionPointAnswer> answers;
        int32_t side;
        // An index into the answers, not a point id, with -1 for no choice. In the case of a
        // matching owner over a nearer one, script 502 stands at 1 and 501 at 3; side 1 matches
        // 501, so index 1 is expected.
        int32_t expected;
    };
    const Case cases[] = {
        {"none", {}, 1, -1},
        {"side 0: the nearest", {answer(1, 501, 3), answer(2, 502, 1)}, 0, 1},
        {"the matching owner over a nearer one", {answer(1, 502, 1), answer(2, 501, 3)}, 1, 1},
        {"side 2 matches the busy owner", {answer(1, 501, 1), answer(2, 502, 3)}, 2, 1},
        {"a point set apart never matches", {answer(1, 501, 1, 1), answer(2, 0, 3)}, 1, 0},
        {"equal distances keep the earlier", {answer(1, 501, 2), answer(2, 501, 2)}, 1, 0},
        {"empty answers are skipped",
         {answer(InteractionPointAnswer::kEmpty, 501, 0), answer(2, 0, 5)},
         1,
         1},
    };
    // The first case passes an empty vector, whose data pointer may be null, so the function must
    // decide from the count of 0 before it reads an answer.
    for (const Case& c : cases)
        EXPECT_EQ(CharacterVariantD::ChooseSpawnPoint(d, c.answers.data(),
                                                      static_cast<int32_t>(c.answers.size()), c.side),
                  c.expected)
            << c.name;
    // An owner on its way out of the world counts as none: the nearer point wins again. Its
    // removal is never carried out: its handle goes stale with it.
    const InteractionPointAnswer leaving[] = {answer(1, 501, 3), answer(2, 502, 1)};
    EXPECT_EQ(CharacterVariantD::ChooseSpawnPoint(d, leaving, 2, 1), 0);
    Entity::RequestRemoval(&waiting);
    // The request for removal alone ends the match that made the point at distance 3 win. With no
    // owner matching side 1 the nearer point at distance 1 is taken, which is index 1.
    EXPECT_EQ(CharacterVariantD::ChooseSpawnPoint(d, leaving, 2, 1), 1);
    const struct {
        uint64_t kind;
        uint32_t flags;
        int32_t side;
    } kinds[] = {{0x1f7698c061c208c9, 66, 0}, {0x2407637546e597a1, 1, 1},  {0x3fb6d7987b09ae82, 1, 2},
                 {0x69d88ef4b2618980, 1, 0},  {0xef3b788fe726687d, 64, 0}, {0x5, 0, 0}};
    // Each kind is turned into flags and a side. The last entry is an unknown kind, which gives
    // zero for both and so a search that favours no owner.
    for (const auto& k : kinds) {
        EXPECT_EQ(CharacterVariantD::SpawnPointFilterOf(k.kind).flags, k.flags) << std::hex << k.kind;
        EXPECT_EQ(CharacterVariantD::SpawnPointFilterOf(k.kind).side, k.side) << std::hex << k.kind;
    }
}

// An announced thrower entering the world takes the spawn point near it and, when the point
// asks for it, stands on it.
TEST_F(VariantDTest, WorldEntryTakesTheNearbySpawnPoint) {
    ScopedAssertThrow assertThrow;
    InteractionPoints::Reset();
    CharacterVariantD* d = Spawned();
    d->transform.position = Vec4{0, 0, 0, 1};
    Transform far{};
    far.position = Vec4{30, 0, 0, 1};
    Transform near{};
    near.position = Vec4{2, 0, 1, 1};
    InteractionPoints::PlaceOnObject(7, far, 19, 0);
    InteractionPoints::PlaceOnObject(8, near, 19, 0);
    // Only the near point, id 8, asks for the character to be placed on it. The other is 30 away,
    // so both the choice of point and the snap show in the final position.
    InteractionPoints::SetFlags(8, CharacterVariantD::kSnapToPointFlag);
    PhaseResult result;
    d->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(d->physicsActive, 1);
    EXPECT_EQ(CharacterVariantD::GetCounts().spawnPoints.load(), 1u);
    EXPECT_EQ(d->interaction.pointId, 8) << "the chosen point is the character's";
    EXPECT_FLOAT_EQ(d->transform.position.x, 2.0f) << "placed on the point";
    EXPECT_FLOAT_EQ(d->transform.position.z, 1.0f);

    d->stepFlags |= 0x08;  // keeps its place
    // Back to the origin, so a second snap would show as x = 2. The step flag set above must
    // prevent it.
    d->transform.position = Vec4{0, 0, 0, 1};
    d->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_FLOAT_EQ(d->transform.position.x, 0.0f);
    // The step flag is dropped before the team flag is cleared, so that the third entry is held
    // back by the missing announcement alone.
    d->stepFlags = 0;
    d->worldFlags &= static_cast<uint8_t>(~Character::kPlayerTeamFlag);  // not announced
    d->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_FLOAT_EQ(d->transform.position.x, 0.0f);
    // The count is still the one from the first entry, which means neither of the later entries
    // took a spawn point.
    EXPECT_EQ(CharacterVariantD::GetCounts().spawnPoints.load(), 1u);
    InteractionPoints::Reset();
}

// A free point of the nearby kind takes the thrower when asked strongly enough; a weaker ask,
// or no fresh list of free points, leaves it where it stands.
TEST_F(VariantDTest, ANearbyFreePointTakesTheThrowerAboveTheThreshold) {
    ScopedAssertThrow assertThrow;
    InteractionPoints::Reset();
    const int32_t kind = CharacterVariantD::kNearbyPointKind;
    InteractionKindDef definition;
    definition.kind = kind;
    // The kind is filed in the interaction table before the point of that kind is placed, and both
    // tables are emptied again at the end.
    InteractionKindTable::File(GetInteractionKindTable(), definition);
    CharacterVariantD* d = Spawned();
    Transform at{};
    at.position = Vec4{3, 0, 4, 1};
    InteractionPoints::PlaceOnObject(9, at, static_cast<uint8_t>(kind), 0);
    // The strength must be above the threshold, not equal to it: 0.9 moves the thrower and 0.5
    // does not. The last row repeats 0.9 without a list, so there the absent list is the reason
    // for staying.
    const struct {
        const char* name;
        bool listed;
        float x;
        bool moves;
    } cases[] = {
        {"a free point, asked strongly", true, 0.9f, true},
        {"asked at the threshold", true, 0.5f, false},
        {"asked weakly", true, 0.3f, false},
        {"no list of free points", false, 0.9f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d->transform.position = Vec4{0, 0, 0, 1};
        // Clears what the previous round stored, so the unlisted case does not find the first
        // case's free point again.
        Character::ResetInteractionList(d, kind);
        if (c.listed) {
            InteractionCandidateList list;
            list.entries[list.count].pointId = 9;
            // Both writes go to the same entry: the count is read as the index first and raised
            // only after this one.
            list.entries[list.count++].type = 1;
            Character::StoreInteractionList(d, list, kind);
        }
        Transform out{};
        EXPECT_EQ(d->RelocateToInteractionPoint(c.x, &out), c.moves);
        EXPECT_FLOAT_EQ(d->transform.position.x, c.moves ? 3.0f : 0.0f);
        if (c.moves) {
            EXPECT_FLOAT_EQ(out.position.z, 4.0f) << "out is the new transform";
        }
    }
    InteractionKindTable::Reset(GetInteractionKindTable());
    InteractionPoints::Reset();
}

TEST_F(VariantDTest, TheKeyedFlagIsReadFromTheStore) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    EXPECT_FALSE(CharacterVariantD::IsFlaggedInKeyedValues(d));
    const uint64_t key = CharacterVariantD::kFlaggedKey;
    // The store is first asked while it has no such key, then with 2, then with 1 assigned over
    // the 2. Only the exact value 1 counts as flagged; being present or nonzero is not enough.
    for (const int32_t value : {2, 1}) {
        SortedKeyInsertResult inserted;
        LockedKeyVector::InsertOrAssign(d->GetKeyedStore(), &inserted, &key, TypedValue::MakeInt(value));
        EXPECT_EQ(CharacterVariantD::IsFlaggedInKeyedValues(d), value == 1) << value;
    }
    uint64_t answer = 0;
    EXPECT_EQ(*d->GetClassKey(&answer), CharacterVariantD::kClassKey);
    EXPECT_EQ(*d->GetTypeNameKey(&answer), CharacterVariantD::kTypeNameKey);
}

// The scalar source is switched to mode 1 with channel 1 on; probe B looks ahead by the spread
// of the two named points (none here: straight above the character).
TEST_F(VariantDTest, TheSpawnSetsTheScalarSourceAndProbeBLooksAhead) {
    ScopedAssertThrow assertThrow;
    ScalarSource source;
    CharacterVariantD* d = Own<CharacterVariantD>();
    // Attached before the spawn, because SpawnInit is what switches the source's mode and channel.
    d->scalarSource = &source;
    PrepareForSpawn(d, &clock_, &bones_.skeleton);
    SpawnResult result;
    d->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(source.mode, 1);
    EXPECT_EQ(source.channel, 1);
    EXPECT_EQ(source.channelOn, 1);
    d->transform.position = Vec4{0, 0, 5, 1};
    CharacterVariantD::UpdateProbeB(d);
    EXPECT_FLOAT_EQ(d->probeB.lastPoint.z, 5.0f);
    // With no named points the probe sits 0.5 along the character's up vector, here at (0, 0.5,
    // 5). The box added further down has its top at 0.2, just below that point.
    EXPECT_FLOAT_EQ(d->probeB.lastPoint.y, 0.5f);
    EXPECT_EQ(d->probeBResult, 0) << "nothing stands below the point";
    StaticLevel::AddBox(Vec4{-10, -1, -10, 1}, Vec4{10, 0.2f, 10, 1},
                        StaticShapeInfo{~uint64_t{0}, 0, 0, nullptr});
    CharacterVariantD::UpdateProbeB(d);
    CharacterVariantD::UpdateProbeB(d);  // an answer is read one submit later
    EXPECT_EQ(d->probeBResult, 1) << "ground below the point";
    StaticLevel::Clear();
    // With up turned to +x the same offset of 0.5 moves to x and the height becomes 0, so the
    // probe follows the character's own up and not the world's.
    d->upVector = Vec4{1, 0, 0, 0};
    CharacterVariantD::UpdateProbeB(d);
    EXPECT_FLOAT_EQ(d->probeB.lastPoint.x, 0.5f) << "above the character along its own up";
    EXPECT_FLOAT_EQ(d->probeB.lastPoint.y, 0.0f);
    // The character belongs to the fixture and outlives this local source, so the pointer is taken
    // back here.
    d->scalarSource = nullptr;
}

// The frame's steps: the pre-update step, the query bit from the two tuning values, the kind
// notice and the session kind's emitter parameter.
struct Counting : CharacterVariantD {
    // Counts calls and does not pass them on, so the base's own pre-update step does not run for
    // this type.
    void PreUpdateStep() override { ++preSteps; }
    // This and the overrides below answer from plain fields, so a test can set each condition
    // directly without building the world state that would cause it.
    bool ActionGate() const override { return gate; }
    bool IsBlockedStateA(const Character* /*asker*/, int32_t /*a*/, int32_t /*b*/) const override {
        return blocked;
    }
    bool IsInSpecialState() const override { return special; }
    bool ConfirmsSpecialState() const override { return confirms; }
    bool blocked = false;
    bool special = false;
    bool confirms = false;
    // Returns the object without clearing the field, so the caller receives it but the test keeps
    // its own pointer.
    WorldEntity* DetachHeldObject() override { return held; }
    uint32_t preSteps = 0;
    bool gate = false;
    WorldEntity* held = nullptr;
};

TEST_F(VariantDTest, TheFrameRunsThePreStepTheTuningBitAndTheKindNotice) {
    ScopedAssertThrow assertThrow;
    Counting* d = Own<Counting>();
    PrepareForSpawn(d, &clock_, &bones_.skeleton);
    SpawnResult result;
    d->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0);
    d->kindId = 0x4b1d;
    KindNotices::Reset();
    TuningValues::Reset();
    struct Case {
        float a;
        float b;
        bool gate;
        uint8_t globalFlag;
        bool bit;
    };
    // The bit is set when the first value is nonzero, or when the second is nonzero and the gate
    // is open, and in either case only while the global flag is 0. Row three fails on the gate,
    // and row five on the global flag although both values are 1.
    const Case cases[] = {{0, 0, true, 0, false},
                          {1, 0, false, 0, true},
                          {0, 1, false, 0, false},
                          {0, 1, true, 0, true},
                          {1, 1, true, 1, false}};
    for (const Case& k : cases) {
        TuningValues::Set(CharacterVariantD::kFirstTuningName, k.a);
        TuningValues::Set(CharacterVariantD::kSecondTuningName, k.b);
        d->gate = k.gate;
        GlobalModeFlag = k.globalFlag;
        d->Update();
        EXPECT_EQ((d->queryFlags & CharacterVariantD::kQueryBit4) != 0, k.bit)
            << k.a << " " << k.b << " " << k.gate;
    }
    GlobalModeFlag = 0;
    TuningValues::Reset();
    // Five cases mean five updates. An exact 5 shows that the pre-step and the kind notice happen
    // once a frame and that the spawn adds none.
    EXPECT_EQ(d->preSteps, 5u);
    EXPECT_EQ(KindNotices::CountOf(0x4b1d), 5u);
    // Variant C keeps its own counters, which this fixture's SetUp does not reset by name, so the
    // test compares with the value before the update instead of with an absolute number.
    const uint64_t attempts = CharacterVariantC::GetCounts().placementAttempts.load();
    d->carrierId = 0x7777;
    // A pending boarding with a carrier id is what makes variant C's part of the update try a
    // placement. It is the visible sign that the inherited update is still called.
    d->boardingPending = 1;
    d->Update();
    EXPECT_EQ(CharacterVariantC::GetCounts().placementAttempts.load(), attempts + 1)
        << "variant C's update ran";
    d->boardingPending = 0;
    // Kinds 0, 1, 2 and 4 raise the emitter parameter, while 3 and 5 set it to 0. The session
    // changes between updates on one character, so the value must be rewritten each frame and not
    // fixed at spawn.
    const struct {
        int32_t session;
        bool raised;
    } sessions[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, true}, {5, false}};
    // Raised, the parameter is the shared constant a full chance pattern's rate stands for.
    ChancePattern full;
    ChancePattern::SetRate(&full, 1.0f);
    for (const auto& k : sessions) {
        SessionKind::Set(k.session);
        d->Update();
        EXPECT_FLOAT_EQ(EmitterService::GetParameter(d->emitterHandle,
                                                     CharacterVariantD::kEmitterSessionParameter, -1.0f),
                        k.raised ? full.rate : 0.0f)
            << k.session;
    }
    SessionKind::Set(0);
    KindNotices::Reset();

    // Removal gives back the character's reference to the object it held.
    Character object;
    // Two references are added so that the result can tell one release from clearing: removal must
    // take off exactly one and leave 1.
    EntityReferences::Add(&object);
    EntityReferences::Add(&object);
    d->held = &object;
    d->OnRemoveFromWorld(0, 0, 0);
    EXPECT_EQ(EntityReferences::Count(&object), 1);
    EntityReferences::Reset();
}

TEST_F(VariantDTest, TheSessionMarkAndTheAssociatedObject) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Own<CharacterVariantD>();
    Character other;
    // Set before the spawn on purpose, since the check is that SpawnInit clears an association
    // left from earlier.
    d->SetAssociatedObject(&other);
    EXPECT_TRUE(d->associatedObject.IsSet());
    PrepareForSpawn(d, &clock_, &bones_.skeleton);
    SpawnResult result;
    d->SpawnInit(&result, &params_.parameters);
    EXPECT_FALSE(d->associatedObject.IsSet()) << "the spawn lets it go";
    EXPECT_FALSE(CharacterVariantD::IsSessionMarkCurrent(d));
    // The message stores the clock's session number as the mark, and the mark counts as current
    // only while the two are equal. Moving the clock from 7 to 8 is enough to make it stale
    // without touching the character.
    clock_.session = 7;
    TypedValue reply;
    SendNamedMessage(&reply, d->GetHandle(), CharacterVariantD::kSessionMarkMessage, EntityHandle{});
    EXPECT_EQ(d->sessionMark, 7u);
    EXPECT_TRUE(CharacterVariantD::IsSessionMarkCurrent(d));
    clock_.session = 8;
    EXPECT_FALSE(CharacterVariantD::IsSessionMarkCurrent(d)) << "a new session";
}

// With no target the thrower glances at the nearest glance object ahead, to its side.
TEST_F(VariantDTest, TheGlanceTurnsTowardTheNearestGlanceObjectAhead) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    Transform::InitIdentity(&d->transform);
    d->transform.position = Vec4{1, 0, 1, 1};  // off the origin: offsets are from the character
    AnimationComponent* animation = Entity::GetAnimationComponent(d);
    AnimParameter* side =
        AnimationComponent::AddParameter(animation, CharacterVariantD::kGlanceSideParameter);
    AnimParameter* glance = AnimationComponent::AddParameter(animation, CharacterVariantD::kGlanceParameter);
    ASSERT_NE(side, nullptr);
    ASSERT_NE(glance, nullptr);
    // Runs once with no objects in the index, which must leave the side parameter at state 0 and
    // value 0.
    CharacterVariantD::UpdateGlanceParameters(d);
    EXPECT_EQ(side->state, 0u) << "nothing to glance at";
    EXPECT_FLOAT_EQ(side->value, 0.0f);

    Character* behind = Spawn<Character>(0.0f);
    // From the character at (1, 0, 1) this one is 6 away, while the one ahead at (3, 0, 5) is
    // about 4.47 away. The nearest therefore decides, and it lies ahead and to the right.
    behind->transform.position = Vec4{1, 0, -5, 1};  // farther than the one ahead
    Character* right = Spawn<Character>(0.0f);
    right->transform.position = Vec4{3, 0, 5, 1};
    struct {
        Character* entity;
        uint64_t kind;
    } objects[] = {{behind, CharacterVariantD::kGlanceKinds[0]}, {right, CharacterVariantD::kGlanceKinds[1]}};
    for (const auto& o : objects) {
        o.entity->nameHash = o.kind;
        SpatialIndex::Add(SpatialIndex::Get(), o.entity, 0.5f);
    }
    // Both an input and an output: it holds the squared limit, and a find lowers it. This is why a
    // second search with the same variable finds nothing nearer.
    float best = 100.0f;
    Vec4 direction{};
    EXPECT_TRUE(
        CharacterVariantD::FindNearestOfKind(d, CharacterVariantD::kGlanceKinds[1], &best, &direction));
    // From the character to the nearest point of the object's sphere, not to its centre.
    const float reach = std::sqrt(20.0f) - 0.5f;
    // The offset (2, 0, 4) has length sqrt(20), about 4.472. Less the radius of 0.5 that is 3.972,
    // and its square of about 15.78 is what the search reports.
    EXPECT_NEAR(best, reach * reach, 1e-4f);
    EXPECT_FALSE(
        CharacterVariantD::FindNearestOfKind(d, CharacterVariantD::kGlanceKinds[1], &best, &direction))
        << "nothing nearer than the best";
    CharacterVariantD::UpdateGlanceParameters(d);
    EXPECT_EQ(side->state, CharacterVariantD::kSideRightState);
    EXPECT_EQ(glance->state, CharacterVariantD::kGlanceRightState);
    EXPECT_GT(side->value, 0.0f);
    EXPECT_EQ(side->mode, 1);
    SpatialIndex::Remove(SpatialIndex::Get(), behind);
    // Zeroed by hand so that a value above 0 afterwards must have been written by this update and
    // not left from the one before.
    side->value = 0.0f;
    CharacterVariantD::UpdateGlanceParameters(d);
    EXPECT_GT(side->value, 0.0f) << "one kind about is enough";
    SpatialIndex::Add(SpatialIndex::Get(), behind, 0.5f);
    // Moving the object to x = -1 puts it 2 to the left of the character, which stands at x = 1.
    // It is not filed again, so the search has to work from its present position.
    right->transform.position = Vec4{-1, 0, 5, 1};
    glance->value = 0.0f;
    CharacterVariantD::UpdateGlanceParameters(d);
    EXPECT_EQ(side->state, CharacterVariantD::kSideLeftState);
    // Now 8 behind the character, with the other object 6 behind, so the nearest one is no longer
    // ahead and the side value must return to 0.
    right->transform.position = Vec4{1, 0, -7, 1};
    CharacterVariantD::UpdateGlanceParameters(d);
    EXPECT_FLOAT_EQ(side->value, 0.0f) << "behind: no glance";
    // The spatial index is shared, so both objects are taken out before the test leaves them.
    for (const auto& o : objects) SpatialIndex::Remove(SpatialIndex::Get(), o.entity);
}

// World entry copies a stored target profile, asks to approach a point it does not snap to, and
// spends the placement flag.
TEST_F(VariantDTest, WorldEntryCopiesTheStoredProfileAndApproachesAnUnsnappedPoint) {
    ScopedAssertThrow assertThrow;
    InteractionPoints::Reset();
    ApproachRequests::Reset();
    StoredTargetProfiles::Reset();
    CharacterVariantD* d = Spawned();
    d->scriptId = 0x5c01;
    StoredTargetProfile profile{};
    profile.bytes[0] = 9;
    // Marks at index 0 and index 671 show that the copy into the event memory reaches from the
    // start of the block to its far end.
    profile.bytes[671] = 4;
    StoredTargetProfiles::Store(0x5c01, profile);
    Character* owner = Spawn<Character>(2.0f);
    owner->scriptId = 0x601;
    Transform near{};
    near.position = Vec4{2, 0, 1, 1};
    // Placed without the snap flag and with an owner whose script id is 0x601. The thrower then
    // stays at the origin and asks to approach that owner instead.
    InteractionPoints::PlaceOnObject(8, near, 19, 0x601);
    PlacementFlag::Set(1);
    d->transform.position = Vec4{0, 0, 0, 1};
    if (d->inventory == nullptr) d->inventory = new Inventory;
    Inventory::SetOwner(d->inventory, d->GetHandle());
    ASSERT_TRUE(Inventory::AddNewItem(d->inventory, 0x1717, false));
    // The item just added is the last in the inventory, hence the count less one. Whatever the
    // inventory already held does not disturb the lookup.
    ItemEntity* carried =
        Item::GetEntity(Inventory::GetItem(d->inventory, Inventory::GetItemCount(d->inventory) - 1));
    ASSERT_NE(carried, nullptr);
    PhaseResult result;
    d->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_EQ(carried->physicsActive, 1) << "what it carries takes part in physics";
    EXPECT_NE(carried->physicsProxy.filterFlags & CharacterVariantD::kProxyThrowerFlag, 0u);
    // The id goes through an unsigned 32-bit value first, so a negative id would not fill the
    // upper half of the 64-bit owner field with ones.
    EXPECT_EQ(carried->physicsProxy.ownerId, static_cast<uint64_t>(static_cast<uint32_t>(d->id)));
    EXPECT_NE(d->physicsActive, 0);
    EXPECT_EQ(d->eventTracker->profileBlock[0], 9);
    EXPECT_EQ(d->eventTracker->profileBlock[671], 4);
    // The flag was set to 1 before the entry and must be used up by it, so a later entry does not
    // find it still set.
    EXPECT_EQ(PlacementFlag::Get(), 0);
    const std::vector<ApproachRequest> requests = ApproachRequests::Taken();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].character.Resolve(), d);
    EXPECT_EQ(requests[0].target.Resolve(), owner);
    EXPECT_FLOAT_EQ(d->transform.position.x, 0.0f) << "not snapped";
    ApproachRequests::Reset();
    StoredTargetProfiles::Reset();
    InteractionPoints::Reset();
}

// The class's answers to the character's questions.
TEST_F(VariantDTest, OutcomeAndStateKeys) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    HitStates::Reset();
    struct Case {
        int32_t kind;
        int32_t session;
        int32_t hit;
        uint64_t key;
    };
    // Kinds 7 and -1 take their answer from the session kind: 7 in session 3 gives the same key as
    // kind 3, and -1 in session 4 the same as kind 4. The hit state then picks between two keys,
    // as the two rows for kind 3 show.
    const Case cases[] = {{2, 0, 0, 0x11c81ee5f97fb973}, {4, 0, 2, 0x7e67a9a37fd2bfef},
                          {3, 0, 0, 0x47b6f7f03d25ea6},  {3, 0, 2, 0xc88c88f15b3a0028},
                          {0, 3, 0, 0x9111776fd6b10848}, {1, 0, 2, 0x4b91f4e5f80791ca},
                          {7, 3, 0, 0x47b6f7f03d25ea6},  {-1, 4, 2, 0x7e67a9a37fd2bfef}};
    for (const Case& k : cases) {
        SessionKind::Set(k.session);
        HitStates::Set(d, k.hit);
        OutcomeKey out;
        d->SelectOutcomeKey(&out, k.kind, 0);
        EXPECT_EQ(out.key, k.key) << k.kind << " " << k.session << " " << k.hit;
        EXPECT_FLOAT_EQ(out.weight, 1.0f);
        // Only the part above the low byte is compared, so the low eight bits are left open by
        // this check.
        EXPECT_EQ(out.flags >> 8, 1);
    }
    SessionKind::Set(0);
    HitStates::Reset();

    StateKeyRecord record;
    EXPECT_EQ(d->FillStateKey(&record, 0, 0), CharacterVariantD::kStateKey) << "not free to act";
    Counting gated;
    gated.gate = true;
    // With the gate open a key already in the record comes back as it was, whereas a plain
    // Character answers with its own rule key.
    record.key = 5;
    EXPECT_EQ(gated.FillStateKey(&record, 0, 0), 5u) << "free to act: the base's answer";
    Character plain;
    EXPECT_EQ(plain.FillStateKey(&record, 0, 0), Character::kRuleKey);
}

TEST_F(VariantDTest, ReadinessReactionsAndDamageState) {
    ScopedAssertThrow assertThrow;
    Counting d;
    // This character is never spawned, so the clock and the engine state record that the questions
    // below rely on are supplied by hand.
    d.clock = &clock_;
    Entity::CreateEngineStateRecord(&d);
    ScalarSource source;
    d.scalarSource = &source;
    EXPECT_TRUE(d.CheckReadiness());
    // The gate is still closed here, so the refusal comes from the source's state of 4. Once it is
    // back at 0, opening the gate does not spoil readiness.
    source.state = 4;
    EXPECT_FALSE(d.CheckReadiness()) << "a held scalar source";
    source.state = 0;
    d.gate = true;
    EXPECT_TRUE(d.CheckReadiness());
    Entity::AddTag(&d, 0xd049237343c44e47);
    // The tag alone does not end readiness: at 601 units since the state was entered the check
    // fails, and with the state entered just now it passes again.
    d.stateEnteredAt = clock_.now - Units(601);
    EXPECT_FALSE(d.CheckReadiness()) << "retiring past its span";
    d.stateEnteredAt = clock_.now;
    EXPECT_TRUE(d.CheckReadiness());
    d.scalarSource = nullptr;

    EXPECT_FALSE(d.CanReact()) << "no distinguished entry";
    d.lookupEntry = 1;
    d.activeModuleIndex = 3;
    // The result of the view test is read and not assumed, since CanReact must be its opposite.
    // The further refusals are checked only when the view lets the reaction through, as otherwise
    // they would be false anyway.
    const bool view = PassesDistinguishedViewTest(&d);
    EXPECT_EQ(d.CanReact(), !view);
    if (!view) {
        ReactionExemptions::Add(&d);
        EXPECT_FALSE(d.CanReact());
        // The exemption is lifted before the module index is set to 0, so that the last refusal
        // has a single cause.
        ReactionExemptions::Reset();
        d.activeModuleIndex = 0;
        EXPECT_FALSE(d.CanReact()) << "module 0 active";
    }
    // Blocked gives 2 by itself, and so does the special state once it is confirmed. The special
    // state alone gives 1, and a confirmation without it counts for nothing.
    const struct {
        bool blocked, special, confirms;
        int32_t state;
    } damage[] = {{false, false, false, 0},
                  {true, false, false, 2},
                  {false, true, false, 1},
                  {false, true, true, 2},
                  {false, false, true, 0}};
    for (const auto& k : damage) {
        d.blocked = k.blocked;
        d.special = k.special;
        d.confirms = k.confirms;
        EXPECT_EQ(d.GetDamageState(0, 0, 0), k.state) << k.blocked << k.special << k.confirms;
    }
    d.blocked = d.special = d.confirms = false;
    EXPECT_TRUE(d.IsAllowedToAct());
    EXPECT_FALSE(d.WantsPrimaryComponent()) << "the engine's state is not 4";
    // The same character answers differently once the engine's record reads 4, so the wish for the
    // primary component is decided by that record.
    Entity::GetEngineStateRecord(&d)->state = 4;
    EXPECT_TRUE(d.WantsPrimaryComponent());

    uint64_t word = 0;
    EXPECT_EQ(d.GetThrowStyle(), 1);
    EXPECT_TRUE(d.IsThrower() && d.ChecksThrowArc() && d.WatchesIncomingObjects() && d.KeepsLinkedObject());
    EXPECT_FALSE(d.IsCarrierClass() || d.TakesRiders() || d.HoldsPointTable());
    EXPECT_EQ(*d.GetClassKey(&word), CharacterVariantD::kClassKey);
    EXPECT_FALSE(d.IsThrowItemReady()) << "no event memory";
    EventTracker tracker;
    d.eventTracker = &tracker;
    EXPECT_TRUE(d.IsThrowItemReady());
    // Event memory must exist and its hold count must be 0 for the throw item to be ready. A
    // single hold is enough to refuse.
    tracker.itemHoldCount = 1;
    EXPECT_FALSE(d.IsThrowItemReady());
    // The tracker is a local declared after the character and ends before it, so the pointer is
    // cleared to keep the character from ending with it attached.
    d.eventTracker = nullptr;
    EntityHandle copied;
    EXPECT_EQ(CharacterVariantD::CopyHandleIfTyped(&copied, EntityHandle{})->IsSet(), false);
}

TEST_F(VariantDTest, MotionPresetsByScriptIdAndTheOthersState) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    const struct {
        uint64_t scriptId;
        float value;
    } cases[] = {{0x81d4519177948f1, 0.8f},
                 {0xa0effa498c7eb732, 0.8f},
                 {0xc9e19167573aee93, 0.8f},
                 {0x127282191dcc5414, 1.2f},
                 {0x99, 1.0f}};
    // Three script ids give 0.8 and one gives 1.2, while an unlisted id such as 0x99 falls back to
    // 1.0. The third argument is passed through to the preset unchanged.
    for (const auto& k : cases) {
        d->scriptId = k.scriptId;
        MotionPreset out;
        d->SelectMotionPreset(&out, 0, 0x42);
        EXPECT_EQ(out.arg, 0x42u);
        EXPECT_FLOAT_EQ(out.second, k.value) << std::hex << k.scriptId;
    }
    Character other;
    std::vector<float> seen;
    for (const uint64_t id : {uint64_t{0x81d4519177948f1}, uint64_t{0x127282191dcc5414},
                              uint64_t{0xa0effa498c7eb732}, uint64_t{0x99}}) {
        d->scriptId = id;
        for (const int32_t state : {0, 1, 2, 3}) {
            other.stateWord = state;
            MotionPreset out;
            d->SelectMotionPresetByMode(&out, 0, &other);
            // Values are collected in runs of four, one run per script id and one entry per state,
            // so index 4g + s is state s for the id at position g.
            seen.push_back(out.first);
        }
    }
    // States 0 and 2 differ, as do 1 and 3: the two tests choose among four pairs per group.
    for (size_t g = 0; g < seen.size(); g += 4) {
        EXPECT_NE(seen[g], seen[g + 1]);
        EXPECT_NE(seen[g], seen[g + 2]);
        EXPECT_NE(seen[g + 1], seen[g + 3]);
    }
    // Indices 0, 4, 8 and 12 are state 0 for the four ids in turn, so neighbouring ids in the list
    // must give different values.
    EXPECT_NE(seen[0], seen[4]);
    EXPECT_NE(seen[4], seen[8]);
    EXPECT_NE(seen[8], seen[12]);
}

TEST_F(VariantDTest, TheOccupancyNoticeGoesToTheCarrierOrThePlayersNamedOne) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    CharacterVariantB* carrier = Spawn<CharacterVariantB>(4.0f);
    CarrierPolicy policy;
    carrier->occupancyPolicy = &policy;
    d->NotifyOccupancyPolicy(0, 0, 6);
    EXPECT_EQ(policy.notices, 0u) << "no carrier and no player";
    d->carrierHandle = carrier->GetHandle();
    d->NotifyOccupancyPolicy(0, 0, 6);
    // One call adds two notices, which is why the expected total goes from 0 to 2 and later to 4.
    EXPECT_EQ(policy.notices, 2u);
    EXPECT_EQ(policy.lastOccupant, d);
    EXPECT_EQ(policy.lastOccupantFlag, 1);
    // With its own carrier handle emptied, the thrower has to reach the same carrier by the other
    // way: a player must be set and the carrier must be filed under the fixed name.
    d->carrierHandle = EntityHandle{};
    Character player;
    SetPlayerCharacter(&player);
    FixedNames::File(0x7c3f1a9e5d20b684, carrier);
    d->NotifyOccupancyPolicy(0, 0, 6);
    EXPECT_EQ(policy.notices, 4u) << "the player's named carrier";
    FixedNames::Reset();
    SetPlayerCharacter(nullptr);
    // The policy is a local of this test, so the carrier lets go of it here. The fixed names and
    // the player character are shared and are reset just before.
    carrier->occupancyPolicy = nullptr;
}

// The linked object's item record: the item and its class, and the profile the event memory
// keeps for the item (zero for one it does not know).
TEST(VariantDLinkedItem, TheItemRecordCarriesTheItemAndItsProfile) {
    ScopedAssertThrow assertThrow;
    EventTracker tracker;
    uint8_t bytes[32] = {};
    bytes[0] = 5;
    bytes[31] = 6;
    EXPECT_TRUE(EventTracker::SetItemProfile(&tracker, 0x17, bytes));
    // Only byte 0 changes for the second store. Reading 7 there and still 6 in byte 31 shows the
    // whole 32-byte profile is stored under the item again.
    bytes[0] = 7;
    EXPECT_TRUE(EventTracker::SetItemProfile(&tracker, 0x17, bytes)) << "a known item is replaced";
    uint8_t out[32];
    EXPECT_EQ(EventTracker::GetItemProfile(&tracker, out, 0x17)[0], 7);
    EXPECT_EQ(out[31], 6);
    // The buffer still holds 6 in byte 31 from the read before, so the 0 shows that an unknown
    // item overwrites the output with zeros and does not leave it alone.
    EXPECT_EQ(EventTracker::GetItemProfile(&tracker, out, 0x18)[31], 0);
    // Item 0x17 already takes one place, so capacity less one further items fill the rest. A new
    // item is then refused, and nothing stored is pushed out to make room.
    for (uint64_t item = 100; item < 100 + EventTracker::kItemProfileCapacity - 1; ++item)
        EXPECT_TRUE(EventTracker::SetItemProfile(&tracker, item, bytes));
    EXPECT_FALSE(EventTracker::SetItemProfile(&tracker, 999, bytes)) << "full";

    LinkedItemRecord record;
    // The record is filled even though no character is given: it carries the item, and its index
    // of -1 says that the item has no place in an inventory.
    Character::GiveItemByHash(nullptr, &record, 0x17, true, 0);
    EXPECT_EQ(record.itemHash, 0x17u);
    EXPECT_EQ(record.index, -1);
}

// The throw task's grab and release reach the thrower once each; without a throw task they do
// nothing.
TEST_F(VariantDTest, TheThrowHooksTakeTheRunningThrowTaskOnce) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    // No throw task is running yet, so both hooks must return without counting and without
    // touching a task.
    d->OnThrowGrabEvent();
    d->OnThrowReleaseEvent();
    EXPECT_EQ(CharacterVariantD::GetCounts().grabs.load(), 0u);
    EXPECT_EQ(CharacterVariantD::GetCounts().releases.load(), 0u);
    Task51FAParams params;
    Task51FAParams::Init(&params);
    params.alreadySpawned = 1;
    params.pointFrozen = 1;
    params.point = Vec4{5, 0, 0, 1};
    EquipObject equip;
    CharacterComponentTable* table = d->GetComponentTable();
    ASSERT_NE(table, nullptr);
    // The equip object is put in the table before the task is pushed, and is taken out again at
    // the end because it lives on this stack.
    table->equipObject = &equip;
    ASSERT_TRUE(TaskControllerBase::Push(d->taskController, 1, Task51FA::kTypeId, &params, sizeof(params)));
    TaskNode* node = TaskControllerBase::GetCurrentState(d->taskController);
    ASSERT_NE(node, nullptr);
    // The type is confirmed before the static_cast, which does no check of its own. A different
    // task on top ends the test here.
    ASSERT_TRUE(TaskNode::IsOfType(node, Task51FA::StaticType()));
    auto* task = static_cast<Task51FA*>(node);
    // The item is spawned as the release phase starts; a grab raised while it is not takes it.
    EXPECT_TRUE(Task51FA::IsSpawned(task));
    // Puts the item back to not spawned by hand, so that the grab hook has something to do. A
    // second grab finds the item spawned and must not be counted.
    task->spawned = 0;
    d->OnThrowGrabEvent();
    EXPECT_TRUE(Task51FA::IsSpawned(task));
    EXPECT_EQ(CharacterVariantD::GetCounts().grabs.load(), 1u);
    d->OnThrowGrabEvent();
    EXPECT_EQ(CharacterVariantD::GetCounts().grabs.load(), 1u) << "once";
    d->OnThrowReleaseEvent();
    // The second release is deliberate: the task is already released by then, so the counter has
    // to stay at 1.
    d->OnThrowReleaseEvent();
    EXPECT_TRUE(Task51FA::IsReleased(task));
    EXPECT_EQ(CharacterVariantD::GetCounts().releases.load(), 1u);
    // The task is cleared while the equip object is still in the component table, and only
    // afterwards is the table's pointer removed.
    TaskControllerBase::Clear(d->taskController);
    table->equipObject = nullptr;
}

}  // namespace
