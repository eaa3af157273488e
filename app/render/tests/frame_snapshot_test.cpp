/*
 * Checks what BuildFrameSnapshot, and the steps of it that can also run alone, write into a
 * FrameRecord. A test sets fields of the shared SnapshotSources, the world's clock or the
 * registered service 2, takes a snapshot and reads the record back. Many results depend on the
 * frame before, so most tests go through NextSnapshot, which finishes the clock's frame and then
 * builds the following one; the rows of a case table then form one run of frames, and their order
 * can matter. Sources, service registry and entity sets outlive a test, so the fixture puts them
 * back.
 */
#include "app/render/frame_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "app/frame/frame_record.h"
#include "app/frame/tests/frame_world.h"
#include "app/render/frame_handover.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/startable_service.h"
#include "engine/render/command_lists.h"
#include "engine/render/debug_draw.h"
#include "engine/render/frame.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/snapshot_sources.h"
#include "engine/world/world.h"
#include "world/entity_pool.h"
#include "world/team_entity_sets.h"

namespace {

// The locator slot the tests fill with their own EngineStartableService; the fixture's TearDown
// empties the same slot.
constexpr int32_t kService2Id = 2;

class FrameSnapshotTest : public ::testing::Test {
protected:
    // sources_ is fetched when the fixture is constructed, before this reset runs, and the tests
    // keep writing through it. The reset therefore has to restore that same object in place and
    // not swap in another.
    void SetUp() override {
        ResetSnapshotSourcesForTests();
        world_.clock()->frameStepSeconds = 1.0f / 60.0f;
        world_.clock()->timeStep = int64_t{1} << 26;  // a running game
    }

    // Must be able to run more than once in a test: the marked object test calls it by hand after
    // each of its cases and then empties entities_, so that the next call finds no entity it has
    // already removed.
    void TearDown() override {
        // The registered services are locals of the test bodies, so their addresses must not stay
        // in the registry for the next test.
        ServiceLocator::Register(kService2Id, nullptr, 0);
        SetPlayerCharacter(nullptr);
        // The entities are unhooked while they are still alive: entities_ goes on owning them here
        // and frees them only when it is cleared or destroyed.
        for (auto& owned : entities_) {
            SetAttachedObjectList(owned.get(), nullptr);
            WorldEntityManager::RemoveEntity(world_.manager(), owned.get());
            Entity::ForgetState(owned.get());
        }
        TeamEntitySets::Reset();
        ResetSnapshotSourcesForTests();
    }

    // The snapshot of the frame the clock is on.
    FrameRecord* Snapshot() {
        // BuildFrameSnapshot asserts that the record belongs to the clock's frame, so the record
        // is looked up from the counter. Calling this twice without moving the clock builds the
        // same record again, and a pointer from the first call then shows the second result.
        FrameRecord* record = GetFrameRecord(static_cast<int64_t>(world_.clock()->frameCounter));
        BuildFrameSnapshot(record);
        return record;
    }
    // The render side finishes the clock's frame, as the frame's render job would, and the
    // clock moves on to the next frame's snapshot.
    FrameRecord* NextSnapshot() {
        // Works without an earlier Snapshot call. Frame 0 is then finished without having been
        // built, and the first record a test sees is that of frame 1.
        const int64_t frame = static_cast<int64_t>(world_.clock()->frameCounter);
        FrameRecord* record = GetFrameRecord(frame);
        // The step is given the record of the coming frame while the counter still names the
        // current one; Snapshot fetches that same record below, once the counter has moved.
        EngineNextFrameStep(GetFrameRecord(frame + 1));
        BeginFrameRenderWork(record);
        // The fence slot is the frame number modulo the ring size, so frame kFrameRing uses slot 0
        // again. The value signalled is the one this record itself gives, and it is signalled
        // before the two completion calls.
        SignalFence(&GetRenderFences()->frameRing[frame % RenderFences::kFrameRing], 1,
                    GetFenceSignal(record), 4, ~uint64_t{0});
        CompleteFrameRender(record);
        CompleteFrameRenderWork(record);
        world_.clock()->frameCounter++;
        return Snapshot();
    }

    // Stops both the step in seconds and the integer time step. Nothing in the fixture starts them
    // again, so a test that wants a running frame afterwards has to set the clock itself.
    void Pause() {
        world_.clock()->frameStepSeconds = 0.0f;
        world_.clock()->timeStep = 0;
    }

    // T must be Character or derive from it, as entities_ owns the result. The returned pointer
    // stays good while more entities enter: a growing vector moves the owning pointers, not the
    // entities. The team is set before the entity enters the world.
    template <typename T = Character>
    T* Enter(uint8_t team = 0) {
        auto owned = std::make_unique<T>();
        T* entity = owned.get();
        entity->team = team;
        entities_.push_back(std::move(owned));
        EXPECT_TRUE(WorldEntityManager::EnterEntity(world_.manager(), entity));
        return entity;
    }

    // While this lives, a failed engine assertion throws AssertionFailure, which a test can
    // expect, instead of ending the program. As the first member it is constructed before the
    // world and destroyed after it.
    ScopedAssertThrow assertThrow_;
    FrameWorld world_{0};
    SnapshotSources* sources_ = GetSnapshotSources();
    // Declared after world_, so it is destroyed before it; by then TearDown has taken the entities
    // out of the world's manager.
    std::vector<std::unique_ptr<Character>> entities_;
};

// The null test comes first so that a copy that was never made counts as a failure and is not
// passed on to the heap.
bool InHeap(const void* block, int32_t heapId) {
    return block != nullptr && GetRenderFrameHeap(heapId)->Claims(block) == BlockOwnership::kMine;
}

// The clock is on frame 5 and the record is that of frame 4, so the assertion about the frame
// fails and arrives here as an exception.
TEST_F(FrameSnapshotTest, ARecordOfAnotherFrameThanTheClocksStopsTheProgram) {
    world_.clock()->frameCounter = 5;
    EXPECT_THROW(BuildFrameSnapshot(GetFrameRecord(4)), AssertionFailure);
}

// The list counts below are made non-zero because a list with no entries leaves a null pointer in
// the record, and InHeap would reject that.
TEST_F(FrameSnapshotTest, EveryCopyLivesInFrameMemoryAndNoneIsFreed) {
    sources_->extraShapeCount = 2;
    sources_->itemCounts[0] = 3;
    sources_->objectCounts[0] = 2;
    sources_->objectCounts[1] = 1;
    sources_->drawRequestCount = 2;
    sources_->extraRecordMode = 1;
    sources_->extraRecordCount = 1;
    // The clock is on frame 0, and an extra record is copied only if it carries the frame being
    // built.
    sources_->extraRecords[0].frame = 0;
    // Taken before the build and compared after it: both heaps must hold more bytes at the end
    // than they did here.
    const size_t before85 = GetRenderFrameHeap(85)->BytesInUse();
    const size_t before86 = GetRenderFrameHeap(86)->BytesInUse();
    const FrameRecord* r = Snapshot();

    // The copies are split over two heaps: the settings, the view options and values, view 0 and
    // the extra shapes belong to heap 86, the group after this one to heap 85. A copy made in the
    // other heap fails although it is still frame memory.
    for (const void* copy :
         {static_cast<const void*>(r->frameSettings), static_cast<const void*>(r->viewOptions),
          static_cast<const void*>(r->viewValues), static_cast<const void*>(r->frameView0),
          static_cast<const void*>(r->extraShapes)})
        EXPECT_TRUE(InHeap(copy, 86));
    for (const void* copy :
         {static_cast<const void*>(r->fixedBlocks[0]), static_cast<const void*>(r->frameView1),
          static_cast<const void*>(r->postProcess), static_cast<const void*>(r->lightSlots),
          static_cast<const void*>(r->lighting[0]), static_cast<const void*>(r->lighting[1]),
          static_cast<const void*>(r->outputRecord), static_cast<const void*>(r->drawRequests),
          static_cast<const void*>(r->itemLists[0]), static_cast<const void*>(r->objectLists[0]),
          static_cast<const void*>(r->objectLists[1]), static_cast<const void*>(r->extraPayload),
          static_cast<const void*>(r->workerSetup)})
        EXPECT_TRUE(InHeap(copy, 85));
    EXPECT_EQ(r->fixedBlocks[1], nullptr);  // the engine has no optional table
    EXPECT_EQ(r->drawRequestCount, 2);
    EXPECT_EQ(r->objectListCounts[0], 2);
    // The render worker set-up has run before the snapshot returns.
    const auto* setup = static_cast<const RenderWorkerSetup*>(r->workerSetup);
    EXPECT_NE(setup->snapshot->workerStates[0], nullptr);
    EXPECT_NE(setup->snapshot->workerBuffers[0], nullptr);
    EXPECT_EQ(sources_->drawRequestCount, 0);  // the engine resets its list once copied
    EXPECT_GT(GetRenderFrameHeap(85)->BytesInUse(), before85);
    EXPECT_GT(GetRenderFrameHeap(86)->BytesInUse(), before86);

    EXPECT_EQ(r->outputSize[0], 1920u);
    EXPECT_EQ(r->outputSize[1], 1080u);
    // The pair packs both sizes into one word, the second in the upper 32 bits and the first in
    // the lower 32.
    EXPECT_EQ(r->outputSizePair, (uint64_t{1080} << 32) | 1920u);
    EXPECT_EQ(r->serviceFourOff, 1);  // no service 4: its state test fails
}

// The special mode byte alone changes nothing: the second row still gives 0.7 and the settings'
// own float. With the apply byte as well, the factor is 0.01 and the second float is the special
// value 5, which the last byte then replaces with 0.
TEST_F(FrameSnapshotTest, TheViewFactorIsPointSevenOrAHundredthInTheSpecialViewMode) {
    struct Case {
        uint8_t special;
        uint8_t floatsApply;
        uint8_t secondZero;
        float factor;
        float secondFloat;
    };
    sources_->specialViewValues[0] = 4.0f;
    sources_->specialViewValues[1] = 5.0f;
    // Read from the settings as the reset left them, so the first two rows hold whatever that
    // default is.
    const float settingsSecond = sources_->settingsTable[0].viewFloats[1];
    const Case cases[] = {{0, 0, 0, 0.7f, settingsSecond},
                          {1, 0, 0, 0.7f, settingsSecond},
                          {1, 1, 0, 0.01f, 5.0f},
                          {1, 1, 1, 0.01f, 0.0f}};
    for (const Case& c : cases) {
        // A fresh service for each row. It is taken out of the locator at the end of the loop
        // body, before it goes out of scope.
        EngineStartableService service{};
        service.specialViewMode = c.special;
        service.viewFloatsApply = c.floatsApply;
        service.secondViewFloatZero = c.secondZero;
        ServiceLocator::Register(kService2Id, &service, sizeof(service));
        const FrameRecord* r = NextSnapshot();
        EXPECT_FLOAT_EQ(r->viewFactor, c.factor) << int(c.special) << int(c.floatsApply);
        EXPECT_FLOAT_EQ(r->viewFloats[1], c.secondFloat);
        EXPECT_EQ(r->serviceTwoByte, c.special);
        ServiceLocator::Register(kService2Id, nullptr, 0);
    }
}

// The counter is -1 without render path A, 0 on the first frame with it, and one more on each
// frame the camera stays continuous. Here it runs -1, 0, 1, 2, falls back to 0 at the cut, and
// returns to -1 when the path is switched off.
TEST_F(FrameSnapshotTest, TheCameraCutCounterCountsContinuousFramesOfRenderPathA) {
    EXPECT_EQ(Snapshot()->cameraCutCounter, -1);  // without render path A
    sources_->fallbackTest = 1;
    EXPECT_EQ(NextSnapshot()->cameraCutCounter, 0);
    EXPECT_EQ(NextSnapshot()->cameraCutCounter, 1);
    EXPECT_EQ(NextSnapshot()->cameraCutCounter, 2);
    // The jump of 10 units along x between two frames is large enough to count as a cut.
    sources_->renderCamera.position = {10.0f, 0.0f, 0.0f, 1.0f};  // a cut
    const FrameRecord* cut = NextSnapshot();
    EXPECT_EQ(cut->cameraContinuous, 0);
    EXPECT_EQ(cut->cameraCutCounter, 0);
    sources_->fallbackTest = 0;
    EXPECT_EQ(NextSnapshot()->cameraCutCounter, -1);
}

// The shapes of the paused frame can only come from the record before it, since the engine's list
// is emptied first. Once the game runs again the empty list is taken as it is, although the switch
// is still on.
TEST_F(FrameSnapshotTest, APausedFrameWithTheSwitchTakesTheLastFramesShapesAndAnEmptyListLeavesNothing) {
    sources_->extraShapeCount = 2;
    sources_->extraShapes[1].centre = {1.0f, 2.0f, 3.0f, 1.0f};
    const FrameRecord* first = Snapshot();
    ASSERT_EQ(first->extraShapeCount, 2);
    EXPECT_EQ(first->extraShapesPresent, 1);

    sources_->extraShapeCount = 0;  // the engine's list is empty now
    sources_->extraShapeSwitch = 1;
    Pause();
    const FrameRecord* paused = NextSnapshot();
    ASSERT_EQ(paused->extraShapeCount, 2);
    // The paused record must not share the block of the frame before it: each record points at
    // memory of its own.
    EXPECT_NE(paused->extraShapes, first->extraShapes);  // a copy of its own
    EXPECT_EQ(paused->extraShapes[1].centre.y, 2.0f);

    world_.clock()->frameStepSeconds = 1.0f / 60.0f;
    world_.clock()->timeStep = int64_t{1} << 26;
    const FrameRecord* running = NextSnapshot();
    EXPECT_EQ(running->extraShapeCount, 0);
    EXPECT_EQ(running->extraShapes, nullptr);
    EXPECT_EQ(running->extraShapesPresent, 0);
}

// An entry stays if its dot product with the light direction is above 0. In view 0 the even
// entries have y = 1 and the odd ones -1, which leaves 18 of 36, and entry 4, set to 0, drops out
// as well: 17 remain, beginning 0, 2, 6.
TEST_F(FrameSnapshotTest, EachViewKeepsTheEntriesTheLightReachesInQueryOrder) {
    // Length 2 on purpose: the record is expected to hold the direction normalised, with y = 1.
    sources_->settingsTable[0].direction = {0.0f, 2.0f, 0.0f, 0.0f};
    sources_->activeViews = 2;
    sources_->viewEntryCounts[0] = 36;
    sources_->viewEntryCounts[1] = 40;  // the query never gives more than 36
    for (int32_t i = 0; i < 36; ++i) {
        sources_->viewEntries[0][i] = {static_cast<float>(i), i % 2 == 0 ? 1.0f : -1.0f, 0.0f, 0.0f};
        sources_->viewEntries[1][i] = {0.0f, 1.0f, static_cast<float>(i), 0.0f};
    }
    sources_->viewEntries[0][4].y = 0.0f;  // a dot product of 0 is not lit
    const FrameRecord* r = Snapshot();
    EXPECT_FLOAT_EQ(r->lightDirection.y, 1.0f);
    ASSERT_EQ(r->viewCount, 2);
    ASSERT_EQ(r->viewEntryCounts[0], 17);
    EXPECT_EQ(r->viewEntries[0][0].x, 0.0f);
    EXPECT_EQ(r->viewEntries[0][1].x, 2.0f);
    EXPECT_EQ(r->viewEntries[0][2].x, 6.0f);
    // View 1 reports 40 entries, all of them lit, yet the count stops at 36 and the last one kept
    // is entry 35.
    EXPECT_EQ(r->viewEntryCounts[1], 36);
    EXPECT_EQ(r->viewEntries[1][35].z, 35.0f);
}

// Only a count of exactly 1 is raised, and only while paused: 0 stays 0 and 3 stays 3.
TEST_F(FrameSnapshotTest, APausedFrameRaisesTheDetailCountOfOneToTwo) {
    struct Case {
        uint32_t count;
        bool paused;
        uint32_t expected;
    };
    const Case cases[] = {{1, true, 2}, {0, true, 0}, {3, true, 3}, {1, false, 1}};
    for (const Case& c : cases) {
        // The settings and the view values get the same count, so the choice between two different
        // counts plays no part here.
        sources_->settingsTable[0].detailCount = c.count;
        sources_->viewValues.detailCount = c.count;
        if (c.paused) {
            Pause();
        } else {
            world_.clock()->frameStepSeconds = 1.0f / 60.0f;
        }
        EXPECT_EQ(NextSnapshot()->detailCount, c.expected) << c.count << " " << c.paused;
    }
}

// With 1 in the settings and 3 in the view options the result is 1; the second switch makes it 3,
// and the third on top of it brings back 1. With 3 and 1 the result is again 1, but either the
// first switch or the view's own switch makes it 3.
TEST(DetailCountTest, TheSmallerCountWinsUnlessTheSecondSwitchKeepsTheBase) {
    struct Case {
        uint32_t a;  // the settings' count
        uint32_t b;  // the view options' count
        uint8_t first, second, third, viewSwitch;
        uint32_t expected;
    };
    const Case cases[] = {
        {1, 3, 0, 0, 0, 0, 1}, {3, 1, 0, 0, 0, 0, 1}, {1, 3, 0, 1, 0, 0, 3},
        {1, 3, 0, 1, 1, 0, 1}, {3, 1, 1, 0, 0, 0, 3}, {3, 1, 0, 0, 0, 1, 3},
    };
    for (const Case& c : cases) {
        RenderSettingsBlock settings{};
        settings.detailCount = c.a;
        settings.detailSwitches[0] = c.first;
        settings.detailSwitches[1] = c.second;
        settings.detailSwitches[2] = c.third;
        RenderViewOptions view{};
        view.detailCount = c.b;
        view.detailSwitch = c.viewSwitch;
        EXPECT_EQ(ComputeDetailCount(&view, &settings), c.expected)
            << c.a << " " << c.b << " " << int(c.first) << int(c.second) << int(c.third) << int(c.viewSwitch);
    }
    // Both pointers may be null; the count is then 0.
    EXPECT_EQ(ComputeDetailCount(nullptr, nullptr), 0u);
}

// The tests are tried in rank order. The output test gives kind 6 even though stream state 1 and
// mode 2 are set too. Next comes the stream state: 1 and 2 give kind 4, 3 gives kind 5. With
// stream state 0 the mode decides, 2 giving kind 2 and 1 giving kind 3; in mode 0 the
// interpolation option picks kind 1 when it is 0 and kind 0 when it is 1. Kinds 0 and 4 are the
// inactive ones.
TEST_F(FrameSnapshotTest, TheOutputKindFollowsTheTestTheStreamStateAndTheOutputMode) {
    struct Case {
        uint8_t outputTest;
        uint64_t stream;
        int32_t mode;
        int32_t interpolationOption;
        int32_t kind;
        uint8_t active;
    };
    const Case cases[] = {
        {1, 1, 2, 1, 6, 1}, {0, 1, 0, 1, 4, 0}, {0, 2, 0, 1, 4, 0}, {0, 3, 0, 1, 5, 1},
        {0, 0, 2, 1, 2, 1}, {0, 0, 0, 0, 1, 1}, {0, 0, 1, 1, 3, 1}, {0, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        sources_->outputTest = c.outputTest;
        sources_->viewOptions.streamState = c.stream;
        sources_->viewOptions.outputMode = c.mode;
        sources_->interpolationOption = c.interpolationOption;
        const FrameRecord* r = NextSnapshot();
        EXPECT_EQ(r->outputKind, c.kind) << int(c.outputTest) << " " << c.stream << " " << c.mode;
        EXPECT_EQ(r->outputActive, c.active);
    }
}

// Set B's variant-D characters are highlighted in index order, set G's other flagged
// characters after them; never more than four.
TEST_F(FrameSnapshotTest, HighlightsComeOnlyWithAHighlightCountAndNeverPassFour) {
    // Kept in the order of entry, which is the order in which the highlights are expected. Team 7
    // puts all three, and the plain character after them, into set B; the count of 4 below
    // confirms it.
    std::vector<Character*> inB;
    for (int32_t i = 0; i < 3; ++i) inB.push_back(Enter<CharacterVariantD>(7));
    Character* plainInB = Enter(7);  // not a variant D: not highlighted
    // A local that an entity points at until the last line of the test, where the pointer is
    // cleared because the entity outlives it.
    AttachedStateB marked;
    marked.markByte = AttachedStateB::kMarked;
    inB[1]->attachedState = &marked;
    TeamEntitySet* g = TeamEntitySets::GetSetG();
    // The mask holds one bit for each team, so this makes team 9 the one set G takes in.
    g->teamMask = 1u << 9;
    Character* flagged = Enter(9);
    flagged->stateFlags |= kHighlightStateBit;
    Enter(9);                                    // not flagged
    Enter<CharacterVariantD>(9);                 // a variant D is left to set B
    Enter(9)->stateFlags |= kHighlightStateBit;  // the fifth candidate finds no room
    ASSERT_EQ(TeamEntitySet::Count(TeamEntitySets::GetSetB()), 4);

    FrameRecord* record = GetFrameRecord(0);
    CollectHighlightedEntities(record);
    EXPECT_EQ(record->highlightCount, 0);  // no highlight count in the settings

    // The settings' count only opens the collection and does not limit it: with a count of 1, four
    // highlights are still taken. The limit of four comes from elsewhere.
    sources_->settingsTable[0].highlightCounts[0] = 1;
    CollectHighlightedEntities(record);
    ASSERT_EQ(record->highlightCount, 4);
    // Three variants from set B and the first flagged character of set G fill the four places. The
    // marked state changes the kind of the second entry but not its place.
    const void* objects[4] = {inB[0], inB[1], inB[2], flagged};
    const uint8_t kinds[4] = {kHighlightVariant, kHighlightMarked, kHighlightVariant, kHighlightOther};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(record->highlights[i].object, objects[i]) << i;
        EXPECT_EQ(record->highlights[i].kind, kinds[i]) << i;
    }
    (void)plainInB;
    inB[1]->attachedState = nullptr;
}

// One variant D is in the world, so with early jobs exactly one highlight is expected and without
// them none. That lets the flag itself serve as the expected count in all four rounds.
TEST_F(FrameSnapshotTest, HighlightsAndServiceTwosTransformsAreTakenOnlyWithEarlyJobs) {
    Enter<CharacterVariantD>(7);
    // Here the second of the highlight counts is set instead of the first; it opens the collection
    // just as well.
    sources_->settingsTable[0].highlightCounts[1] = 1;
    Transform transforms[3];
    for (Transform& transform : transforms) Transform::InitIdentity(&transform);
    transforms[0].position = {5.0f, 0.0f, 0.0f, 1.0f};
    transforms[2].position = {7.0f, 0.0f, 0.0f, 1.0f};
    EngineStartableService service{};
    service.snapshotTransforms = transforms;
    ServiceLocator::Register(kService2Id, &service, sizeof(service));
    for (bool paused : {false, true}) {
        if (paused) Pause();
        for (uint8_t early : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "paused " << paused << ", early " << int(early));
            world_.app()->snapshotJobsEarly = early;
            // The snapshot clears the refresh request, as checked below, so each round has to
            // raise it again.
            sources_->capabilityRefresh = 1;
            sources_->capabilityPresent = 1;
            const FrameRecord* r = NextSnapshot();
            EXPECT_EQ(r->highlightCount, early);
            EXPECT_EQ(r->serviceTransformsPresent, early);
            // Without early jobs the record must hold positions of 0 and not the service's values,
            // even in the round that follows one where they were taken.
            EXPECT_EQ(r->serviceTransforms[0].position.x, early != 0 ? 5.0f : 0.0f);
            EXPECT_EQ(r->serviceTransforms[2].position.x, early != 0 ? 7.0f : 0.0f);
            // Either way the capability is refreshed, the player captured and the workers set up.
            EXPECT_EQ(sources_->capabilityRefresh, 0);
            EXPECT_EQ(GetOutputCapability()->active, 1);
            EXPECT_NE(r->postProcess, nullptr);
            EXPECT_NE(r->lightSlots, nullptr);
            EXPECT_NE(r->workerSetup, nullptr);
        }
    }
    world_.app()->snapshotJobsEarly = 0;
}

// One slot of an attached list. With object false the slot is a null pointer that still counts as
// an entry, and the priority is not used.
struct ListEntrySpec {
    bool object;
    uint32_t priority;
};

// Adds entities with attached object lists to the fixture and owns the lists, descriptions and
// objects, which the entities and list entries refer to by plain pointer.
class MarkedObjectTest : public FrameSnapshotTest {
protected:
    struct EntitySpec {
        std::vector<ListEntrySpec> entries;
        bool inactive = false;
    };

    // Lets a test decide the answer of IsOutOfAction; an entity described as inactive answers
    // true.
    class GatedCharacter : public Character {
    public:
        bool IsOutOfAction() const override { return gated; }
        bool gated = false;
    };

    // Enters one entity for each description with its attached list; returns the objects by entity and entry.
    std::vector<std::vector<MarkableObject*>> Build(const std::vector<EntitySpec>& specs) {
        std::vector<std::vector<MarkableObject*>> objects;
        for (const EntitySpec& spec : specs) {
            auto* entity = Enter<GatedCharacter>();
            entity->gated = spec.inactive;
            // Each list, description and object is allocated on its own, so the addresses handed
            // out stay valid while the owning vectors grow.
            lists_.push_back(std::make_unique<AttachedObjectList>());
            AttachedObjectList* list = lists_.back().get();
            objects.emplace_back();
            for (const ListEntrySpec& entry : spec.entries) {
                MarkableObject* object = nullptr;
                if (entry.object) {
                    descriptions_.push_back(
                        std::make_unique<MarkableDescription>(MarkableDescription{entry.priority, 0}));
                    objects_.push_back(
                        std::make_unique<MarkableObject>(MarkableObject{descriptions_.back().get()}));
                    object = objects_.back().get();
                }
                // Null entries are stored and counted too, so an entry's index in the description,
                // in the list and in the returned vector is the same.
                list->entries[list->count++] = object;
                objects.back().push_back(object);
            }
            SetAttachedObjectList(entity, list);
        }
        // Entered records stop being pending at the world's next update.
        EntityPoolIterator it;
        // These tests never run a world update, so the pending mark is taken off by hand, on every
        // record the walk over the pool visits.
        for (EntityPoolIterator::InitUnfiltered(&it, &world_.manager()->entityPool); !it.AtEnd();
             EntityPoolIterator::NextSetBit(&it))
            EntityPoolIterator::Record(&it)->pending = 0;
        return objects;
    }

    std::vector<std::unique_ptr<AttachedObjectList>> lists_;
    std::vector<std::unique_ptr<MarkableDescription>> descriptions_;
    std::vector<std::unique_ptr<MarkableObject>> objects_;
};

// Two steps are checked. Each entity offers the object of its largest priority, the lower index
// winning a tie; then the entity with the smallest offer wins, the later one on a tie. Lists {5,
// 9} and {3} offer 9 and 3, so the object with 3 is marked.
TEST_F(MarkedObjectTest, TheSmallestOfEachEntitysLargestPriorityIsMarked) {
    // Priorities compare as signed numbers, so all ones is -1: below 0 between entities, and no
    // match for 0 within a list. An entity whose entries hold no object offers nothing and weighs
    // the same. It beats a 2, leaving no choice at all, but loses the tie to a later entity that
    // offers all ones.
    constexpr uint32_t kAllOnes = 0xffffffffu;
    struct Case {
        const char* name;
        std::vector<EntitySpec> entities;
        int32_t entity;  // the pick's entity and entry, -1 for none
        int32_t entry;
    };
    const std::vector<Case> cases = {
        {"a tie within a list goes to the lower index", {{{{true, 5}, {true, 9}, {true, 9}}}}, 0, 1},
        {"the smaller best wins over entities", {{{{true, 5}, {true, 9}}}, {{{true, 3}}}}, 1, 0},
        {"a later entity wins a tie", {{{{true, 3}}}, {{{true, 3}}}}, 1, 0},
        {"all ones counts below 0", {{{{true, kAllOnes}}}, {{{true, 0}}}}, 0, 0},
        {"all ones is the least within a list too", {{{{true, kAllOnes}, {true, 0}}}}, 0, 1},
        {"entries without an object pick nothing, lowest", {{{{false, 0}}}, {{{true, 2}}}}, -1, -1},
        {"only a later all-ones entity replaces no object", {{{{false, 0}}}, {{{true, kAllOnes}}}}, 1, 0},
        {"an inactive entity is skipped", {{{{true, 1}}, true}, {{{true, 4}}}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto objects = Build(c.entities);
        FrameRecord* record = GetFrameRecord(0);
        ChooseMarkedObject(record);
        MarkableObject* expected = c.entity >= 0 ? objects[c.entity][c.entry] : nullptr;
        EXPECT_EQ(record->chosenObject, expected);
        // The mark has to sit on the chosen object and on no other; where nothing is chosen, no
        // object may carry it.
        for (const auto& byEntity : objects) {
            for (MarkableObject* object : byEntity) {
                if (object == nullptr) continue;
                EXPECT_EQ((object->description->flags & kMarkedObjectBit) != 0, object == expected);
            }
        }
        // Detaches the lists and removes the entities before either is freed. Objects and
        // descriptions are kept until the test ends, so the pointer in the record does not dangle
        // between cases.
        TearDown();
        lists_.clear();
        entities_.clear();
    }
}

// The scaled value is the second object's value less the offset, divided by the span and held
// between 0 and the maximum. A value of 2 gives (2 - 1) / 2 = 0.5, 9 gives 4 and is cut to 0.75,
// and -3 gives -2 and is raised to 0.
TEST_F(FrameSnapshotTest, ThePlayersKindBonesAndScaledValueAreCaptured) {
    Character* player = Enter();
    player->typeKey = kPlayerKindId;
    player->transform.position = {1.0f, 2.0f, 3.0f, 1.0f};
    // The skeleton stores the two bones in the opposite order to the record, so the positions 4
    // and 5 below show that the lookup goes by name and not by index.
    const uint64_t names[2] = {kSecondPlayerBone, Character::kMarkerBoneName};
    Transform bones[2];
    Transform::InitIdentity(&bones[0]);
    Transform::InitIdentity(&bones[1]);
    bones[0].position = {5.0f, 0.0f, 0.0f, 1.0f};
    bones[1].position = {4.0f, 0.0f, 0.0f, 1.0f};
    Skeleton skeleton = {2, names, bones};
    player->GetAnimationDriver()->skeleton = &skeleton;
    SetPlayerCharacter(player);
    sources_->modelPresent = 1;
    sources_->secondObjectPresent = 1;
    sources_->scaleOffset = 1.0f;
    sources_->scaleSpan = 2.0f;
    sources_->scaleMaximum = 0.75f;

    struct Case {
        float value;
        float scaled;
    };
    for (const Case& c : {Case{2.0f, 0.5f}, Case{9.0f, 0.75f}, Case{-3.0f, 0.0f}}) {
        sources_->secondObjectValue = c.value;
        FrameRecord* record = GetFrameRecord(0);
        CapturePlayerState(record);
        EXPECT_FLOAT_EQ(record->player.scaledValue, c.scaled) << c.value;
        EXPECT_EQ(record->player.kindByte, 1);
        // The marker bone first, then the second bone, in the order of the names asked for.
        EXPECT_EQ(record->player.boneBlocks[0].x, 4.0f);
        EXPECT_EQ(record->player.boneBlocks[1].x, 5.0f);
    }
    player->typeKey = 0x1234;
    // With no bones neither name is found. The bones lie at y = 0 and the player at y = 2, so the
    // 2 read below can only be the player's own position.
    skeleton.boneCount = 0;
    FrameRecord* record = GetFrameRecord(0);
    CapturePlayerState(record);
    EXPECT_EQ(record->player.kindByte, 0);
    EXPECT_EQ(record->player.boneBlocks[0].y, 2.0f);  // the world position stays without bones
    // The skeleton is a local of this test while the player lives until TearDown, so the driver
    // must let go of it here.
    player->GetAnimationDriver()->skeleton = nullptr;
}

}  // namespace

namespace {

// A character whose GetMotion returns whatever vector the test has set.
class MovingPlayer : public Character {
public:
    Vec4* GetMotion(Vec4* out) const override {
        *out = motion;
        return out;
    }
    Vec4 motion{};
};

// Gives each source its own value so that a swapped field shows up: phase word 6 and the time go
// to the first clock block, the enable flags 3 and readiness bits 5 to the second.
TEST_F(FrameSnapshotTest, TheClockTheCamerasAndTheSecondViewAreCopied) {
    world_.clock()->phaseWord = 6;
    world_.clock()->enableFlags = 3;
    world_.clock()->readinessBits = 5;
    world_.clock()->time = int64_t{3} << 32;
    // The w of 0 differs from positionW on purpose: the record's camera position is expected to
    // take its w from positionW, which is 1.
    sources_->renderCamera.position = {1.0f, 2.0f, 3.0f, 0.0f};
    sources_->renderCamera.directions[0] = {0.6f, 0.0f, 0.8f, 0.0f};
    sources_->renderCamera.fieldOfView = 80.0f;  // the view camera's is 75
    int named = 0;
    NameRegistry::RegisterInGroup(kRegistryKeys[0], kRegistryKeys[1], &named);
    sources_->positionW = 1.0f;
    const float farPlane = GetViewRecord(1)->farPlane;
    GetViewRecord(1)->farPlane = 321.0f;
    const FrameRecord* r = Snapshot();
    EXPECT_EQ(r->clockBlocks[0].narrow[0], 6u);
    EXPECT_EQ(r->clockBlocks[0].wide[3], uint64_t{3} << 32);
    EXPECT_EQ(r->clockBlocks[1].narrow[0], 3u);
    EXPECT_EQ(r->clockBlocks[1].narrow[1], 5u);
    EXPECT_EQ(r->orientationBytes[0], 0);  // the render camera looks up and ahead, the view camera ahead
    EXPECT_EQ(r->orientationBytes[1], 1);
    EXPECT_EQ(r->cameraPair.position.w, 1.0f);
    EXPECT_EQ(r->cameraPair.direction.x, 0.6f);
    EXPECT_EQ(r->cameraPair.direction.y, 0.0f);
    EXPECT_EQ(r->cameraPair.direction.z, 0.8f);
    // The rate is the difference of the two fields of view, 80 - 75 = 5, over the view time step.
    EXPECT_FLOAT_EQ(r->fieldOfViewRate, 5.0f / r->viewTimeStep);
    EXPECT_EQ(r->registryEntry, &named);
    // The registry holds the address of a local, so the entry is replaced with null before the
    // test ends.
    NameRegistry::RegisterInGroup(kRegistryKeys[0], kRegistryKeys[1], nullptr);
    ASSERT_NE(r->frameView1, nullptr);
    EXPECT_EQ(r->frameView1->farPlane, 321.0f);
    // The view record is not part of what the fixture resets, so the far plane saved above is put
    // back by hand.
    GetViewRecord(1)->farPlane = farPlane;
    // With the view camera's direction, which already gave 1 in the second byte, the render
    // camera's byte must turn to 1 as well.
    sources_->renderCamera.directions[0] = sources_->viewCamera.directions[0];
    EXPECT_EQ(NextSnapshot()->orientationBytes[0], 1);
}

// Follows four frames. The running one leaves a step and a motion of 1 along x; the first paused
// one in the special mode holds that motion times the step, negated. A new motion of 5 does not
// alter the hold, and leaving the special mode releases it although the game is still paused.
TEST_F(FrameSnapshotTest, APausedFrameKeepsTheLastViewTimeStepAndHoldsTheViewInTheSpecialMode) {
    MovingPlayer* player = Enter<MovingPlayer>();
    SetPlayerCharacter(player);
    player->motion = {1.0f, 0.0f, 0.0f, 0.0f};
    const FrameRecord* running = Snapshot();
    const float step = running->viewTimeStep;
    EXPECT_GT(step, 0.0f);
    EXPECT_EQ(running->paused, 0);
    EXPECT_EQ(running->viewHoldSet, 0);

    EngineStartableService service{};
    service.specialViewMode = 1;
    ServiceLocator::Register(kService2Id, &service, sizeof(service));
    Pause();
    const FrameRecord* first = NextSnapshot();
    EXPECT_EQ(first->paused, 1);
    EXPECT_FLOAT_EQ(first->viewTimeStep, step);  // the last running step is kept
    EXPECT_EQ(first->viewHoldSet, 1);
    EXPECT_FLOAT_EQ(first->viewHold.x, -step);  // the motion the running frame left, negated
    player->motion = {5.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(NextSnapshot()->viewHold.x, -step);  // held from the first paused frame

    service.specialViewMode = 0;
    const FrameRecord* released = NextSnapshot();
    EXPECT_EQ(released->viewHoldSet, 0);
    EXPECT_EQ(released->viewHold.x, 0.0f);
}

// Two independent rules share the table. One debug byte is set at a time, and each alone turns the
// detail value 7 into 0. The handles need both feature bytes, so the rows with {1, 0} and {0, 1}
// leave them null.
TEST_F(FrameSnapshotTest, DebugBytesHideTheDetailValueAndBothFeatureBytesGiveTheHandles) {
    int handles[2];
    sources_->featureHandles[0] = &handles[0];
    sources_->featureHandles[1] = &handles[1];
    sources_->viewValues.detailValue = 7;
    struct Case {
        uint8_t debug[3];
        uint8_t features[2];
        uint32_t detail;
        bool handles;
    };
    const Case cases[] = {{{0, 0, 0}, {1, 1}, 7, true},
                          {{0, 0, 1}, {1, 0}, 0, false},
                          {{0, 1, 0}, {0, 1}, 0, false},
                          {{1, 0, 0}, {1, 1}, 0, true}};
    for (const Case& c : cases) {
        std::copy(std::begin(c.debug), std::end(c.debug), sources_->debugBytes);
        sources_->settingsTable[0].featureBytes[0] = c.features[0];
        sources_->settingsTable[0].featureBytes[1] = c.features[1];
        const FrameRecord* r = NextSnapshot();
        EXPECT_EQ(r->detailValue, c.detail);
        EXPECT_EQ(r->featureHandles[1] != nullptr, c.handles);
    }
}

// B1 follows the first switch, and B2 needs the second switch with a failing settings test. B3
// needs a path value above 0.5, since 0.5 itself fails. B4 follows B1 or B3 unless the override
// clears it. With the third switch on, the fourth decides between B7 and B8.
TEST_F(FrameSnapshotTest, RenderPathBytesFollowTheSettingsAndTheEngineTests) {
    struct Case {
        const char* name;
        uint8_t switches[4];
        uint8_t settingsTest;
        uint8_t overrideByte;
        float pathValue;
        uint8_t bytes[8];  // B1 to B8
    };
    // The view's far plane (0) lies below W (the settings' stamp float, 5) unless said otherwise.
    const Case cases[] = {
        {"nothing switched", {0, 0, 0, 0}, 1, 0, 0.0f, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"the first switch", {1, 0, 0, 0}, 1, 0, 0.0f, {1, 0, 0, 1, 1, 0, 0, 0}},
        {"the second switch with a failing test", {0, 1, 0, 0}, 0, 0, 0.0f, {0, 1, 0, 0, 1, 0, 0, 0}},
        {"the second switch with a passing test", {0, 1, 0, 0}, 1, 0, 0.0f, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"a bright enough sun", {0, 0, 0, 0}, 1, 0, 1.0f, {0, 0, 1, 1, 1, 0, 0, 0}},
        {"a sun at the threshold", {0, 0, 0, 0}, 1, 0, 0.5f, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"the override clears B4", {1, 0, 0, 0}, 1, 1, 1.0f, {1, 0, 1, 0, 1, 0, 0, 0}},
        {"the third switch without the fourth", {0, 0, 1, 0}, 1, 0, 0.0f, {0, 0, 0, 0, 1, 0, 1, 0}},
        {"the fourth switch", {0, 0, 1, 1}, 1, 0, 0.0f, {0, 0, 0, 0, 1, 0, 0, 1}},
    };
    GetViewRecord(0)->farPlane = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderSettingsBlock& settings = sources_->settingsTable[0];
        std::copy(std::begin(c.switches), std::end(c.switches), settings.pathSwitches);
        settings.stampFloat = 5.0f;
        settings.overrideByte = c.overrideByte;
        settings.pathValue = c.pathValue;
        settings.pathScale = 1.0f;
        sources_->settingsTest = c.settingsTest;
        const FrameRecord* r = NextSnapshot();
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(r->pathBytes[i], c.bytes[i]) << "B" << i + 1;
        // The stream test byte repeats B6.
        EXPECT_EQ(r->streamTestByte, c.bytes[5]);
    }
}

// The interface needs its switch or the hide byte, a quiet byte of 0, and the interface test or Y
// in its place. Most rows change one input of the first row, so a wrong result points at the test
// that caused it.
TEST_F(FrameSnapshotTest, TheInterfaceIsShownOnlyWhenEveryTestAgrees) {
    struct Case {
        const char* name;
        uint8_t interfaceSwitch;
        uint8_t hide;
        uint8_t quiet;
        uint8_t interfaceTest;
        int32_t offValue;
        uint8_t fallback;  // render path A, which with service 2's answer makes Y
        uint8_t main;
    };
    const Case cases[] = {
        {"shown", 1, 0, 0, 1, 0, 0, 1},
        {"no switch, nothing to hide", 0, 0, 0, 1, 0, 0, 0},
        {"the hide byte shows it too", 0, 1, 0, 1, 0, 0, 1},
        {"quiet", 1, 0, 1, 1, 0, 0, 0},
        {"the interface test fails", 1, 0, 0, 0, 0, 0, 0},
        {"Y stands in for the test", 1, 0, 0, 0, 0, 1, 1},
        {"switched off by value", 1, 0, 0, 1, 2, 0, 0},
    };
    EngineStartableService service{};
    // Stays set for all rows but matters only together with render path A, which the sixth row
    // turns on to make up for the failing interface test.
    service.viewFloatsApply = 1;
    ServiceLocator::Register(kService2Id, &service, sizeof(service));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderSettingsBlock& settings = sources_->settingsTable[0];
        settings.interfaceSwitch = c.interfaceSwitch;
        // Held on throughout, so the secondary interface is expected to follow the main one in
        // each row.
        settings.secondaryInterfaceSwitch = 1;
        settings.presentationByte = 1;
        settings.interfaceOffValue = c.offValue;
        sources_->viewValues.presentationValue = 2;
        sources_->hideByte = c.hide;
        sources_->quietByte = c.quiet;
        sources_->interfaceTest = c.interfaceTest;
        sources_->fallbackTest = c.fallback;
        const FrameRecord* r = NextSnapshot();
        EXPECT_EQ(r->interfaceMain, c.main);
        EXPECT_EQ(r->interfaceSecondary, c.main);
    }
}

// The first further byte is set by a missing pass byte or by the record flag, and it shuts out the
// fifth. The fifth also fails while the engine counter is 1, unless the refresh test passes, as
// the last two rows show.
TEST_F(FrameSnapshotTest, TheFifthFurtherByteNeedsItsSwitchesAndNoFirst) {
    struct Case {
        uint8_t passByte;
        uint8_t recordFlag;
        uint8_t counters;
        uint8_t refreshTest;
        uint8_t e1;
        uint8_t e5;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 1, 0}, {1, 0, 1, 0, 0, 0}, {1, 0, 1, 1, 0, 1}};
    for (const Case& c : cases) {
        // This switch and the pass float and value are on in all rows, so that the four inputs in
        // the table decide alone.
        sources_->settingsTable[0].extraSwitches[1] = 1;
        sources_->viewValues.passFloat = 1.0f;
        sources_->viewValues.passValue = 1;
        sources_->viewValues.passByte = c.passByte;
        sources_->recordFlag = c.recordFlag;
        sources_->engineCounters[2] = c.counters;
        sources_->refreshTest = c.refreshTest;
        const FrameRecord* r = NextSnapshot();
        EXPECT_EQ(r->furtherBytes[0], c.e1) << int(c.passByte) << int(c.recordFlag);
        EXPECT_EQ(r->furtherBytes[4], c.e5) << int(c.counters) << int(c.refreshTest);
        EXPECT_EQ(r->furtherBytes[3], c.recordFlag);
    }
}

// The rows are consecutive frames, each compared with the one before, so their order is part of
// the test. In stream state 3 a new output value sets the change byte and reconfigures the output;
// in state 4 it only sets the byte. Moving from 3 to 4 reconfigures through the change of state
// itself.
TEST_F(FrameSnapshotTest, AStreamChangeOrAChangedOutputValueInAStreamReconfiguresTheOutput) {
    struct Case {
        const char* name;
        uint64_t stream;
        int32_t outputValue;
        bool reconfigures;
        uint8_t outputChanged;
    };
    const Case cases[] = {
        {"a new stream state", 3, 0, true, 0},
        {"the same", 3, 0, false, 0},
        {"a new output value in stream state 3", 3, 5, true, 1},
        {"stream state 4 is not a stream", 4, 5, true, 0},  // its own change
        {"a new output value in stream state 4", 4, 6, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sources_->viewOptions.streamState = c.stream;
        sources_->viewValues.outputValue = c.outputValue;
        // The refresh counter keeps growing over the rows, so each row compares it with its value
        // just before the snapshot.
        const int32_t before = sources_->outputRefreshes;
        EXPECT_EQ(NextSnapshot()->outputChanges[0], c.outputChanged);
        EXPECT_EQ(sources_->outputRefreshes > before, c.reconfigures);
    }
}

TEST_F(FrameSnapshotTest, TheChangeAndOutputBytesAndByteTwo) {
    sources_->settingsTable[0].extraSwitches[0] = 1;
    EXPECT_EQ(Snapshot()->byteTwo, 1);
    sources_->extraRecordMode = 2;
    // The switch is still on; extra record mode 2 alone is enough to clear the byte.
    EXPECT_EQ(NextSnapshot()->byteTwo, 0);

    // Without render path A, a cut in the environment's view changes only while stepping.
    sources_->environmentByte = 1;
    sources_->renderCamera.position = {10.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(NextSnapshot()->changeByte, 1);
    // The rest of the test runs paused as well, since the clock is not started again.
    Pause();
    EXPECT_EQ(NextSnapshot()->changeByte, 0);

    struct Case {
        uint8_t engineBytes[3];
        uint8_t captureMode;
        uint8_t first;
    };
    // The second or third engine byte is enough to set the first output byte. Capture mode
    // overrides them: with all three on, the first byte is 0 and the second is 1.
    for (const Case& c :
         {Case{{0, 0, 0}, 0, 0}, Case{{0, 1, 0}, 0, 1}, Case{{0, 0, 1}, 0, 1}, Case{{1, 1, 1}, 1, 0}}) {
        std::copy(std::begin(c.engineBytes), std::end(c.engineBytes), sources_->outputEngineBytes);
        sources_->captureMode = c.captureMode;
        const FrameRecord* r = NextSnapshot();
        EXPECT_EQ(r->outputBytes[0], c.first);
        if (c.captureMode != 0) {
            EXPECT_EQ(r->outputBytes[1], 1);
        }
    }
    // Without the settings' zero switch the output values come from the records and settings.
    sources_->captureMode = 0;
    sources_->recordFloats[1] = 2.0f;
    sources_->recordScales[1] = 3.0f;
    sources_->settingsTable[0].extraValues[0] = 0.25f;
    sources_->settingsTable[0].extraValues[1] = 0.5f;
    sources_->settingsTable[0].extraValues[2] = 0.75f;
    const FrameRecord* r = NextSnapshot();
    // The second value is the record's float times its scale, 2 * 3 = 6. The settings' three extra
    // values follow it unchanged, one place further on than their own first three places would
    // suggest.
    EXPECT_FLOAT_EQ(r->outputValueSet[1], 6.0f);
    EXPECT_FLOAT_EQ(r->outputValueSet[2], 0.25f);
    EXPECT_FLOAT_EQ(r->outputValueSet[3], 0.5f);
    EXPECT_FLOAT_EQ(r->outputValueSet[4], 0.75f);
}

// The box sits at the linked entity's position, found through the player's handle, and its axes
// are scaled by the half extents from the settings.
TEST_F(FrameSnapshotTest, ThePlayersLinkedObjectGetsItsBoxDrawnWhenAsked) {
    Character* player = Enter();
    Character* linked = Enter();
    linked->transform.position = {4.0f, 0.0f, 0.0f, 1.0f};
    player->linkedEntity = linked->GetHandle();
    SetPlayerCharacter(player);
    RenderSettingsBlock& settings = sources_->settingsTable[0];
    settings.halfExtents = {1.0f, 2.0f, 3.0f, 0.0f};
    settings.boxDebug = 1;
    sources_->cornerColour[0] = 1.0f;  // red, opaque
    sources_->cornerColour[3] = 1.0f;
    // The debug drawing list is shared, so it is emptied before the capture to make the counts
    // below exact, and emptied again at the end for the tests that follow.
    DebugDraw::Clear();
    FrameRecord* record = GetFrameRecord(0);
    CapturePlayerState(record);
    EXPECT_EQ(record->player.boxCentre.x, 4.0f);
    EXPECT_FLOAT_EQ(record->player.boxAxes[1].y, 2.0f);
    EXPECT_FLOAT_EQ(record->player.boxAxes[2].z, 3.0f);
    ASSERT_EQ(DebugDraw::SphereCount(), 8u);  // the corners, as points
    EXPECT_EQ(DebugDraw::LineCount(), 12u);   // the edges
    EXPECT_EQ(DebugDraw::SphereAt(0).colour, kBoxDebugColour);
    EXPECT_EQ(DebugDraw::SphereAt(6).colour, kBoxDebugColour);
    // One corner, the last, has the colour given in the sources. Opaque red packs to 0xff0000ff:
    // alpha in the top byte and red in the lowest.
    EXPECT_EQ(DebugDraw::SphereAt(7).colour, 0xff0000ffu);
    EXPECT_EQ(DebugDraw::LineAt(11).colour, kBoxDebugColour);
    // The eight points are the box's eight corners, each once.
    for (size_t i = 0; i < 8; ++i) {
        const Vec4 corner = DebugDraw::SphereAt(i).centre;
        EXPECT_FLOAT_EQ(std::fabs(corner.x - 4.0f), 1.0f) << i;
        EXPECT_FLOAT_EQ(std::fabs(corner.y), 2.0f) << i;
        EXPECT_FLOAT_EQ(std::fabs(corner.z), 3.0f) << i;
        // The distances from the centre allow only 2 * 2 * 2 = 8 points. Eight points that fit
        // them and all differ must therefore be the complete set of corners.
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(corner == DebugDraw::SphereAt(j).centre) << i << " " << j;
    }
    DebugDraw::Clear();
}

// The clock's time stays at 10, and a frame whose player kind matches the frame before adds that
// 10 to the timer of its kind. Each capture builds on the previous frame's record, so frames 0 to
// 4 have to be captured in order.
TEST_F(FrameSnapshotTest, ThePlayersTimersAddUpOverFramesOfTheSameKind) {
    Character* player = Enter();
    player->typeKey = kPlayerKindId;
    SetPlayerCharacter(player);
    world_.clock()->time = 10;
    CapturePlayerState(GetFrameRecord(0));
    FrameRecord* second = GetFrameRecord(1);
    CapturePlayerState(second);
    EXPECT_EQ(second->player.timers[0], 10u);
    EXPECT_EQ(second->player.timers[1], 0u);
    player->typeKey = 0;
    FrameRecord* third = GetFrameRecord(2);
    CapturePlayerState(third);  // the kind changed: neither timer runs
    EXPECT_EQ(third->player.timers[0], 0u);
    EXPECT_EQ(third->player.timers[1], 0u);
    FrameRecord* fourth = GetFrameRecord(3);
    CapturePlayerState(fourth);
    EXPECT_EQ(fourth->player.timers[1], 10u);
    FrameRecord* fifth = GetFrameRecord(4);
    CapturePlayerState(fifth);
    EXPECT_EQ(fifth->player.timers[1], 20u);
}

// The rows share the state left by the row before. The restart is raised only on going from off to
// on, in the second row; in the fourth the output is already on when forcing takes over from the
// capability. A requested mode of 2 is used as given, and with -1 and a capability value of 4 the
// mode is 3.
TEST_F(FrameSnapshotTest, TheOutputRestartsWhenItTurnsOnAndTheModeFollowsTheCapability) {
    struct Case {
        uint8_t present;
        uint8_t forced;
        int32_t requested;
        uint8_t restart;
        int32_t mode;
    };
    sources_->capabilityValue = 4;
    const Case cases[] = {
        {0, 0, -1, 0, 0}, {1, 0, -1, 1, 3}, {1, 0, -1, 0, 3}, {0, 1, 2, 0, 2}, {0, 0, -1, 0, 0}};
    for (const Case& c : cases) {
        sources_->capabilityRefresh = 1;
        sources_->capabilityPresent = c.present;
        sources_->forcedOutput = c.forced;
        sources_->requestedMode = c.requested;
        // Cleared before each refresh so that a 1 left by an earlier row is not taken for a new
        // restart.
        sources_->outputRestart = 0;
        RefreshOutputCapability(0);
        EXPECT_EQ(sources_->outputRestart, c.restart) << int(c.present) << int(c.forced);
        EXPECT_EQ(GetOutputCapability()->effectiveMode, c.mode);
    }
}

// No entity is in the world, so a highlight in the second record can only have come from the
// first. Of the two there, only the marked one carries over.
TEST_F(FrameSnapshotTest, HighlightsOfKindThreeCarryOverFromTheLastFrame) {
    sources_->settingsTable[0].highlightCounts[0] = 1;
    sources_->highlightCarryOver = 1;
    FrameRecord* first = GetFrameRecord(0);
    first->highlightCount = 2;
    first->highlights[0] = {nullptr, {}, kHighlightVariant};
    // The record's own address serves as the object: a non-null pointer that can be recognised
    // afterwards.
    first->highlights[1] = {first, {}, kHighlightMarked};
    FrameRecord* second = GetFrameRecord(1);
    CollectHighlightedEntities(second);
    ASSERT_EQ(second->highlightCount, 1);
    EXPECT_EQ(second->highlights[0].object, first);
}

// The output mode bits: the engine's query, its wide mode 64 as 6 or 7, cleared by both override
// bytes, then restricted by the output format unless it is 240.
TEST_F(FrameSnapshotTest, TheOutputModeBitsFollowTheQueryTheOverridesAndTheFormat) {
    // A format of 240 lets the bits through. Otherwise the bits shared with the format remain, so
    // 6 with format 3 gives 2; 7 with format 16 shares none, and the result is then 16 itself. One
    // override byte changes nothing, while both together give 0.
    struct Case {
        uint32_t query;
        uint8_t secondOutput;
        uint8_t overrides[2];
        uint32_t format;
        uint32_t bits;
    };
    const Case cases[] = {
        {5, 0, {0, 0}, 240, 5},  {64, 0, {0, 0}, 240, 6}, {64, 1, {0, 0}, 240, 7}, {64, 1, {1, 0}, 240, 7},
        {64, 1, {1, 1}, 240, 0}, {7, 0, {0, 0}, 16, 16},  {7, 0, {0, 0}, 3, 3},    {6, 0, {0, 0}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.query << " " << int(c.secondOutput) << " " << c.format);
        sources_->outputModeQuery = c.query;
        sources_->viewValues.secondOutput = c.secondOutput;
        sources_->settingsTable[0].overrideByte = c.overrides[0];
        sources_->settingsTable[0].secondOverrideByte = c.overrides[1];
        sources_->outputFormat = c.format;
        EXPECT_EQ(NextSnapshot()->outputModeBits, c.bits);
    }
}

// The quality byte needs the engine's quality test and a running game; the state flags' second
// follow-up step runs only under its flag.
TEST_F(FrameSnapshotTest, TheQualityByteNeedsItsTestAndAStepAndTheFollowUpItsFlag) {
    struct Case {
        uint8_t qualityTest;
        bool paused;
        uint8_t followUp;
        uint8_t quality;
        int32_t updates;
    };
    // The paused row comes last because the pause is not undone. The update counter rises by 1 in
    // a plain frame and by 2 when the follow-up flag is set, whatever the quality test says.
    for (const Case& c : {Case{1, false, 0, 1, 1}, Case{0, false, 1, 0, 2}, Case{1, true, 0, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << int(c.qualityTest) << " " << c.paused);
        if (c.paused) Pause();
        sources_->qualityTest = c.qualityTest;
        sources_->stateFollowUpFlag = c.followUp;
        const int32_t before = sources_->stateFlagUpdates;
        EXPECT_EQ(NextSnapshot()->qualityBytes[0], c.quality);
        EXPECT_EQ(sources_->stateFlagUpdates - before, c.updates);
    }
}

// The second further byte: a flagged engine record after the first frame, with its engine byte
// set and the game running.
TEST_F(FrameSnapshotTest, TheSecondFurtherByteNeedsAFlaggedRecordAfterTheFirstFrame) {
    struct Case {
        uint8_t recordFlag;
        uint8_t recordTest;
        uint8_t flags[3];
        uint8_t e2;
    };
    // Either the record flag or the record test is enough. A 1 in the first engine flag, tried
    // with the record flag, or in the second, tried with the record test, blocks the byte, and the
    // third engine flag has to be set.
    const Case cases[] = {
        {1, 0, {0, 0, 1}, 1}, {0, 1, {0, 0, 1}, 1}, {1, 0, {1, 0, 1}, 0},
        {0, 1, {0, 1, 1}, 0}, {1, 1, {0, 0, 0}, 0}, {0, 0, {0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.recordFlag) << int(c.recordTest) << int(c.flags[0])
                                        << int(c.flags[1]) << int(c.flags[2]));
        sources_->recordFlag = c.recordFlag;
        sources_->recordTest = c.recordTest;
        std::copy(std::begin(c.flags), std::end(c.flags), sources_->engineFlags);
        EXPECT_EQ(NextSnapshot()->furtherBytes[1], c.e2);
    }
    // Returns to inputs that passed in the first row, as the last row left the record flag off.
    // The same inputs are then used on frame 0, so only the frame number can explain the different
    // result.
    sources_->engineFlags[2] = 1;
    sources_->recordFlag = 1;
    sources_->engineFlags[0] = 0;
    EXPECT_EQ(Snapshot()->furtherBytes[1], 1);
    world_.clock()->frameCounter = 0;
    ResetFramesForTests();
    EXPECT_EQ(Snapshot()->furtherBytes[1], 0);  // frame 0
    // The seventh needs the engine's object and its byte.
    sources_->objectByte = 1;
    // The object's byte alone is not enough; the same frame is built again once the object is
    // present.
    EXPECT_EQ(Snapshot()->furtherBytes[6], 0);
    sources_->objectPresent = 1;
    EXPECT_EQ(Snapshot()->furtherBytes[6], 1);
}

// The settings memory keeps the last frame's time, vector and value; the byte marks a change
// only under the settings' switch, or whenever the engine flag is set.
TEST_F(FrameSnapshotTest, TheSettingsMemoryMarksAChangeUnderItsSwitch) {
    RenderSettingsBlock& settings = sources_->settingsTable[0];
    // Differs from the remembered time, so the first frame sees a change. The memory is updated
    // even though the switch is off, which is why turning the switch on afterwards finds nothing
    // new.
    settings.memoryTime = 4;
    settings.memorySwitch = 0;
    EXPECT_EQ(Snapshot()->memoryByte, 0);  // changed, but no switch
    EXPECT_EQ(sources_->memoryTime, 4u);
    settings.memorySwitch = 1;
    EXPECT_EQ(NextSnapshot()->memoryByte, 0);  // the same values as the last frame
    settings.memoryValue = 2.0f;
    EXPECT_EQ(NextSnapshot()->memoryByte, 1);
    EXPECT_EQ(sources_->memoryValue, 2.0f);
    // Nothing differs from the last frame now and the switch is off, so the engine flag alone must
    // set the byte.
    settings.memorySwitch = 0;
    sources_->engineFlags[0] = 1;
    EXPECT_EQ(NextSnapshot()->memoryByte, 1);
}

// The extra record is taken only in its mode, from the records of this frame; the last wins.
TEST_F(FrameSnapshotTest, TheExtraRecordIsTakenOnlyInItsModeForItsFrame) {
    // Records 0 and 2 belong to frame 0 and record 1 to frame 7. With the clock on frame 0 the
    // middle one is passed over, and the later of the other two supplies the payload 3.
    sources_->extraRecordCount = 3;
    sources_->extraRecords[0].frame = 0;
    sources_->extraRecords[0].payload[0] = 1;
    sources_->extraRecords[1].frame = 7;
    sources_->extraRecords[1].payload[0] = 2;
    sources_->extraRecords[2].frame = 0;
    sources_->extraRecords[2].payload[0] = 3;
    sources_->extraRecordMode = 0;
    const FrameRecord* off = Snapshot();
    EXPECT_EQ(off->extraPresent, 0);
    EXPECT_EQ(off->extraPayload, nullptr);
    sources_->extraRecordMode = 1;
    // Builds frame 0 again, because the records carry that number and would not match the next
    // frame. This is the same record that off points to, so the checks on off have to come before
    // this call.
    const FrameRecord* on = Snapshot();
    EXPECT_EQ(on->extraPresent, 1);
    ASSERT_NE(on->extraPayload, nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(on->extraPayload)[0], 3);
}

}  // namespace
