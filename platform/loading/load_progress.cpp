/*
 * Turns the engine's completion data into one loading value and decides when the wait for content
 * is over. BeginLoadProgress clears a block, records the byte base and wanted mask and takes the
 * start ratios; UpdateLoadProgress then recomputes the ratios, rescales them from that start and
 * stores the highest value so far. The setters write components into one program-wide record, from
 * which GetLoadProgress forms the weighted sum that ReportLoadProgress passes to the display.
 * Begin must run before the updates, which measure against its start ratios and byte base.
 */
#include "platform/loading/load_progress.h"

#include <algorithm>
#include <cstring>

#include "engine/data/level_data.h"
#include "engine/render/loading_progress.h"

namespace {

constexpr int32_t kBaseCategories[] = {0, 1, 2, 3};
constexpr int32_t kRequestedOnlyCategory = 5;
constexpr int32_t kExcludedCategory = 6;
constexpr int32_t kWantedOnlyCategory = 7;
constexpr int32_t kAlwaysWantedCategory = 4;
constexpr int32_t kOnDemandGroupKind = 2;
// Below this much room to grow, a start ratio is not scaled away.
constexpr float kNormaliseLimit = 1e-4f;

LoadProgressGlobals g_globals = {};

void OrCategory(const CompletionData* data, CompletionBits* into, int32_t category) {
    CompletionBits bits;
    CompletionData::GetCategoryBits(data, &bits, category);
    into->Or(bits);
}

// A total of zero counts as complete and keeps the division defined. The allowance lets a load
// reach 1 early: with 209715200 bytes in total and 157286400 loaded, the sum is 209715200 and the
// ratio is exactly 1.
float ByteRatio(const CompletionData* data, uint64_t bytes) {
    if (data->totalBytes == 0) return 1.0f;
    return static_cast<float>(bytes + kLoadByteAllowance) / static_cast<float>(data->totalBytes);
}

// Maps the span from start to 1 onto 0 to 1: a ratio of 0.6 with a start of 0.2 gives 0.4 / 0.8 =
// 0.5. A start at or above 1 leaves no span, so the ratio is returned as it stands.
float Normalise(float ratio, float start) {
    if (1.0f - start > kNormaliseLimit) return (ratio - start) / (1.0f - start);
    return ratio;
}

}  // namespace

LoadProgressGlobals* GetLoadProgressGlobals() {
    return &g_globals;
}

bool ComputeLoadProgress(LoadProgressBlock* block, float* itemRatio, float* byteRatio) {
    const CompletionData* data = GetCompletionData();
    CompletionBits wanted;
    wanted.Clear();
    for (int32_t category : kBaseCategories) OrCategory(data, &wanted, category);
    OrCategory(data, &wanted, kRequestedOnlyCategory);
    CompletionBits requested;
    CompletionData::GetRequestedBits(data, &requested);
    CompletionBits excluded;
    CompletionData::GetCategoryBits(data, &excluded, kExcludedCategory);
    // The exclusion applies to the requested items alone; a category 6 item that a base category
    // or category 5 also holds stays wanted.
    requested.AndNot(excluded);
    wanted.Or(requested);

    CompletionBits done;
    CompletionData::GetDoneBits(data, &done, wanted);
    const uint64_t bytes = CompletionData::GetBytes(data, done) + block->byteBase;
    const uint64_t wantedCount = wanted.Count();
    const uint64_t doneCount = done.Count();

    CompletionBits unfinished = wanted;
    unfinished.AndNot(done);
    CompletionBits remaining;
    CompletionData::KeepPending(data, &remaining, unfinished);
    bool empty = !remaining.Any();
    // The comparison must come before previousRemaining is overwritten below; the count returns to
    // 0 as soon as the set changes.
    block->unchangedCount = remaining == block->previousRemaining ? block->unchangedCount + 1 : 0;
    // A load that stopped moving while the streaming stands still counts as finished.
    if (data->stalledUpdates > kMinimumComputations && block->unchangedCount > kMinimumComputations)
        empty = true;

    *itemRatio = wantedCount == 0 ? 1.0f : static_cast<float>(doneCount) / static_cast<float>(wantedCount);
    *byteRatio = ByteRatio(data, bytes);
    const bool stillLoading = !empty && *byteRatio < 1.0f;
    // A ratio that falls below its start pulls the start down with it, so the normalised value in
    // UpdateLoadProgress bottoms out at 0 instead of going negative.
    block->startItemRatio = std::min(*itemRatio, block->startItemRatio);
    block->startByteRatio = std::min(block->startByteRatio, *byteRatio);
    block->previousRemaining = remaining;
    return stillLoading;
}

void BuildWantedMask(LoadProgressBlock*, CompletionBits* mask) {
    const LevelData* level = GetLevelData();
    const int32_t groupCount = std::min(level->groupCount, LevelData::kMaxGroups);
    for (int32_t g = 0; g < groupCount; ++g) {
        const LevelResourceGroup& group = level->groups[g];
        if (group.kind == kOnDemandGroupKind || group.enabled == 0) continue;
        const int32_t itemCount = std::min(group.itemCount, LevelResourceGroup::kMaxItems);
        for (int32_t i = 0; i < itemCount; ++i) {
            if (group.itemNames[i] == nullptr) continue;
            if (const LevelResource* resource =
                    LevelData::FindResource(level, HashName64(group.itemNames[i])))
                mask->Or(resource->items);
        }
    }
    const CompletionData* data = GetCompletionData();
    CompletionBits extra;
    CompletionData::GetCategoryBits(data, &extra, kWantedOnlyCategory);
    CompletionBits other;
    for (int32_t category : {kBaseCategories[0], kBaseCategories[1], kBaseCategories[2], kBaseCategories[3],
                             kRequestedOnlyCategory, kExcludedCategory}) {
        CompletionData::GetCategoryBits(data, &other, category);
        extra.AndNot(other);
    }
    // Category 4 is joined after the subtraction, so its items stay in the mask even when another
    // category holds them too.
    OrCategory(data, &extra, kAlwaysWantedCategory);
    mask->Or(extra);
}

// With both stages at 1, items at 0.5 and time at 0.25 the sum is 0.1 + 0.1 + 0.3 + 0.05 = 0.55.
float GetLoadProgress(float* secondary, float* total) {
    *secondary = g_globals.progressSecondary;
    *total = g_globals.progressStageA * progressWeightA + g_globals.progressStageB * progressWeightB +
             g_globals.progressItems * progressWeightItems + g_globals.progressTime * progressWeightTime;
    return *total;
}

float SetProgressStageA(float value) {
    g_globals.progressStageA = value;
    return value;
}

float SetProgressStageB(float value) {
    g_globals.progressStageB = value;
    return value;
}

float SetProgressItemsOnly(float value) {
    g_globals.progressItems = value;
    g_globals.progressSecondary = 0.0f;
    return value;
}

float SetProgressTime(float value) {
    g_globals.progressTime = std::min(value, 1.0f);
    return g_globals.progressTime;
}

void ResetStageProgress() {
    g_globals.progressStageA = 1.0f;
    g_globals.progressStageB = 1.0f;
}

void BeginLoadProgress(LoadProgressBlock* block, GameTime now) {
    CompletionData* data = GetCompletionData();
    std::memset(block, 0, sizeof(*block));
    block->loadStart = now;
    CompletionBits requested;
    CompletionData::GetRequestedBits(data, &requested);
    block->byteBase = CompletionData::GetBaseBytes(data, requested);
    block->preloadedItems = data->preloaded;
    block->byteBase += CompletionData::GetBytes(data, block->preloadedItems);
    BuildWantedMask(block, &block->wantedMask);
    CompletionData::SetWantedMask(data, block->wantedMask);
    float itemRatio = 0.0f;
    float byteRatio = 0.0f;
    ComputeLoadProgress(block, &itemRatio, &byteRatio);
    block->startItemRatio = itemRatio;
    block->startByteRatio = byteRatio;
    // The first computation counts as one, so the fifth UpdateLoadProgress call is the earliest
    // that can finish the load: it finds a count of 5 before adding its own.
    block->updateCount = 1;
}

bool UpdateLoadProgress(LoadProgressBlock* block, bool engineBusy) {
    float itemRatio = 0.0f;
    float byteRatio = 0.0f;
    const bool stillLoading = ComputeLoadProgress(block, &itemRatio, &byteRatio);
    // The byte ratio passes 1 once the allowance is counted; the display's value stops at 1.
    const float progress = std::min(
        std::max(Normalise(itemRatio, block->startItemRatio), Normalise(byteRatio, block->startByteRatio)),
        1.0f);
    block->maxProgress = std::max(block->maxProgress, progress);
    SetProgressItemsOnly(block->maxProgress);
    const bool enoughComputations = block->updateCount >= static_cast<uint64_t>(kMinimumComputations);
    ++block->updateCount;
    return !stillLoading && enoughComputations && !engineBusy;
}

float UpdateLoadTime(const LoadProgressBlock* block, GameTime now, bool longLoad) {
    // After 2 s the component is 2 / 8 = 0.25, or 2 / 20 = 0.1 for a long load.
    const float elapsed = static_cast<float>(TimeToSeconds(now - block->loadStart));
    return SetProgressTime(elapsed / (longLoad ? kExpectedLongLoadSeconds : kExpectedLoadSeconds));
}

float ReportLoadProgress() {
    float secondary = 0.0f;
    float total = 0.0f;
    GetLoadProgress(&secondary, &total);
    LoadingProgress::Report(total);
    return total;
}
