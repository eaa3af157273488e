/*
 * Sets up the render views of one frame and checks the passes, focus regions and request that
 * result. Settings travel from the previous frame: SetUpWith stores them in frame 0's record,
 * steps to frame 1, makes that record current and runs the set-up, after which tests read the pass
 * table and the record's focus data. The view record, the set-up sources and the frame heap are
 * shared state, so tests write their inputs there before the call. Centre snapping and the pool of
 * view records are checked without the fixture.
 */
#include "app/frame/render_views.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/frame.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/pass_table.h"
#include "engine/render/view.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"

namespace {

class RenderViewsTest : public ::testing::Test {
protected:
    // The view record is shared, so it is copied by value and written back in TearDown. Tests
    // start at the origin looking along +z and change only what they need.
    void SetUp() override {
        ResetFramesForTests();
        ResetPassTableForTests();
        view_ = GetViewRecord(0);
        saved_ = *view_;
        view_->position = {0.0f, 0.0f, 0.0f, 1.0f};
        view_->forward = {0.0f, 0.0f, 1.0f, 0.0f};
    }
    void TearDown() override {
        *view_ = saved_;
        SetCurrentFrameRecord(nullptr);
        GetRenderFrameHeap(85)->SetCapacityForTests(0);
        ResetPassTableForTests();
        ResetFramesForTests();
    }

    // The set-up of frame 1, with frame 0's record holding the settings given (or none).
    FrameRecord* SetUpWith(RenderSettingsBlock* previousSettings, uint8_t split = 0) {
        // Going back to frame 0 makes each call independent of earlier ones, so a test may call
        // this repeatedly. The pass table is not reset here, and its submission count therefore
        // keeps growing. The settings are stored by pointer and must outlive their use; the
        // returned record belongs to the frame store and is reused by the next call.
        ResetFramesForTests();
        // Both inputs go into frame 0 before the step, because the set-up of frame 1 takes them
        // from the previous record.
        GetFrameRecord(0)->frameSettings = previousSettings;
        GetFrameRecord(0)->splitFlag = split;
        EngineFrameEndStep();  // frame 1 is being made
        FrameRecord* record = GetFrameRecord(1);
        SetCurrentFrameRecord(record);
        SetUpRenderViews(nullptr);
        return record;
    }

    ViewRecord* view_ = nullptr;
    ViewRecord saved_{};
};

TEST_F(RenderViewsTest, TheFirstRegionsResolutionIsTwoToTheExponentPlusNine) {
    struct Case {
        int32_t exponent;
        uint32_t resolution;
    };
    // Exponent 0 gives 2^9 = 512 and 3 gives 2^12 = 4096. The sum is held to 0 to 31: -40 would
    // give -31 and yields 2^0 = 1, while 40 would give 49 and yields 2^31, so no shift leaves the
    // 32-bit range.
    for (const Case& c : {Case{0, 512}, Case{3, 4096}, Case{-40, 1}, Case{40, 0x80000000u}}) {
        RenderSettingsBlock settings = *GetDefaultRenderSettings();
        settings.focusResolutionExponent = c.exponent;
        FrameRecord* record = SetUpWith(&settings);
        const RenderPass* pass = RenderPasses::Find(GetRenderPassTable(), kFirstFocusPass);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->mode, 3u);
        // The pass value carries the resolution in both its upper and lower 32 bits; the cast
        // comes before the shift so that the upper half is not lost.
        EXPECT_EQ(pass->value, (static_cast<uint64_t>(c.resolution) << 32) | c.resolution) << c.exponent;
        EXPECT_FLOAT_EQ(record->focus.texelSize, 1.0f / static_cast<float>(c.resolution));
    }
}

TEST_F(RenderViewsTest, AForwardStraightUpOrDownTakesTheDefaultDirection) {
    RenderSettingsBlock settings = *GetDefaultRenderSettings();
    settings.focusDistance = 10.0f;
    struct Case {
        Vec4 forward;
        Vec4 direction;
    };
    // The y part is dropped before normalising. Straight up or down leaves length 0, so +z is
    // taken instead; (3, 5, 0) becomes (3, 0, 0), then (1, 0, 0). The distance of 10 scales the
    // result in each case.
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f, 0.0f}},
        {{0.0f, -1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f, 0.0f}},
        {{3.0f, 5.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f, 0.0f}},  // levelled and made unit length
    };
    for (const Case& c : cases) {
        view_->forward = c.forward;
        const FrameRecord* record = SetUpWith(&settings);
        EXPECT_FLOAT_EQ(record->focus.direction.x, c.direction.x);
        EXPECT_FLOAT_EQ(record->focus.direction.y, 0.0f);
        EXPECT_FLOAT_EQ(record->focus.direction.z, c.direction.z);
    }
}

TEST(FocusCentreTest, ASnappedCentreMovesOnlyWhenXOrZCrossesAGridLine) {
    struct Case {
        float x, z;
        float snappedX, snappedZ;
    };
    // Cells of 4: 3.9 and 0.1 share a cell, 4.1 lies in the next, -0.1 in the one below 0.
    const Case cases[] = {{0.1f, 0.1f, 0.0f, 0.0f}, {3.9f, 3.9f, 0.0f, 0.0f},   {4.1f, 3.9f, 4.0f, 0.0f},
                          {3.9f, 4.1f, 0.0f, 4.0f}, {-0.1f, 0.0f, -4.0f, 0.0f}, {9.0f, -7.9f, 8.0f, -8.0f}};
    for (const Case& c : cases) {
        float x = c.x;
        float y = 1.0f;
        float z = c.z;
        // Snapping rounds down, not towards zero: -0.1 / 4 goes to -1 and gives -4, and -7.9 / 4
        // goes to -2 and gives -8. The last argument is the lift, taking y from 1 to 1.5.
        SnapFocusCentre(&x, &y, &z, 4.0f, 0.5f);
        EXPECT_FLOAT_EQ(x, c.snappedX) << c.x;
        EXPECT_FLOAT_EQ(z, c.snappedZ) << c.z;
        EXPECT_FLOAT_EQ(y, 1.5f);  // y is lifted, never snapped
    }
    // A cell of 0 (an extent of 0) leaves the centre where it is.
    float x = 2.5f, y = 0.0f, z = -1.5f;
    SnapFocusCentre(&x, &y, &z, 0.0f, 0.0f);
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(z, -1.5f);
}

TEST_F(RenderViewsTest, TheRegionCentresFollowTheViewInWholeCells) {
    RenderSettingsBlock settings = *GetDefaultRenderSettings();
    settings.focusExtent = 8.0f;  // cells of 8
    // With no distance the centres stay at the view's position, so x alone decides the cell.
    settings.focusDistance = 0.0f;
    // 7.5 lies nearer to 8 than to 0 yet still gives 0, which tells rounding down from rounding to
    // nearest.
    for (float x : {1.0f, 7.5f}) {
        view_->position = {x, 0.0f, 0.0f, 1.0f};
        EXPECT_FLOAT_EQ(SetUpWith(&settings)->focus.centres[1].x, 0.0f) << x;
    }
    view_->position = {8.5f, 0.0f, 0.0f, 1.0f};
    const FrameRecord* record = SetUpWith(&settings);
    EXPECT_FLOAT_EQ(record->focus.centres[1].x, 8.0f);
    EXPECT_FLOAT_EQ(record->focus.centres[1].w, 8.0f);  // packed with the extent

    settings.focusExtent = 0.0f;  // no grid: the centre is not snapped and nothing divides by 0
    EXPECT_FLOAT_EQ(SetUpWith(&settings)->focus.centres[1].x, 8.5f);
}

TEST_F(RenderViewsTest, WithoutAPreviousRecordTheDefaultSettingsAreUsedAndSixPassesSetUp) {
    const FrameRecord* record = SetUpWith(nullptr);
    const RenderRequest* request = GetRenderPassTable()->lastRequest;
    ASSERT_NE(request, nullptr);
    // The addresses are compared: the request refers to the settings block itself, so the block
    // has to stay alive as long as the request is read.
    EXPECT_EQ(request->source, GetDefaultRenderSettings());
    EXPECT_FLOAT_EQ(record->focus.extent, GetDefaultRenderSettings()->focusExtent);
    // Six is the count without a split; the keys looked up below are those passes.
    EXPECT_EQ(GetRenderPassTable()->lastFramePasses, 6);
    for (uint64_t key : {kCurrentViewPass, kMainCopyPass, kSecondaryViewPass, kThirdViewPass, kFirstFocusPass,
                         kSecondFocusPass})
        EXPECT_NE(RenderPasses::Find(GetRenderPassTable(), key), nullptr) << std::hex << key;

    RenderSettingsBlock settings = *GetDefaultRenderSettings();
    settings.focusExtent = 5.0f;
    settings.skipRequestFlag = 1;
    // The split flag is read from the previous record and adds four passes to the usual six.
    record = SetUpWith(&settings, 1);
    EXPECT_EQ(GetRenderPassTable()->lastRequest->source, &settings);
    EXPECT_FLOAT_EQ(record->focus.extent, 5.0f);
    EXPECT_EQ(GetRenderPassTable()->lastFramePasses, 10);  // the four split passes too
    // The table records the opposite sense of the setting: a skipRequestFlag of 1 arrives as 0.
    EXPECT_EQ(GetRenderPassTable()->lastNoSkip, 0);
}

TEST_F(RenderViewsTest, AFailedFrameMemoryAllocationLeavesNullInTheRequest) {
    GetRenderFrameHeap(85)->Destroy();
    // There is room for the request and 8 bytes more, so the request itself is allocated and the
    // view copy that it should point to is not.
    GetRenderFrameHeap(85)->SetCapacityForTests(sizeof(RenderRequest) + 8);
    SetUpWith(nullptr);
    const RenderRequest* request = GetRenderPassTable()->lastRequest;
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->view, nullptr);
    // A request with a null view is still submitted, so whoever reads it must check that pointer.
    EXPECT_EQ(GetRenderPassTable()->submissions, 1);

    GetRenderFrameHeap(85)->Destroy();
    // Now not even the request fits. A null request is submitted all the same, which takes the
    // count from 1 to 2.
    GetRenderFrameHeap(85)->SetCapacityForTests(8);
    SetUpWith(nullptr);
    EXPECT_EQ(GetRenderPassTable()->lastRequest, nullptr);
    EXPECT_EQ(GetRenderPassTable()->submissions, 2);
}

}  // namespace

namespace {

TEST_F(RenderViewsTest, TheViewCopiesCarryTheirOwnWordsAndTheSplitPassesTheirHalves) {
    SetUpWith(nullptr);
    RenderPassTable* table = GetRenderPassTable();
    const RenderPass* main = RenderPasses::Find(table, kMainCopyPass);
    const RenderPass* secondary = RenderPasses::Find(table, kSecondaryViewPass);
    ASSERT_TRUE(main != nullptr && secondary != nullptr);
    EXPECT_EQ(main->view.tailWords[0], 1u);
    for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(main->view.tailWords[i], 0u) << i;
    EXPECT_EQ(secondary->view.tailWords[0], 1u);  // the main copy's, without the override

    // The override is read during the set-up only. The app state is a local, so it is unregistered
    // straight after the call, before the results are checked.
    AppState app;
    app.secondViewOverride = 1;
    AppState::Register(&app);
    SetUpWith(nullptr);
    AppState::Register(nullptr);
    // Looked up again, because the set-up in between has built the passes anew.
    secondary = RenderPasses::Find(table, kSecondaryViewPass);
    EXPECT_EQ(secondary->view.tailWords[0], 2u);
    EXPECT_EQ(secondary->view.tailWords[3], 0u);

    // The aspect of 1 that replaces the zero count shows in the field of view checked at the end:
    // 2 * atan(0.5).
    GetRenderViewSetUpSources()->splitCounts[1] = 0;  // no aspect: taken as 1, not a division by 0
    SetUpWith(nullptr, 1);
    const RenderPass* split[4];
    for (int32_t i = 0; i < 4; ++i) split[i] = RenderPasses::Find(table, kSplitPasses[i]);
    ASSERT_TRUE(split[0] && split[1] && split[2] && split[3]);
    EXPECT_EQ(split[0]->mode, 1u);
    EXPECT_EQ(split[0]->value, 0u);
    EXPECT_EQ(split[3]->mode, 1u);
    EXPECT_EQ(split[3]->value, 0u);
    // The last two split passes share the same kind of view copy but differ in index, 0 and 1, one
    // for each half.
    EXPECT_EQ(split[2]->view.viewIndex, 0);
    EXPECT_EQ(split[3]->view.viewIndex, 1);
    EXPECT_FLOAT_EQ(split[0]->view.fieldOfView, 2.0f * std::atan(0.5f));
}

TEST_F(RenderViewsTest, TheRegionsAndTheRequestCarryTheirValues) {
    RenderSettingsBlock settings = *GetDefaultRenderSettings();
    settings.focusExtent = 4.0f;
    settings.secondFocusExtent = 2.0f;
    settings.focusDistance = 9.0f;  // centres at z 4.5 and 9, in cells of 4
    const FrameRecord* record = SetUpWith(&settings);
    const RenderPass* first = RenderPasses::Find(GetRenderPassTable(), kFirstFocusPass);
    const RenderPass* second = RenderPasses::Find(GetRenderPassTable(), kSecondFocusPass);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // The inverse extents are 1 / 4 and 1 / 2, so each region uses its own setting and not the
    // other's.
    EXPECT_FLOAT_EQ(first->region.inverseExtent, 0.25f);
    EXPECT_FLOAT_EQ(first->region.constants[0], 0.0f);
    EXPECT_FLOAT_EQ(first->region.constants[1], 1.0f);
    EXPECT_FLOAT_EQ(second->region.inverseExtent, 0.5f);
    EXPECT_FLOAT_EQ(second->region.constants[0], 0.0f);
    EXPECT_FLOAT_EQ(second->region.constants[1], 1.0f);
    EXPECT_TRUE(first->region.finished && second->region.finished);
    // The record keeps what the engine reads back from the first region's pass.
    EXPECT_EQ(record->focus.passValue, RenderPasses::ReadBack(GetRenderPassTable(), kFirstFocusPass));
    // The record keeps both region records of the first region: near, then far along the view.
    EXPECT_FLOAT_EQ(record->focus.regions[0].centre.z, record->focus.centres[0].z);
    // The far centre at z 9 snaps down to 8 and the near one, at half the distance, from 4.5 to 4.
    // Both use the first region's cell of 4; cells of 2 would also give these numbers.
    EXPECT_FLOAT_EQ(record->focus.regions[1].centre.z, 8.0f);
    EXPECT_FLOAT_EQ(record->focus.regions[0].centre.z, 4.0f);
    EXPECT_EQ(GetRenderPassTable()->lastRequest->word, 1u);
}

// The focus data then has no record to go to, and the set-up must cope with the null while still
// making its six passes.
TEST_F(RenderViewsTest, WithoutAFrameRecordThePassesAreStillSetUp) {
    SetCurrentFrameRecord(nullptr);
    SetUpRenderViews(nullptr);
    EXPECT_EQ(GetRenderPassTable()->lastFramePasses, 6);
}

TEST_F(RenderViewsTest, TheRequestIsCulledUnlessAFlagSaysOtherwiseAndThePlayerIsMarked) {
    struct Case {
        uint8_t cullFlag;
        uint8_t switches[2];
        uint8_t noCull;
        uint8_t cull;
    };
    // Either switch alone turns culling on, as the first two rows show. cullFlag or noCullFlag
    // turns it off even with both switches set, and without a switch it stays off.
    const Case cases[] = {
        {0, {1, 0}, 0, 1}, {0, {0, 1}, 0, 1}, {1, {1, 1}, 0, 0}, {0, {0, 0}, 0, 0}, {0, {1, 1}, 1, 0}};
    RenderSettingsBlock settings = *GetDefaultRenderSettings();
    RenderViewSetUpSources* sources = GetRenderViewSetUpSources();
    // Every case writes all four inputs, since the sources and settings keep their values from one
    // turn to the next.
    for (const Case& c : cases) {
        sources->cullFlag = c.cullFlag;
        sources->cullSwitches[0] = c.switches[0];
        sources->cullSwitches[1] = c.switches[1];
        settings.noCullFlag = c.noCull;
        SetUpWith(&settings);
        EXPECT_EQ(GetRenderPassTable()->lastCull, c.cull)
            << int(c.cullFlag) << int(c.switches[0]) << int(c.switches[1]) << int(c.noCull);
    }

    WorldEntity player;
    SetPlayerCharacter(&player);
    struct PlayerCase {
        uint8_t test;
        uint8_t playerByte;
        uint8_t flagBit;
        uint32_t word;
    };
    // Bit 0 of the word needs playerTest set and playerByte clear; bit 2 follows playerFlagBit on
    // its own. So test 1 with flag bit 1 gives 1 + 4 = 5, and the flag bit alone gives 4.
    for (const PlayerCase& c : {PlayerCase{1, 0, 0, 1}, PlayerCase{0, 0, 0, 0}, PlayerCase{1, 1, 0, 0},
                                PlayerCase{1, 0, 1, 5}, PlayerCase{0, 0, 1, 4}}) {
        // Cleared each turn, so that a bit left by the case before cannot pass for a new one.
        sources->playerFlagWord = 0;
        sources->playerTest = c.test;
        sources->playerByte = c.playerByte;
        sources->playerFlagBit = c.flagBit;
        SetUpWith(nullptr);
        EXPECT_EQ(sources->playerFlagWord, c.word) << int(c.test) << int(c.playerByte) << int(c.flagBit);
    }
    // The player is a local, so the global pointer to it is dropped before its state is forgotten
    // and it goes out of scope.
    SetPlayerCharacter(nullptr);
    Entity::ForgetState(&player);
}

// The engine's pool of 64 view records starts with each record cleared but for its flag word
// of 1 and an identity transform, and the pool's lock and counters at 0.
TEST(RenderViewPoolTest, EveryViewRecordStartsClearedWithFlagOneAndAnIdentityTransform) {
    // Nothing is reset first: the pool is read as it stands, so a test that alters an entry has to
    // put it back.
    const RenderViewPool* pool = GetRenderViewPool();
    for (const RenderViewPool::Entry& entry : pool->entries) {
        EXPECT_EQ(entry.leadingWords[0], 0u);
        EXPECT_EQ(entry.leadingWords[1], 0u);
        EXPECT_EQ(entry.flags, 1u);
        EXPECT_EQ(entry.transform.position.w, 1.0f);
    }
    EXPECT_EQ(pool->lock, 0u);
    EXPECT_EQ(pool->counters[0], 0u);
    EXPECT_EQ(pool->counters[1], 0u);
}

}  // namespace
