/*
 * Checks how an item's attribute bits are looked up, first in its own record and then in the one
 * the caller passes.
 */
#include <gtest/gtest.h>

#include "engine/actors/held_item.h"
#include "engine/actors/item_attributes.h"

namespace {

// An item answers from its own record when it has one, else from the caller's record.
TEST(ItemAttributes, AnItemsOwnRecordComesBeforeTheFallback) {
    ItemAttributeRecord own{};
    ItemAttributeRecord fallback{};
    ItemAttributes::Set(&fallback, 187, true);
    ItemAttributes::Set(&own, 188, true);
    HeldItem item{};
    EXPECT_TRUE(ItemAttributes::Test(&item, 187, &fallback));
    EXPECT_FALSE(ItemAttributes::Test(&item, 187, ItemAttributes::GetDefaultRecord()));
    item.attributes = &own;
    // The fallback has 187 set, yet the answer is false: an item's own record replaces the
    // fallback and the two are not merged.
    EXPECT_FALSE(ItemAttributes::Test(&item, 187, &fallback)) << "the item's own record answers";
    EXPECT_TRUE(ItemAttributes::Test(&item, 188, &fallback));
    ItemAttributes::Set(&own, 188, false);
    EXPECT_FALSE(ItemAttributes::Test(&item, 188, &fallback));

    ItemAttributes::Set(&own, 256, true);  // beyond the set: ignored
    EXPECT_FALSE(ItemAttributes::Test(&item, 256, &fallback));
    // A null item gets false even though the fallback has the bit; an item with no record and no
    // fallback gets false too.
    EXPECT_FALSE(ItemAttributes::Test(nullptr, 187, &fallback));
    item.attributes = nullptr;
    EXPECT_FALSE(ItemAttributes::Test(&item, 187, nullptr));
}

}  // namespace
