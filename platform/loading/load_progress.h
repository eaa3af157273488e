#pragma once

// Load progress: one value between 0 and 1 for the loading display, the weighted sum of two
// components the preparation stage supplies, the completion of the content items the level
// waits for, and the time spent against an expected loading time. Within one load the item
// component never falls.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/completion_data.h"

// Part of the progress screen entity; cleared at its construction and at the start of a load.
struct LoadProgressBlock {
    uint64_t updateCount;  // progress computations since the load began
    uint32_t loadWord;
    CompletionBits wantedMask;
    CompletionBits preloadedItems;
    CompletionBits previousRemaining;
    uint64_t byteBase;
    float maxProgress;
    float startItemRatio;
    float startByteRatio;
    int32_t unchangedCount;
    GameTime loadStart;
};

// One set for the program; they keep their values between loads until a loading state resets
// them.
struct LoadProgressGlobals {
    float progressStageA;
    float progressStageB;
    float progressItems;
    float progressTime;
    float progressSecondary;
};

constexpr float progressWeightA = 0.1f;
constexpr float progressWeightB = 0.1f;
constexpr float progressWeightItems = 0.6f;
constexpr float progressWeightTime = 0.2f;
constexpr float kExpectedLoadSeconds = 8.0f;
constexpr float kExpectedLongLoadSeconds = 20.0f;
// A load that adds this many bytes beyond what is counted is as good as done.
constexpr uint64_t kLoadByteAllowance = 52428800;
// Computations a load makes before it may finish; also how long an unchanged remaining set is
// borne while the streaming stands still.
constexpr int32_t kMinimumComputations = 5;

LoadProgressGlobals* GetLoadProgressGlobals();

// True while items remain and the byte ratio is below 1. With nothing wanted the item ratio is
// 1: there is nothing left to wait for.
bool ComputeLoadProgress(LoadProgressBlock* block, float* itemRatio, float* byteRatio);
// Adds to the mask the items of every enabled group's resources (groups of kind 2 aside), and
// the category-7 items no base category nor category 5 or 6 holds, with category 4's.
void BuildWantedMask(LoadProgressBlock* block, CompletionBits* mask);
// The weighted sum; the secondary value goes to *secondary.
float GetLoadProgress(float* secondary, float* total);

float SetProgressStageA(float value);
float SetProgressStageB(float value);
float SetProgressItemsOnly(float value);
// Stores at most 1.
float SetProgressTime(float value);
void ResetStageProgress();

// The first progress update of a load: clears the block, takes the load's base, builds the
// wanted mask and makes the first computation, whose ratios are the start ratios.
void BeginLoadProgress(LoadProgressBlock* block, GameTime now);
// Every later update: the normalised item progress, which never falls. True when the load is
// finished: nothing still loading, at least five computations before this one and the
// engine's busy flag clear.
bool UpdateLoadProgress(LoadProgressBlock* block, bool engineBusy);
// The time component: the load's elapsed time against its expected time, at most 1.
float UpdateLoadTime(const LoadProgressBlock* block, GameTime now, bool longLoad);
// Hands the weighted total to the loading display and answers it.
float ReportLoadProgress();
