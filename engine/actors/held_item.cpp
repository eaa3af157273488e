/*
 * Answers questions about a held item by scanning its small fixed arrays and by resolving its
 * entity handles at the time of the call. Lookups report a miss through null or false, and a found
 * value goes to the caller's out parameter. Releasing an item changes its holder and release
 * fields, and a separate atomic counter tallies missing items.
 */
#include "engine/actors/held_item.h"

#include <atomic>
#include <bit>
#include <cstdint>

bool HeldItem::GetUseProgress(const HeldItem* item, const WorldEntity* character, float* progress) {
    // On false, *progress is left untouched.
    if (character == nullptr || item->user.Resolve() != character) return false;
    *progress = item->useProgress;
    return true;
}

const ItemPart* HeldItem::GetPart(const HeldItem* item, int32_t index) {
    if (index < 0 || index >= kPartCount) return nullptr;
    return item->parts[index];
}

const ItemEntityRecord* HeldItem::GetRecordFor(const HeldItem* item, const WorldEntity* entity) {
    // Without this check a null entity would match the first record whose handle no longer
    // resolves.
    if (entity == nullptr) return nullptr;
    for (const ItemEntityRecord& record : item->entityRecords) {
        if (record.entity.Resolve() == entity) return &record;
    }
    return nullptr;
}

float HalfToFloat(uint16_t half) {
    // Rebias the exponent by 112 and widen the mantissa by 13 bits in one add; an all-ones
    // exponent becomes infinity or NaN. Exponent 0 takes the same path, so a subnormal half
    // reads as 2^-15 x (1 + mantissa / 1024): the stored values never use that range.
    const uint32_t magnitude = half & 0x7fffu;
    uint32_t bits = (static_cast<uint32_t>(half) & 0x8000u) << 16;
    // For 1.0, 0x3c00 + 0x1c000 = 0x1fc00, shifted by 13 is 0x3f800000. Zero skips the add, which
    // would otherwise turn it into 2^-15, and keeps just its sign.
    if (magnitude != 0) bits |= (magnitude + 0x1c000u) << 13;
    if (magnitude >= 0x7c00u) bits |= 0x7f800000u;
    return std::bit_cast<float>(bits);
}

bool HeldItem::FindPropertyValue(const HeldItem* item, int32_t code, uint64_t key, Vec4* out) {
    if (item == nullptr) return false;
    for (int32_t i = 0; i < item->valueCount && i < kMaxProperties; ++i) {
        // Code and key must both match, and the first match wins.
        if (item->values[i].code != code || item->values[i].key != key) continue;
        *out = item->values[i].value;
        return true;
    }
    return false;
}

bool HeldItem::FindProperty(const HeldItem* item, int32_t code, uint64_t /*key*/) {
    for (int32_t i = 0; i < item->propertyCount && i < kMaxProperties; ++i)
        if (item->properties[i] == code) return true;
    return false;
}

namespace {
std::atomic<int64_t> g_missingItems{0};
}  // namespace

void HeldItems::HandleMissingItem(const WorldEntity* /*entity*/) {
    g_missingItems.fetch_add(1, std::memory_order_relaxed);
}

int64_t HeldItems::MissingItemsHandled() {
    return g_missingItems.load(std::memory_order_relaxed);
}

void HeldItems::ResetMissingItems() {
    g_missingItems.store(0, std::memory_order_relaxed);
}

void HeldItem::Release(HeldItem* item, const WorldEntity* character, int32_t code, uint64_t reason,
                       const char* /*text*/) {
    if (item == nullptr) return;
    // Only the current holder's release empties the handle; the code and reason are recorded
    // whoever calls.
    if (GetHolder(item) == character) item->holder = EntityHandle{};
    item->releaseCode = code;
    item->releaseReason = reason;
}
