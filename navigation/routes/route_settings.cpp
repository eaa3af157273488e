/*
 * Picks the speed row for a squared distance. The scan stops at the first threshold not passed, so
 * rows should rise: with thresholds 2 and 5, 16 passes only the first.
 */
#include "navigation/routes/route_settings.h"

const RouteSpeedEntry* RouteSettings::PickSpeed(const RouteSettings* settings, float distanceSq,
                                                bool facing) {
    const RouteSpeedTable* table = settings != nullptr ? settings->speedTable : nullptr;
    if (table == nullptr || table->entries == nullptr) return nullptr;
    const RouteSpeedEntry* picked = nullptr;
    for (int32_t i = 0; i < table->count; ++i) {
        const RouteSpeedEntry& entry = table->entries[i];
        if (!(distanceSq > entry.threshold * entry.threshold)) break;
        if (entry.always != 0 || facing) picked = &entry;
    }
    return picked;
}
