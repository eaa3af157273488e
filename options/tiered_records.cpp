/*
 * Keeps one current tier per mode, which RecordSlots::Current reads on each call to pick a record;
 * FrameStep turns the tiers into the status text.
 */
#include "options/tiered_records.h"

#include <cstdio>

namespace {

int32_t g_tiers[TieredRecords::kModeCount] = {};
char g_statusText[TieredRecords::kStatusTextCapacity] = {};

bool ValidMode(int32_t mode) {
    return mode >= 0 && mode < TieredRecords::kModeCount;
}

}  // namespace

namespace TieredRecords {

int32_t CurrentTier(int32_t mode) {
    return ValidMode(mode) ? g_tiers[mode] : 0;
}

// The range check matters beyond this table: RecordSlots::Current indexes its array with the
// stored tier and does not check it again.
bool SetCurrentTier(int32_t mode, int32_t tier) {
    if (!ValidMode(mode) || tier < 0 || tier > kMaxTier) return false;
    g_tiers[mode] = tier;
    return true;
}

void FrameStep() {
    std::snprintf(g_statusText, sizeof g_statusText, "tiers %d %d %d %d %d", g_tiers[0], g_tiers[1],
                  g_tiers[2], g_tiers[3], g_tiers[4]);
}

const char* StatusText() {
    return g_statusText;
}

void Reset() {
    for (int32_t& tier : g_tiers) tier = 0;
    g_statusText[0] = '\0';
}

}  // namespace TieredRecords
