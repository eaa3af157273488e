/*
 * Serves the record of tier mode 1; the fallback clears both hit reaction switches and leaves the
 * other fields at their initialisers.
 */
#include "options/tier_record1.h"

#include "options/tiered_records.h"

namespace {

constinit TieredRecords::RecordSlots<TierRecord1> g_records{1, TierRecord1{0, 0}};

}  // namespace

const TierRecord1* GetTierRecord1() {
    return g_records.Current();
}

void SetTierRecord1(int32_t tier, const TierRecord1* record) {
    g_records.Set(tier, record);
}
