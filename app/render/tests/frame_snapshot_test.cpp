#include "app/render/frame_snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/frame/tests/frame_world.h"
#include "app/render/frame_handover.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/startable_service.h"
#include "engine/render/command_lists.h"
#include "engine/render/frame.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/snapshot_sources.h"
#include "engine/world/world.h"
#include "world/entity_pool.h"
#include "world/team_entity_sets.h"

namespace {

constexpr int32_t kService2Id = 2;

class FrameSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSnapshotSourcesForTests();
        world_.clock()->frameStepSeconds = 1.0f / 60.0f;
        world_.clock()->timeStep = int64_t{1} << 26;  // a running game
    }

    void TearDown() override {
        ServiceLocator::Register(kService2Id, nullptr, 0);
        SetPlayerCharacter(nullptr);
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
        FrameRecord* record = GetFrameRecord(static_cast<int64_t>(world_.clock()->frameCounter));
        BuildFrameSnapshot(record);
        return record;
    }
    // The render side finishes the clock's frame, as the frame's render job would, and the
    // clock moves on to the next frame's snapshot.
    FrameRecord* NextSnapshot() {
        const int64_t frame = static_cast<int64_t>(world_.clock()->frameCounter);
        FrameRecord* record = GetFrameRecord(frame);
        EngineNextFrameStep(GetFrameRecord(frame + 1));
        BeginFrameRenderWork(record);
        SignalFence(&GetRenderFences()->frameRing[frame % RenderFences::kFrameRing], 1,
                    GetFenceSignal(record), 4, ~uint64_t{0});
        CompleteFrameRender(record);
        CompleteFrameRenderWork(record);
        world_.clock()->frameCounter++;
        return Snapshot();
    }

    void Pause() {
        world_.clock()->frameStepSeconds = 0.0f;
        world_.clock()->timeStep = 0;
    }

    template <typename T = Character>
    T* Enter(uint8_t team = 0) {
        auto owned = std::make_unique<T>();
        T* entity = owned.get();
        entity->team = team;
        entities_.push_back(std::move(owned));
        EXPECT_TRUE(WorldEntityManager::EnterEntity(world_.manager(), entity));
        return entity;
    }

    ScopedAssertThrow assertThrow_;
    FrameWorld world_{0};
    SnapshotSources* sources_ = GetSnapshotSources();
    std::vector<std::unique_ptr<Character>> entities_;
};

bool InHeap(const void* block, int32_t heapId) {
    return block != nullptr && GetRenderFrameHeap(heapId)->Claims(block) == BlockOwnership::kMine;
}

TEST_F(FrameSnapshotTest, ARecordOfAnotherFrameThanTheClocksStopsTheProgram) {
    world_.clock()->frameCounter = 5;
    EXPECT_THROW(BuildFrameSnapshot(GetFrameRecord(4)), AssertionFailure);
}

TEST_F(FrameSnapshotTest, EveryCopyLivesInFrameMemoryAndNoneIsFreed) {
    sources_->extraShapeCount = 2;
    sources_->itemCounts[0] = 3;
    sources_->objectCounts[1] = 1;
    sources_->drawRequestCount = 2;
    sources_->extraRecordMode = 1;
    sources_->extraRecordCount = 1;
    sources_->extraRecords[0].frame = 0;
    const size_t before85 = GetRenderFrameHeap(85)->BytesInUse();
    const size_t before86 = GetRenderFrameHeap(86)->BytesInUse();
    const FrameRecord* r = Snapshot();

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
          static_cast<const void*>(r->itemLists[0]), static_cast<const void*>(r->objectLists[1]),
          static_cast<const void*>(r->extraPayload), static_cast<const void*>(r->workerSetup)})
        EXPECT_TRUE(InHeap(copy, 85));
    EXPECT_EQ(r->fixedBlocks[1], nullptr);  // the engine has no optional table
    EXPECT_EQ(r->drawRequestCount, 2);
    EXPECT_EQ(sources_->drawRequestCount, 0);  // the engine resets its list once copied
    EXPECT_GT(GetRenderFrameHeap(85)->BytesInUse(), before85);
    EXPECT_GT(GetRenderFrameHeap(86)->BytesInUse(), before86);

    EXPECT_EQ(r->outputSize[0], 1920u);
    EXPECT_EQ(r->outputSize[1], 1080u);
    EXPECT_EQ(r->outputSizePair, (uint64_t{1080} << 32) | 1920u);
    EXPECT_EQ(r->serviceFourOff, 1);  // no service 4: its state test fails
}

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
    const float settingsSecond = sources_->settingsTable[0].viewFloats[1];
    const Case cases[] = {{0, 0, 0, 0.7f, settingsSecond},
                          {1, 0, 0, 0.7f, settingsSecond},
                          {1, 1, 0, 0.01f, 5.0f},
                          {1, 1, 1, 0.01f, 0.0f}};
    for (const Case& c : cases) {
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

TEST_F(FrameSnapshotTest, TheCameraCutCounterCountsContinuousFramesOfRenderPathA) {
    EXPECT_EQ(Snapshot()->cameraCutCounter, -1);  // without render path A
    sources_->fallbackTest = 1;
    EXPECT_EQ(NextSnapshot()->cameraCutCounter, 0);
    EXPECT_EQ(NextSnapshot()->cameraCutCounter, 1);
    EXPECT_EQ(NextSnapshot()->cameraCutCounter, 2);
    sources_->renderCamera.position = {10.0f, 0.0f, 0.0f, 1.0f};  // a cut
    const FrameRecord* cut = NextSnapshot();
    EXPECT_EQ(cut->cameraContinuous, 0);
    EXPECT_EQ(cut->cameraCutCounter, 0);
    sources_->fallbackTest = 0;
    EXPECT_EQ(NextSnapshot()->cameraCutCounter, -1);
}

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
    EXPECT_NE(paused->extraShapes, first->extraShapes);  // a copy of its own
    EXPECT_EQ(paused->extraShapes[1].centre.y, 2.0f);

    world_.clock()->frameStepSeconds = 1.0f / 60.0f;
    world_.clock()->timeStep = int64_t{1} << 26;
    const FrameRecord* running = NextSnapshot();
    EXPECT_EQ(running->extraShapeCount, 0);
    EXPECT_EQ(running->extraShapes, nullptr);
    EXPECT_EQ(running->extraShapesPresent, 0);
}

TEST_F(FrameSnapshotTest, EachViewKeepsTheEntriesTheLightReachesInQueryOrder) {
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
    EXPECT_EQ(r->viewEntryCounts[1], 36);
    EXPECT_EQ(r->viewEntries[1][35].z, 35.0f);
}

TEST_F(FrameSnapshotTest, APausedFrameRaisesTheDetailCountOfOneToTwo) {
    struct Case {
        uint32_t count;
        bool paused;
        uint32_t expected;
    };
    const Case cases[] = {{1, true, 2}, {0, true, 0}, {3, true, 3}, {1, false, 1}};
    for (const Case& c : cases) {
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
    EXPECT_EQ(ComputeDetailCount(nullptr, nullptr), 0u);
}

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
    std::vector<Character*> inB;
    for (int32_t i = 0; i < 3; ++i) inB.push_back(Enter<CharacterVariantD>(7));
    Character* plainInB = Enter(7);  // not a variant D: not highlighted
    AttachedStateB marked;
    marked.markByte = AttachedStateB::kMarked;
    inB[1]->attachedState = &marked;
    TeamEntitySet* g = TeamEntitySets::GetSetG();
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

    sources_->settingsTable[0].highlightCounts[0] = 1;
    CollectHighlightedEntities(record);
    ASSERT_EQ(record->highlightCount, 4);
    const void* objects[4] = {inB[0], inB[1], inB[2], flagged};
    const uint8_t kinds[4] = {kHighlightVariant, kHighlightMarked, kHighlightVariant, kHighlightOther};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(record->highlights[i].object, objects[i]) << i;
        EXPECT_EQ(record->highlights[i].kind, kinds[i]) << i;
    }
    (void)plainInB;
    inB[1]->attachedState = nullptr;
}

TEST_F(FrameSnapshotTest, HighlightsAndServiceTwosTransformsAreTakenOnlyWithEarlyJobs) {
    Enter<CharacterVariantD>(7);
    sources_->settingsTable[0].highlightCounts[1] = 1;
    Transform transforms[3];
    for (Transform& transform : transforms) Transform::InitIdentity(&transform);
    transforms[2].position = {7.0f, 0.0f, 0.0f, 1.0f};
    EngineStartableService service{};
    service.snapshotTransforms = transforms;
    ServiceLocator::Register(kService2Id, &service, sizeof(service));
    for (bool paused : {false, true}) {
        if (paused) Pause();
        for (uint8_t early : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "paused " << paused << ", early " << int(early));
            world_.app()->snapshotJobsEarly = early;
            sources_->capabilityRefresh = 1;
            sources_->capabilityPresent = 1;
            const FrameRecord* r = NextSnapshot();
            EXPECT_EQ(r->highlightCount, early);
            EXPECT_EQ(r->serviceTransformsPresent, early);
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

struct ListEntrySpec {
    bool object;
    uint32_t priority;
};

class MarkedObjectTest : public FrameSnapshotTest {
protected:
    struct EntitySpec {
        std::vector<ListEntrySpec> entries;
        bool inactive = false;
    };

    class GatedCharacter : public Character {
    public:
        bool IsOutOfAction() const override { return gated; }
        bool gated = false;
    };

    // Enters one entity per spec with its attached list; returns the objects by entity and entry.
    std::vector<std::vector<MarkableObject*>> Build(const std::vector<EntitySpec>& specs) {
        std::vector<std::vector<MarkableObject*>> objects;
        for (const EntitySpec& spec : specs) {
            auto* entity = Enter<GatedCharacter>();
            entity->gated = spec.inactive;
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
                list->entries[list->count++] = object;
                objects.back().push_back(object);
            }
            SetAttachedObjectList(entity, list);
        }
        // Entered records stop being pending at the world's next update.
        EntityPoolIterator it;
        for (EntityPoolIterator::InitUnfiltered(&it, &world_.manager()->entityPool); !it.AtEnd();
             EntityPoolIterator::NextSetBit(&it))
            EntityPoolIterator::Record(&it)->pending = 0;
        return objects;
    }

    std::vector<std::unique_ptr<AttachedObjectList>> lists_;
    std::vector<std::unique_ptr<MarkableDescription>> descriptions_;
    std::vector<std::unique_ptr<MarkableObject>> objects_;
};

TEST_F(MarkedObjectTest, TheSmallestOfEachEntitysLargestPriorityIsMarked) {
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
        for (const auto& byEntity : objects) {
            for (MarkableObject* object : byEntity) {
                if (object == nullptr) continue;
                EXPECT_EQ((object->description->flags & kMarkedObjectBit) != 0, object == expected);
            }
        }
        TearDown();
        lists_.clear();
        entities_.clear();
    }
}

TEST_F(FrameSnapshotTest, ThePlayersKindBonesAndScaledValueAreCaptured) {
    Character* player = Enter();
    player->typeKey = kPlayerKindId;
    player->transform.position = {1.0f, 2.0f, 3.0f, 1.0f};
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
    skeleton.boneCount = 0;
    FrameRecord* record = GetFrameRecord(0);
    CapturePlayerState(record);
    EXPECT_EQ(record->player.kindByte, 0);
    EXPECT_EQ(record->player.boneBlocks[0].y, 2.0f);  // the world position stays without bones
    player->GetAnimationDriver()->skeleton = nullptr;
}

}  // namespace
