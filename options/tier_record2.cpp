/*
 * Serves the record of tier mode 2; in the fallback both reaction times are 2 seconds and counters
 * keep their size.
 */
#include "options/tier_record2.h"

#include "options/tiered_records.h"

namespace {

constinit TieredRecords::RecordSlots<TierRecord2> g_records{2, TierRecord2{2.0f, 2.0f, 1.0f}};

}  // namespace

const TierRecord2* GetTierRecord2() {
    return g_records.Current();
}

void SetTierRecord2(int32_t tier, const TierRecord2* record) {
    g_records.Set(tier, record);
}
