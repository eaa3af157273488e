/*
 * Sets up the frame's render passes from view 0 and submits them with one request.
 * SetUpRenderViews takes the settings from the previous frame's record or the defaults, fills the
 * split passes, view copies and two focus regions, ends the configuration, and only then marks the
 * player flags and submits. The first region also writes its centres and records into the current
 * frame record. Centres are snapped to a grid, so a region stays put while its centre moves inside
 * one cell.
 */
#include "app/frame/render_views.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/render/frame.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/pass_table.h"
#include "engine/render/view.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr int32_t kRequestHeapId = 85;
// Compared with a squared length, so it stands for a horizontal part of 0.001.
constexpr float kSmallestForward = 1.0e-6f;
const Vec4 kDefaultForward = {0.0f, 0.0f, 1.0f, 0.0f};
// The first region's first centre lies this far along the view, as a part of d.
const Vec4 kNearCentreScale = {0.5f, 1.0f, 0.5f, 0.0f};
constexpr float kCentreLift = 0.0f;
constexpr float kRegionScale = 1.0f;
constexpr float kRegionNumerator = 1.0f;  // a, over the extent and over the resolution
constexpr float kRegionConstants[2] = {0.0f, 1.0f};
constexpr float kOverrideFactor = 0.5f;
constexpr int32_t kResolutionBase = 9;
constexpr int32_t kLargestShift = 31;
constexpr float kSplitNumerator = 1.0f;
constexpr float kSplitAngleScale = 0.5f;
constexpr float kSplitAngleLimit = 1.5f;
const uint32_t kMainCopyWords[4] = {1, 0, 0, 0};
const uint32_t kSecondaryWords[4] = {2, 0, 0, 0};
constexpr uint32_t kSplitMode = 1;
constexpr uint32_t kFocusMode = 3;
constexpr uint32_t kPlayerFlagBit = 0x4;

// With these values the first region's grid cell is 2 x 32 x 0.5 = 32 and its resolution 2 to the
// power 11, or 2048.
RenderSettingsBlock MakeDefaultSettings() {
    RenderSettingsBlock settings{};
    settings.focusDistance = 24.0f;
    settings.focusExtent = 32.0f;
    settings.focusResolutionExponent = 2;
    settings.secondFocusExtent = 64.0f;
    return settings;
}

const RenderSettingsBlock g_defaultSettings = MakeDefaultSettings();

// The processor's approximate reciprocal, refined by one Newton step.
float Reciprocal(float value) {
#if defined(__SSE__)
    const float e = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(value)));
#else
    const float e = 1.0f / value;
#endif
    // The step is e x (2 - e x value), which about doubles the correct bits of the estimate. A
    // value of 0 gives no usable result, so the caller tests for it first.
    return 2.0f * e - e * e * value;
}

const RenderSettingsBlock* ChooseSettings(const FrameRecord** previousOut) {
    const int64_t frame = GetFrameNumber();
    // Frame 0 has no predecessor. The pointer goes out even when its settings are absent, because
    // the split test needs it.
    const FrameRecord* previous = frame >= 1 ? GetFrameRecord(frame - 1) : nullptr;
    *previousOut = previous;
    if (previous != nullptr && previous->frameSettings != nullptr) return previous->frameSettings;
    return &g_defaultSettings;
}

void SetUpSplitPasses(RenderPassTable* table, const ViewRecord* view) {
    const RenderViewSetUpSources* sources = GetRenderViewSetUpSources();
    const float r = sources->splitCounts[1] != 0 ? static_cast<float>(sources->splitCounts[0]) /
                                                       static_cast<float>(sources->splitCounts[1])
                                                 : 1.0f;
    // The full angle whose half has the tangent r / 2. Counts of 16 and 9 give r = 1.78, a half
    // angle of 0.727 and a field of 1.45 radians; the limit keeps the field at 3 or below, under a
    // half turn.
    const float field = 2.0f * std::min(std::atan(kSplitAngleScale * r), kSplitAngleLimit);
    ViewRecord halves[2];
    for (int32_t half = 0; half < 2; ++half)
        BuildSplitView(&halves[half], view, half, r, r != 0.0f ? kSplitNumerator / r : 0.0f, field);
    RenderPasses::ConfigureView(table, kSplitPasses[0], &halves[0], kSplitMode, 0);
    RenderPasses::Bind(table, kSplitPasses[1], &halves[0]);
    RenderPasses::Bind(table, kSplitPasses[2], &halves[0]);
    RenderPasses::ConfigureView(table, kSplitPasses[3], &halves[1], kSplitMode, 0);
}

void SetUpViewCopies(RenderPassTable* table, const ViewRecord* view) {
    ViewRecord working{};
    ViewRecord::Assign(&working, view);
    std::copy(std::begin(kMainCopyWords), std::end(kMainCopyWords), working.tailWords);
    working.state = 0;
    RenderPasses::Bind(table, kMainCopyPass, &working);
    // Starts equal to the main copy and differs only while the app state's override is on.
    ViewRecord second = working;
    const AppState* app = AppState::Get();
    if (app != nullptr && app->secondViewOverride != 0) {
        std::copy(std::begin(kSecondaryWords), std::end(kSecondaryWords), second.tailWords);
        second.state = 0;
    }
    RenderPasses::ConfigureView(table, kSecondaryViewPass, &second, 0, 0);
    RenderPasses::Bind(table, kThirdViewPass, &working);
}

Vec4 LevelForward(const ViewRecord* view) {
    const Vec4 level = {view->forward.x, 0.0f, view->forward.z, 0.0f};
    const float squared = Dot3(level, level);
    // The negated test also catches a NaN. A view straight up or down has no level direction and
    // takes the default instead of a division by nearly zero.
    if (!(squared > kSmallestForward)) return kDefaultForward;
    return level * (1.0f / std::sqrt(squared));
}

Vec4 Snapped(Vec4 centre, float extent, float lift) {
    // Twice the extent times 0.5 makes the cell as wide as the extent itself.
    SnapFocusCentre(&centre.x, &centre.y, &centre.z, 2.0f * extent * kFocusCellFactor, lift);
    return centre;
}

void SetUpFirstRegion(RenderPassTable* table, const ViewRecord* view, const RenderSettingsBlock* settings) {
    const float extent = settings->focusExtent;
    const Vec4 d = LevelForward(view) * settings->focusDistance;
    const Vec4 near = {d.x * kNearCentreScale.x, d.y * kNearCentreScale.y, d.z * kNearCentreScale.z, 0.0f};
    // The default distance of 24 puts the first centre 12 ahead of the view and the second 24,
    // before snapping. d is level, so neither changes the height.
    const Vec4 centres[2] = {Snapped(view->position + near, extent, kCentreLift),
                             Snapped(view->position + d, extent, kCentreLift)};
    const float inverseExtent = extent != 0.0f ? kRegionNumerator / extent : 0.0f;
    FocusRegionRecord regions[2];
    for (int32_t i = 0; i < 2; ++i) {
        BuildFocusRegion(&regions[i], centres[i], view->forward, kRegionScale, inverseExtent,
                         kRegionConstants[0], kRegionConstants[1]);
        FinishFocusRegion(&regions[i], 0);
    }
    const uint32_t resolution = FocusResolution(settings->focusResolutionExponent);
    // Only regions[0] goes to the pass; regions[1] is kept for the frame record. The resolution
    // fills both halves of the word: 2048 gives 0x0000080000000800.
    RenderPasses::ConfigureRegion(table, kFirstFocusPass, &regions[0], kFocusMode,
                                  (static_cast<uint64_t>(resolution) << 32) | resolution);
    FrameRecord* record = GetCurrentFrameRecord();
    // The pass is configured by now, so a missing record costs only the published values.
    if (record == nullptr) return;
    FocusRegionFields& focus = record->focus;
    for (int32_t i = 0; i < 2; ++i) focus.centres[i] = {centres[i].x, centres[i].y, centres[i].z, extent};
    focus.extent = extent;
    focus.texelSize = kRegionNumerator / static_cast<float>(resolution);
    focus.passValue = RenderPasses::ReadBack(table, kFirstFocusPass);
    // This vector has the length focusDistance, not 1.
    focus.direction = {d.x, d.y, d.z, 0.0f};
    focus.regions[0] = regions[0];
    focus.regions[1] = regions[1];
}

void SetUpSecondRegion(RenderPassTable* table, const ViewRecord* view, const RenderSettingsBlock* settings) {
    const RenderViewSetUpSources* sources = GetRenderViewSetUpSources();
    Vec4 centre = view->position;
    float height = sources->heightValue;
    float extent = settings->secondFocusExtent;
    if (sources->overrideOn != 0) {
        centre = sources->overrideCentre;
        // The centre drops by half the height here and Snapped lifts it by the whole height, which
        // leaves it half a height up: y 5 with height 10 goes to 0 and then to 10.
        centre.y -= sources->overrideHeight * kOverrideFactor;
        height = sources->overrideHeight;
        extent = sources->overrideExtent * kOverrideFactor;
    }
    FocusRegionRecord region;
    BuildFocusRegion(&region, Snapped(centre, extent, height), view->forward, kRegionScale,
                     extent != 0.0f ? kRegionNumerator / extent : 0.0f, kRegionConstants[0],
                     kRegionConstants[1]);
    FinishFocusRegion(&region, 0);
    RenderPasses::ConfigureRegion(table, kSecondFocusPass, &region, 0, 0);
}

// The request and its view copy in frame memory; a part that cannot be had stays null.
RenderRequest* MakeRequest(const void* source, const ViewRecord* view) {
    void* block = AllocFrameMemory(kRequestHeapId, sizeof(RenderRequest), alignof(RenderRequest));
    void* viewBlock = AllocFrameMemory(kRequestHeapId, sizeof(ViewRecord), alignof(ViewRecord));
    if (block == nullptr) return nullptr;
    ViewRecord* copy =
        viewBlock != nullptr ? ViewRecord::Assign(new (viewBlock) ViewRecord{}, view) : nullptr;
    return new (block) RenderRequest{1, source, copy};
}

void MarkPlayer() {
    RenderViewSetUpSources* sources = GetRenderViewSetUpSources();
    const bool player = sources->playerTest != 0 && sources->playerByte == 0 && EngineModeFlag == 0 &&
                        GetPlayerCharacter() != nullptr;
    // Bits are only added here, so a flag set in one frame stays until something else clears the
    // word.
    sources->playerFlagWord |= (player ? 1u : 0u) | (sources->playerFlagBit != 0 ? kPlayerFlagBit : 0u);
}

}  // namespace

const RenderSettingsBlock* GetDefaultRenderSettings() {
    return &g_defaultSettings;
}

void SnapFocusCentre(float* x, float* y, float* z, float cell, float lift) {
    *y += lift;
    if (cell == 0.0f) return;
    // Floor goes down for negative values too, so the cells have one width on both sides of 0:
    // with a cell of 32, 40 snaps to 32 and -5 to -32.
    const float inverse = Reciprocal(cell);
    *x = std::floor(*x * inverse) * cell;
    *z = std::floor(*z * inverse) * cell;
}

uint32_t FocusResolution(int32_t exponent) {
    // Exponents from -9 to 22 pass unchanged. A shift of 32 would be undefined for a 32-bit value.
    const int32_t shift = std::clamp(exponent + kResolutionBase, 0, kLargestShift);
    return uint32_t{1} << shift;
}

void SetUpRenderViews(const void* source) {
    RenderPassTable* table = GetRenderPassTable();
    StepViewPool(GetRenderViewPool());
    const FrameRecord* previous = nullptr;
    const RenderSettingsBlock* settings = ChooseSettings(&previous);
    const ViewRecord* view = GetViewRecord(0);
    RenderPasses::Bind(table, kCurrentViewPass, view);
    // The flag is the previous frame's, so frame 0 sets up no split.
    if (previous != nullptr && previous->splitFlag != 0) SetUpSplitPasses(table, view);
    SetUpViewCopies(table, view);
    SetUpFirstRegion(table, view, settings);
    SetUpSecondRegion(table, view, settings);

    const RenderViewSetUpSources* sources = GetRenderViewSetUpSources();
    // True only with cullFlag clear, at least one of the two switches set and noCullFlag clear in
    // the settings.
    const bool cull =
        !(sources->cullFlag != 0 || (sources->cullSwitches[0] == 0 && sources->cullSwitches[1] == 0) ||
          settings->noCullFlag != 0);
    const bool skip = settings->skipRequestFlag != 0;
    const RenderRequest* request = MakeRequest(source != nullptr ? source : settings, view);
    // Pass set-up ends here, so new Bind or Configure calls belong above this line.
    RenderPasses::EndConfiguration(table);
    MarkPlayer();
    RenderPasses::Submit(table, request, cull, !skip);
}
