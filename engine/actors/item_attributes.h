#pragma once

// The engine's numbered item attributes: a record says which of attributes 0 to 255 an item
// has. An item without a record of its own is tested against the record the caller names.

#include <cstdint>

struct HeldItem;

struct ItemAttributeRecord {
    static constexpr uint32_t kCount = 256;
    uint64_t bits[kCount / 64];
};

namespace ItemAttributes {

// The record with no attribute set, which items without their own answer from.
const ItemAttributeRecord* GetDefaultRecord();
void Set(ItemAttributeRecord* record, uint32_t attribute, bool on);
// Whether the item has the attribute: its own record when it has one, else `fallback`; false
// for a null item, a missing record or an attribute beyond the set.
bool Test(const HeldItem* item, uint32_t attribute, const ItemAttributeRecord* fallback);

}  // namespace ItemAttributes
