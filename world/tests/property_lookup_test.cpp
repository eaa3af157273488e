#include "world/property_lookup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Records {
    std::vector<PropertyRecordView> items;
};

void EnumerateRecords(const PropertyRecordSource* source, PropertyRecordVisit visit, void* context) {
    for (const PropertyRecordView& r : static_cast<const Records*>(source->data)->items) visit(context, &r);
}

TEST(LookupPrioritisedByte, HighestPriorityWinsAndFirstAmongEquals) {
    struct Case {
        std::vector<PropertyRecordView> records;
        uint8_t expected;
    };
    constexpr uint64_t k = 0x51;
    const Case cases[] = {
        {{}, 9},                                 // nothing: the default
        {{{0x99, 1, 5}}, 9},                     // other keys only
        {{{k, 1, 0}}, 1},                        // priority 0 still supplies a value
        {{{k, 1, 2}, {k, 2, 7}, {k, 3, 4}}, 2},  // strictly higher overrides
        {{{k, 1, 7}, {k, 2, 7}}, 1},             // the first of equals stays
        {{{0x99, 5, 60000}, {k, 4, 1}}, 4},      // a higher priority of another key plays no part
    };
    for (const Case& c : cases) {
        const Records records{c.records};
        const PropertyRecordSource source{EnumerateRecords, &records};
        EXPECT_EQ(LookupPrioritisedByte(&source, k, 9), c.expected) << c.records.size();
    }
    EXPECT_EQ(LookupPrioritisedByte(nullptr, k, 9), 9);
}

}  // namespace
