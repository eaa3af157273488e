/*
 * Copies at most five values into the table and counts the posting; a shorter posting leaves the
 * later slots as they were.
 */
#include "engine/world/activity_postings.h"

bool Activity::PostValues(ActivityTable* table, const uint64_t* values, int32_t count) {
    if (table == nullptr || table->accepts == 0) return false;
    for (int32_t i = 0; i < count && i < ActivityTable::kMaxValues; ++i) table->lastValues[i] = values[i];
    ++table->postings;
    return true;
}
