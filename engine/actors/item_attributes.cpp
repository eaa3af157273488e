/*
 * Stores item attributes as single bits in four 64-bit words; Set and Test find an attribute's bit
 * by the same division and remainder.
 */
#include "engine/actors/item_attributes.h"

#include "engine/actors/held_item.h"

namespace {

constexpr ItemAttributeRecord kNoAttributes{};

bool Has(const ItemAttributeRecord* record, uint32_t attribute) {
    // The null and range checks come first because the next step reads the array. Attribute 70 is
    // bit 6 of word 1.
    return record != nullptr && attribute < ItemAttributeRecord::kCount &&
           (record->bits[attribute / 64] >> (attribute % 64) & 1u) != 0;
}

}  // namespace

const ItemAttributeRecord* ItemAttributes::GetDefaultRecord() {
    return &kNoAttributes;
}

void ItemAttributes::Set(ItemAttributeRecord* record, uint32_t attribute, bool on) {
    if (attribute >= ItemAttributeRecord::kCount) return;
    // The one must be 64 bits wide, since the shift goes up to 63.
    const uint64_t bit = uint64_t{1} << (attribute % 64);
    if (on) {
        record->bits[attribute / 64] |= bit;
    } else {
        record->bits[attribute / 64] &= ~bit;
    }
}

bool ItemAttributes::Test(const HeldItem* item, uint32_t attribute, const ItemAttributeRecord* fallback) {
    if (item == nullptr) return false;
    // An item's own record replaces the fallback entirely: a bit clear there answers false even if
    // the fallback has it set.
    return Has(item->attributes != nullptr ? item->attributes : fallback, attribute);
}
