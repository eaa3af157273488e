#include "app/frame/render_views.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/frame.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/pass_table.h"
#include "engine/render/view.h"

namespace {

class RenderViewsTest : public ::testing::Test {
protected:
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
        ResetFramesForTests();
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
    for (const Case& c : {Case{0, 512}, Case{3, 4096}, Case{-40, 1}, Case{40, 0x80000000u}}) {
        RenderSettingsBlock settings = *GetDefaultRenderSettings();
        settings.focusResolutionExponent = c.exponent;
        FrameRecord* record = SetUpWith(&settings);
        const RenderPass* pass = RenderPasses::Find(GetRenderPassTable(), kFirstFocusPass);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->mode, 3u);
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
    settings.focusDistance = 0.0f;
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
    EXPECT_EQ(request->source, GetDefaultRenderSettings());
    EXPECT_FLOAT_EQ(record->focus.extent, GetDefaultRenderSettings()->focusExtent);
    EXPECT_EQ(GetRenderPassTable()->lastFramePasses, 6);
    for (uint64_t key : {kCurrentViewPass, kMainCopyPass, kSecondaryViewPass, kThirdViewPass, kFirstFocusPass,
                         kSecondFocusPass})
        EXPECT_NE(RenderPasses::Find(GetRenderPassTable(), key), nullptr) << std::hex << key;

    RenderSettingsBlock settings = *GetDefaultRenderSettings();
    settings.focusExtent = 5.0f;
    settings.skipRequestFlag = 1;
    record = SetUpWith(&settings, 1);
    EXPECT_EQ(GetRenderPassTable()->lastRequest->source, &settings);
    EXPECT_FLOAT_EQ(record->focus.extent, 5.0f);
    EXPECT_EQ(GetRenderPassTable()->lastFramePasses, 10);  // the four split passes too
    EXPECT_EQ(GetRenderPassTable()->lastNoSkip, 0);
}

TEST_F(RenderViewsTest, AFailedFrameMemoryAllocationLeavesNullInTheRequest) {
    GetRenderFrameHeap(85)->Destroy();
    GetRenderFrameHeap(85)->SetCapacityForTests(sizeof(RenderRequest) + 8);
    SetUpWith(nullptr);
    const RenderRequest* request = GetRenderPassTable()->lastRequest;
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->view, nullptr);
    EXPECT_EQ(GetRenderPassTable()->submissions, 1);

    GetRenderFrameHeap(85)->Destroy();
    GetRenderFrameHeap(85)->SetCapacityForTests(8);
    SetUpWith(nullptr);
    EXPECT_EQ(GetRenderPassTable()->lastRequest, nullptr);
    EXPECT_EQ(GetRenderPassTable()->submissions, 2);
}

}  // namespace
