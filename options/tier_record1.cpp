#include "options/tier_record1.h"

#include <atomic>

#include "options/tiered_records.h"

namespace {

constexpr TierRecord1 kDefault = {0, 0};
std::atomic<const TierRecord1*> g_records[TieredRecords::kMaxTier + 1];

}  // namespace

const TierRecord1* GetTierRecord1() {
    const TierRecord1* record = g_records[TieredRecords::CurrentTier(1)].load(std::memory_order_acquire);
    return record != nullptr ? record : &kDefault;
}

void SetTierRecord1(int32_t tier, const TierRecord1* record) {
    if (tier < 0 || tier > TieredRecords::kMaxTier) return;
    g_records[tier].store(record, std::memory_order_release);
}
