/*
 * Serves the record of tier mode 4; the fallback sets no flags and has 1 for reach, search and
 * sight factors.
 */
#include "options/tier_record4.h"

#include "options/tiered_records.h"

namespace {

constinit TieredRecords::RecordSlots<TierRecord4> g_records{
    4, TierRecord4{0, 1.0f, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f}}};

}  // namespace

const TierRecord4* GetTierRecord4() {
    return g_records.Current();
}

void SetTierRecord4(int32_t tier, const TierRecord4* record) {
    g_records.Set(tier, record);
}
