#pragma once

// The frame's render view set-up, run by phase 4: the engine's named render passes get the
// current view and its copies, two focus regions that follow the view with their centres
// snapped to a grid (so they move in whole cells), and the frame's render request.

#include <cstdint>

struct RenderSettingsBlock;

// The passes, by key.
constexpr uint64_t kCurrentViewPass = 0x7b10b92afe3ab6a9;
constexpr uint64_t kSplitPasses[4] = {0x0220cd7ff6071faa, 0xd2ec035897756563, 0xec20a701105fade4,
                                      0x80696a37683b3505};
constexpr uint64_t kMainCopyPass = 0xf4094e585ffa9022;
constexpr uint64_t kSecondaryViewPass = 0xe6c8713920c7919a;
constexpr uint64_t kThirdViewPass = 0x6b76cc49bd6292a4;
constexpr uint64_t kFirstFocusPass = 0xc7090399427ed99e;
constexpr uint64_t kSecondFocusPass = 0x7cc8ed71a865da9d;

// The request's source is the argument, or the settings record used. Phase 4 passes null.
void SetUpRenderViews(const void* source);

// The settings record without a previous frame's.
const RenderSettingsBlock* GetDefaultRenderSettings();

// The grid a centre is snapped to has cells of 2 x extent x kFocusCellFactor.
constexpr float kFocusCellFactor = 0.5f;
// Snaps x and z down to the grid of `cell`; y is raised by `lift`. A cell of 0 leaves the
// centre where it is (but lifted).
void SnapFocusCentre(float* x, float* y, float* z, float cell, float lift);
// The first focus region's resolution: 2 to the power (exponent + 9).
uint32_t FocusResolution(int32_t exponent);
